// Stream data: the lazy update, users and caching, dependency generation,
// the tile road's bad-status answers and the maximum-resolution region.
#include "ZebGraphTestSupport.h"

#include "ZebRenderLocalStorage.h"

#include "ZebErrorExpect.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace graphtest;

// Adds nothing to GraphTest; it gives these tests a suite of their own.
class ZebStreamDataTest : public GraphTest {};

namespace {

// Overrides nothing: the test that uses it needs only the work counting of the base context.
class CountingContext : public ZebRenderContext {};

} // namespace

// Asking outOfDate does not run the setup, so the count is still 0 after it. The first numBands
// does run it, and commonPrecision then reads the stored result, which keeps the count at 1.
TEST_F(ZebStreamDataTest, FirstReadRunsTheSetupOnce) {
    VxcSmartPtr<Source> source(new Source(16, 8, 4));
    ZebImageStreamData* data = source->output->imageStreamData();
    EXPECT_TRUE(data->outOfDate());
    EXPECT_EQ(source->setups, 0);
    EXPECT_EQ(data->numBands(), 1);
    EXPECT_EQ(data->commonPrecision().kind(), 0);
    EXPECT_EQ(source->setups, 1);
    EXPECT_FALSE(data->outOfDate());
    EXPECT_TRUE(data->status());
    // Starts with code 0, so that the 1 read below can only have come from getStatusError.
    VxcError status("ZEB", 0, "", 0);
    data->getStatusError(status);
    EXPECT_EQ(status.getCode(), 1);
    EXPECT_EQ(messageOf(status), "Stream Data Status OK");
}

TEST_F(ZebStreamDataTest, BadStatusAnswersMinusOneAndTheErrorType) {
    VxcSmartPtr<Source> source(new Source(16, 8, 4));
    ZebImageStreamData* data = source->output->imageStreamData();
    // This read gets the pending setup out of the way. Were the data still out of date, the next
    // read would run the setup and could replace the bad status set below.
    ASSERT_EQ(data->numBands(), 1);
    data->setStatusBad(ZebError(13, "held", "a.cpp", 1));
    EXPECT_EQ(data->numBands(), -1);
    EXPECT_EQ(data->commonPrecision().kind(), 9);
    VxcError status("ZEB", 0, "", 0);
    data->getStatusError(status);
    EXPECT_EQ(messageOf(status), "held");
}

TEST_F(ZebStreamDataTest, NullOwnerIsRefused) {
    EXPECT_ZEB_ERROR(ZebImageStreamData data(nullptr), 4,
                     "NULL ptr passed to ZebStreamData constructor");
}

// invalidate(false) keeps status and flags but drops every cached tile;
// invalidate(true) also marks the data out of date and bad.
TEST_F(ZebStreamDataTest, InvalidateEmptiesTheCache) {
    // The tile is computed first so that the cache has one entry to lose.
    VxcSmartPtr<Source> source(new Source(16, 8, 4));
    ZebImageOutputCP* output = source->output;
    ZebTilePtr tile = output->getTile(ZebTileId(1, 1, 16, 8));
    ASSERT_TRUE(tile);
    ZebVectorTileContainer<ZebTileId>* before = output->getTileContainer();
    EXPECT_EQ(before->imageCountForTesting(), 1u);
    output->imageStreamData()->invalidate(false);
    EXPECT_TRUE(output->imageStreamData()->status());
    EXPECT_FALSE(output->imageStreamData()->outOfDate());
    // The container is asked for again, not read through the earlier pointer, so the check holds
    // whether invalidate empties the container or replaces it.
    EXPECT_EQ(output->getTileContainer()->imageCountForTesting(), 0u);
    // findTile only looks in the cache; getTile would compute the tile anew and hide the loss.
    EXPECT_EQ(output->findTile(ZebTileId(1, 1, 16, 8)).get(), nullptr);
    output->imageStreamData()->invalidate(true);
    EXPECT_TRUE(output->imageStreamData()->outOfDate());
    EXPECT_FALSE(output->imageStreamData()->status());
}

