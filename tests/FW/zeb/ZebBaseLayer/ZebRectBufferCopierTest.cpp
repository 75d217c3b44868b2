/*
 * Checks copies between rectangle buffers from three sides: the value of each converted element,
 * the bytes moved for many layouts, types, band subsets and limits, and the errors raised when a
 * copy cannot be made. Small helpers build the buffers and read or write single elements as
 * double, so the tables can hold values of different types in one form. The largest table makes
 * each copy once through copyFrom and once through copyBands on an identical buffer, then compares
 * the whole memories. Tests that flip the shuffle switch put the former setting back, since it
 * stays in force between calls.
 */
#include "ZebRectBufferCopier.h"

#include "ZebBaseLayerSettings.h"
#include "ZebCopyShuffle.h"
#include "ZebRectBuffer.h"
#include "ZebSimpleDataOrg.h"

#include "VxcError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <limits>
#include <ostream>
#include <vector>

namespace {

// Writes `value` as an element of `kind` (0 u8, 1 s16, 2 s32, 3 float,
// 4 double, 5 u16, 6 s8, 7 u32).
void store(int32_t kind, unsigned char* at, double value) {
    // The value must fit the kind it is stored as, because C++ leaves the cast of an out-of-range
    // double to an integer undefined. memcpy is used so that `at` need not be aligned for the
    // type.
    switch (kind) {
    case 0: {
        uint8_t v = static_cast<uint8_t>(value);
        std::memcpy(at, &v, 1);
        break;
    }
    case 1: {
        int16_t v = static_cast<int16_t>(value);
        std::memcpy(at, &v, 2);
        break;
    }
    case 2: {
        int32_t v = static_cast<int32_t>(value);
        std::memcpy(at, &v, 4);
        break;
    }
    case 3: {
        float v = static_cast<float>(value);
        std::memcpy(at, &v, 4);
        break;
    }
    case 4:
        std::memcpy(at, &value, 8);
        break;
    case 5: {
        uint16_t v = static_cast<uint16_t>(value);
        std::memcpy(at, &v, 2);
        break;
    }
    case 6: {
        int8_t v = static_cast<int8_t>(value);
        std::memcpy(at, &v, 1);
        break;
    }
    default: {
        uint32_t v = static_cast<uint32_t>(value);
        std::memcpy(at, &v, 4);
        break;
    }
    }
}

// Reads back an element written by store(), with the same numbering; 7 falls to the default
// branch. A double holds each value of these eight kinds exactly, so results of different types
// can be compared with == and no tolerance.
double load(int32_t kind, const unsigned char* at) {
    switch (kind) {
    case 0: {
        uint8_t v;
        std::memcpy(&v, at, 1);
        return v;
    }
    case 1: {
        int16_t v;
        std::memcpy(&v, at, 2);
        return v;
    }
    case 2: {
        int32_t v;
        std::memcpy(&v, at, 4);
        return v;
    }
    case 3: {
        float v;
        std::memcpy(&v, at, 4);
        return v;
    }
    case 4: {
        double v;
        std::memcpy(&v, at, 8);
        return v;
    }
    case 5: {
        uint16_t v;
        std::memcpy(&v, at, 2);
        return v;
    }
    case 6: {
        int8_t v;
        std::memcpy(&v, at, 1);
        return v;
    }
    default: {
        uint32_t v;
        std::memcpy(&v, at, 4);
        return v;
    }
    }
}

// Only describes the buffer; its pixels are not allocated until data() is called, which the tests
// on isAllocated() rely on.
ZebRectBufferPtr buffer(ZebPixelRect rect, int32_t bands, ZebLayout layout, ZebDataType type) {
    return ZebRectBufferPtr(new ZebRectBuffer(rect, bands, layout, type));
}

// One element stored as kind `from` and read back as kind `to`. Both values are written as double
// whatever the kinds are.
struct Conversion {
    int32_t from;
    double value;
    int32_t to;
    double expected;
};

// Floating point is first truncated towards zero, then the low bits are kept: 300.7 becomes 300
// and 300 - 256 = 44 in a u8, while -1.5 becomes -1 and so 255 in a u8 or 65535 in a u16.
// Narrowing integers works the same way: 70000 - 65536 = 4464 as an s16, and -70000 leaves 144 as
// a u8 or -112 as an s8.
TEST(ZebRectBufferCopier, ElementConversionsNeverClamp) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Conversion cases[] = {
        {3, 255.9, 0, 255},
        {3, 256.0, 0, 0},
        {3, -1.0, 0, 255},
        {3, 300.7, 0, 44},
        {3, -1.5, 0, 255},
        {3, -1.5, 5, 65535},
        {4, 65536.0, 1, 0},
        {3, 3000000000.0, 2, -1294967296.0},
        {7, 4294967295.0, 3, 4294967296.0},
        {7, 4294967295.0, 4, 4294967295.0},
        {2, -1, 3, -1.0},
        {1, -2, 0, 254},
        {6, -1, 2, -1},
        {6, -1, 7, 4294967295.0},
        {0, 255, 2, 255},
        {6, -1, 0, 255},
        {5, 65535, 2, 65535},
        {1, -1, 5, 65535},
        {1, -1, 7, 4294967295.0},
        {2, 70000, 1, 4464},
        {7, 4294967295.0, 0, 255},
        {2, 16777217, 3, 16777216},
        {4, 1e300, 3, inf},
        {4, -1e300, 3, -inf},
        {4, -2.75, 2, -2},
        // Out of 64-bit range and NaN: the integer-indefinite value, low bits 0.
        {3, nan, 0, 0},
        {4, 1e30, 2, 0},
        {4, -1e30, 1, 0},
        {0, 200, 6, -56},
        {4, 0.5, 3, 0.5},
        {3, 1.25, 4, 1.25},
        // The remaining ordered pairs of the eight kinds, so that every one
        // of the 56 is covered: sign-filled or zero-filled widening, low bits
        // on narrowing, truncation of floating point.
        {0, 200, 1, 200},
        {0, 200, 3, 200},
        {0, 200, 4, 200},
        {0, 200, 5, 200},
        {0, 200, 7, 200},
        {1, -2, 2, -2},
        {1, -2, 3, -2},
        {1, -2, 4, -2},
        {1, -2, 6, -2},
        {2, -70000, 0, 144},
        {2, -70000, 4, -70000},
        {2, -70000, 5, 61072},
        {2, -70000, 6, -112},
        {2, -70000, 7, 4294897296.0},
        {3, -1.5, 1, -1},
        {3, -1.5, 6, -1},
        {3, -1.5, 7, 4294967295.0},
        {4, 10000000201.5, 0, 201},
        {4, 1e10, 5, 58368},
        {4, 10000000201.5, 6, -55},
        {4, 1e10, 7, 1410065408},
        {5, 40000, 0, 64},
        {5, 40000, 1, -25536},
        {5, 40000, 3, 40000},
        {5, 40000, 4, 40000},
        {5, 40000, 6, 64},
        {5, 40000, 7, 40000},
        {6, -1, 1, -1},
        {6, -1, 3, -1},
        {6, -1, 4, -1},
        {6, -1, 5, 65535},
        {7, 4294967295.0, 1, -1},
        {7, 4294967295.0, 2, -1},
        {7, 4294967295.0, 5, 65535},
        {7, 4294967295.0, 6, -1},
    };
    // Each row is copied through a buffer of one pixel and one band, so the result depends on the
    // element conversion alone and not on strides or layout.
    for (const Conversion& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " " << c.value << " -> " << c.to);
        ZebRectBufferPtr source =
            buffer({0, 0, 1, 1}, 1, ZebLayout::PIXEL_INTERLEAVED, ZebDataType(c.from));
        ZebRectBufferPtr dest =
            buffer({0, 0, 1, 1}, 1, ZebLayout::PIXEL_INTERLEAVED, ZebDataType(c.to));
        // The call to data() allocates the source memory, which has to exist before the element
        // can be written.
        store(c.from, source->data(), c.value);
        dest->copyFrom(*source, ZebPixelRect(0, 0, 1, 1));
        // Exact comparison also works for the infinite results; no row expects NaN, which would
        // never compare equal.
        EXPECT_EQ(load(c.to, dest->data()), c.expected);
    }
}

