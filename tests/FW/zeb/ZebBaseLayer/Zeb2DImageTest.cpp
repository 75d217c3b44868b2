/*
 * Checks how Zeb2DImage cuts an image into a grid of tiles and has an op or a container compute
 * them on demand. A typical test wraps a PatternOp in an image, asks for tiles or pixels, then
 * compares the pixels through holdsPattern and the effort through call counters. The image's map
 * finds a tile without keeping it alive unless setHoldAllTiles is on, so the moment a test drops
 * its own pointer decides what a later lookup returns. Diagnostics go to standard output, which
 * tests capture and compare. FillFixture supplies a 2 x 2 tile image for the tests that read
 * pixels into buffers.
 */
#include "Zeb2DImage.h"

#include "ZebBaseLayerSettings.h"
#include "ZebBufferTestSupport.h"
#include "ZebImageTestSupport.h"

#include "VxcError.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <functional>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// One row of the grid table: the image size, tile size and origin that the op reports, then the
// tile size, tile counts and origin that the image must settle on.
struct GridCase {
    const char* name;
    int32_t width, height, tileWidth, tileHeight, originX, originY;
    int32_t expectWidth, expectHeight, across, down, expectX, expectY;
};

TEST(Zeb2DImage, TileGridFromTheOp) {
    // A positive tile size below 128 is expected as its smallest multiple that reaches 128: 100
    // gives 200, 64 gives 128, and 40 gives 160 because 120 falls short. A size of 0 starts from
    // the image size, so 1000 is cut to 256, while 50 grows to 150 and 20 to 140.
    const GridCase cases[] = {
        {"100 becomes 200", 1000, 700, 100, 100, 0, 0, 200, 200, 5, 4, 0, 0},
        {"0 takes the size, cut to 256", 1000, 700, 0, 0, 0, 0, 256, 256, 4, 3, 0, 0},
        {"origin reduced into the first tile", 1000, 700, 256, 256, 300, -10, 256, 256, 5, 3, -212,
         -10},
        {"64 and 40 are raised", 500, 500, 64, 40, 0, 0, 128, 160, 4, 4, 0, 0},
        {"300 is cut", 600, 600, 300, 128, 0, 0, 256, 128, 3, 5, 0, 0},
        {"narrow image", 50, 20, 0, 0, 0, 0, 150, 140, 1, 1, 0, 0},
    };
    for (const GridCase& c : cases) {
        SCOPED_TRACE(c.name);
        ZebDataOrgPtr org = simpleOrg(c.tileWidth, c.tileHeight);
        // The expected origin is shifted by whole tiles until pixel 0 lies in the first tile: 300
        // - 2 * 256 = -212, while -10 already fits. The grid then spans 212 + 1000 pixels across,
        // which needs 5 tiles of 256 where 1000 pixels alone would need 4.
        org->setOrigin(c.originX, c.originY);
        VxcSmartPtr<PatternOp> op(new PatternOp(c.width, c.height, org));
        Zeb2DImagePtr image(new Zeb2DImage(ZebTileId(0, 0, c.width, c.height), op, nullptr));
        EXPECT_EQ(image->dataOrg()->tileWidth(), c.expectWidth);
        EXPECT_EQ(image->dataOrg()->tileHeight(), c.expectHeight);
        EXPECT_EQ(image->tilesAcross(), c.across);
        EXPECT_EQ(image->tilesDown(), c.down);
        EXPECT_EQ(image->dataOrg()->originX(), c.expectX);
        EXPECT_EQ(image->dataOrg()->originY(), c.expectY);
        // A shifted origin moves the tiles only; the image's own rectangle still starts at (0,0).
        EXPECT_EQ(image->pixelRect(), ZebPixelRect(0, 0, c.width, c.height));
    }
}

// The op's 100 x 100 tiles become 200 x 200, so 1000 pixels fill five columns exactly and 700
// pixels leave the fourth row 100 high. Column 4 is therefore full width at x = 800, and only row
// 3, which starts at y = 600, is cut.
TEST(Zeb2DImage, EdgeTilesAreCutWhenInserted) {
    VxcSmartPtr<PatternOp> op(new PatternOp(1000, 700, simpleOrg(100, 100)));
    Zeb2DImagePtr image(new Zeb2DImage(ZebTileId(0, 0, 1000, 700), op, nullptr));
    EXPECT_EQ(image->getTile(4, 0)->rect(), ZebPixelRect(800, 0, 200, 200));
    EXPECT_EQ(image->getTile(0, 3)->rect(), ZebPixelRect(0, 600, 200, 100));
    ZebTilePtr corner = image->getTile(4, 3);
    EXPECT_EQ(corner->rect(), ZebPixelRect(800, 600, 200, 100));
    EXPECT_TRUE(holdsPattern(ZebRectBufferPtr(corner), corner->rect()));
}

