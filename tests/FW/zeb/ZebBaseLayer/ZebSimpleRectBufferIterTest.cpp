/*
 * Checks how pixel buffers are traversed and copied. The iterator turns a layout and a loop order
 * into byte offsets, which walk() collects so that whole visiting sequences can be compared.
 * copyFill is tested on views sharing memory, on differing layouts and on arguments it must
 * refuse, while the walker and band cursor tests look at the steps and band offsets derived from a
 * buffer. Failures are VxcError objects identified by code, and in places by text or line.
 */
#include "ZebSimpleRectBufferIter.h"

#include "ZebCopyFill.h"
#include "ZebRectBufferWalker.h"
#include "ZebSimpleDataOrg.h"

#include "VxcError.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// The rectangle is given as x, y, width, height, so {2, 3, 10, 10} is ten pixels wide and starts
// at column 2.
ZebRectBufferPtr buffer(ZebPixelRect rect, int32_t bands, ZebLayout layout,
                        ZebDataType type = ZebDataType::UCHAR) {
    return ZebRectBufferPtr(new ZebRectBuffer(rect, bands, layout, type));
}

// The byte offsets a walk visits, in order.
std::vector<intptr_t> walk(ZebSimpleRectBufferIter& it) {
    std::vector<intptr_t> seen;
    // wrap() has to be asked before each read of current, since its false result ends the walk.
    while (it.wrap()) {
        seen.push_back(it.current);
        it.advance();
    }
    return seen;
}

// One layout and the loop order that the automatic choice must settle on for it.
struct OrderCase {
    const char* name;
    ZebLayout layout;
    int32_t bands;
    int32_t resolved;
};

// Order 6 asks the iterator to choose. It puts the smallest step innermost: bands first for pixel
// interleaving (2), x then y for planes (0), x then bands for interleaved lines (4). Any such walk
// over a packed buffer visits offsets 0, 1, 2 and so on.
TEST(ZebSimpleRectBufferIter, AutomaticOrderWalksMemoryForwards) {
    const OrderCase cases[] = {
        {"pixel interleaved", ZebLayout::PIXEL_INTERLEAVED, 3, 2},
        {"band sequential", ZebLayout::BAND_SEQUENTIAL, 3, 0},
        {"line interleaved", ZebLayout::LINE_INTERLEAVED, 3, 4},
        {"one band", ZebLayout::PIXEL_INTERLEAVED, 1, 2},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        ZebRectBufferPtr b = buffer({0, 0, 4, 2}, c.bands, c.layout);
        ZebSimpleRectBufferIter it(b, true, 6, false, false);
        EXPECT_EQ(it.loopOrder, c.resolved);
        const std::vector<intptr_t> seen = walk(it);
        // Asserted first so that a walk of the wrong length is reported as such; with three bands
        // it is 4 * 2 * 3 = 24 offsets.
        ASSERT_EQ(seen.size(), static_cast<size_t>(8 * c.bands));
        for (size_t i = 0; i < seen.size(); ++i)
            EXPECT_EQ(seen[i], static_cast<intptr_t>(i));
    }
    ZebRectBufferPtr pi = buffer({0, 0, 4, 2}, 3, ZebLayout::PIXEL_INTERLEAVED);
    ZebSimpleRectBufferIter it(pi, true, 6, false, false);
    EXPECT_EQ(it.innerStep, 1);
    EXPECT_EQ(it.middleStep, 3);
    EXPECT_EQ(it.outerStep, 12);
    EXPECT_EQ(it.lineJump, 0);
    EXPECT_EQ(it.planeJump, 0);
}

TEST(ZebSimpleRectBufferIter, ExplicitOrdersAndFlips) {
    ZebRectBufferPtr b = buffer({0, 0, 4, 2}, 1, ZebLayout::PIXEL_INTERLEAVED);
    ZebSimpleRectBufferIter columns(b, true, 1, false, false);
    // Order 1 runs down each column first: y steps by 4 and x by 1, giving 0, 4, then 1, 5.
    EXPECT_EQ(walk(columns), (std::vector<intptr_t>{0, 4, 1, 5, 2, 6, 3, 7}));
    ZebSimpleRectBufferIter flipped(b, true, 0, true, false);
    EXPECT_EQ(flipped.xStep, -1);
    // With x flipped each line starts at its last pixel, offset 3 and then 7, while the lines keep
    // their order.
    EXPECT_EQ(walk(flipped), (std::vector<intptr_t>{3, 2, 1, 0, 7, 6, 5, 4}));
    ZebSimpleRectBufferIter bottomUp(b, true, 0, false, true);
    // With y flipped the walk starts at the last line, offset 4, and x still runs forwards.
    EXPECT_EQ(walk(bottomUp), (std::vector<intptr_t>{4, 5, 6, 7, 0, 1, 2, 3}));
}