TEST(ZebRectBufferCopier, LoopOrderingAndShapes) {
    // Three-band pixel-interleaved 10 x 4 in lines of 40 bytes on both sides:
    // pixels, bands, lines; every skip non-zero.
    CopyAxis pixels{10, 3, 3, 3}, lines{4, 40, 40, 40}, bands{3, 1, 1, 1};
    // Filled in by classifyLoops() and reused for the calls below; the test looks only at the
    // return value and the reordered axes.
    CopySkips skips{};
    // The axes are reordered in place, so afterwards a variable's name tells the loop position and
    // not the meaning: `lines` holds the 3 bands and `bands` the 4 lines. Ten pixels of 3 bytes
    // fill 30 of the 40 bytes in a line, which leaves a gap to skip after each one.
    EXPECT_EQ(classifyLoops(pixels, lines, bands, skips), 15);
    EXPECT_EQ(pixels.count, 10);
    EXPECT_EQ(lines.count, 3); // bands in the middle
    EXPECT_EQ(bands.count, 4);
    // Fully packed on both sides in the same order: one run.
    CopyAxis p2{3, 1, 1, 1}, l2{4, 3, 3, 3}, b2{2, 12, 12, 12};
    // Each step equals the length of the axis inside it: 3 pixels of step 1 give the line step 3,
    // and 4 lines of 3 give the band step 12. The 24 elements therefore lie in one unbroken run,
    // and no skip remains.
    EXPECT_EQ(classifyLoops(p2, l2, b2, skips), 0);
    // One element.
    CopyAxis p3{1, 1, 1, 1}, l3{1, 8, 8, 8}, b3{1, 0, 0, 0};
    // With a count of 1 on each axis no loop ever advances, so the line step of 8 leaves no skip
    // behind.
    EXPECT_EQ(classifyLoops(p3, l3, b3, skips), 0);
    // Ordering twice leaves one band's records as they are.
    CopyAxis p4{10, 3, 3, 3}, l4{4, 40, 40, 40}, b4{1, 0, 0, 0};
    classifyLoops(p4, l4, b4, skips);
    // The snapshot is taken after the first call, since that call may already have reordered the
    // axes; the second call has to find nothing left to move.
    const CopyAxis before[] = {p4, l4, b4};
    classifyLoops(p4, l4, b4, skips);
    EXPECT_EQ(p4.count, before[0].count);
    EXPECT_EQ(l4.count, before[1].count);
}