// Both refusals carry code 3, so the line value is what tells them apart: 371 for a size that
// disagrees with the tile id, 356 for a bad status from the op.
TEST(Zeb2DImage, OpFailuresRaiseCode3) {
    VxcSmartPtr<PatternOp> sized(new PatternOp(640, 480, simpleOrg(128, 128)));
    try {
        // The op reports a height of 480 and the id asks for 481. One pixel of difference is
        // enough to refuse the image.
        Zeb2DImage image(ZebTileId(0, 0, 640, 481), sized, nullptr);
        FAIL() << "no error";
    } catch (const VxcError& e) {
        EXPECT_EQ(e.getCode(), 3);
        EXPECT_EQ(e.getLine(), 371);
        EXPECT_NE(
            std::string(e.getText())
                .find(
                    "Zeb2DImage error: its size (640,480) does not match its resolution (640,481)"),
            std::string::npos);
    }
    // The sizes agree this time, so the op's status is the only thing left to fail. The op's own
    // code 58 does not become the code of the error, which stays 3; the op's message is carried
    // inside the text.
    VxcSmartPtr<PatternOp> bad(new PatternOp(640, 480, simpleOrg(128, 128)));
    bad->valid = false;
    bad->errorCode = 58;
    try {
        Zeb2DImage image(ZebTileId(0, 0, 640, 480), bad, nullptr);
        FAIL() << "no error";
    } catch (const VxcError& e) {
        EXPECT_EQ(e.getCode(), 3);
        EXPECT_EQ(e.getLine(), 356);
        const std::string text = e.getText();
        EXPECT_NE(
            text.find(
                "The Op (PatternOp) for this operation returns a bad status from outputInfo(): "),
            std::string::npos)
            << text;
        EXPECT_NE(text.find("the pattern has no input"), std::string::npos);
    }
}

// A grid built from a data organisation keeps the tile size as given, without the limits applied
// to an op's tiles: a height of 64 is not raised and a width of 300 is not cut to 256. A size of 0
// means one tile over the whole extent, and 200 rows in strips of 64 take 4 tiles.
TEST(Zeb2DImage, GridFromADataOrganisation) {
    Zeb2DImagePtr whole(
        new Zeb2DImage(ZebTileId(0, 0, nullptr), simpleOrg(0, 0), 300, 200, nullptr));
    EXPECT_EQ(whole->tilesAcross(), 1);
    EXPECT_EQ(whole->tilesDown(), 1);
    EXPECT_EQ(whole->dataOrg()->tileWidth(), 300);
    Zeb2DImagePtr strips(
        new Zeb2DImage(ZebTileId(0, 0, nullptr), simpleOrg(0, 64), 300, 200, nullptr));
    EXPECT_EQ(strips->dataOrg()->tileWidth(), 300);
    EXPECT_EQ(strips->dataOrg()->tileHeight(), 64);
    EXPECT_EQ(strips->tilesAcross(), 1);
    EXPECT_EQ(strips->tilesDown(), 4);
}

TEST(Zeb2DImage, TilesAreComputedOnceAndShared) {
    FakeContainer container;
    VxcSmartPtr<PatternOp> op(new PatternOp(300, 300, simpleOrg(128, 128)));
    Zeb2DImagePtr image(new Zeb2DImage(ZebTileId(0, 0, 300, 300), op, &container));
    // Keeping this pointer is what makes the second request cheap: the tile stays in its cell, so
    // getTile finds it computed and neither the op nor the container does more work.
    ZebTilePtr first = image->getTile(1, 1);
    EXPECT_EQ(op->processCalls, 1);
    EXPECT_EQ(container.work, 1);
    EXPECT_EQ(container.createdTiles, 1);
    ZebTilePtr again = image->getTile(1, 1);
    EXPECT_EQ(again.get(), first.get());
    EXPECT_EQ(op->processCalls, 1);
    EXPECT_EQ(container.work, 1);
    EXPECT_TRUE(holdsPattern(ZebRectBufferPtr(first), first->rect()));
    // The tile's id carries the size of the image, 300, and not the 128 pixels that tile (1,1)
    // spans.
    EXPECT_EQ(first->tileId().width, 300);
}

// An image built without an op turns to its container, first with createOp and then with
// computeTile. With neither an op nor a container there is nobody to compute the tile, and getTile
// raises code 602.
TEST(Zeb2DImage, ContainerComputesWhenThereIsNoOp) {
    FakeContainer container;
    container.transformOp = new PatternOp(200, 200, simpleOrg(128, 128));
    Zeb2DImagePtr image(
        new Zeb2DImage(ZebTileId(0, 0, 200, 200), simpleOrg(128, 128), 200, 200, &container));
    ZebTilePtr tile = image->getTile(1, 0);
    EXPECT_EQ(container.createOpCalls, 1);
    EXPECT_EQ(container.computeTileCalls, 1);
    EXPECT_TRUE(holdsPattern(ZebRectBufferPtr(tile), tile->rect()));

    Zeb2DImagePtr bare(
        new Zeb2DImage(ZebTileId(0, 0, nullptr), simpleOrg(128, 128), 200, 200, nullptr));
    try {
        bare->getTile(0, 0);
        FAIL() << "no error";
    } catch (const VxcError& e) {
        EXPECT_EQ(e.getCode(), 602);
        EXPECT_EQ(e.getLine(), 597);
    }
}

TEST(Zeb2DImage, ReleasedTilesLeaveTheMapUnlessHeld) {
    VxcSmartPtr<PatternOp> op(new PatternOp(300, 300, simpleOrg(128, 128)));
    Zeb2DImagePtr image(new Zeb2DImage(ZebTileId(0, 0, 300, 300), op, nullptr));
    // The returned pointer is a temporary that dies at the end of this statement. It was the only
    // reference, so the tile is freed and its cell is empty on the next line.
    image->getTile(0, 0);
    EXPECT_EQ(image->findTile(0, 0), nullptr);
    // From here the image takes a reference of its own to the tiles it makes, so the same
    // statement now leaves the tile in its cell. Turning the setting off gives that reference
    // back, which frees the tile.
    image->setHoldAllTiles(true);
    image->getTile(0, 0);
    ZebTile* kept = image->findTile(0, 0);
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(kept->testFlags(ZebRenderedItem::COMPUTED));
    image->setHoldAllTiles(false);
    EXPECT_EQ(image->findTile(0, 0), nullptr);
}

