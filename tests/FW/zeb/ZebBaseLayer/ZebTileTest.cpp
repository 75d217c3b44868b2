/*
 * Checks a tile from its placement on the image grid to its destruction. Construction cuts the
 * grid cell to the image and derives a byte offset; pixel memory appears when data() is first
 * called and goes when the tile is marked not computed. Computing needs an owning image, and a
 * tile may outlive that image. RecordingContainer plays the owner where the notice given on
 * destruction is tested.
 */
#include "ZebTile.h"

#include "Zeb2DImage.h"
#include "ZebBaseLayerSettings.h"
#include "ZebBufferTestSupport.h"
#include "ZebImageTestSupport.h"
#include "ZebSimpleDataOrg.h"

#include "VxcError.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(ZebTile, CellsLeftOfAndAboveTheImageAreCutAtZero) {
    ZebDataOrgPtr org = simpleOrg(256, 256);
    // The grid starts left of and above the image, so cell (0, 0) spans columns -212 to 43 and
    // rows -10 to 245.
    org->setOrigin(-212, -10);
    struct Case {
        int32_t column, row;
        ZebPixelRect rect;
        int32_t dx, dy;
    };
    // Cell (0, 0) keeps 256 - 212 = 44 columns and 256 - 10 = 246 rows, and its offset skips the
    // 212 columns and 10 rows cut away. Cell (-1, 0) starts at -212 - 256 = -468, hence dx is 468
    // although nothing of it remains.
    const Case cases[] = {
        {0, 0, {0, 0, 44, 246}, 212, 10},
        {1, 0, {44, 0, 256, 246}, 0, 10},
        {1, 1, {44, 246, 256, 256}, 0, 0},
        // A cell wholly left of the image is empty, not mirrored across 0.
        {-1, 0, {0, 0, 0, 0}, 468, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.column << "," << c.row);
        ZebTilePtr tile(new ZebTile(org, ZebTileId(c.column, c.row, nullptr)));
        EXPECT_EQ(tile->rect(), c.rect);
        EXPECT_EQ(tile->byteOffset(), org->byteOffset(c.dx, c.dy));
        EXPECT_EQ(tile->owner(), nullptr);
    }
}

TEST(ZebTile, ContainerFormTakesNoCallerMemory) {
    // The (organisation, tile id, image) form must not adopt the image
    // pointer as pixel memory.
    VxcSmartPtr<PatternOp> op(new PatternOp(64, 64, simpleOrg(128, 128)));
    Zeb2DImagePtr image(new Zeb2DImage(ZebTileId(0, 0, 64, 64), op, nullptr));
    ZebTilePtr tile(new ZebTile(image->dataOrg(), ZebTileId(0, 0, 64, 64), image.get()));
    // This must be asked before data() is called, because that call allocates the memory.
    EXPECT_FALSE(tile->isAllocated());
    EXPECT_EQ(tile->owner(), nullptr);
    EXPECT_NE(static_cast<void*>(tile->data()), static_cast<void*>(image.get()));
    EXPECT_TRUE(tile->dataBuffer()->owns());
}

TEST(ZebTile, UncomputingDropsTheMemory) {
    ZebTilePtr tile(new ZebTile(simpleOrg(16, 16), ZebTileId(0, 0, nullptr)));
    // Called only for its side effect of allocating the pixels.
    tile->data();
    tile->setComputed(true);
    EXPECT_TRUE(tile->isAllocated());
    tile->setComputed(false);
    EXPECT_FALSE(tile->dataBuffer());
    // The tile stays usable: asking for the data again allocates a new buffer.
    EXPECT_NE(tile->data(), nullptr);
}

TEST(ZebTile, PrintBoundingBox) {
    ZebTilePtr tile(new ZebTile(simpleOrg(128, 128), ZebTileId(0, 0, nullptr)));
    std::ostringstream out;
    tile->printBoundingBox(out);
    // "{0x" + at least 8 lower-case hex digits of the address, then the rest.
    const std::string text = out.str();
    const std::string tail = "<0,0,0,0>::128,128::0,0,0,1,1:0x00000000}";
    // Keeps the unsigned subtractions below from wrapping around when the text is shorter than its
    // tail.
    ASSERT_GT(text.size(), 3 + 8 + tail.size()) << text;
    EXPECT_EQ(text.substr(0, 3), "{0x");
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << text;
    const std::string digits = text.substr(3, text.size() - 3 - tail.size());
    EXPECT_GE(digits.size(), 8u);
    EXPECT_EQ(digits.find_first_not_of("0123456789abcdef"), std::string::npos) << text;
    // The view must stay alive until the second print. Together with the QUEUED flag it turns the
    // fields 0,0,0,1,1 into 1,0,0,1,2S.
    ZebRectBufferPtr view = tile->subBuffer(ZebPixelRect(0, 0, 8, 8));
    tile->setFlags(ZebRenderedItem::QUEUED, true);
    std::ostringstream shared;
    tile->printBoundingBox(shared);
    EXPECT_NE(shared.str().find("::1,0,0,1,2S:"), std::string::npos) << shared.str();
}

TEST(ZebTile, DestructorTracesAndSwallowsTheOwnersFailure) {
    RecordingContainer owner;
    owner.failDiscard = true;
    ZebTilePtr tile(new ZebTile(simpleOrg(16, 16), ZebTileId(0, 0, nullptr)));
    tile->setOwner(&owner);
    std::ostringstream address, ownerAddress;
    // Both addresses are written down now because the tile no longer exists when the trace is
    // compared.
    address << reinterpret_cast<intptr_t>(tile.get());
    ownerAddress << reinterpret_cast<intptr_t>(&owner);
    ZebBaseLayerSettings::traceFlags = ZEB_TRACE_TILES;
    testing::internal::CaptureStdout();
    tile.release(); // must not terminate
    const std::string out = testing::internal::GetCapturedStdout();
    // The trace flags are global, so they are reset before any check to keep later tests quiet.
    ZebBaseLayerSettings::traceFlags = 0;
    // Told once: the rendered-item part must not call the owner again.
    EXPECT_EQ(owner.discarded.size(), 1u);
    const std::string first = out.substr(0, out.find('\n'));
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(first.rfind("ZebTile destructing " + address.str() + " {0x", 0), 0u) << out;
    EXPECT_NE(first.find("} 0 " + ownerAddress.str() + " class RecordingContainer"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("failed to discard"), std::string::npos) << out;
}

TEST(ZebTile, ComputeNeedsAnImage) {
    ZebTilePtr orphan(new ZebTile(simpleOrg(16, 16), ZebTileId(0, 0, nullptr)));
    try {
        orphan->compute();
        FAIL() << "no error";
    } catch (const VxcError& e) {
        EXPECT_EQ(e.getCode(), 4);
        EXPECT_EQ(e.getLine(), 112);
    }
    // A tile whose image is gone has no owner and fails alike.
    VxcSmartPtr<PatternOp> op(new PatternOp(64, 64, simpleOrg(128, 128)));
    Zeb2DImagePtr image(new Zeb2DImage(ZebTileId(0, 0, 64, 64), op, nullptr));
    ZebTilePtr tile = image->createTile(0, 0);
    tile->compute();
    EXPECT_TRUE(tile->testFlags(ZebRenderedItem::COMPUTED));
    // The local handle keeps the tile alive, while the dying image clears itself as the tile's
    // owner so that no dangling pointer stays behind.
    image.release();
    EXPECT_EQ(tile->owner(), nullptr);
    // The earlier successful computation does not help: without an owner compute() raises again.
    EXPECT_THROW(tile->compute(), VxcError);
}

} // namespace