// One copy described from both ends. Source, destination and limit share one coordinate system,
// and the pixels copied are those that lie in all three rectangles.
struct CopyCase {
    const char* name;
    ZebPixelRect sourceRect;
    int32_t sourceBands;
    ZebLayout sourceLayout;
    ZebDataType sourceType;
    ZebPixelRect destRect;
    int32_t destBands;
    ZebLayout destLayout;
    ZebDataType destType;
    // Passed to copyFrom as the clip; it may be larger than both buffers.
    ZebPixelRect limit;
    std::vector<int32_t> sourceSubset; // band subset of the source, empty for none
    std::vector<int32_t> destSubset;
};

// Builds a buffer that shows either all `bands` of an organisation or a chosen list of them. The
// list also sets the order: with {2, 1, 0} band 0 of the buffer is the third byte of an
// interleaved pixel. Here `bands` counts the bands in the full organisation, not those in the
// list, so {3, 0, 1} needs a `bands` of 4.
ZebRectBufferPtr make(const ZebPixelRect& rect, int32_t bands, ZebLayout layout, ZebDataType type,
                      const std::vector<int32_t>& subset) {
    if (subset.empty())
        return buffer(rect, bands, layout, type);
    ZebSimpleDataOrg full(rect.width, rect.height, type, bands, layout);
    ZebDataOrgPtr org(full.subset(static_cast<int32_t>(subset.size()), subset.data()));
    // The organisation and the rectangle are passed separately to this constructor, so the origin
    // is set here to make both name the same corner.
    org->setOrigin(rect.x, rect.y);
    return ZebRectBufferPtr(new ZebRectBuffer(org, rect));
}

// Takes x and y in the coordinates of the rectangle, and subtracts its corner because byteOffset
// counts from the first pixel held: x = 7 in a buffer starting at 5 is column 2. The type of band
// 0 is used for whichever band is asked for, so the bands must share one type. An organisation
// other than ZebSimpleDataOrg makes the cast throw std::bad_cast.
double element(const ZebRectBufferPtr& b, int32_t x, int32_t y, int32_t band) {
    const auto& org = dynamic_cast<const ZebSimpleDataOrg&>(*b->dataOrg());
    return load(org.bandType(0).kind(),
                b->data() + org.byteOffset(x - b->rect().x, y - b->rect().y, band));
}

