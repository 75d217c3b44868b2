// The host's nearest-neighbour StretchBlt and CopyBits: exact pixels, and
// never a byte outside a surface whatever the rectangles and clip.
#include "HostGdi.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

// Draws small sources through HostStretchBlt and HostCopyBits and compares the resulting bytes
// with values worked out in the test. Surface and Source8 own their pixels between two runs of
// guard bytes, and their SURFOBJ points past the first run, so a write just outside the pixels
// changes a guard. The pixel values of Source8 tell the column and row they came from, which lets
// a test recognise the source of a drawn pixel. Scaling, colour order, clipping, banding, refusals
// and source formats are covered in turn.
constexpr BYTE kGuard = 0xA5;
// Guard bytes on either side of the pixels; a stray write is noticed if it lands within this
// distance.
constexpr size_t kPad = 64;

// A 24-bit surface with guard bytes around its pixels.
struct Surface {
    // Fills everything with the guard value, then the middle with fill. Surface(6, 6) takes 128 +
    // 108 bytes. Rows follow each other without padding, as lDelta is exactly three bytes a pixel.
    Surface(LONG width, LONG height, BYTE fill = 0)
        : memory(kPad * 2 + width * 3 * height, kGuard) {
        std::fill(memory.begin() + kPad, memory.end() - kPad, fill);
        so.sizlBitmap = {width, height};
        // Points into this object's own vector, so a copied Surface would still draw into the
        // original's memory.
        so.pvScan0 = memory.data() + kPad;
        so.lDelta = width * 3;
        so.iBitmapFormat = BMF_24BPP;
    }
    bool guardsIntact() const {
        // One pass checks both ends: index i from the front and its mirror image from the back.
        for (size_t i = 0; i < kPad; ++i)
            if (memory[i] != kGuard || memory[memory.size() - 1 - i] != kGuard)
                return false;
        return true;
    }
    // Gives the first of the pixel's three bytes and checks no range. On an 8 pixel wide surface,
    // pixel(2, 1) is at 64 + 24 + 6 = 94.
    const BYTE* pixel(LONG x, LONG y) const { return memory.data() + kPad + y * so.lDelta + x * 3; }
    std::vector<BYTE> memory;
    SURFOBJ so{};
};

// An 8-bit source whose pixel (x, y) is 10 * y + x, with a grey table.
struct Source8 {
    // The values name their pixel without doubt as long as the width is at most 10 and 10 * y + x
    // stays below 256.
    Source8(LONG width, LONG height) : memory(kPad * 2 + width * height, kGuard), table(256) {
        for (LONG y = 0; y < height; ++y)
            for (LONG x = 0; x < width; ++x)
                memory[kPad + y * width + x] = static_cast<BYTE>(10 * y + x);
        // Index g becomes a colour with g in all three channels, so a test can read any byte of a
        // drawn pixel as the source value.
        for (ULONG g = 0; g < 256; ++g)
            table[g] = g | (g << 8) | (g << 16);
        so.sizlBitmap = {width, height};
        so.pvScan0 = memory.data() + kPad;
        so.lDelta = width;
        so.iBitmapFormat = BMF_8BPP;
        xlo.flXlate = XO_TABLE;
        xlo.cEntries = 256;
        xlo.pulXlate = table.data();
    }
    std::vector<BYTE> memory;
    std::vector<ULONG> table;
    SURFOBJ so{};
    XLATEOBJ xlo{};
};

} // namespace

// The factors are 2 across and 3 down. Destination pixel (5, 4) comes from source pixel (2, 1),
// value 12.
TEST(HostGdiTest, WholeFactorsReplicatePixels) {
    Source8 src(3, 2);
    Surface dst(6, 6);
    RECTL d = {0, 0, 6, 6}, s = {0, 0, 3, 2};
    ASSERT_TRUE(HostStretchBlt(&dst.so, &src.so, nullptr, &src.xlo, &d, &s));
    for (LONG y = 0; y < 6; ++y)
        for (LONG x = 0; x < 6; ++x)
            EXPECT_EQ(dst.pixel(x, y)[0], 10 * (y / 3) + x / 2) << x << "," << y;
}

TEST(HostGdiTest, TwentyFourBitSourcesArriveInSurfaceOrder) {
    BYTE bgr[3] = {1, 2, 3};
    SURFOBJ src{};
    src.sizlBitmap = {1, 1};
    src.pvScan0 = bgr;
    // The stride is the three-byte row rounded up to four, although bgr ends after three.
    src.lDelta = 4;
    src.iBitmapFormat = BMF_24BPP;
    Surface dst(1, 1);
    RECTL d = {0, 0, 1, 1}, s = {0, 0, 1, 1};
    ASSERT_TRUE(HostStretchBlt(&dst.so, &src, nullptr, nullptr, &d, &s));
    EXPECT_EQ(dst.pixel(0, 0)[0], 3);
    EXPECT_EQ(dst.pixel(0, 0)[1], 2);
    EXPECT_EQ(dst.pixel(0, 0)[2], 1);
}