// The release that takes a tile's count to 0 clears its cell in the same
// step, before the tile is deleted: no lookup meets it in between, a fresh
// tile takes the cell, and the delete leaves the fresh one in place, silently.
TEST(Zeb2DImage, ATileWhoseLastReferenceWentIsNotHandedOutAgain) {
    struct Case {
        const char* name;
        std::function<ZebTilePtr(Zeb2DImage&)> ask; // the cell's new tile, if any
    };
    // Each entry asks for cell (0,0) in a different way after the old tile's count has reached 0.
    // findCountedTile is the one that makes no new tile, so it returns an empty pointer.
    const Case cases[] = {
        {"createTile", [](Zeb2DImage& image) { return image.createTile(0, 0); }},
        {"getTile",
         [](Zeb2DImage& image) {
             ZebTilePtr tile = image.getTile(0, 0);
             EXPECT_TRUE(tile && holdsPattern(ZebRectBufferPtr(tile), tile->rect()));
             return tile;
         }},
        {"findCountedTile",
         [](Zeb2DImage& image) {
             EXPECT_FALSE(image.findCountedTile(0, 0));
             return ZebTilePtr();
         }},
        {"setHoldAllTiles",
         [](Zeb2DImage& image) {
             image.setHoldAllTiles(true); // holds nothing: the cell is empty
             EXPECT_EQ(image.findTile(0, 0), nullptr);
             ZebTilePtr tile = image.createTile(0, 0);
             // One reference belongs to the image, which holds its tiles by now, and one to this
             // pointer.
             EXPECT_EQ(tile->referenceCountValue(), 2);
             return tile;
         }},
        {"insertTile",
         [](Zeb2DImage& image) {
             ZebTilePtr tile(new ZebTile(image.dataOrg(), ZebTileId(0, 0, nullptr)));
             image.insertTile(tile.get());
             return tile;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VxcSmartPtr<PatternOp> op(new PatternOp(300, 300, simpleOrg(128, 128)));
        Zeb2DImagePtr image(new Zeb2DImage(ZebTileId(0, 0, 300, 300), op, nullptr));
        // The last holder's decrement, without the delete that follows it.
        ZebTilePtr held = image->createTile(0, 0);
        ZebTile* dying = held.get();
        // The extra reference lets the smart pointer go without deleting the tile: the count falls
        // from 2 to 1 there, and removeReference takes it to 0 and returns true, which leaves the
        // delete to the caller.
        dying->addReference();
        held.release();
        ASSERT_TRUE(dying->removeReference());
        EXPECT_EQ(image->findTile(0, 0), nullptr);
        EXPECT_EQ(dying->owner(), nullptr);
        ZebTilePtr fresh = c.ask(*image);
        // The old tile is still allocated here, so a new tile cannot have been given its address
        // and the comparison of pointers is sound.
        EXPECT_NE(fresh.get(), dying);
        EXPECT_EQ(dying->referenceCountValue(), 0);
        testing::internal::CaptureStdout();
        // The tile lost its owner when its count reached 0, so its destructor has no image to
        // report to. Were it still to report, the image would print a complaint or clear the cell
        // that the fresh tile occupies.
        delete dying; // reaches no image
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        // For findCountedTile both sides are null; for the others the fresh tile must have
        // survived the delete.
        EXPECT_EQ(image->findTile(0, 0), fresh.get());
        if (fresh) {
            EXPECT_EQ(fresh->owner(), image.get());
        }
    }
}

TEST(Zeb2DImage, OutOfRangePositionsWriteALineAndGiveNull) {
    VxcSmartPtr<PatternOp> op(new PatternOp(1000, 700, simpleOrg(100, 100)));
    Zeb2DImagePtr image(new Zeb2DImage(ZebTileId(0, 0, 1000, 700), op, nullptr));
    std::ostringstream address;
    // The diagnostics print the image's address as a decimal integer, so the expected text needs
    // the same conversion instead of the usual pointer format.
    address << reinterpret_cast<intptr_t>(image.get());
    // The grid is 5 x 4, so column 5 and row 4 are the first positions past its ends. The messages
    // give the requested position, then the grid size.
    testing::internal::CaptureStdout();
    EXPECT_EQ(image->findTile(-1, 0), nullptr);
    EXPECT_FALSE(image->createTile(5, 0));
    EXPECT_FALSE(image->getTile(0, 4));
    // This tile lives on the stack, so the image must not take it over. Its position (9,9) is
    // refused and its owner stays null, which also keeps its destructor from calling into the
    // image.
    ZebTile stray(image->dataOrg(), ZebTileId(9, 9, nullptr));
    image->insertTile(&stray);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "OUT OF RANGE -- findTile -1 0 5 4 " + address.str() + "\n" +
                       "OUT OF RANGE -- createTile 5 0 5 4 " + address.str() + "\n" +
                       "OUT OF RANGE -- getTile 0 4 5 4 " + address.str() + "\n" +
                       "OUT OF RANGE -- insertTile 9 9 5 4\n");
    EXPECT_EQ(stray.owner(), nullptr);
}

TEST(Zeb2DImage, TilesOutliveTheirImageWithoutOwner) {
    VxcSmartPtr<PatternOp> op(new PatternOp(300, 300, simpleOrg(128, 128)));
    Zeb2DImagePtr image(new Zeb2DImage(ZebTileId(0, 0, 300, 300), op, nullptr));
    image->setHoldAllTiles(true);
    ZebTilePtr tile = image->getTile(0, 0);
    // One reference is the image's hold and one is this pointer. Destroying the image gives back
    // the first and clears the owner, so the tile can be released later without touching freed
    // memory.
    EXPECT_EQ(tile->referenceCountValue(), 2);
    image.release();
    EXPECT_EQ(tile->owner(), nullptr);
    EXPECT_EQ(tile->referenceCountValue(), 1);
}

TEST(Zeb2DImage, NewOpDetachesTheTilesOfTheOldGrid) {
    VxcSmartPtr<PatternOp> op(new PatternOp(300, 300, simpleOrg(128, 128)));
    Zeb2DImagePtr image(new Zeb2DImage(ZebTileId(0, 0, 300, 300), op, nullptr));
    image->setHoldAllTiles(true);
    // Three tiles of 128 cover 300 pixels, so (2,2) is the last cell of the 3 x 3 grid. It has two
    // holders, the image and this pointer, while tile (0,0) below has only the image.
    ZebTilePtr kept = image->getTile(2, 2);
    image->getTile(0, 0); // held by the image alone
    const int liveBefore = ZebBaseLayerSettings::liveAllocations;
    // The 64 x 64 tiles of the new op are raised to 128, so the grid keeps its shape. The old
    // tiles have to go because the op changed, even though their cells would still match.
    image->setOp(ZebImageOpPtr(new PatternOp(300, 300, simpleOrg(64, 64))));
    // The image's references are released (the tile held only by the image
    // is gone) and the kept tile no longer reports to the image.
    EXPECT_EQ(ZebBaseLayerSettings::liveAllocations, liveBefore - 1);
    EXPECT_EQ(kept->owner(), nullptr);
    EXPECT_EQ(kept->referenceCountValue(), 1);
    image.release();
    kept.release(); // no call into the destroyed image
}

// Replacing a tile must undo both links to the old one, its owner and the image's reference. If
// the owner stayed, releasing the first tile after the image is gone would call into freed memory.
TEST(Zeb2DImage, InsertingOverATileDetachesTheOneReplaced) {
    VxcSmartPtr<PatternOp> op(new PatternOp(300, 300, simpleOrg(128, 128)));
    Zeb2DImagePtr image(new Zeb2DImage(ZebTileId(0, 0, 300, 300), op, nullptr));
    image->setHoldAllTiles(true);
    ZebTilePtr first = image->createTile(0, 0);
    ZebTilePtr second(new ZebTile(image->dataOrg(), ZebTileId(0, 0, nullptr)));
    image->insertTile(second.get());
    image->insertTile(second.get()); // again in place: no second hold reference
    EXPECT_EQ(image->findTile(0, 0), second.get());
    EXPECT_EQ(first->owner(), nullptr);
    EXPECT_EQ(first->referenceCountValue(), 1); // the image's reference is given back
    // One reference for the image and one for this pointer. Inserting the tile a second time must
    // not raise this to 3, or the tile would outlive its last real holder.
    EXPECT_EQ(second->referenceCountValue(), 2);
    image.release();
    EXPECT_EQ(second->referenceCountValue(), 1);
    first.release(); // no call into the destroyed image
    second.release();
}

// The op asks for tiles of 100, and both texts show the 200 that the image settled on. A
// FakeContainer is a type that describe does not recognise, hence the wording of its last line.
TEST(Zeb2DImage, DescribeAndPrint) {
    FakeContainer container;
    VxcSmartPtr<PatternOp> op(new PatternOp(1000, 700, simpleOrg(100, 100)));
    Zeb2DImagePtr image(new Zeb2DImage(ZebTileId(0, 0, 1000, 700), op, &container));
    EXPECT_EQ(image->describe(),
              "Zeb2DImage with\n    origin:         (0,0)\n    width  (pixels): 1000"
              "\n    height (pixels): 700\n    width  (tiles):  5\n    height (tiles):  4"
              "\n    tile width:      200\n    tile height:     200\n    2D op pointer:   Non-NULL"
              "\n    container:       Unknown 2D Image Container Type");
    std::ostringstream out;
    image->print(out);
    std::ostringstream expected;
    // The address is printed as a decimal integer, followed by the tile counts, the image size and
    // the tile size.
    expected << reinterpret_cast<intptr_t>(image.get()) << "(5,4,1000,700,200,200):";
    EXPECT_EQ(out.str(), expected.str());
}

TEST(Zeb2DImage, OutputInfoFromAnImage) {
    VxcSmartPtr<PatternOp> op(new PatternOp(1000, 700, simpleOrg(100, 100, 3)));
    Zeb2DImagePtr image(new Zeb2DImage(ZebTileId(0, 0, 1000, 700), op, nullptr));
    ZebOpInfo info;
    ASSERT_TRUE(ZebImageOp::outputInfoFrom2DImage(image.get(), info));
    EXPECT_EQ(info.width(), 1000);
    EXPECT_EQ(info.numBands(), 3);
    // The origin rectangle describes the first tile, so it shows the adjusted tile size of 200 and
    // not the op's 100.
    EXPECT_EQ(info.origin(), ZebPixelRect(0, 0, 200, 200));
    ZebOpInfo none;
    // A null image is reported twice over: by the return value and by a status of code 3 left in
    // the info.
    EXPECT_FALSE(ZebImageOp::outputInfoFrom2DImage(nullptr, none));
    EXPECT_EQ(none.status().getCode(), 3);
}

// ---- reading pixels ----

struct FillFixture : testing::Test {
    // 256 x 256 image of 128 x 128 three-band tiles.
    void SetUp() override {
        op = new PatternOp(256, 256, simpleOrg(128, 128, 3));
        image = new Zeb2DImage(ZebTileId(0, 0, 256, 256), op, &container);
    }
    // Uses the image's own data organisation, so the buffer's memory has the same layout as a
    // tile's. This is what allows fillRWBuffer to hand a tile's memory over instead of copying it.
    ZebRectBufferPtr tileShaped(const ZebPixelRect& rect) {
        return ZebRectBufferPtr(
            new ZebRectBuffer(image->dataOrg(), rect.x, rect.y, rect.width, rect.height));
    }
    // Declared before the image so that it is destroyed after it: the image is given this address
    // in SetUp and must not outlive the container.
    FakeContainer container;
    VxcSmartPtr<PatternOp> op;
    Zeb2DImagePtr image;
};

// Tile (1,0) is read by hand-over, by direct computation and by copy. The second argument of
// fillRWBuffer permits the copy; with false the call returns false when only a copy would do.
TEST_F(FillFixture, TheThreeWaysGiveTheSamePixels) {
    const ZebPixelRect cell(128, 0, 128, 128);
    // Hand-over: a fresh buffer shaped like the tile takes its memory.
    ZebRectBufferPtr handed = tileShaped(cell);
    EXPECT_TRUE(image->fillRWBuffer(handed, false));
    EXPECT_EQ(op->processCalls, 1);
    EXPECT_EQ(image->findTile(1, 0), nullptr); // held by nobody, destroyed
    EXPECT_TRUE(holdsPattern(handed, cell));

    // Direct computation into caller memory.
    std::vector<unsigned char> caller(static_cast<size_t>(image->dataOrg()->byteSize()));
    // The memory belongs to the caller, so it cannot be exchanged for a tile's. The op writes
    // straight into it, which the second process call and one more unit of container work show.
    ZebRectBufferPtr direct(new ZebRectBuffer(image->dataOrg(), cell.x, cell.y, cell.width,
                                              cell.height, caller.data(), false));
    const int workBefore = container.work;
    EXPECT_TRUE(image->fillRWBuffer(direct, false));
    EXPECT_EQ(op->processCalls, 2);
    EXPECT_EQ(container.work, workBefore + 1);
    EXPECT_TRUE(holdsPattern(direct, cell));

    // Copy from the tile, into another layout, when the op refuses.
    op->acceptBuffers = false;
    ZebRectBufferPtr copied(
        new ZebRectBuffer(cell, 3, ZebLayout::BAND_SEQUENTIAL, ZebDataType::UCHAR));
    copied->data();
    // The band-sequential layout differs from the tile's and the op now refuses buffers, so
    // neither cheaper way is open. Without leave to copy the buffer is turned down; the next call
    // grants it.
    EXPECT_FALSE(image->fillRWBuffer(copied, false));
    EXPECT_TRUE(image->fillRWBuffer(copied, true));
    EXPECT_TRUE(holdsPattern(copied, cell));
}

// Taking the memory of a tile that the image still holds leaves that tile in its cell without its
// pixels. It must lose its COMPUTED flag, or a later getTile would hand it out as finished.
TEST_F(FillFixture, HandedOverTileIsComputedAgainAndBufferKeepsItsOffset) {
    image->setHoldAllTiles(true);
    ZebTilePtr tile = image->getTile(0, 0);
    ZebTile* raw = tile.get();
    tile.release(); // held by the image alone
    // A buffer for a part of tile (0, 0) at the matching place in the tile's
    // memory.
    struct PlacedBuffer : ZebRectBuffer {
        PlacedBuffer(const ZebDataOrgPtr& org, const ZebPixelRect& r)
            : ZebRectBuffer(org, r.x, r.y, r.width, r.height) {
            // Places the part at the offset it has within the tile, so that pixel (10,20) is found
            // at the same byte once the buffer has taken over the tile's memory.
            setByteOffset(org->byteOffset(r.x, r.y));
        }
    };
    const ZebPixelRect part(10, 20, 40, 30);
    ZebRectBufferPtr buffer(new PlacedBuffer(image->dataOrg(), part));
    EXPECT_TRUE(image->fillRWBuffer(buffer, false));
    EXPECT_EQ(op->processCalls, 1);
    EXPECT_TRUE(holdsPattern(buffer, part));
    // The raw pointer is still valid because the image holds the tile: the cell keeps the same
    // object, and only its pixels have moved to the buffer.
    ASSERT_EQ(image->findTile(0, 0), raw);
    EXPECT_FALSE(raw->testFlags(ZebRenderedItem::COMPUTED));
    ZebTilePtr again = image->getTile(0, 0);
    EXPECT_EQ(op->processCalls, 2);
    EXPECT_TRUE(holdsPattern(ZebRectBufferPtr(again), again->rect()));
}

TEST_F(FillFixture, SeveralTilesCopyComputedOnesAndComputeTheRest) {
    ZebTilePtr topLeft = image->getTile(0, 0);
    const int workBefore = container.work;
    // The region runs from 64 to 191 both ways and so crosses the tile boundary at 128 in both
    // directions, touching four tiles. Tile (0,0) is already computed and held, which leaves three
    // to compute.
    const ZebPixelRect across(64, 64, 128, 128);
    ZebRectBufferPtr buffer(
        new ZebRectBuffer(across, 3, ZebLayout::PIXEL_INTERLEAVED, ZebDataType::UCHAR));
    // A region over several tiles can only be copied together. Refusal comes before any tile is
    // computed, so the work counter does not move.
    EXPECT_FALSE(image->fillRWBuffer(buffer, false));
    EXPECT_EQ(container.work, workBefore);
    EXPECT_TRUE(image->fillRWBuffer(buffer, true));
    EXPECT_EQ(container.work, workBefore + 3);
    EXPECT_TRUE(holdsPattern(buffer, across));
    // The three tiles computed for the copy are dropped again afterwards. Tile (0,0) is left out
    // of the check because topLeft still holds it.
    for (auto [c, r] : {std::pair{1, 0}, std::pair{0, 1}, std::pair{1, 1}})
        EXPECT_EQ(image->findTile(c, r), nullptr);
}

TEST_F(FillFixture, RegionOutsideTheImageWritesNothing) {
    op->acceptBuffers = false;
    // 300 / 128 gives cell (2,2), just past the 2 x 2 grid, which is the position named in the
    // diagnostic.
    const ZebPixelRect outside(300, 300, 20, 20);
    ZebRectBufferPtr buffer(
        new ZebRectBuffer(outside, 3, ZebLayout::PIXEL_INTERLEAVED, ZebDataType::UCHAR));
    // A known byte throughout the buffer makes a stray write visible. The call returns true
    // although it has nothing to write, so the result alone would not show whether the buffer was
    // left untouched.
    std::memset(buffer->data(), 0xEE, static_cast<size_t>(buffer->dataBuffer()->size()));
    testing::internal::CaptureStdout();
    EXPECT_TRUE(image->fillRWBuffer(buffer, true));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("OUT OF RANGE -- getTile 2 2 2 2 "), std::string::npos) << out;
    for (int32_t i = 0; i < buffer->dataBuffer()->size(); ++i)
        ASSERT_EQ(buffer->data()[i], 0xEE);
    EXPECT_EQ(op->processCalls, 0);
    // Column 384 / 128 = 3 is outside as well. This buffer has the tile layout, so it tries the
    // hand-over case. The capture below only keeps its diagnostic out of the test log.
    ZebRectBufferPtr tileShapedOutside = tileShaped(ZebPixelRect(384, 0, 128, 128));
    testing::internal::CaptureStdout();
    EXPECT_TRUE(image->fillRWBuffer(tileShapedOutside, true));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(image->getData(ZebPixelRect(400, 400, 5, 5), true).get(), nullptr);
}