// Each case is held against two independent results: the memory that copyBands produces when
// called directly, and the source elements read one at a time. The first catches stray writes
// anywhere in the buffer, the second an error that both copies would share.
TEST(ZebRectBufferCopier, FastPathsAndGeneralPathGiveTheSamePixels) {
    const auto PI = ZebLayout::PIXEL_INTERLEAVED, BS = ZebLayout::BAND_SEQUENTIAL,
               LI = ZebLayout::LINE_INTERLEAVED;
    const auto U8 = ZebDataType::UCHAR;
    // Covers -1000 to 3999 in both directions, more than any rectangle in the table, so with this
    // limit only the two buffers clip the copy.
    const ZebPixelRect all(-1000, -1000, 5000, 5000);
    // Sizes are picked to fall on both sides of 64 bytes in a row: a limit 22 pixels wide gives 22
    // x 3 = 66 bytes and one of 21 gives 63. Others differ in line width, in origin or in band
    // count between the two ends, so that gaps between lines and surplus bands occur as well.
    const CopyCase cases[] = {
        {"pi 1 band 64x1", {0, 0, 64, 1}, 1, PI, U8, {0, 0, 64, 1}, 1, PI, U8, all, {}, {}},
        {"pi 1 band 63x63", {0, 0, 63, 63}, 1, PI, U8, {0, 0, 63, 63}, 1, PI, U8, all, {}, {}},
        {"pi 16-bit 200x100",
         {0, 0, 200, 100},
         1,
         PI,
         ZebDataType::SHORT,
         {0, 0, 200, 100},
         1,
         PI,
         ZebDataType::SHORT,
         all,
         {},
         {}},
        {"pi 3 bands rows of 66",
         {0, 0, 30, 64},
         3,
         PI,
         U8,
         {5, 0, 30, 64},
         3,
         PI,
         U8,
         {5, 0, 22, 64},
         {},
         {}},
        {"pi 3 bands rows of 63",
         {0, 0, 30, 64},
         3,
         PI,
         U8,
         {5, 0, 30, 64},
         3,
         PI,
         U8,
         {5, 0, 21, 64},
         {},
         {}},
        {"bs planes 100x100",
         {0, 0, 100, 100},
         3,
         BS,
         U8,
         {0, 0, 100, 100},
         3,
         BS,
         U8,
         all,
         {},
         {}},
        {"bs lines inside wider planes",
         {0, 0, 120, 70},
         3,
         BS,
         U8,
         {10, 5, 100, 80},
         3,
         BS,
         U8,
         all,
         {},
         {}},
        {"columns of one pixel",
         {0, 0, 1, 100},
         2,
         BS,
         ZebDataType::FLOAT,
         {0, 0, 1, 100},
         2,
         PI,
         ZebDataType::FLOAT,
         all,
         {},
         {}},
        {"pi to bs", {0, 0, 128, 128}, 3, PI, U8, {0, 0, 128, 128}, 3, BS, U8, all, {}, {}},
        {"li to pi", {0, 0, 100, 90}, 3, LI, U8, {3, 4, 100, 90}, 3, PI, U8, all, {}, {}},
        {"subset to subset",
         {0, 0, 64, 64},
         3,
         PI,
         U8,
         {0, 0, 64, 64},
         3,
         PI,
         U8,
         all,
         {2, 1, 0},
         {2, 1, 0}},
        {"subset to plain",
         {0, 0, 64, 64},
         3,
         PI,
         U8,
         {0, 0, 64, 64},
         3,
         PI,
         U8,
         all,
         {2, 1, 0},
         {}},
        {"uneven subset", {0, 0, 80, 80}, 4, PI, U8, {0, 0, 80, 80}, 3, PI, U8, all, {3, 0, 1}, {}},
        {"s16 to u8",
         {0, 0, 100, 100},
         1,
         PI,
         ZebDataType::SHORT,
         {0, 0, 100, 100},
         1,
         PI,
         U8,
         all,
         {},
         {}},
        {"float to double pi",
         {0, 0, 70, 70},
         3,
         PI,
         ZebDataType::FLOAT,
         {0, 0, 70, 70},
         3,
         BS,
         ZebDataType::DOUBLE,
         all,
         {},
         {}},
        // Pixels and bands walked as one axis (bands packed in the pixel on
        // both sides): whole region, and lines of another width.
        {"pi u8 to s16 3 bands",
         {0, 0, 100, 50},
         3,
         PI,
         U8,
         {0, 0, 100, 50},
         3,
         PI,
         ZebDataType::SHORT,
         all,
         {},
         {}},
        {"pi small into wider lines",
         {0, 0, 40, 30},
         3,
         PI,
         U8,
         {-5, -2, 60, 40},
         3,
         PI,
         U8,
         all,
         {},
         {}},
        {"3 bands into 1", {0, 0, 80, 80}, 3, PI, U8, {0, 0, 80, 80}, 1, PI, U8, all, {}, {}},
        {"1 band into 3", {0, 0, 80, 80}, 1, PI, U8, {0, 0, 80, 80}, 3, BS, U8, all, {}, {}},
        {"offset regions", {-7, 3, 150, 90}, 2, LI, U8, {20, -5, 60, 200}, 2, LI, U8, all, {}, {}},
        // Three 8-bit bands between interleaved and planar memory (the
        // shuffle path): whole runs, lines of views, tails below 16 pixels.
        {"pi to bs 37x5", {0, 0, 37, 5}, 3, PI, U8, {0, 0, 37, 5}, 3, BS, U8, all, {}, {}},
        {"bs to pi 128x64", {0, 0, 128, 64}, 3, BS, U8, {0, 0, 128, 64}, 3, PI, U8, all, {}, {}},
        {"bs to pi 1x1", {0, 0, 1, 1}, 3, BS, U8, {0, 0, 1, 1}, 3, PI, U8, all, {}, {}},
        {"pi to li 17x3", {0, 0, 17, 3}, 3, PI, U8, {0, 0, 17, 3}, 3, LI, U8, all, {}, {}},
        {"pi to bs lines of views",
         {0, 0, 100, 40},
         3,
         PI,
         U8,
         {-3, -2, 120, 50},
         3,
         BS,
         U8,
         {5, 3, 70, 30},
         {},
         {}},
        {"bs to pi lines of views",
         {-3, -2, 120, 50},
         3,
         BS,
         U8,
         {0, 0, 100, 40},
         3,
         PI,
         U8,
         {1, 3, 77, 30},
         {},
         {}},
        {"signed pi to bs",
         {0, 0, 50, 20},
         3,
         PI,
         ZebDataType(6),
         {0, 0, 50, 20},
         3,
         BS,
         ZebDataType(6),
         all,
         {},
         {}},
        {"subset bands into planes",
         {0, 0, 64, 8},
         3,
         PI,
         U8,
         {0, 0, 64, 8},
         3,
         BS,
         U8,
         all,
         {2, 1, 0},
         {}},
        {"pi into the reverse byte order",
         {0, 0, 53, 9},
         3,
         PI,
         U8,
         {0, 0, 53, 9},
         3,
         PI,
         U8,
         all,
         {},
         {2, 1, 0}},
        {"reverse byte order to pi lines of views",
         {-3, -2, 120, 50},
         3,
         PI,
         U8,
         {0, 0, 100, 40},
         3,
         PI,
         U8,
         {1, 3, 77, 30},
         {2, 1, 0},
         {}},
    };
    // Every case with the SSSE3 shuffles and with the portable loop.
    for (bool simd : {true, false}) {
        // The call returns the setting it replaces. It is kept so that the end of this pass can
        // restore it for whatever runs next.
        const bool simdBefore = zebUseShuffleSimdForTesting(simd);
        for (const CopyCase& c : cases) {
            SCOPED_TRACE(simd ? "SSSE3" : "portable");
            SCOPED_TRACE(c.name);
            ZebRectBufferPtr source =
                make(c.sourceRect, c.sourceBands, c.sourceLayout, c.sourceType, c.sourceSubset);
            // `fast` and `general` are built from the same description, so their memories have the
            // same size and layout and can be compared byte for byte.
            ZebRectBufferPtr fast =
                make(c.destRect, c.destBands, c.destLayout, c.destType, c.destSubset);
            ZebRectBufferPtr general =
                make(c.destRect, c.destBands, c.destLayout, c.destType, c.destSubset);
            const int32_t sourceBytes = source->dataBuffer()->size();
            // Called for its side effect: the memory must be allocated before the loop writes
            // through bufferStart().
            source->data();
            // i * 7 alone would repeat every 256 bytes, so a copy displaced by 256 would go
            // unnoticed. The slowly growing i / 253 breaks the period: byte 0 is 0, while byte 256
            // is 1792 + 1, which is 1 in its low eight bits.
            for (int32_t i = 0; i < sourceBytes; ++i)
                source->bufferStart()[i] = static_cast<unsigned char>(i * 7 + i / 253);
            // The same filler goes into both destinations, so bytes that neither copy writes stay
            // equal, and a byte written by just one of them stands out.
            std::memset(fast->data(), 0xA5, static_cast<size_t>(fast->dataBuffer()->size()));
            std::memset(general->data(), 0xA5, static_cast<size_t>(general->dataBuffer()->size()));

            fast->copyFrom(*source, c.limit);

            ZebPixelRect a, region;
            // Works out the copied region separately from copyFrom: source, then limit, then
            // destination. For "offset regions" the source spans x -7 to 142 and y 3 to 92, the
            // destination x 20 to 79 and y -5 to 194, which leaves {20, 3, 60, 90}.
            source->rect().intersect(c.limit, a);
            a.intersect(fast->rect(), region);
            // An empty region would let the comparisons below pass without a single pixel having
            // been looked at.
            ASSERT_FALSE(region.isEmpty());
            const auto& so = dynamic_cast<const ZebSimpleDataOrg&>(*source->dataOrg());
            const auto& go = dynamic_cast<const ZebSimpleDataOrg&>(*general->dataOrg());
            // copyBands does no clipping, so it is handed the address of band 0 at the region's
            // first pixel on each side, together with the region's size. The organisations tell it
            // how far apart bands, pixels and lines are.
            copyBands(go,
                      general->data() + go.byteOffset(region.x - general->rect().x,
                                                      region.y - general->rect().y, 0),
                      so,
                      source->data() + so.byteOffset(region.x - source->rect().x,
                                                     region.y - source->rect().y, 0),
                      region.width, region.height);
            // Compares the whole allocation and not just the region, so writes into line gaps,
            // neighbouring pixels or surplus bands count as differences too.
            EXPECT_EQ(std::memcmp(fast->bufferStart(), general->bufferStart(),
                                  static_cast<size_t>(fast->dataBuffer()->size())),
                      0);
            // And element by element against the plain definition.
            const int32_t bands =
                std::min(source->dataOrg()->numBands(), fast->dataOrg()->numBands());
            // Limits the output to the first four mismatches of a case, as one wrong stride could
            // otherwise report thousands of pixels.
            int mismatches = 0;
            for (int32_t y = region.y; y < region.y + region.height; ++y)
                for (int32_t x = region.x; x < region.x + region.width; ++x)
                    for (int32_t b = 0; b < bands; ++b) {
                        double expected = element(source, x, y, b);
                        // Only narrowing to u8 alters values in this table; u8 to s16 and float to
                        // double are exact, so there the source value stands as it is. Going
                        // through int64_t keeps the low byte of a negative number, -2 giving 254,
                        // where a direct cast from double to uint8_t would be undefined.
                        if (c.destType == ZebDataType::UCHAR &&
                            !(c.sourceType == ZebDataType::UCHAR))
                            expected = static_cast<uint8_t>(static_cast<int64_t>(expected));
                        const double got = element(fast, x, y, b);
                        // The byte pattern can form NaN when read as float. NaN differs from
                        // itself, so a correct copy of one has to be accepted explicitly.
                        const bool bothNan = std::isnan(got) && std::isnan(expected);
                        if (got != expected && !bothNan && ++mismatches < 5)
                            ADD_FAILURE() << "pixel " << x << "," << y << " band " << b;
                    }
            // Bands beyond the common ones are untouched.
            for (int32_t b = bands; b < fast->dataOrg()->numBands(); ++b)
                EXPECT_EQ(element(fast, region.x, region.y, b), 0xA5);
        }
        // Restores the setting saved at the start of this pass.
        zebUseShuffleSimdForTesting(simdBefore);
    }
}

