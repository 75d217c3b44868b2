// The vector tile container: images per resolution, tiles, both walks, the
// tiled images' way back to the transform, and concurrent tile requests.
#include "ZebGraphTestSupport.h"
#include "ZebImageSinkTestSupport.h"

#include "ZebVectorTileContainer.h"

#include "ZebErrorExpect.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

using namespace graphtest;

namespace {

class ZebTileContainerTest : public GraphTest {
protected:
    // The source's container after its setup ran (a setup replaces it).
    ZebVectorTileContainer<ZebTileId>* containerOf(Source& source) {
        source.output->numBands();
        return source.output->getTileContainer();
    }

    // A request over the source's whole space at w x h pixels.
    VxcSmartPtr<ZebDataDesc> requestAt(Source& source, uint32_t w, uint32_t h) {
        VxcSmartPtr<ZebXyRegion> region(new ZebXySimpleRegion(source.output->getCoordSpace()));
        region->selectResolution(w, h);
        return VxcSmartPtr<ZebDataDesc>(new ZebImageRequestDesc(region, nullptr));
    }
};

class OtherDesc : public ZebDataDesc {
public:
    ZebDataDescPtr clone() const override { return ZebDataDescPtr(new OtherDesc); }
};

// Restores the trace flags also when an expectation fails.
class TraceScope {
public:
    explicit TraceScope(int32_t flags) : m_saved(ZebBaseLayerSettings::traceFlags) {
        ZebBaseLayerSettings::traceFlags = flags;
    }
    ~TraceScope() { ZebBaseLayerSettings::traceFlags = m_saved; }

private:
    int32_t m_saved;
};

std::vector<ZebTile*> walk(ZebRenderedItemContainer::Iterator& tiles) {
    std::vector<ZebTile*> seen;
    for (; !tiles.done(); tiles.next())
        seen.push_back(dynamic_cast<ZebTile*>(tiles.current()));
    return seen;
}

} // namespace

// One image per resolution, ordered by width, then height; column and row
// take no part in the key.
TEST_F(ZebTileContainerTest, ImagesAreKeyedOnResolution) {
    VxcSmartPtr<Source> source(new Source(16, 8, 4));
    ZebVectorTileContainer<ZebTileId>* container = containerOf(*source);
    ZebTilePtr a(container->findOrCreateTile(ZebTileId(1, 0, 16, 8)));
    ZebTilePtr b(container->findOrCreateTile(ZebTileId(0, 1, 16, 8)));
    EXPECT_EQ(container->imageCountForTesting(), 1u);
    ZebTilePtr wide(container->findOrCreateTile(ZebTileId(0, 0, 8, 16)));
    ZebTilePtr narrow(container->findOrCreateTile(ZebTileId(0, 0, 4, 32)));
    EXPECT_EQ(container->imageCountForTesting(), 3u);
    std::unique_ptr<ZebRenderedItemContainer::Iterator> tiles =
        container->createIterator(0, nullptr);
    EXPECT_EQ(walk(*tiles), (std::vector<ZebTile*>{narrow.get(), wide.get(), a.get(), b.get()}));
}

TEST_F(ZebTileContainerTest, AddRefusesAFilledCellAndNonTiles) {
    VxcSmartPtr<Source> source(new Source(16, 8, 4));
    source->setLabel("src");
    ZebVectorTileContainer<ZebTileId>* container = containerOf(*source);
    ZebTilePtr first(container->findOrCreateTile(ZebTileId(1, 0, 16, 8)));
    ZebTilePtr second(new ZebTile(first->dataOrg(), ZebTileId(1, 0, 16, 8), nullptr));
    EXPECT_ZEB_ERROR(container->add(second.get()), 180,
                     "Attempted to add a tile that was already present: <1,0,16,8> in connection "
                     "point out of graphtest::Source labelled src");
    EXPECT_EQ(container->findTile(ZebTileId(1, 0, 16, 8)), first.get());
    EXPECT_ZEB_ERROR(container->add(static_cast<ZebTile*>(nullptr)), 4,
                     "ZebVectorTileContainer::add called with a null pointer");
    ZebRectBufferPtr buffer(new ZebRectBuffer(simpleOrg(4, 4), ZebPixelRect(0, 0, 4, 4)));
    ZebRenderedItemContainer& items = *container;
    EXPECT_ZEB_ERROR(items.add(buffer.get()), 2, "Can only add tiles to a tile container");
    EXPECT_ZEB_ERROR(items.remove(buffer.get()), 2, "Can only remove tiles from a tile container");
    ZebTilePtr placed(new ZebTile(first->dataOrg(), ZebTileId(2, 1, 16, 8), nullptr));
    items.add(placed.get());
    EXPECT_EQ(container->findTile(ZebTileId(2, 1, 16, 8)), placed.get());
}