TEST(HostGdiTest, NothingOutsideEitherSurfaceIsTouched) {
    struct Case {
        const char* name;
        RECTL dest, src;
        bool clipped;
        RECTL clip;
    };
    // The huge rectangles are 4294967295 wide, more than a signed 32-bit number holds, so the
    // scaling has to work with wider extents.
    const Case cases[] = {
        {"inside", {1, 1, 5, 4}, {0, 0, 4, 3}, false, {}},
        {"dest beyond every edge", {-7, -9, 40, 50}, {0, 0, 4, 3}, false, {}},
        {"dest outside", {100, 100, 200, 200}, {0, 0, 4, 3}, false, {}},
        {"dest mirrored", {8, 6, -2, -1}, {0, 0, 4, 3}, false, {}},
        {"source beyond its surface", {0, 0, 8, 6}, {-3, -3, 10, 10}, false, {}},
        {"source outside", {0, 0, 8, 6}, {50, 50, 60, 60}, false, {}},
        {"huge rectangles",
         {INT_MIN, INT_MIN, INT_MAX, INT_MAX},
         {INT_MIN, 0, INT_MAX, 3},
         false,
         {}},
        {"clip beyond the surface", {0, 0, 8, 6}, {0, 0, 4, 3}, true, {-100, -100, 100, 100}},
        {"clip reversed", {0, 0, 8, 6}, {0, 0, 4, 3}, true, {6, 5, 2, 1}},
        {"empty", {3, 3, 3, 9}, {0, 0, 4, 3}, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Source8 src(4, 3);
        Surface dst(8, 6, 0x11);
        RECTL d = c.dest, s = c.src;
        CLIPOBJ clip{};
        clip.iDComplexity = c.clipped ? DC_RECT : DC_TRIVIAL;
        clip.rclBounds = c.clip;
        // A draw that leaves no pixel to write, such as an outside, empty or reversed rectangle,
        // still counts as success.
        EXPECT_TRUE(HostStretchBlt(&dst.so, &src.so, &clip, &src.xlo, &d, &s));
        EXPECT_TRUE(dst.guardsIntact());
        for (size_t i = 0; i < kPad; ++i)
            ASSERT_EQ(src.memory[i], kGuard);
    }
}

TEST(HostGdiTest, ClipLimitsTheWrittenPixels) {
    Source8 src(2, 2);
    Surface dst(4, 4, 0x11);
    RECTL d = {0, 0, 4, 4}, s = {0, 0, 2, 2};
    CLIPOBJ clip{};
    clip.iDComplexity = DC_RECT;
    // Right and bottom are exclusive: columns 1 and 2 of row 1 are drawn. The fill 0x11 is 17,
    // which is not among the source values 0, 1, 10 and 11, so a written pixel is recognisable.
    clip.rclBounds = {1, 1, 3, 2};
    ASSERT_TRUE(HostStretchBlt(&dst.so, &src.so, &clip, &src.xlo, &d, &s));
    for (LONG y = 0; y < 4; ++y)
        for (LONG x = 0; x < 4; ++x) {
            bool inside = x >= 1 && x < 3 && y == 1;
            EXPECT_EQ(dst.pixel(x, y)[0] != 0x11, inside) << x << "," << y;
        }
}

TEST(HostGdiTest, DrawingInBandsEqualsDrawingWhole) {
    const LONG width = 13, height = 17;
    Source8 src(5, 7);
    // 5 x 7 pixels become 14 x 18, so neither factor is whole and a rounding that depended on the
    // band would show.
    RECTL dest = {-2, 1, 12, 19}, srcRect = {0, 0, 5, 7};
    Surface whole(width, height, 0);
    RECTL d = dest, s = srcRect;
    ASSERT_TRUE(HostStretchBlt(&whole.so, &src.so, nullptr, &src.xlo, &d, &s));
    // Four rows give bands at 0, 4, 8, 12 and 16, the last with one row of the image; 30 gives a
    // single band taller than the image.
    for (LONG rows : {1, 4, 5, 17, 30}) {
        SCOPED_TRACE(rows);
        for (LONG top = 0; top < height; top += rows) {
            Surface band(width, rows, 0);
            // The whole rectangle moves up by top and may start above the band. The mapping must
            // follow this full rectangle, not its visible part, or the bands would not join.
            RECTL shifted = {dest.left, dest.top - top, dest.right, dest.bottom - top};
            RECTL sr = srcRect;
            CLIPOBJ clip{};
            clip.iDComplexity = DC_RECT;
            clip.rclBounds = {0, 0, width, rows};
            ASSERT_TRUE(HostStretchBlt(&band.so, &src.so, &clip, &src.xlo, &shifted, &sr));
            ASSERT_TRUE(band.guardsIntact());
            for (LONG y = 0; y < rows && top + y < height; ++y)
                for (LONG x = 0; x < width; ++x)
                    ASSERT_EQ(band.pixel(x, y)[0], whole.pixel(x, top + y)[0]) << x << "," << y;
        }
    }
}

TEST(HostGdiTest, CopyBitsCopiesOneToOneAndStaysInside) {
    Source8 src(4, 3);
    Surface dst(4, 3, 0x11);
    RECTL d = {1, 1, 10, 10};
    POINTL from = {2, 1};
    ASSERT_TRUE(HostCopyBits(&dst.so, &src.so, nullptr, &src.xlo, &d, &from));
    EXPECT_TRUE(dst.guardsIntact());
    // Destination (1, 1) takes source (2, 1), value 12; one step right and down gives source (3,
    // 2), value 23.
    EXPECT_EQ(dst.pixel(1, 1)[0], 12);
    EXPECT_EQ(dst.pixel(2, 2)[0], 23);
    EXPECT_EQ(dst.pixel(3, 1)[0], 0x11); // source column 4 does not exist
    // INT_MAX plus the 9 columns of d leaves the 32-bit range. This is refused, not treated as an
    // empty draw.
    POINTL far = {INT_MAX, 0};
    EXPECT_FALSE(HostCopyBits(&dst.so, &src.so, nullptr, &src.xlo, &d, &far));
}

TEST(HostGdiTest, RefusesWhatItCannotDraw) {
    Source8 src(2, 2);
    Surface dst(2, 2);
    RECTL r = {0, 0, 2, 2};
    // The copy shares dst's pixels and size, so the format is the one thing left to refuse.
    SURFOBJ grey = dst.so;
    grey.iBitmapFormat = BMF_8BPP;
    EXPECT_FALSE(HostStretchBlt(&grey, &src.so, nullptr, &src.xlo, &r, &r));
    SURFOBJ odd = src.so;
    odd.iBitmapFormat = BMF_16BPP;
    EXPECT_FALSE(HostStretchBlt(&dst.so, &odd, nullptr, nullptr, &r, &r));
    EXPECT_FALSE(HostStretchBlt(&dst.so, &src.so, nullptr, &src.xlo, nullptr, &r));
}

TEST(HostGdiTest, EverySourceFormatGivesItsPixelsMirroredAndEnlarged) {
    // One source row of four pixels in each format, drawn mirrored and twice
    // enlarged; each format's pixels are the same four colours.
    const ULONG colours[4] = {0x000000, 0x102030, 0x405060, 0xFFFFFF};
    ULONG table[4] = {colours[0], colours[1], colours[2], colours[3]};
    XLATEOBJ xlo{};
    xlo.flXlate = XO_TABLE;
    xlo.cEntries = 4;
    xlo.pulXlate = table;
    struct Case {
        const char* name;
        ULONG format;
        std::vector<BYTE> row;
        XLATEOBJ* xlo;
    };
    // The leftmost pixel is in the highest bits of its byte: 0x01, 0x23 are the indices 0 to 3.
    // The fourth byte of a 32-bit pixel, 9 here, must not reach the surface.
    const Case cases[] = {
        {"1-bit", BMF_1BPP, {0b01000000, 0, 0, 0}, nullptr}, // indices 0 1 0 0, grey levels
        {"4-bit", BMF_4BPP, {0x01, 0x23, 0, 0}, &xlo},
        {"8-bit", BMF_8BPP, {0, 1, 2, 3}, &xlo},
        // B,G,R land as R,G,B.
        {"24-bit",
         BMF_24BPP,
         {0, 0, 0, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0xFF, 0xFF, 0xFF},
         nullptr},
        {"32-bit",
         BMF_32BPP,
         {0, 0, 0, 9, 0x10, 0x20, 0x30, 9, 0x40, 0x50, 0x60, 9, 0xFF, 0xFF, 0xFF, 9},
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BYTE> bits = c.row;
        SURFOBJ src{};
        src.sizlBitmap = {4, 1};
        src.pvScan0 = bits.data();
        src.lDelta = static_cast<LONG>(bits.size());
        src.iBitmapFormat = c.format;
        Surface dst(8, 2);
        RECTL d = {8, 0, 0, 2}, s = {0, 0, 4, 1}; // right to left: mirrored
        ASSERT_TRUE(HostStretchBlt(&dst.so, &src, nullptr, c.xlo, &d, &s));
        for (LONG y = 0; y < 2; ++y)
            for (LONG x = 0; x < 8; ++x) {
                // Columns 0 and 1 show source pixel 3, columns 6 and 7 show pixel 0. In the 1-bit
                // row the set pixel 1 lands in columns 4 and 5.
                LONG from = 3 - x / 2;
                ULONG want = c.format == BMF_1BPP ? (from == 1 ? 0x010101 : 0) : colours[from];
                const BYTE* p = dst.pixel(x, y);
                EXPECT_EQ(p[0] | (p[1] << 8) | (p[2] << 16), want) << x << "," << y;
            }
        EXPECT_TRUE(dst.guardsIntact());
    }
}