// Both shuffle forms over every tail length, with a guard byte after each
// output; the SSSE3 form must give the portable loop's bytes.
TEST(ZebRectBufferCopier, ShufflesAgreeOverEveryTailLength) {
    // A value the test pattern does not produce: i * 11 + 3 first reaches 0xEE in its low byte at
    // i = 161, and the longest input ends at i = 149.
    const unsigned char kGuard = 0xEE;
    // 0 to 50 pixels takes in each remainder of a 16-pixel block after no, one and two full
    // blocks, and also the empty input, for which nothing may be written.
    for (int64_t pixels = 0; pixels <= 50; ++pixels) {
        SCOPED_TRACE(pixels);
        // The extra byte keeps its guard value here too, so the later comparison of `back` with
        // the whole vector checks the guard as well. It also means that the vectors are never
        // empty, even at 0 pixels.
        std::vector<unsigned char> interleaved(static_cast<size_t>(3 * pixels + 1), kGuard);
        std::vector<unsigned char> planes[3];
        // 11 is odd, so the low bytes repeat only after 256 steps. The 150 bytes used at most are
        // all different, and a byte moved to the wrong place cannot match by chance.
        for (int64_t i = 0; i < 3 * pixels; ++i)
            interleaved[static_cast<size_t>(i)] = static_cast<unsigned char>(i * 11 + 3);
        std::vector<unsigned char> back(interleaved.size(), kGuard);
        for (bool simd : {true, false}) {
            const bool before = zebUseShuffleSimdForTesting(simd);
            // Refilled for each form, so that results left by the SSSE3 pass cannot hide bytes the
            // portable loop failed to write.
            for (auto& plane : planes)
                plane.assign(static_cast<size_t>(pixels + 1), kGuard);
            zebDeinterleave3x8(interleaved.data(), planes[0].data(), planes[1].data(),
                               planes[2].data(), pixels);
            for (int b = 0; b < 3; ++b) {
                for (int64_t i = 0; i < pixels; ++i)
                    ASSERT_EQ(planes[b][static_cast<size_t>(i)],
                              interleaved[static_cast<size_t>(3 * i + b)]);
                EXPECT_EQ(planes[b].back(), kGuard);
            }
            std::fill(back.begin(), back.end(), kGuard);
            // Feeds the planes just produced back in, so the round trip must rebuild the input
            // exactly.
            zebInterleave3x8(planes[0].data(), planes[1].data(), planes[2].data(), back.data(),
                             pixels);
            EXPECT_EQ(back, interleaved);
            // Cleared again because `back` already holds the interleaved bytes, and the middle
            // byte of each pixel would look right without being written.
            std::fill(back.begin(), back.end(), kGuard);
            zebReverse3x8(interleaved.data(), back.data(), pixels);
            // i - i % 3 is the first byte of the pixel and 2 - i % 3 the mirrored place inside it:
            // outputs 3, 4 and 5 come from inputs 5, 4 and 3.
            for (int64_t i = 0; i < 3 * pixels; ++i)
                ASSERT_EQ(back[static_cast<size_t>(i)],
                          interleaved[static_cast<size_t>(i - i % 3 + 2 - i % 3)]);
            EXPECT_EQ(back.back(), kGuard);
            zebUseShuffleSimdForTesting(before);
        }
    }
}