TEST(ZebSimpleRectBufferIter, InvalidOrdersRaise153) {
    ZebRectBufferPtr b = buffer({0, 0, 4, 2}, 1, ZebLayout::PIXEL_INTERLEAVED);
    // One value above the automatic order 6 and one below order 0.
    for (int32_t order : {7, -1}) {
        try {
            ZebSimpleRectBufferIter it(b, true, order, false, false);
            // FAIL records the failure and returns without throwing, so the handler below cannot
            // mistake it for the expected error.
            FAIL() << "no error";
        } catch (const VxcError& e) {
            EXPECT_EQ(e.getCode(), 153);
            EXPECT_NE(std::string(e.getText()).find("Invalid loop order"), std::string::npos);
        }
    }
    // A 1 x 1 band-sequential tile: x step 1 equals the band step 1.
    ZebSimpleDataOrg org(1, 1, ZebDataType::UCHAR, 3, ZebLayout::BAND_SEQUENTIAL);
    // The handle shares ownership of a heap object, so it receives a clone and not the
    // organisation on the stack.
    ZebRectBufferPtr bandsTie(
        new ZebRectBuffer(ZebDataOrgPtr(org.clone()), ZebPixelRect(0, 0, 1, 1)));
    try {
        ZebSimpleRectBufferIter it(bandsTie, true, 6, false, false);
        FAIL() << "no error";
    } catch (const VxcError& e) {
        EXPECT_EQ(e.getCode(), 153);
        // Both kinds of failure carry code 153; only the text tells a bad order from steps that
        // tie.
        EXPECT_NE(std::string(e.getText()).find("Invalid data organization"), std::string::npos);
    }
}

TEST(ZebSimpleRectBufferIter, UnevenBandsRaise152) {
    ZebSimpleDataOrg full(8, 8, ZebDataType::UCHAR, 4, ZebLayout::PIXEL_INTERLEAVED);
    // Bands 0, 1 and 3 of four lie at offsets 0, 1 and 3. The gaps of 1 and 2 bytes cannot be
    // expressed by the iterator's single band step.
    const int32_t bands[] = {0, 1, 3};
    ZebDataOrgPtr uneven(full.subset(3, bands));
    ZebRectBufferPtr b(new ZebRectBuffer(uneven, ZebPixelRect(0, 0, 8, 8)));
    try {
        ZebSimpleRectBufferIter it(b, true, 6, false, false);
        FAIL() << "no error";
    } catch (const VxcError& e) {
        EXPECT_EQ(e.getCode(), 152);
        // The reported line is pinned as well, so a change to it breaks this test even when the
        // code stays 152.
        EXPECT_EQ(e.getLine(), 46);
    }
}

TEST(ZebCopyFill, ReplicatesAnEdgeColumnThroughRelabelledViews) {
    ZebRectBufferPtr work = buffer({0, 0, 6, 3}, 2, ZebLayout::BAND_SEQUENTIAL);
    // Each of the 6 * 3 * 2 = 36 bytes gets its own value, so a byte copied from the wrong place
    // shows up.
    for (int32_t i = 0; i < work->dataBuffer()->size(); ++i)
        work->data()[i] = static_cast<unsigned char>(i);
    // Column 1 is the border; copy it onto column 0.
    ZebRectBufferPtr border = work->subBuffer(ZebPixelRect(1, 0, 1, 3));
    // Only the coordinates change: the view still addresses the bytes of column 1 but now covers
    // the same rectangle as the destination.
    border->setRect(ZebPixelRect(0, 0, 1, 3));
    ZebRectBufferPtr outer = work->subBuffer(ZebPixelRect(0, 0, 1, 3));
    copyFill<unsigned char>(border, outer);
    // A cast to a reference throws std::bad_cast when the organisation is of another type, so no
    // null check is needed.
    const auto& org = dynamic_cast<const ZebSimpleDataOrg&>(*work->dataOrg());
    for (int32_t band = 0; band < 2; ++band)
        for (int32_t y = 0; y < 3; ++y)
            EXPECT_EQ(work->data()[org.byteOffset(0, y, band)],
                      work->data()[org.byteOffset(1, y, band)]);
    // Copying between equal shapes of different layouts.
    ZebRectBufferPtr pi = buffer({0, 0, 6, 3}, 2, ZebLayout::PIXEL_INTERLEAVED);
    // The second way to use copyFill: built without arguments, then called with source and
    // destination.
    copyFill<unsigned char>()(work, pi);
    const auto& piOrg = dynamic_cast<const ZebSimpleDataOrg&>(*pi->dataOrg());
    // The same sample sits at 18 + 2 * 6 + 4 = 34 in the planes and at (2 * 6 + 4) * 2 + 1 = 33 in
    // the interleaved buffer.
    EXPECT_EQ(pi->data()[piOrg.byteOffset(4, 2, 1)], work->data()[org.byteOffset(4, 2, 1)]);
}