// Neither call throws on a failed setup: getTile gives a null tile and fillRWBuffer gives false.
// Each writes one line naming itself and the output, so the expected text depends on the order of
// the two calls.
TEST_F(ZebStreamDataTest, BadStatusTileRoadWritesALineAndGivesNothing) {
    VxcSmartPtr<Source> source(new Source(16, 8, 4));
    source->setLabel("src");
    source->failure = "broken";
    testing::internal::CaptureStdout();
    ZebTilePtr tile = source->output->getTile(ZebTileId(0, 0, 16, 8));
    ZebRectBufferPtr buffer(new ZebRectBuffer(simpleOrg(4, 4), ZebPixelRect(0, 0, 4, 4)));
    const bool filled = source->output->imageStreamData()->fillRWBuffer(buffer, nullptr, true);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(tile);
    EXPECT_FALSE(filled);
    EXPECT_EQ(out, "Bad status (getTile) in src:out\nBad status (fillRWBuffer) in src:out\n");
}

// addUser(true) registers a user and addUser(false) takes one away. Two added and one removed
// leave one, so caching goes on; the second removal brings the count to 0 and lets the tile go.
TEST_F(ZebStreamDataTest, UsersHoldTheTilesWhileAnyIsRegistered) {
    VxcSmartPtr<Source> source(new Source(16, 8, 4));
    ZebImageStreamData* data = source->output->imageStreamData();
    data->addUser(true);
    data->addUser(true);
    data->addUser(false);
    EXPECT_TRUE(data->caching());
    EXPECT_TRUE(data->getTileContainer()->holdAllTiles());
    // The smart pointer dies at the end of this line, so from here only the container keeps the
    // tile alive. The raw pointer is compared below, never dereferenced.
    ZebTile* tile = source->output->getTile(ZebTileId(0, 0, 16, 8)).get();
    EXPECT_EQ(source->output->findTile(ZebTileId(0, 0, 16, 8)).get(), tile); // still held
    data->addUser(false);
    EXPECT_FALSE(data->caching());
    EXPECT_FALSE(data->getTileContainer()->holdAllTiles());
    EXPECT_EQ(data->userCount(), 0);
    EXPECT_EQ(source->output->findTile(ZebTileId(0, 0, 16, 8)).get(), nullptr);
}

TEST_F(ZebStreamDataTest, MaximumResolutionRegion) {
    VxcSmartPtr<Source> source(new Source(16, 8, 4));
    VxcSmartPtr<ZebXyRegion> region = source->output->getMaxResRegion();
    EXPECT_EQ(region->pixelRect(), ZebPixelRect(0, 0, 16, 8));

    // A space with a default-made resolution accepts any size, so it has no largest one and the
    // request throws.
    VxcSmartPtr<Source> free(new Source(16, 8, 4));
    free->customSpace =
        new ZebXyCoordSpace(ZebValue(10, ZEB_UNIT_MILLIMETER), ZebValue(5, ZEB_UNIT_MILLIMETER));
    free->customSpace->addResolution(ZebXyCoordSpace::Resolution());
    EXPECT_ZEB_ERROR(free->output->getMaxResRegion(), 127,
                     "There is no max resolution to get -- any resolution is available");

    // A space without a single resolution is no error when dependencies are generated: a line is
    // written and the list stays empty.
    VxcSmartPtr<Source> none(new Source(16, 8, 4));
    none->customSpace = new ZebXyCoordSpace(ZEB_UNIT_NORMALIZED);
    ZebSmartRenderedItemVector items;
    testing::internal::CaptureStdout();
    none->output->generateDependencies(&items);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "No available resolutions\n");
    EXPECT_EQ(items.size(), 0);
}