TEST_F(FillFixture, GetDataViewsOneTileOrCopiesSeveral) {
    // The region lies inside tile (0,0), so a view of that tile's memory is enough and no leave to
    // copy is needed.
    ZebRectBufferPtr view = image->getData(ZebPixelRect(10, 10, 20, 20), false);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->rect(), ZebPixelRect(10, 10, 20, 20));
    EXPECT_EQ(image->findTile(0, 0), nullptr); // the tile is gone, its pixels stay with the view
    EXPECT_TRUE(holdsPattern(view, view->rect()));

    // Columns and rows 100 to 149 cross the boundary at 128, so this needs a copy and gives null
    // without leave for one.
    EXPECT_FALSE(image->getData(ZebPixelRect(100, 100, 50, 50), false));
    const ZebPixelRect halfOutside(200, 100, 100, 50);
    ZebRectBufferPtr copy = image->getData(halfOutside, true);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->rect(), halfOutside);
    // The copy keeps the full 100 columns that were asked for, but the image ends at column 256,
    // so only the first 256 - 200 = 56 columns are checked for the pattern.
    EXPECT_TRUE(holdsPattern(copy, ZebPixelRect(200, 100, 56, 50)));
}

// An op, or a container, that fails with an exception of its own kind.
class ThrowingOp : public PatternOp {
public:
    using PatternOp::PatternOp;
    void process(const ZebRectBufferPtr&, int32_t) override {
        throw std::runtime_error("op failed");
    }
};
// Fails at a chosen step of making a tile: createTile and createOp throw when their flag is set,
// and computeTile throws whenever it is called.
class ThrowingContainer : public FakeContainer {
public:
    ZebTile* createTile(Zeb2DImage* image, int32_t column, int32_t row) override {
        if (failCreate)
            throw std::runtime_error("create failed");
        return FakeContainer::createTile(image, column, row);
    }
    // Installs no op; the image then asks computeTile.
    void createOp(Zeb2DImage*) override {
        if (failCreateOp)
            throw std::runtime_error("no op");
    }
    void computeTile(const ZebTilePtr&) override { throw std::runtime_error("compute failed"); }
    bool failCreate = false;
    bool failCreateOp = false;
};