TEST(ZebCopyFill, RefusesWrongTypesAndShapes) {
    ZebRectBufferPtr bytes = buffer({0, 0, 4, 4}, 1, ZebLayout::PIXEL_INTERLEAVED);
    ZebRectBufferPtr shorts =
        buffer({0, 0, 4, 4}, 1, ZebLayout::PIXEL_INTERLEAVED, ZebDataType::SHORT);
    ZebRectBufferPtr wider = buffer({0, 0, 5, 4}, 1, ZebLayout::PIXEL_INTERLEAVED);
    ZebRectBufferPtr moreBands = buffer({0, 0, 4, 4}, 2, ZebLayout::PIXEL_INTERLEAVED);
    struct Case {
        const char* name;
        std::function<void()> call;
        int32_t line;
    };
    // The element type of source and destination is checked separately, each with its own line. A
    // line of -1 means that only the code is compared.
    const Case cases[] = {
        {"short source", [&] { copyFill<short>(bytes, shorts); }, 261},
        {"short destination", [&] { copyFill<short>(shorts, bytes); }, 265},
        {"source narrower", [&] { copyFill<unsigned char>(bytes, wider); }, -1},
        {"source wider", [&] { copyFill<unsigned char>(wider, bytes); }, -1},
        {"band counts", [&] { copyFill<unsigned char>(moreBands, bytes); }, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.call();
            FAIL() << "no error";
        } catch (const VxcError& e) {
            EXPECT_EQ(e.getCode(), 119);
            if (c.line > 0) {
                EXPECT_EQ(e.getLine(), c.line);
            }
        }
    }
    // An empty destination receives nothing and raises nothing.
    ZebRectBufferPtr empty = bytes->subBuffer(ZebPixelRect(100, 100, 1, 1));
    EXPECT_NO_THROW(copyFill<unsigned char>(wider, empty));
}

TEST(ZebRectBufferWalker, PlanarWhenBandsLieALineApart) {
    ZebRectBufferPtr one = buffer({0, 0, 10, 10}, 1, ZebLayout::PIXEL_INTERLEAVED);
    EXPECT_FALSE(ZebRectBufferWalker(one).planar);
    ZebRectBufferPtr planes = buffer({2, 3, 10, 10}, 3, ZebLayout::BAND_SEQUENTIAL);
    ZebRectBufferWalker walker(planes);
    EXPECT_TRUE(walker.planar);
    // A plane holds 10 * 10 bytes, so the next band starts 100 bytes, or ten lines, further on.
    EXPECT_EQ(walker.bandOffsets[1], 100);
    EXPECT_EQ(walker.lineStep, 10);
    EXPECT_EQ(walker.columnCounter, 10);
    EXPECT_EQ(walker.lastBand, 2);
    // The walk starts at the buffer's first byte even though the rectangle starts at (2, 3).
    EXPECT_EQ(walker.element, planes->data());
}

TEST(ZebBandCursor, BandOffsetIsClampedToTheLastBand) {
    ZebRectBufferPtr b = buffer({0, 0, 4, 4}, 3, ZebLayout::LINE_INTERLEAVED);
    ZebBandCursor<unsigned char> cursor(b);
    EXPECT_EQ(cursor.bandOffset(), 0);
    cursor.band = 5;
    // Band 5 is cut to the last band, 2; with lines of 4 bytes interleaved its offset is 2 * 4 =
    // 8.
    EXPECT_EQ(cursor.bandOffset(), 8);
    EXPECT_EQ(cursor.differences[2], 8);
    EXPECT_EQ(cursor.element, b->data());
}

} // namespace