TEST_F(ZebTileContainerTest, FindCreatesNothingFindOrCreateMakesImageAndTile) {
    VxcSmartPtr<Source> source(new Source(16, 8, 4));
    ZebVectorTileContainer<ZebTileId>* container = containerOf(*source);
    EXPECT_EQ(container->findTile(ZebTileId(0, 0, 16, 8)), nullptr);
    EXPECT_EQ(container->imageCountForTesting(), 0u);
    ZebTilePtr tile(container->findOrCreateTile(ZebTileId(3, 1, 16, 8)));
    ASSERT_TRUE(tile);
    EXPECT_EQ(container->imageCountForTesting(), 1u);
    EXPECT_FALSE(tile->testFlags(ZebRenderedItem::COMPUTED));
    EXPECT_EQ(tile->rect(), ZebPixelRect(12, 4, 4, 4));
    EXPECT_EQ(container->findOrCreateTile(ZebTileId(3, 1, 16, 8)), tile.get());
    EXPECT_EQ(container->findOrCreateTile(ZebTileId(4, 0, 16, 8)), nullptr); // outside the grid
    EXPECT_EQ(container->findOrCreateTile(ZebTileId(0, -1, 16, 8)), nullptr);
}

// The create-missing walk covers the resolution's whole grid, columns
// fastest; the plain walk only the tiles there are, narrower images first.
TEST_F(ZebTileContainerTest, BothWalksVisitTilesInGridOrder) {
    VxcSmartPtr<Source> source(new Source(12, 8, 4));
    ZebVectorTileContainer<ZebTileId>* container = containerOf(*source);
    std::unique_ptr<ZebRenderedItemContainer::Iterator> missing =
        container->createIterator(true, requestAt(*source, 12, 8));
    std::vector<ZebTilePtr> held;
    std::vector<std::pair<int32_t, int32_t>> cells;
    for (; !missing->done(); missing->next()) {
        auto* tile = dynamic_cast<ZebTile*>(missing->current());
        held.emplace_back(tile);
        cells.emplace_back(tile->tileId().column, tile->tileId().row);
    }
    EXPECT_EQ(cells, (std::vector<std::pair<int32_t, int32_t>>{
                         {0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}));
    EXPECT_EQ(container->findTile(ZebTileId(2, 1, 12, 8)), held.back().get());

    VxcSmartPtr<Source> other(new Source(12, 8, 4));
    ZebVectorTileContainer<ZebTileId>* sparse = containerOf(*other);
    ZebTilePtr big(sparse->findOrCreateTile(ZebTileId(1, 0, 12, 8)));
    ZebTilePtr small(sparse->findOrCreateTile(ZebTileId(0, 0, 6, 4)));
    std::unique_ptr<ZebRenderedItemContainer::Iterator> plain = sparse->createIterator(0, nullptr);
    EXPECT_EQ(walk(*plain), (std::vector<ZebTile*>{small.get(), big.get()}));
    ZebRenderedItemContainer::Iterator handle(*sparse, nullptr);
    EXPECT_EQ(walk(handle).size(), 2u);
}

TEST_F(ZebTileContainerTest, WalkRefusesBadDescriptors) {
    VxcSmartPtr<Source> source(new Source(12, 8, 4));
    ZebVectorTileContainer<ZebTileId>* container = containerOf(*source);
    EXPECT_ZEB_ERROR(container->createIterator(true, ZebDataDescPtr(new OtherDesc)), 122,
                     "The DataDesc for iterating over an output connection point that is an image "
                     "output connection point was not an ZebImageRequestDesc");
    EXPECT_ZEB_ERROR(container->createIterator(true, ZebDataDescPtr()), 124,
                     "Null region provided to Iterator");
}

TEST_F(ZebTileContainerTest, InvalidateAllKeepsTheHoldFlag) {
    VxcSmartPtr<Source> source(new Source(12, 8, 4));
    ZebVectorTileContainer<ZebTileId>* container = containerOf(*source);
    container->setHoldAllTiles(true);
    container->findOrCreateTile(ZebTileId(0, 0, 12, 8)); // held by its image only
    container->findOrCreateTile(ZebTileId(0, 0, 6, 4));
    container->invalidateAll();
    EXPECT_EQ(container->imageCountForTesting(), 0u);
    EXPECT_TRUE(container->holdAllTiles());
    EXPECT_EQ(container->findTile(ZebTileId(0, 0, 12, 8)), nullptr);
}

TEST_F(ZebTileContainerTest, DiscardReferenceTakesTilesOfItsImagesOnly) {
    VxcSmartPtr<Source> source(new Source(12, 8, 4));
    ZebVectorTileContainer<ZebTileId>* container = containerOf(*source);
    ZebRectBufferPtr buffer(new ZebRectBuffer(simpleOrg(4, 4), ZebPixelRect(0, 0, 4, 4)));
    EXPECT_ZEB_ERROR(container->discardReference(buffer.get()), 181,
                     "ZebVectorTileContainer::discardReference was called by a rendered item that "
                     "is not a tile");
    ZebTilePtr stray(new ZebTile(simpleOrg(4, 4), ZebTileId(0, 0, 99, 99), nullptr));
    testing::internal::CaptureStdout();
    container->discardReference(stray.get());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("ZebVectorTileContainer::discardReference was called by a tile that was "
                        "not in the container " +
                            std::to_string(reinterpret_cast<intptr_t>(container)) + " " +
                            std::to_string(reinterpret_cast<intptr_t>(stray.get())) + " {0x",
                        0),
              0u)
        << out;
    ZebTilePtr tile(container->findOrCreateTile(ZebTileId(1, 1, 12, 8)));
    container->removeTile(ZebTileId(1, 1, 12, 8));
    EXPECT_EQ(container->findTile(ZebTileId(1, 1, 12, 8)), nullptr);
}