// Source and destination are the same memory at the same position, so reads and writes fall on the
// same addresses. The two sizes, 30000 and 300 bytes, put a large and a small copy through this.
TEST(ZebRectBufferCopier, CopyOntoItselfLeavesThePixels) {
    for (ZebPixelRect rect : {ZebPixelRect(0, 0, 100, 100), ZebPixelRect(0, 0, 10, 10)}) {
        ZebRectBufferPtr b = buffer(rect, 3, ZebLayout::PIXEL_INTERLEAVED, ZebDataType::UCHAR);
        for (int32_t i = 0; i < b->dataBuffer()->size(); ++i)
            b->data()[i] = static_cast<unsigned char>(i);
        b->copyFrom(*b, rect);
        for (int32_t i = 0; i < b->dataBuffer()->size(); ++i)
            ASSERT_EQ(b->data()[i], static_cast<unsigned char>(i));
    }
}

// An organisation of another kind than the simple one.
class ForeignOrg : public ZebDataOrg {
public:
    // One band of 8 x 8 bytes. byteSize() and byteOffset() agree with that, the last pixel lying
    // at 7 + 8 * 7 = 63 of 64 bytes, so only the class sets it apart from an ordinary
    // organisation.
    ForeignOrg() : ZebDataOrg(8, 8, ZebDataType::UCHAR, 1) {}
    ZebDataOrg* clone() const override { return new ForeignOrg(); }
    int32_t byteSize() const override { return 64; }
    // Denies compatibility with whatever it is compared to, itself included.
    bool isCompatible(const ZebDataOrg&, bool) const override { return false; }
    bool isRegularLayout(int32_t) const override { return false; }
    bool bandsEvenlySpaced() const override { return true; }
    int32_t byteOffset(int32_t x, int32_t y, int32_t) const override { return x + 8 * y; }
    int32_t byteOffset(int32_t x, int32_t y) const override { return x + 8 * y; }
    std::ostream& print(std::ostream& out) const override { return out; }
    // The with... methods ignore their arguments and return a plain copy; they exist because the
    // class must be concrete to be created.
    ZebDataOrgPtr withBands(int32_t) const override { return ZebDataOrgPtr(clone()); }
    ZebDataOrgPtr withTileSize(int32_t, int32_t) const override { return ZebDataOrgPtr(clone()); }
    ZebDataOrgPtr withDataType(ZebDataType) const override { return ZebDataOrgPtr(clone()); }
};