// One unit of work per item whose dependencies are generated; none for an
// item already computed; and the item must belong to this output.
TEST_F(ZebStreamDataTest, DependenciesOfAnItem) {
    VxcSmartPtr<Source> source(new Source(16, 8, 4));
    source->setLabel("src");
    ZebTilePtr computed = source->output->getTile(ZebTileId(0, 0, 16, 8));
    VxcSmartPtr<CountingContext> context(new CountingContext);
    // generateDependencies takes no context, so the one its work is announced to must be given
    // here first. The postRender at the end closes this call.
    source->preRender(context);
    ZebImageStreamData* data = source->output->imageStreamData();

    data->generateDependencies(computed.get());
    // createTile makes the tile without computing it, unlike getTile above, so its dependencies
    // are still to be generated.
    ZebTilePtr fresh = source->output->createTile(ZebTileId(1, 0, 16, 8));
    data->generateDependencies(fresh.get());
    EXPECT_TRUE(fresh->testFlags(ZebRenderedItem::DEPENDENCIES_GENERATED));
    data->generateDependencies(fresh.get()); // once only
    context->allWorkAdded();
    context->workDone(1);
    // With one unit done, 100 percent means the total was exactly one. Had the computed tile or
    // the repeated call counted as well, the total would be 2 and the answer 50.
    EXPECT_EQ(context->percentDone(), 100u); // one unit was announced

    VxcSmartPtr<Source> other(new Source(16, 8, 4));
    other->setLabel("other");
    ZebTilePtr foreign = other->output->createTile(ZebTileId(0, 1, 16, 8));
    // The message names the output that was asked, src, not the one the tile came from.
    EXPECT_ZEB_ERROR(data->generateDependencies(foreign.get()), 3,
                     "Internal Logic Error: Rendered item does not belong to Output Connection "
                     "Point: out:src(graphtest::Source)");
    // This tile has a container as owner, but that container was made with no output, which gives
    // a different message.
    ZebTilePtr loose(new ZebTile(simpleOrg(4, 4), ZebTileId(0, 0, 16, 8), nullptr));
    ZebVectorTileContainerPtr ownerless(new ZebVectorTileContainer<ZebTileId>(nullptr, false));
    loose->setOwner(ownerless.get());
    EXPECT_ZEB_ERROR(data->generateDependencies(loose.get()), 3,
                     "Internal Logic Error: Rendered item does not belong to any output "
                     "connection point");
    // Locals are destroyed in reverse order, so ownerless goes before loose; clearing the owner
    // first keeps the tile from naming a container that is gone.
    loose->setOwner(nullptr);
    data->setStatusBad(ZebError(13, "held", "a.cpp", 1));
    // The dependencies of fresh were generated already, yet this throws: the status is tested
    // before the once-only flag can end the call.
    EXPECT_ZEB_ERROR(data->generateDependencies(fresh.get()), 3,
                     "Internal Logic Error: Output Connection Point has bad status: "
                     "out:src(graphtest::Source)");
    source->postRender();
}

TEST_F(ZebStreamDataTest, DependenciesOfARegionAreItsTiles) {
    VxcSmartPtr<Source> source(new Source(16, 8, 4));
    ZebSmartRenderedItemVector items;
    // The rectangle starts at 2,2 and is 6 wide and 2 high, so it covers x 2 to 7 and y 2 to 3.
    // With 4 x 4 tiles that touches columns 0 and 1 of the first row.
    VxcSmartPtr<ZebXyRegion> region(
        new ZebXySimpleRegion(source->output->getCoordSpace(), ZebPixelRect(2, 2, 6, 2)));
    source->output->generateDependencies(*region, &items);
    ASSERT_EQ(items.size(), 2);
    auto* first = dynamic_cast<ZebTile*>(items.item(0).get());
    auto* second = dynamic_cast<ZebTile*>(items.item(1).get());
    EXPECT_EQ(first->tileId().column, 0);
    EXPECT_EQ(second->tileId().column, 1);
    EXPECT_TRUE(second->testFlags(ZebRenderedItem::DEPENDENCIES_GENERATED));
    // A fresh list, since the first already holds two tiles that would add to the count.
    ZebSmartRenderedItemVector all;
    source->output->generateDependencies(&all);
    EXPECT_EQ(all.size(), 8); // the whole 4 x 2 grid at the maximum resolution
}

TEST_F(ZebStreamDataTest, PrintShowsTheImageWhileGood) {
    VxcSmartPtr<Source> source(new Source(16, 8, 4));
    ZebImageStreamData* data = source->output->imageStreamData();
    std::ostringstream stale;
    // Printing does not run the setup: the data still shows as out of date and the band count is
    // left out.
    data->print(stale, "# ");
    EXPECT_NE(stale.str().find("\n# out-of-date: 1"), std::string::npos) << stale.str();
    EXPECT_EQ(stale.str().find("num-bands"), std::string::npos);
    // Runs the setup and leaves one tile in the cache for the tile map part of the dump, although
    // no user is registered.
    source->output->getTile(ZebTileId(0, 0, 16, 8));
    std::ostringstream good;
    data->print(good, "# ");
    const std::string dump = good.str();
    // Many pieces run over the line break into the next prefix, so they also check that the prefix
    // is repeated. The tile map address stops at 0x because it changes from run to run.
    for (const char* line :
         {"\n# type:        ZebImageStreamData", "\n# status:      1", "\n# caching:     0",
          "selected-pixel-width:  16\n# ", "color space: NULL\n# ", "num-bands:   1\n# ",
          "precision:   unsigned char\n# ", "tile-maps:   0x",
          ": image size 16 X 8\n#              ", "            [id: <0,0,16,8>] ",
          "graphtest::PatternOp"})
        EXPECT_NE(dump.find(line), std::string::npos) << line << "\n" << dump;
}