TEST_F(ZebTileContainerTest, DescriptionNamesTheOwner) {
    VxcSmartPtr<Source> source(new Source(12, 8, 4));
    source->setLabel("src");
    EXPECT_EQ(containerOf(*source)->description(),
              "ZebVectorTileContainer<ZebTileId> owned by connection point named 'out' of "
              "transform labeled 'src'");
    ZebVectorTileContainerPtr loose(new ZebVectorTileContainer<ZebTileId>(nullptr, false));
    EXPECT_EQ(loose->description(),
              "ZebVectorTileContainer<ZebTileId> with no owner connection point");
}

TEST_F(ZebTileContainerTest, PrintListsEveryImage) {
    VxcSmartPtr<Source> source(new Source(12, 8, 4));
    ZebVectorTileContainer<ZebTileId>* container = containerOf(*source);
    ZebTilePtr tile(container->findOrCreateTile(ZebTileId(0, 0, 12, 8)));
    Zeb2DImage* image = container->get2DImage(12, 8);
    std::ostringstream text;
    container->print(text);
    std::ostringstream imageText;
    image->print(imageText);
    EXPECT_EQ(text.str(),
              "TILE CONTAINER " + std::to_string(reinterpret_cast<intptr_t>(container)) +
                  "\n1:" + imageText.str() + "<0,0,12,8><0,0,12,8>\n-----\nTILE CONTAINER END\n");
}

// A tile is computed once, on its first request, by the op the transform
// gives; without an op the transform computes it itself.
TEST_F(ZebTileContainerTest, TilesAreComputedOnceThroughTheOpOrTheTransform) {
    VxcSmartPtr<Source> withOp(new Source(12, 8, 4));
    ZebTilePtr tile = withOp->output->getTile(ZebTileId(1, 1, 12, 8));
    ASSERT_TRUE(tile);
    EXPECT_TRUE(holdsPattern(ZebRectBufferPtr(tile.get()), ZebPixelRect(4, 4, 4, 4)));
    EXPECT_EQ(withOp->output->getTile(ZebTileId(1, 1, 12, 8)), tile);
    EXPECT_EQ(withOp->processCalls, 1);

    VxcSmartPtr<Source> own(new Source(12, 8, 4, false));
    own->setLabel("src");
    std::string out;
    {
        TraceScope trace(ZEB_TRACE_TILES);
        testing::internal::CaptureStdout();
        tile = own->output->getTile(ZebTileId(2, 0, 12, 8));
        out = testing::internal::GetCapturedStdout();
    }
    ASSERT_TRUE(tile);
    EXPECT_TRUE(holdsPattern(ZebRectBufferPtr(tile.get()), ZebPixelRect(8, 0, 4, 4)));
    EXPECT_EQ(own->ownGenRectCalls, 1);
    EXPECT_NE(out.find("Resorting to Transform-level computation 2 0out:src:graphtest::Source\n"
                       "TILE CONTAINER "),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("calling genTile for graphtest::Source src output out tile <2,0,12,8>"),
              std::string::npos)
        << out;
}

