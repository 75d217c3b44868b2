/*
 * Checks rectangular regions laid over a coordinate space: how they are clipped, carried to
 * another space or unit, copied, written as text and walked tile by tile. A region holds its space
 * through a smart pointer and answers in pixels only if that space has pixel units or a selected
 * resolution. Clones share one representation until one of them changes, and a tile iterator keeps
 * its region alive. The last test checks that the region type can be found and created through the
 * registry.
 */
#include "ZebXySimpleRegion.h"

#include "ZebErrorExpect.h"
#include "ZebXyRegionRegistryEntry.h"

#include "ZebSimpleDataOrg.h"

#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <vector>

namespace {

using SpacePtr = VxcSmartPtr<ZebXyCoordSpace>;
using RegionPtr = VxcSmartPtr<ZebXySimpleRegion>;

SpacePtr pixelSpace(uint32_t w, uint32_t h) {
    return SpacePtr(new ZebXyCoordSpace(w, h));
}

RegionPtr region(const SpacePtr& space, const ZebPixelRect& rect) {
    return RegionPtr(new ZebXySimpleRegion(space, rect));
}

void expectRect(const ZebPixelRect& r, int32_t x, int32_t y, int32_t w, int32_t h) {
    EXPECT_EQ(r.x, x);
    EXPECT_EQ(r.y, y);
    EXPECT_EQ(r.width, w);
    EXPECT_EQ(r.height, h);
}

TEST(ZebXyRegion, ClippingTable) {
    SpacePtr space = pixelSpace(100, 50);
    expectRect(RegionPtr(new ZebXySimpleRegion(space))->pixelRect(), 0, 0, 100, 50);
    // A rectangle is cut to the part inside the 100 by 50 space: 20 columns from x 90 leave 10,
    // and 10 columns from x -5 leave 5 at x 0. One starting at x 100 is moved to the last column,
    // 99, with width 0 and keeps its height, while one wholly above and left collapses to zeros.
    struct Case {
        ZebPixelRect rect;
        ZebPixelRect expected;
    } cases[] = {
        {{90, 40, 20, 20}, {90, 40, 10, 10}}, {{-10, -10, 5, 5}, {0, 0, 0, 0}},
        {{100, 0, 5, 5}, {99, 0, 0, 5}},      {{99, 0, 5, 5}, {99, 0, 1, 5}},
        {{-5, 10, 10, 10}, {0, 10, 5, 10}},
    };
    for (const Case& c : cases) {
        RegionPtr r = region(space, c.rect);
        const ZebPixelRect got = r->pixelRect();
        std::ostringstream name;
        name << c.rect << " -> " << got;
        SCOPED_TRACE(name.str());
        expectRect(got, c.expected.x, c.expected.y, c.expected.width, c.expected.height);
    }
    RegionPtr r = region(space, {10, 10, 5, 5});
    // An empty rectangle set directly loses its position and its height of 3 as well, unlike the
    // clipped one at x 99 in the table.
    r->setPixelRect(ZebPixelRect(5, 5, 0, 3));
    expectRect(r->pixelRect(), 0, 0, 0, 0);
    EXPECT_ZEB_ERROR(ZebXySimpleRegion(space, 0, 0, -1, 5), 309, "Negative width value");
    EXPECT_ZEB_ERROR(ZebXySimpleRegion(SpacePtr(), ZebPixelRect(0, 0, 1, 1)), 4,
                     "ZebXyRegion.cpp line 332");

    // No resolution was added to this space, so there is no way to turn meters into pixels and a
    // pixel rectangle is refused.
    SpacePtr meters(new ZebXyCoordSpace(ZebValue(1, ZEB_UNIT_METER), ZebValue(1, ZEB_UNIT_METER)));
    EXPECT_ZEB_ERROR(ZebXySimpleRegion(meters, ZebPixelRect(0, 0, 1, 1)), 410,
                     "Cannot specify region's bounding box in units of pixels, because there's no "
                     "selected resolution");
}

TEST(ZebXyRegion, MovesBetweenSpacesAndUnits) {
    RegionPtr r = region(pixelSpace(100, 50), {10, 10, 20, 20});
    // The region keeps its share of the space, not its pixel numbers: the new space is twice as
    // large, so 10 becomes 20 and 20 becomes 40.
    r->setCoordSpace(pixelSpace(200, 100));
    expectRect(r->pixelRect(), 20, 20, 40, 40);
    EXPECT_EQ(r->getCoordSpace()->xDimension().extent().width().value(), 200);

    SpacePtr widthRelative(new ZebXyCoordSpace(ZEB_UNIT_WIDTH_RELATIVE));
    RegionPtr relative(new ZebXySimpleRegion(widthRelative));
    EXPECT_ZEB_ERROR(
        relative->setCoordSpace(SpacePtr(new ZebXyCoordSpace(ZEB_UNIT_HEIGHT_RELATIVE))), 306,
        "Region cannot setCoordSpace a new coord space based on unit \"height relative unit\" when "
        "current coord space is based on unit \"width relative unit\"");
    VxcSmartPtr<ZebXyCoordSpace> before = relative->getCoordSpace();
    relative->setCoordSpace(SpacePtr(new ZebXyCoordSpace(ZEB_UNIT_WIDTH_RELATIVE)));
    // Pointers are compared here: with an equivalent space the region keeps the one it has and
    // does not adopt the argument.
    EXPECT_EQ(relative->getCoordSpace(), before);
    EXPECT_ZEB_ERROR(relative->setCoordSpace(VxcSmartPtr<ZebCoordSpace>()), 4,
                     "ZebXyRegion.cpp line 536");

    // A region in meters answers in pixels through the space's selection,
    // converting once per unit until the next change.
    SpacePtr meters(
        new ZebXyCoordSpace(ZebValue(0.2, ZEB_UNIT_METER), ZebValue(0.1, ZEB_UNIT_METER)));
    meters->addResolution(200, 100);
    meters->addResolution(400, 200);
    meters->selectResolution(200, 100);
    RegionPtr whole(new ZebXySimpleRegion(meters));
    expectRect(whole->pixelRect(), 0, 0, 200, 100);
    // Comparing addresses shows that the second call returns the stored range; equal values would
    // also pass if it were converted again.
    const ZebValueRange* first = &whole->xRange(ZEB_UNIT_PIXEL);
    EXPECT_EQ(&whole->xRange(ZEB_UNIT_PIXEL), first);
    EXPECT_DOUBLE_EQ(whole->width(ZEB_UNIT_MILLIMETER).value(), 200);

    VxcSmartPtr<ZebXyCoordSpace> same = whole->selectResolution(200, 100);
    EXPECT_EQ(same, whole->getCoordSpace());
    // The pixel range was already stored for 200 by 100, so the new selection must discard it or
    // the old size would come back.
    whole->selectResolution(400, 200);
    expectRect(whole->pixelRect(), 0, 0, 400, 200);

    // The 100 by 50 region is mapped onto a 1 by 1 area, and its corners run around the edge
    // without repeating the first.
    VxcSmartPtr<ZebCorners> corners =
        RegionPtr(new ZebXySimpleRegion(pixelSpace(100, 50)))->corners(1.0, 1.0);
    const std::vector<std::pair<double, double>> expected = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    EXPECT_EQ(corners->points, expected);
    EXPECT_EQ(whole->className(), "ZebXySimpleRegion");
}

TEST(ZebXyRegion, ClonesShareUntilChanged) {
    RegionPtr source = region(pixelSpace(100, 50), {10, 10, 20, 20});
    VxcSmartPtr<ZebRegion> copy = source->clone();
    auto* clone = dynamic_cast<ZebXySimpleRegion*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(source->representationHoldersForTesting(), 2);
    // The first change gives the clone a representation of its own, so the source drops back to
    // one holder and keeps its rectangle.
    clone->setPixelRect(ZebPixelRect(0, 0, 5, 5));
    EXPECT_EQ(source->representationHoldersForTesting(), 1);
    expectRect(source->pixelRect(), 10, 10, 20, 20);
    expectRect(clone->pixelRect(), 0, 0, 5, 5);
}

std::string text(const ZebXyRegion& r) {
    std::ostringstream out;
    r.print(out);
    return out.str();
}

TEST(ZebXySimpleRegion, TextFormRoundTripsAndRefusesMissingParts) {
    SpacePtr space = pixelSpace(100, 50);
    RegionPtr r = region(space, {10, 20, 30, 5});
    std::ostringstream spaceText, boxText;
    space->print(spaceText);
    boxText << *r->boundingBox(ZEB_UNIT_PIXEL);
    EXPECT_EQ(text(*r), "ZebXySimpleRegion[" + spaceText.str() + ", " + boxText.str() + "]");

    // Starts from a different space and size, so the comparison fails if read() leaves the region
    // untouched.
    RegionPtr back(new ZebXySimpleRegion(pixelSpace(1, 1)));
    std::istringstream in(text(*r));
    back->read(in);
    EXPECT_EQ(text(*back), text(*r));
    expectRect(back->pixelRect(), 10, 20, 30, 5);

    // Either part may be the one that is NULL. In both cases the region must keep its earlier
    // space and box, so read() may not store the first part before the second has proved valid.
    for (const std::string& missing : {"ZebXySimpleRegion[NULL, " + boxText.str() + "]",
                                       "ZebXySimpleRegion[" + spaceText.str() + ", NULL]"}) {
        SCOPED_TRACE(missing);
        std::istringstream nullText(missing);
        EXPECT_ZEB_ERROR(back->read(nullText), 4, "null");
        EXPECT_EQ(text(*back), text(*r));
    }
}

// Collects column and row in the order visited, which the table expects row by row with the column
// changing fastest. The -9 values must be overwritten by current(). The size in the id is that of
// the space, not of a tile, so this helper fits only 1000 by 1000 spaces.
std::vector<std::pair<int32_t, int32_t>> walk(const ZebXyRegion& region, const ZebDataOrg& org) {
    std::vector<std::pair<int32_t, int32_t>> tiles;
    ZebXyRegion::Iterator it(region.createIterator(org));
    for (; !it.done(); it.next()) {
        ZebTileId id(-9, -9, -9, -9);
        it.current(id);
        tiles.emplace_back(id.column, id.row);
        EXPECT_EQ(id.width, 1000);
        EXPECT_EQ(id.height, 1000);
    }
    return tiles;
}

TEST(ZebXySimpleRegion, TileWalkTable) {
    using Tiles = std::vector<std::pair<int32_t, int32_t>>;
    SpacePtr space = pixelSpace(1000, 1000);
    ZebSimpleDataOrg grid(128, 128, ZebDataType::UCHAR, 1, ZebLayout::PIXEL_INTERLEAVED);
    ZebSimpleDataOrg shifted(grid);
    shifted.setOrigin(-64, -64);
    // The last pixel decides the last tile: a width of 128 ends at pixel 127 in column 0, a width
    // of 129 reaches pixel 128 in column 1. With the grid origin at -64, pixel 63 lies 127 into
    // the grid and pixel 64 starts the next tile.
    struct Case {
        const ZebDataOrg* org;
        ZebPixelRect rect;
        Tiles tiles;
    } cases[] = {
        {&grid, {100, 100, 100, 100}, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
        {&grid, {0, 0, 128, 128}, {{0, 0}}},
        {&grid, {0, 0, 129, 128}, {{0, 0}, {1, 0}}},
        {&grid, {900, 990, 100, 10}, {{7, 7}}},
        {&grid, {5, 5, 0, 10}, {}},
        {&shifted, {0, 0, 64, 64}, {{0, 0}}},
        {&shifted, {0, 0, 65, 1}, {{0, 0}, {1, 0}}},
    };
    for (const Case& c : cases) {
        std::ostringstream name;
        name << c.rect;
        SCOPED_TRACE(name.str());
        EXPECT_EQ(walk(*region(space, c.rect), *c.org), c.tiles);
    }
    EXPECT_ZEB_ERROR(ZebXySimpleRegion::Iterator(nullptr, grid), 4,
                     "ZebXySimpleRegion.cpp line 89");

    // The walk holds its region even when the caller lets go.
    RegionPtr held = region(space, {0, 0, 10, 10});
    ZebXyRegion::Iterator it(held->createIterator(grid));
    EXPECT_EQ(held->referenceCountValue(), 2);
    // The iterator now holds the last reference, so the calls below would use a destroyed region
    // if it kept a plain pointer.
    held.release();
    ASSERT_FALSE(it.done());
    ZebTileId id(-1, -1, nullptr);
    it.current(id);
    EXPECT_EQ(id.width, 1000);

    // A tile at the int32 limit of the grid ends the walk instead of
    // overflowing into an endless one.
    ZebSimpleDataOrg pixels(1, 1, ZebDataType::UCHAR, 1, ZebLayout::PIXEL_INTERLEAVED);
    // With 1 by 1 tiles the tile index equals the pixel coordinate, so the walk starts at
    // INT32_MAX and cannot step further. Even the rectangle 100 wide yields a single tile.
    struct Edge {
        uint32_t w, h;
        ZebPixelRect rect;
    } edges[] = {{4294967295u, 1u, {INT32_MAX, 0, 1, 1}},
                 {1u, 4294967295u, {0, INT32_MAX, 1, 1}},
                 {4294967295u, 1u, {INT32_MAX, 0, 100, 1}}};
    for (const Edge& edge : edges) {
        SCOPED_TRACE(edge.w);
        ZebXyRegion::Iterator last(
            region(pixelSpace(edge.w, edge.h), edge.rect)->createIterator(pixels));
        int count = 0;
        // The bound of 3 turns a walk that does not end into a failed count instead of a hang.
        for (; !last.done() && count < 3; last.next()) {
            ZebTileId at(0, 0, nullptr);
            last.current(at);
            EXPECT_EQ(at.column, edge.rect.x);
            EXPECT_EQ(at.row, edge.rect.y);
            ++count;
        }
        EXPECT_EQ(count, 1);
    }
}

TEST(ZebXyRegionRegistry, SimpleRegionIsRegisteredAtLoad) {
    const ZebXyRegionRegistryEntry* found = nullptr;
    for (size_t i = 0; i < ZebXyRegionRegistryEntry::countForTesting(); ++i) {
        const ZebXyRegionRegistryEntry* entry = ZebXyRegionRegistryEntry::entryForTesting(i);
        if (std::string(entry->shortName()) == "ZebXySimpleRegion")
            found = entry;
    }
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->className(), "ZebXySimpleRegion");
    VxcSmartPtr<ZebXyRegion> made = found->create();
    expectRect(made->pixelRect(), 0, 0, 1, 1);
    {
        class Extra final : public ZebXyRegionRegistryEntry {
        public:
            Extra() : ZebXyRegionRegistryEntry("Extra") {}
            VxcSmartPtr<ZebXyRegion> create() const override { return nullptr; }
            std::string className() const override { return "Extra"; }
        } extra;
        // The constructor registers the entry and leaving the scope removes it. The exact counts
        // hold only while one region type is registered in the test program; linking in another
        // would change both.
        EXPECT_EQ(ZebXyRegionRegistryEntry::countForTesting(), 2u);
    }
    EXPECT_EQ(ZebXyRegionRegistryEntry::countForTesting(), 1u);
}

} // namespace