// The order of the checks in copyFrom is what matters here: overlap first, then the kind of
// organisation, then allocation. Without overlap even an organisation it cannot copy is accepted,
// and neither side gets memory.
TEST(ZebRectBufferCopier, DisjointRectanglesDoNothing) {
    ZebRectBufferPtr foreign(
        new ZebRectBuffer(ZebDataOrgPtr(new ForeignOrg), ZebPixelRect(0, 0, 8, 8)));
    ZebRectBufferPtr dest =
        buffer({100, 100, 8, 8}, 1, ZebLayout::PIXEL_INTERLEAVED, ZebDataType::UCHAR);
    EXPECT_NO_THROW(dest->copyFrom(*foreign, ZebPixelRect(0, 0, 1000, 1000)));
    EXPECT_FALSE(dest->isAllocated());
    EXPECT_FALSE(foreign->isAllocated());
    try {
        // Covers 4 to 11 and so shares 4 to 7 with the foreign buffer. With pixels to copy, the
        // kind of organisation is now looked at and refused.
        ZebRectBufferPtr near =
            buffer({4, 4, 8, 8}, 1, ZebLayout::PIXEL_INTERLEAVED, ZebDataType::UCHAR);
        near->copyFrom(*foreign, ZebPixelRect(0, 0, 1000, 1000));
        FAIL() << "no error";
    } catch (const VxcError& e) {
        EXPECT_EQ(e.getCode(), 150);
        EXPECT_EQ(e.getLine(), 1171);
        // The refusal comes before the source memory is requested, so a failed copy leaves the
        // source as it was.
        EXPECT_FALSE(foreign->isAllocated());
    }
}