// Workers of a threaded render pull tiles of one output at once: every tile
// is computed exactly once and the map stays whole. (The tiles are held, as
// a render's items hold the tiles they depend on.)
TEST_F(ZebTileContainerTest, ConcurrentRequestsComputeEachTileOnce) {
    for (bool withOp : {true, false}) {
        SCOPED_TRACE(withOp ? "through the op" : "through the transform");
        VxcSmartPtr<Source> source(new Source(64, 64, 4, withOp));
        source->output->imageStreamData()->addUser(true);
        ASSERT_EQ(source->output->numBands(), 1);
        auto pull = [&](bool forward) {
            for (int32_t i = 0; i < 256; ++i) {
                const int32_t n = forward ? i : 255 - i;
                ZebTilePtr tile = source->output->getTile(ZebTileId(n % 16, n / 16, 64, 64));
                if (!tile || !tile->testFlags(ZebRenderedItem::COMPUTED) ||
                    !holdsPattern(ZebRectBufferPtr(tile.get()), tile->rect()))
                    ADD_FAILURE() << "tile " << n << " not computed";
            }
        };
        std::thread first(pull, true);
        std::thread second(pull, false);
        first.join();
        second.join();
        EXPECT_EQ(withOp ? source->processCalls.load() : source->ownGenRectCalls.load(), 256);
        source->output->imageStreamData()->addUser(false);
    }
}