// Standard output whose every write fails and throws, as a stream with
// exceptions on does: the only foreign exception the map's own diagnostics
// can meet.
class FailingStdout {
public:
    // Changing the stream buffer also clears the stream's error state, so turning exceptions on
    // afterwards does not throw here on an old error.
    FailingStdout() : m_saved(std::cout.rdbuf(&m_broken)) {
        std::cout.exceptions(std::ios::badbit);
    }
    // Runs while the exception under test unwinds, so standard output works again before the catch
    // block reports anything.
    ~FailingStdout() {
        std::cout.rdbuf(m_saved);
        std::cout.exceptions(std::ios::goodbit);
        std::cout.clear();
    }

private:
    // This member comes before m_saved so that the buffer is fully constructed by the time the
    // initialiser of m_saved installs it in std::cout.
    struct Broken : std::streambuf {
        // The buffer has no storage of its own, so the first character written arrives here. The
        // end-of-file result makes the stream set badbit, which then throws.
        int overflow(int) override { return traits_type::eof(); }
    } m_broken;
    std::streambuf* m_saved;
};

// Every guarded step turns a foreign exception into ZebError 10 naming where
// it happened and the image; framework errors pass through unchanged.
TEST(Zeb2DImage, ForeignExceptionsBecomeCode10WithWhereTheyHappened) {
    // Two images cover the two ways to compute: this one has an op that throws and no container,
    // the other has a container that throws and no op.
    VxcSmartPtr<PatternOp> op(new ThrowingOp(1000, 700, simpleOrg(100, 100)));
    Zeb2DImagePtr image(new Zeb2DImage(ZebTileId(0, 0, 1000, 700), op, nullptr));
    ThrowingContainer container;
    Zeb2DImagePtr contained(
        new Zeb2DImage(ZebTileId(0, 0, nullptr), simpleOrg(100, 100), 300, 200, &container));
    ZebTile stray(image->dataOrg(), ZebTileId(9, 9, 640, 480));
    CountingItem notATile;
    struct Case {
        const char* where;
        std::function<void()> run;
    };
    // The cases depend on their order, because the container's flags stay as the previous case
    // left them. createOp must be allowed to succeed again before computeTile can be reached.
    const Case cases[] = {
        {"getTile(1,2) calling _op->getTile(t,0)", [&] { image->getTile(1, 2); }},
        {"getTile(0,1) calling _container->createOp(this)",
         [&] {
             container.failCreateOp = true;
             contained->getTile(0, 1);
         }},
        {"getTile(1,1) calling _container->computeTile(t)",
         [&] {
             container.failCreateOp = false;
             contained->getTile(1, 1);
         }},
        {"createTile(1,0)",
         [&] {
             container.failCreate = true;
             contained->createTile(1, 0);
         }},
        {"findTile(7,0)",
         [&] {
             // Column 7 is outside the 5 x 4 grid, so the lookup has to write its diagnostic, and
             // that write is what throws. The other FailingStdout cases provoke a diagnostic in
             // the same manner.
             FailingStdout broken;
             image->findTile(7, 0);
         }},
        {"createTile(0,9)",
         [&] {
             FailingStdout broken;
             image->createTile(0, 9);
         }},
        {"insertTile(9,9)",
         [&] {
             FailingStdout broken;
             image->insertTile(&stray);
         }},
        {"discardReference() [tile id=<9,9,640,480>]",
         [&] {
             FailingStdout broken;
             image->discardReference(&stray);
         }},
        {"discardReference() (rendered item was not an ZebTile)",
         [&] {
             FailingStdout broken;
             image->discardReference(&notATile);
         }},
        {"discardReference() (rendered item was NULL)",
         [&] {
             FailingStdout broken;
             image->discardReference(nullptr);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        try {
            c.run();
            ADD_FAILURE() << "no error";
        } catch (const VxcError& e) {
            EXPECT_EQ(e.getCode(), 10);
            EXPECT_EQ(e.getLine(), 1478);
            const std::string text = e.getText();
            EXPECT_NE(text.find(std::string("\nUnknown exception during ") + c.where +
                                "\nagainst Zeb2DImage with"),
                      std::string::npos)
                << text;
            // Only the text before the number is checked, since the error value itself depends on
            // what the thread did earlier.
            EXPECT_NE(text.find("\nWindows function GetLastError() returned error code value "),
                      std::string::npos)
                << text;
        }
    }
}

TEST(Zeb2DImage, DiscardReferenceReportsItsThreeProblemsAndThrowsNothing) {
    VxcSmartPtr<PatternOp> op(new PatternOp(1000, 700, simpleOrg(100, 100)));
    Zeb2DImagePtr image(new Zeb2DImage(ZebTileId(0, 0, 1000, 700), op, nullptr));
    ZebTile stray(image->dataOrg(), ZebTileId(9, 9, nullptr));
    // Position (1,1) is inside the grid but the tile was not inserted, so its cell does not hold
    // it. This gives the third message, while null and an item that is not a tile share the first.
    ZebTile notEntered(image->dataOrg(), ZebTileId(1, 1, nullptr));
    CountingItem notATile;
    std::ostringstream address;
    // The image receives the tile as a ZebRenderedItem and prints that address. The cast matters
    // because a base class part need not start at the same address as the whole object.
    address << reinterpret_cast<intptr_t>(static_cast<ZebRenderedItem*>(&stray));
    testing::internal::CaptureStdout();
    image->discardReference(nullptr);
    image->discardReference(&notATile);
    image->discardReference(&stray);
    image->discardReference(&notEntered);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Not a tile in Zeb2DImage::discardReference\n"
              "Not a tile in Zeb2DImage::discardReference\n"
              "OUT OF RANGE -- discardReference " +
                  address.str() +
                  " 9 9 5 4\n"
                  "Invalid tile in Zeb2DImage::discardReference\n");
}

// An op of width 0 with tile width 0 leaves nothing to size the tiles from.
TEST(Zeb2DImage, OpWithoutATileSizeIsRefused) {
    for (bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "height 0" : "width 0");
        const int32_t w = wide ? 640 : 0;
        const int32_t h = wide ? 0 : 480;
        // Only one side lacks a size in each round. Its tile size of 0 would be taken from the
        // op's extent, which is 0 too, while the other side has a usable 128.
        VxcSmartPtr<PatternOp> op(
            new PatternOp(w, h, wide ? simpleOrg(128, 0) : simpleOrg(0, 128)));
        try {
            Zeb2DImage image(ZebTileId(0, 0, w, h), op, nullptr);
            FAIL() << "no error";
        } catch (const VxcError& e) {
            EXPECT_EQ(e.getCode(), 3);
            EXPECT_NE(std::string(e.getText()).find("Zeb2DImage error: the op gives no tile size"),
                      std::string::npos)
                << e.getText();
        }
    }
}

} // namespace