// A pair of types that copyFrom must turn down, with the part of the message to look for. `text`
// is matched as a substring, so anything around it is left open.
struct Refusal {
    const char* name;
    ZebDataType source, dest;
    ZebPixelRect rect;
    const char* text;
};

TEST(ZebRectBufferCopier, UncopyableTypesAreRefusedWithCode13) {
    // One past the kinds 0 to 7 that store() and load() deal with, so it has no element type to
    // convert.
    const ZebDataType mixed(8);
    // Two different types produce a message naming the side at fault. Two equal types need no
    // conversion, so there it is the missing element size that is reported for both ends together.
    // The sizes differ so that small and large copies are shown to refuse alike.
    const Refusal cases[] = {
        {"mixed into u8",
         mixed,
         ZebDataType::UCHAR,
         {0, 0, 100, 100},
         "source data org in copy had a precision type which was not a recognized ZebDataType: 8 "
         "(destination type = 0)"},
        {"u8 into error",
         ZebDataType::UCHAR,
         ZebDataType::ERROR,
         {0, 0, 4, 4},
         "destination data org in copy had precision type defined as ZebDataType::Error"},
        {"u8 into mixed",
         ZebDataType::UCHAR,
         mixed,
         {0, 0, 4, 4},
         "destination data org in copy had a precision type which was not a recognized "
         "ZebDataType"},
        {"error into u8",
         ZebDataType::ERROR,
         ZebDataType::UCHAR,
         {0, 0, 4, 4},
         "source data org in copy had precision type defined as ZebDataType::Error"},
        // Zero-size types fail alike on small and large rectangles.
        {"mixed into mixed small",
         mixed,
         mixed,
         {0, 0, 4, 4},
         "src and dest data orgs in copy had a precision type whose size is not supported"},
        {"mixed into mixed large",
         mixed,
         mixed,
         {0, 0, 200, 200},
         "src and dest data orgs in copy had a precision type whose size is not supported"},
        {"error into error large",
         ZebDataType::ERROR,
         ZebDataType::ERROR,
         {0, 0, 200, 200},
         "src and dest data orgs in copy had a precision type whose size is not supported"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        ZebRectBufferPtr source = buffer(c.rect, 1, ZebLayout::PIXEL_INTERLEAVED, c.source);
        ZebRectBufferPtr dest = buffer(c.rect, 1, ZebLayout::PIXEL_INTERLEAVED, c.dest);
        try {
            dest->copyFrom(*source, c.rect);
            FAIL() << "no error";
        } catch (const VxcError& e) {
            // Code and line are the same for each row; only the text tells the reasons apart.
            EXPECT_EQ(e.getCode(), 13);
            EXPECT_EQ(e.getLine(), 1016);
            EXPECT_NE(std::string(e.getText()).find(c.text), std::string::npos) << e.getText();
        }
    }
}

// The failure arises inside copyFrom, when it asks the source for its memory. The error has to
// reach the caller unchanged and not be replaced by one of the copy's own codes.
TEST(ZebRectBufferCopier, AllocationFailureOfTheSourceKeepsItsCodeAndText) {
    // An organisation whose byte size comes out negative cannot be allocated.
    ZebDataOrgPtr org(
        new ZebSimpleDataOrg(-5, 1, ZebDataType::UCHAR, 3, ZebLayout::PIXEL_INTERLEAVED));
    // -5 pixels x 1 line x 3 bands gives -15 bytes, the size quoted in the message below.
    ASSERT_LT(org->byteSize(), 0);
    // The explicit 4 x 4 rectangle overlaps the destination although the tile has a negative
    // width; otherwise the copy would end early as disjoint and allocate nothing. Creating the
    // buffer succeeds, as memory is only requested later.
    ZebRectBufferPtr source(new ZebRectBuffer(org, 0, 0, 4, 4));
    ZebRectBufferPtr dest =
        buffer({0, 0, 4, 4}, 3, ZebLayout::PIXEL_INTERLEAVED, ZebDataType::UCHAR);
    try {
        dest->copyFrom(*source, ZebPixelRect(0, 0, 4, 4));
        FAIL() << "no error";
    } catch (const VxcError& e) {
        EXPECT_EQ(e.getCode(), 10);
        EXPECT_EQ(e.getLine(), 216);
        // A position of 0 means that the message starts with this text, so nothing has been put in
        // front of it on the way.
        EXPECT_EQ(
            std::string(e.getText()).find("Failed to allocate a memory buffer of size -15 bytes"),
            0u)
            << e.getText();
    }
}

} // namespace
