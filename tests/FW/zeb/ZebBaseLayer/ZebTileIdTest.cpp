/*
 * Checks how a tile key takes its pixel size from a region, how it prints as column, row, width
 * and height, and how keys are ordered.
 */
#include "ZebTileId.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

std::string text(const ZebTileId& id) {
    std::ostringstream out;
    out << id;
    return out.str();
}

// The least a region offers the tile key: its space's selected resolution.
struct FakeResolution {
    uint32_t count;
    uint32_t samples() const { return count; }
};
struct FakeSelection {
    FakeResolution x, y;
};
struct FakeSpace {
    FakeSelection selection;
    FakeSelection selectedResolution() const { return selection; }
};
// The key's constructor accepts any type offering this chain of calls, so no real region is
// needed.
struct FakeRegion {
    FakeSpace space;
    const FakeSpace* getCoordSpace() const { return &space; }
};

TEST(ZebTileId, RegionGivesSelectedPixelSize) {
    FakeRegion region{{{{512}, {256}}}};
    ZebTileId id(3, 1, &region);
    EXPECT_EQ(id.width, 512);
    EXPECT_EQ(id.height, 256);
    EXPECT_EQ(text(id), "<3,1,512,256>");

    // A null region, typed or bare, gives a size of 0 x 0.
    const FakeRegion* none = nullptr;
    EXPECT_EQ(text(ZebTileId(4, 2, none)), "<4,2,0,0>");
    EXPECT_EQ(text(ZebTileId(-1, 7, nullptr)), "<-1,7,0,0>");
}

TEST(ZebTileId, OrderIsByResolutionOnly) {
    // Keys that differ only in column and row are equivalent, so an ordered container would treat
    // them as duplicates.
    ZebTileId a(3, 1, 512, 256), b(0, 0, 512, 256);
    EXPECT_FALSE(a < b);
    EXPECT_FALSE(b < a);
    EXPECT_TRUE(ZebTileId(0, 0, 512, 256) < ZebTileId(0, 0, 512, 300));
    // Width decides before height: 400 comes before 512 despite the larger area.
    EXPECT_TRUE(ZebTileId(0, 0, 400, 1000) < ZebTileId(0, 0, 512, 256));
    EXPECT_FALSE(ZebTileId(0, 0, 512, 256) < ZebTileId(0, 0, 400, 1000));
}

} // namespace