// Four threads on one op over a bare image (no container): tiles are made,
// computed, read, handed over and dropped at once on every way in. Every tile
// handed out is the computed tile of its cell, and at the end no tile is left
// (ThreadSanitizer and AddressSanitizer watch the map).
TEST(Zeb2DImage, FourThreadsShareABareImage) {
    VxcSmartPtr<PatternOp> op(new PatternOp(512, 512, simpleOrg(128, 128)));
    Zeb2DImagePtr image(new Zeb2DImage(ZebTileId(0, 0, 512, 512), op, nullptr));
    ASSERT_EQ(image->tilesAcross(), 4);
    auto work = [&](int32_t worker) {
        for (int32_t round = 0; round < 60; ++round) {
            for (int32_t n = 0; n < 16; ++n) {
                // Workers step through the 16 cells with strides of 1 to 4, so they keep meeting
                // on the same cells in a different order. Worker 1 in round 3 at n = 5 gets (5 * 2
                // + 3) % 16 = 13, which is column 1, row 3.
                const int32_t cell = (n * (worker + 1) + round) % 16;
                const int32_t c = cell % 4;
                const int32_t r = cell / 4;
                // Lives for one step only, so the tile or buffer is released before the next one.
                // This makes tiles disappear while other threads look them up.
                ZebRectBufferPtr pixels;
                // Adding the worker's number sets the four threads off on four different ways in,
                // and each thread goes through all of them in turn.
                switch ((worker + n) % 4) {
                case 0:
                    pixels = ZebRectBufferPtr(image->getTile(c, r));
                    break;
                case 1: {
                    ZebTilePtr tile = image->createTile(c, r);
                    tile->compute();
                    pixels = ZebRectBufferPtr(tile);
                    break;
                }
                case 2: // the tile's memory may be handed over
                    pixels = ZebRectBufferPtr(new ZebRectBuffer(image->dataOrg(), c * 128, r * 128,
                                                                128, 128, nullptr, true));
                    image->fillRWBuffer(pixels, true);
                    break;
                default: // across four tiles
                    // The start runs from 64 to 256, so the region ends at 384 at the latest and
                    // stays inside the 512 x 512 image.
                    pixels = image->getData(ZebPixelRect(64 + c * 64, 64 + r * 64, 128, 128), true);
                    break;
                }
                if (!pixels || !holdsPattern(pixels, pixels->rect()))
                    ADD_FAILURE() << "worker " << worker << " cell " << cell;
            }
        }
    };
    std::vector<std::thread> workers;
    for (int32_t worker = 0; worker < 4; ++worker)
        workers.emplace_back(work, worker);
    for (std::thread& worker : workers)
        worker.join();
    // With the threads joined and no hold set on the image, nobody is left to keep a tile, so a
    // tile found here would have leaked a reference.
    for (int32_t cell = 0; cell < 16; ++cell)
        EXPECT_EQ(image->findTile(cell % 4, cell / 4), nullptr) << cell;
}