// A tile whose last reference has gone, before it is deleted, is no tile of
// the container any more: no lookup or walk hands it out, a fresh tile takes
// its cell, and the delete leaves the fresh one in place.
TEST_F(ZebTileContainerTest, ATileWhoseLastReferenceWentIsNeverHandedOut) {
    const ZebTileId id(1, 1, 12, 8);
    struct Case {
        const char* name;
        // The cell's new tile, if the lookup makes one; the dying tile is given.
        std::function<ZebTilePtr(Source&, ZebTile*)> ask;
    };
    const Case cases[] = {
        {"findTile",
         [&](Source& source, ZebTile*) {
             EXPECT_EQ(containerOf(source)->findTile(id), nullptr);
             return ZebTilePtr();
         }},
        {"findOrCreateTile",
         [&](Source& source, ZebTile*) {
             return ZebTilePtr(containerOf(source)->findOrCreateTile(id));
         }},
        {"the tile road",
         [&](Source& source, ZebTile*) {
             ZebTilePtr tile = source.output->getTile(id);
             EXPECT_TRUE(tile && holdsPattern(ZebRectBufferPtr(tile.get()), tile->rect()));
             return tile;
         }},
        {"add",
         [&](Source& source, ZebTile* dying) {
             ZebTilePtr tile(new ZebTile(dying->dataOrg(), id, nullptr));
             containerOf(source)->add(tile.get()); // no 180: the cell is free
             return tile;
         }},
        {"plain walk",
         [&](Source& source, ZebTile*) {
             std::unique_ptr<ZebRenderedItemContainer::Iterator> tiles =
                 containerOf(source)->createIterator(0, nullptr);
             EXPECT_TRUE(walk(*tiles).empty());
             return ZebTilePtr();
         }},
        {"create-missing walk",
         [&](Source& source, ZebTile*) {
             std::unique_ptr<ZebRenderedItemContainer::Iterator> tiles =
                 containerOf(source)->createIterator(true, requestAt(source, 12, 8));
             std::vector<ZebTilePtr> all;
             for (; !tiles->done(); tiles->next())
                 all.emplace_back(dynamic_cast<ZebTile*>(tiles->current()));
             EXPECT_EQ(all.size(), 6u);
             return all[4]; // cell (1, 1)
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VxcSmartPtr<Source> source(new Source(12, 8, 4));
        ASSERT_FALSE(containerOf(*source)->holdAllTiles());
        // The last holder's decrement, without the delete that follows it.
        ZebTilePtr held = source->output->getTile(id);
        ZebTile* dying = held.get();
        dying->addReference();
        held.release();
        ASSERT_TRUE(dying->removeReference());
        ZebTilePtr fresh = c.ask(*source, dying);
        EXPECT_NE(fresh.get(), dying);
        EXPECT_EQ(dying->referenceCountValue(), 0);
        testing::internal::CaptureStdout();
        delete dying;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(containerOf(*source)->findTile(id), fresh.get());
    }
}

// The same workers without holding: tiles are pulled and dropped at once,
// through the tile road and the way a worker computes a tile item
// (ZebTile::compute through its image), so tiles die on one thread while
// another asks for them. None is handed out while it is destroyed, and every
// tile handed out is computed.
TEST_F(ZebTileContainerTest, ConcurrentPullsOfUnheldTilesNeverMeetADyingTile) {
    for (bool withOp : {true, false}) {
        SCOPED_TRACE(withOp ? "through the op" : "through the transform");
        VxcSmartPtr<Source> source(new Source(64, 64, 4, withOp));
        ZebVectorTileContainer<ZebTileId>* container = containerOf(*source);
        ASSERT_FALSE(container->holdAllTiles());
        Zeb2DImage* image = container->get2DImage(64, 64);
        auto pull = [&](int32_t worker) {
            for (int32_t round = 0; round < 24; ++round) {
                for (int32_t i = 0; i < 256; ++i) {
                    const int32_t n = (i * (worker + 1) + worker * 37) % 256;
                    ZebTilePtr tile;
                    if (worker % 2 == 0) {
                        tile = source->output->getTile(ZebTileId(n % 16, n / 16, 64, 64));
                    } else {
                        tile = image->createTile(n % 16, n / 16);
                        if (tile)
                            tile->compute();
                    }
                    if (!tile || !tile->testFlags(ZebRenderedItem::COMPUTED) ||
                        !holdsPattern(ZebRectBufferPtr(tile.get()), tile->rect()))
                        ADD_FAILURE() << "worker " << worker << " tile " << n << " not computed";
                }
            }
        };
        std::vector<std::thread> workers;
        for (int32_t worker = 0; worker < 4; ++worker)
            workers.emplace_back(pull, worker);
        for (std::thread& worker : workers)
            worker.join();
        EXPECT_EQ(container->findTile(ZebTileId(0, 0, 64, 64)), nullptr); // nobody holds any
    }
}

// Unheld tiles pulled and dropped by some workers while others look them up
// the ways a render does (the stream data's find and create, the plain walk a
// sink's dependency generation uses, the create-missing walk): a lookup counts
// the tile under its image's lock, so a tile whose last other holder lets
// go meanwhile lives on for the looker, and every tile handed out is the
// live tile of the cell asked for.
TEST_F(ZebTileContainerTest, LookedUpTilesOutliveTheirLastOtherHolder) {
    VxcSmartPtr<Source> source(new Source(16, 16, 4));
    ZebVectorTileContainer<ZebTileId>* container = containerOf(*source);
    ASSERT_FALSE(container->holdAllTiles());
    const VxcSmartPtr<ZebDataDesc> whole = requestAt(*source, 16, 16);
    std::atomic<bool> stop{false};
    auto expectCell = [](const ZebRenderedItemPtr& item, const ZebTileId* asked, const char* way) {
        auto* tile = dynamic_cast<ZebTile*>(item.get());
        if (!tile || tile->referenceCountValue() < 1 || tile->tileId().width != 16 ||
            (asked && (tile->tileId().column != asked->column || tile->tileId().row != asked->row)))
            ADD_FAILURE() << way << " handed out a tile that is not alive in its cell";
    };
    auto holder = [&] {
        while (!stop)
            for (int32_t n = 0; n < 16; ++n)
                source->output->getTile(ZebTileId(n % 4, n / 4, 16, 16)); // dropped at once
    };
    auto looker = [&](int32_t way) {
        for (int32_t round = 0; round < 3000; ++round) {
            const ZebTileId id(round % 4, (round / 4) % 4, 16, 16);
            switch (way) {
            case 0:
                if (ZebTilePtr tile = source->output->findTile(id))
                    expectCell(ZebRenderedItemPtr(tile.get()), &id, "findTile");
                break;
            case 1: {
                ZebTilePtr tile = source->output->createTile(id);
                if (!tile)
                    ADD_FAILURE() << "createTile handed out no tile";
                expectCell(ZebRenderedItemPtr(tile.get()), &id, "createTile");
                break;
            }
            case 2:
                for (ZebRenderedItemContainer::Iterator it(*container, nullptr); !it.done();
                     it.next())
                    if (ZebRenderedItemPtr tile{it.current()})
                        expectCell(tile, nullptr, "the plain walk");
                break;
            default: {
                std::unique_ptr<ZebRenderedItemContainer::Iterator> tiles =
                    container->createIterator(true, whole);
                for (; !tiles->done(); tiles->next())
                    expectCell(ZebRenderedItemPtr(tiles->current()), nullptr,
                               "the create-missing walk");
                break;
            }
            }
        }
    };
    std::vector<std::thread> holders;
    for (int32_t i = 0; i < 2; ++i)
        holders.emplace_back(holder);
    std::vector<std::thread> lookers;
    for (int32_t way = 0; way < 4; ++way)
        lookers.emplace_back(looker, way);
    for (std::thread& thread : lookers)
        thread.join();
    stop = true;
    for (std::thread& thread : holders)
        thread.join();
}

// A tile that the plain findOrCreateTile made has count 0 until somebody
// counts it; it is the cell's tile all the same: every later lookup finds
// that tile, none makes a second one, and the container frees it when it
// goes (LeakSanitizer watches the last).
TEST_F(ZebTileContainerTest, AnUncountedTileIsTheCellsTile) {
    const ZebTileId id(1, 1, 12, 8);
    struct Case {
        const char* name;
        std::function<void(Source&, ZebTile*)> check;
    };
    const Case cases[] = {
        {"findTile",
         [&](Source& source, ZebTile* made) {
             EXPECT_EQ(containerOf(source)->findTile(id), made);
         }},
        {"findOrCreateTile",
         [&](Source& source, ZebTile* made) {
             EXPECT_EQ(containerOf(source)->findOrCreateTile(id), made);
         }},
        {"findCountedTile",
         [&](Source& source, ZebTile* made) {
             EXPECT_EQ(containerOf(source)->findCountedTile(id).get(), made);
             EXPECT_EQ(containerOf(source)->findTile(id), nullptr); // that was its last holder
         }},
        {"add",
         [&](Source& source, ZebTile* made) {
             ZebTilePtr second(new ZebTile(made->dataOrg(), id, nullptr));
             EXPECT_ZEB_ERROR(containerOf(source)->add(second.get()), 180,
                              "Attempted to add a tile that was already present");
             EXPECT_EQ(containerOf(source)->findTile(id), made);
         }},
        {"the tile road",
         [&](Source& source, ZebTile* made) {
             ZebTilePtr tile = source.output->getTile(id);
             EXPECT_EQ(tile.get(), made);
             EXPECT_TRUE(tile && holdsPattern(ZebRectBufferPtr(tile.get()), tile->rect()));
             EXPECT_EQ(source.processCalls.load(), 1);
         }},
        {"the plain walk",
         [&](Source& source, ZebTile* made) {
             std::unique_ptr<ZebRenderedItemContainer::Iterator> tiles =
                 containerOf(source)->createIterator(0, nullptr);
             const std::vector<ZebTile*> seen = walk(*tiles);
             EXPECT_EQ(seen, std::vector<ZebTile*>{made});
         }},
        {"left alone", [&](Source&, ZebTile*) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VxcSmartPtr<Source> source(new Source(12, 8, 4));
        ASSERT_FALSE(containerOf(*source)->holdAllTiles());
        ZebTile* made = containerOf(*source)->findOrCreateTile(id);
        ASSERT_NE(made, nullptr);
        ASSERT_EQ(made->referenceCountValue(), 0);
        c.check(*source, made);
    }
}

// A plain walk keeps what it walks (AddressSanitizer watches the freed images
// and map nodes it used to meet): after invalidateAll it ends cleanly at its
// next step; after a setup replaced the container, the walk still holds the
// old one and goes on over the tiles it had.
TEST_F(ZebTileContainerTest, AWalkSurvivesTheImagesGoing) {
    struct Case {
        const char* name;
        std::function<void(Source&)> drop;
        bool goesOn;
    };
    const Case cases[] = {
        {"invalidateAll", [&](Source& source) { containerOf(source)->invalidateAll(); }, false},
        {"the container replaced",
         [&](Source& source) {
             source.invalidate(true);
             source.output->numBands(); // the setup makes a new container
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VxcSmartPtr<Source> source(new Source(12, 8, 4));
        ZebVectorTileContainer<ZebTileId>* container = containerOf(*source);
        ZebTilePtr a(container->findOrCreateTile(ZebTileId(0, 0, 12, 8)));
        ZebTilePtr b(container->findOrCreateTile(ZebTileId(2, 1, 12, 8)));
        ZebTilePtr other(container->findOrCreateTile(ZebTileId(0, 0, 6, 4)));
        std::unique_ptr<ZebRenderedItemContainer::Iterator> tiles =
            container->createIterator(0, nullptr);
        ASSERT_FALSE(tiles->done());
        EXPECT_EQ(tiles->current(), other.get());
        c.drop(*source);
        if (c.goesOn) {
            tiles->next();
            EXPECT_EQ(walk(*tiles), (std::vector<ZebTile*>{a.get(), b.get()}));
        } else {
            EXPECT_TRUE(tiles->done());
            EXPECT_EQ(tiles->current(), nullptr);
            tiles->next();
            EXPECT_TRUE(tiles->done());
        }
        EXPECT_EQ(containerOf(*source)->findTile(ZebTileId(0, 0, 12, 8)), nullptr);
    }
}

// A grid too large to hold is refused with code 10 naming its size, where a
// bad_alloc or length_error escaped before; nothing is entered.
TEST_F(ZebTileContainerTest, AGridTooLargeToHoldIsRefused) {
    struct Case {
        const char* name;
        std::function<void(ZebVectorTileContainer<ZebTileId>&)> ask;
        const char* text;
    };
    const Case cases[] = {
        {"get2DImage at INT_MAX",
         [](ZebVectorTileContainer<ZebTileId>& c) { c.get2DImage(INT32_MAX, INT32_MAX); },
         "for an image of 2147483647 x 2147483647 pixels"},
        {"a tile id of 2^30 x 2^30",
         [](ZebVectorTileContainer<ZebTileId>& c) {
             c.findOrCreateTile(ZebTileId(0, 0, 1 << 30, 1 << 30));
         },
         "for an image of 1073741824 x 1073741824 pixels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VxcSmartPtr<Source> source(new Source(12, 8, 4));
        ZebVectorTileContainer<ZebTileId>* container = containerOf(*source);
        EXPECT_ZEB_ERROR(c.ask(*container), 10, "Zeb2DImage cannot hold a grid of ");
        try {
            c.ask(*container);
        } catch (const VxcError& error) {
            EXPECT_NE(std::string(error.getText()).find(c.text), std::string::npos)
                << error.getText();
        }
        EXPECT_EQ(container->imageCountForTesting(), 0u);
    }
}

// Two tiles of one image are computed at the same time in a threaded render:
// each op's process waits (up to a time limit, so a render that computes one
// tile at a time fails rather than hangs) until a second process is inside.
// The render completes with every tile computed once and the right pixels.
TEST_F(ZebTileContainerTest, ThreadedRenderComputesTwoTilesOfOneImageAtOnce) {
    VxcSmartPtr<Source> source(new Source(8, 8, 4)); // 2 x 2 tiles
    std::mutex mutex;
    std::condition_variable changed;
    int inside = 0;
    bool met = false;
    bool gaveUp = false;
    source->onProcess = [&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (++inside >= 2)
            met = true;
        changed.notify_all();
        if (!changed.wait_for(lock, std::chrono::seconds(5), [&] { return met || gaveUp; }))
            gaveUp = true;
        --inside;
    };
    ZebBufferSinkPtr sink(new ZebBufferSink(8, 8, 1));
    sink->splitByTile = true;
    sink->connectPrimaryInput(source->output);
    sink->setThreading(true, 4, 0);
    sink->render(ZebDataDescPtr(), zebDefaultRenderContext);
    EXPECT_TRUE(met) << "no two tiles were computed at once";
    EXPECT_EQ(source->processCalls.load(), 4);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x)
            ASSERT_EQ(sink->pixels()[static_cast<size_t>(y) * 8 + x], pixelValue(x, y, 0))
                << x << "," << y;
}