// A tile made by the plain lookup has count 0 until somebody counts it: it is
// the cell's tile for every lookup, its first counted holder's release frees
// it, and one left uncounted goes with its image (LeakSanitizer).
TEST(Zeb2DImage, AnUncountedTileIsTheCellsTile) {
    VxcSmartPtr<PatternOp> op(new PatternOp(300, 300, simpleOrg(128, 128)));
    Zeb2DImagePtr image(new Zeb2DImage(ZebTileId(0, 0, 300, 300), op, nullptr));
    ZebTile* made = image->findOrCreateTile(1, 0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->referenceCountValue(), 0);
    EXPECT_EQ(image->findTile(1, 0), made);
    EXPECT_EQ(image->findOrCreateTile(1, 0), made);
    EXPECT_EQ(image->findOrCreateTile(3, 0), nullptr); // outside the grid, silently
    {
        // Counting the tile raises it from 0 to 1, and the end of this block takes it back to 0,
        // which frees it like a tile that had been counted from the start.
        ZebTilePtr computed = image->getTile(1, 0);
        EXPECT_EQ(computed.get(), made);
        EXPECT_EQ(op->processCalls, 1);
    }
    EXPECT_EQ(image->findTile(1, 0), nullptr); // its one holder let go
    image->findOrCreateTile(2, 2);             // left to the image
    // Setting the same op again still builds a new grid, so the uncounted tile in (2,2) has to be
    // freed here; no release by a holder would do it.
    image->setOp(op);                          // a new grid frees it as well
    image->findOrCreateTile(0, 2);             // and this one the image's end
}

// A grid whose map cannot be held is refused with code 10 naming its size.
TEST(Zeb2DImage, AGridTooLargeToHoldIsRefused) {
    // The sides are 2^30 pixels, and 2^30 / 256 = 2^22 = 4194304 tiles. The grid would need 2^44
    // cells, far beyond what a 32-bit count can express.
    VxcSmartPtr<PatternOp> op(new PatternOp(1 << 30, 1 << 30, simpleOrg(256, 256)));
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* text;
    };
    const Case cases[] = {
        {"from an organisation of 1 x 1 tiles",
         [] {
             // Tiles of 1 x 1 from a data organisation are not enlarged, so the tile counts equal
             // the pixel counts.
             Zeb2DImage(ZebTileId(0, 0, INT32_MAX, INT32_MAX), simpleOrg(1, 1), INT32_MAX,
                        INT32_MAX, nullptr);
         },
         "Zeb2DImage cannot hold a grid of 2147483647 x 2147483647 tiles for an image of "
         "2147483647 x 2147483647 pixels"},
        {"from an op of 2^30 x 2^30 pixels",
         [&] { Zeb2DImage(ZebTileId(0, 0, 1 << 30, 1 << 30), op, nullptr); },
         "Zeb2DImage cannot hold a grid of 4194304 x 4194304 tiles for an image of "
         "1073741824 x 1073741824 pixels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.make();
            ADD_FAILURE() << "no error";
        } catch (const VxcError& e) {
            EXPECT_EQ(e.getCode(), 10);
            EXPECT_NE(std::string(e.getText()).find(c.text), std::string::npos) << e.getText();
        }
    }
}
