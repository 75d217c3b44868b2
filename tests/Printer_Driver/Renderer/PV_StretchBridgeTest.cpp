// The bitmap-stretch bridge: source conversion, the graph's result against
// the resampling ops' reference model for every magnification type in the
// 3-byte and the 15-bit path, rendering only the visible part, and the
// failures that leave the destination as it was. The bridge is called in
// this executable (so the probe override reaches its op selection); the
// hook's own path goes through the loaded plug-in.
#include "PV_StretchBridge.h"

#include "BitmapHookFixture.h"
#include "PV_Rgb555.h"
#include "ResampleReference.h"

#include "VxcEnv.h"

#include <vxplatform/testing.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

namespace R = ResampleReference;
using U8 = unsigned char;

// A 24-bit bitmap of reproducible noise, with a few hard edges.
SourceBitmap noise(LONG width, LONG height, uint32_t seed) {
    // Rounds the row length up to a multiple of four bytes: 7 pixels take 21 bytes and get 24.
    SourceBitmap b(width, height, BMF_24BPP, (width * 3 + 3) & ~3);
    for (LONG y = 0; y < height; ++y)
        for (LONG x = 0; x < width; ++x) {
            BYTE c[3];
            for (BYTE& v : c) {
                // The seed is a copy, so the same arguments always give the same bitmap. Unsigned
                // overflow wraps by definition.
                seed = seed * 1103515245u + 12345u;
                v = static_cast<BYTE>(seed >> 16);
            }
            // Every fifth diagonal is pure black or white, by the column's parity. Such jumps make
            // bicubic interpolation overshoot, which plain noise may not do enough.
            if ((x + y) % 5 == 0)
                c[0] = c[1] = c[2] = (x % 2) ? 0xFF : 0;
            b.set24(x, y, c[0], c[1], c[2]);
        }
    return b;
}

// The source bitmap's pixels as the bridge packs them: 3 bytes as they stand.
RefImage<U8> sourceBytes(const SourceBitmap& b) {
    // Steps by lDelta through the bitmap but stores the rows tightly, so the padding does not
    // reach the model.
    RefImage<U8> image(b.so.sizlBitmap.cx, b.so.sizlBitmap.cy, 3);
    for (int32_t y = 0; y < image.height; ++y)
        for (int32_t x = 0; x < image.width; ++x)
            for (int32_t c = 0; c < 3; ++c)
                image(x, y, c) = b.bits[static_cast<size_t>(y) * b.so.lDelta + x * 3 + c];
    return image;
}

// What the bridge must write to the surface, bytes in surface order: the
// model of the op that the resample transform picks for the data.
RefImage<U8> expectedSurface(const RefImage<U8>& source, int32_t w, int32_t h, INT magnification,
                             bool bits15, bool mmx) {
    RefImage<U8> scaled;
    // The 15-bit mode matters only where new values are computed. REPLICATE and NONE pick whole
    // pixels, so for them the expectation is the same as in the 3-byte mode.
    if (bits15 && (magnification == 0 || magnification == 1)) {
        // The pixel becomes a single band. Packing takes the source bytes from last to first, so
        // byte 2 gets the highest five bits.
        RefImage<short> packed(source.width, source.height, 1);
        for (int32_t y = 0; y < source.height; ++y)
            for (int32_t x = 0; x < source.width; ++x)
                packed(x, y, 0) = static_cast<short>(
                    PackRgb555(source(x, y, 2), source(x, y, 1), source(x, y, 0)));
        // The limits are those of the short itself, so the op may return values outside the range
        // of its input.
        RefImage<short> out = magnification == 0
                                  ? R::fixedBilinear<short>(packed, w, h, -32768, 32767)
                                  : R::fixedBicubic<short>(packed, w, h, -32768, 32767);
        scaled = RefImage<U8>(w, h, 3);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                short v = out(x, y, 0);
                // Bicubic results are cut to twelve bits: an undershoot of -200 becomes 0 and 5000
                // becomes 4095. Bilinear results are taken as they are.
                if (magnification == 1)
                    v = std::clamp<short>(v, 0, 4095);
                BYTE u0, u1, u2;
                UnpackRgb555(static_cast<WORD>(v), &u0, &u1, &u2);
                // Undoes the order used for packing, so that both branches leave the same byte
                // order for the copy below.
                scaled(x, y, 0) = u2, scaled(x, y, 1) = u1, scaled(x, y, 2) = u0;
            }
    } else if (magnification == 0) {
        // The choice of op shows in the bytes: the MMX ops and the others have separate models, so
        // mmx must say what setMmx set for the drawing.
        scaled = mmx ? R::mmxBilinear(source, w, h) : R::eightBit(source, w, h, 3);
    } else if (magnification == 1) {
        scaled = mmx ? R::mmxBicubic(source, w, h) : R::fixedBicubic<U8>(source, w, h, 0, 255);
    } else {
        scaled = R::nearest(source, w, h);
    }
    // The surface holds the three bytes in reverse, so source byte 0 ends up as surface byte 2.
    RefImage<U8> surface(w, h, 3);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            for (int32_t c = 0; c < 3; ++c)
                surface(x, y, c) = scaled(x, y, 2 - c);
    return surface;
}

// Names for the test messages only. The position is the Magnification_Type, and a value outside 0
// to 3 is shown as a number.
std::string magnificationName(INT m) {
    static const char* const names[] = {"BILINEAR", "CUBIC", "REPLICATE", "NONE"};
    return m >= 0 && m < 4 ? names[m] : std::to_string(m);
}

} // namespace

// Draws through the bridge with a chosen magnification, depth and processor, and sets the
// processor back after each test.
class StretchBridgeTest : public BitmapHookFixture {
protected:
    void TearDown() override {
        // The probe goes first, so that the reload picks up the real processor. Otherwise later
        // tests would run with the ops chosen here.
        VxPlatformResetProbeForTesting();
        VxcEnv::reloadForTesting();
        BitmapHookFixture::TearDown();
    }
    static void setMmx(bool on) {
        // The override alone is not enough: the environment has to be reloaded after it, in this
        // order, before anything is drawn.
        VxPlatformSetCpuidForTesting(0x00000F29, on ? 0x00808000 : 0);
        VxcEnv::reloadForTesting();
    }
    void setMode(INT magnification, bool bits15) {
        // Changes the devmode of the fixture's device, so it works only for destinations that
        // belong to that device.
        device.devmode.Magnification_Type = magnification;
        device.devmode.Image_15bpp = bits15;
    }
    static void draw(SURFOBJ& dest, SourceBitmap& src, RECTL destRect, RECTL srcRect,
                     CLIPOBJ* clip) {
        // ZebStretch takes the source before the destination, for bitmaps and rectangles alike,
        // while draw takes the destination first.
        ZebStretch(&src.so, &dest, &srcRect, &destRect, clip, &src.xlo);
    }
};

TEST_F(StretchBridgeTest, TableSourcesBecomeBlocksInTheEntryByteOrder) {
    // REPLICATE copies pixels, so a stretch to twice the size shows the converted colours without
    // any interpolation.
    setMode(2, false);
    struct Case {
        const char* name;
        ULONG format;
        LONG stride;
        // Sets source pixel (x, y) to index i.
        void (*set)(std::vector<BYTE>&, LONG stride, LONG x, LONG y, BYTE i);
    };
    const Case cases[] = {
        {"8-bit", BMF_8BPP, 4,
         [](std::vector<BYTE>& b, LONG s, LONG x, LONG y, BYTE i) { b[y * s + x] = i; }},
        {"4-bit", BMF_4BPP, 4,
         [](std::vector<BYTE>& b, LONG s, LONG x, LONG y, BYTE i) {
             // Two pixels share a byte, the even column in the high half. The other half is kept.
             BYTE& p = b[y * s + x / 2];
             p = (x % 2 == 0) ? static_cast<BYTE>((p & 0x0F) | (i << 4))
                              : static_cast<BYTE>((p & 0xF0) | i);
         }},
        {"1-bit", BMF_1BPP, 4,
         [](std::vector<BYTE>& b, LONG s, LONG x, LONG y, BYTE i) {
             // The leftmost pixel is the highest bit. Bits are only ever set, so this needs a
             // bitmap that starts out as zeros.
             if (i & 1)
                 b[y * s + x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SourceBitmap src(4, 4, c.format, c.stride);
        // Entry i is 0x00<i+3><i+2><i+1>; index 7 is past the table's end.
        std::vector<ULONG> table;
        // Entry 0 is 0x00030201. Its three bytes differ, so a wrong byte order cannot go
        // unnoticed.
        for (ULONG i = 0; i < 7; ++i)
            table.push_back(((i + 3) << 16) | ((i + 2) << 8) | (i + 1));
        src.setTable(table);
        // Over the 4 x 4 pixels this reaches index 7, at (3, 2) and (1, 3), which lies past the
        // seven entries. One-bit pixels keep only the lowest bit.
        auto indexOf = [&](LONG x, LONG y) {
            BYTE i = static_cast<BYTE>((x + 2 * y) % 8);
            return c.format == BMF_1BPP ? static_cast<BYTE>(i & 1) : i;
        };
        for (LONG y = 0; y < 4; ++y)
            for (LONG x = 0; x < 4; ++x)
                c.set(src.bits, c.stride, x, y, indexOf(x, y));
        SURFOBJ dest = device.surface(8, 8);
        CLIPOBJ clip{};
        clip.rclBounds = {0, 0, 8, 8};
        draw(dest, src, {0, 0, 8, 8}, {0, 0, 4, 4}, &clip);
        for (LONG y = 0; y < 8; ++y)
            for (LONG x = 0; x < 8; ++x) {
                // Each source pixel covers 2 x 2 destination pixels.
                const BYTE i = indexOf(x / 2, y / 2);
                // The entry's low byte comes first on the surface: index 2 gives 3, 4, 5. An index
                // past the table gives zeros.
                const std::vector<BYTE> want =
                    i < 7 ? std::vector<BYTE>{static_cast<BYTE>(i + 1), static_cast<BYTE>(i + 2),
                                              static_cast<BYTE>(i + 3)}
                          : std::vector<BYTE>{0, 0, 0};
                ASSERT_EQ(pixel(dest, x, y), want) << x << "," << y;
            }
    }
    EXPECT_TRUE(events().empty());
}

// Whole rows are converted at once; every width, every start within a byte
// of a 1- or 4-bit row, and rectangles reaching past either side of the
// surface must give what each pixel gives alone.
TEST_F(StretchBridgeTest, RowsConvertAsEachPixelAlone) {
    // 37 is no multiple of 8, so in a 1- or 4-bit row the last byte is only partly used.
    constexpr LONG kWidth = 37, kHeight = 3;
    const ULONG formats[] = {BMF_1BPP, BMF_4BPP, BMF_8BPP, BMF_24BPP};
    for (const ULONG format : formats)
        for (const bool greyRamp : {false, true}) {
            const LONG bitsPerPixel = format == BMF_1BPP   ? 1
                                      : format == BMF_4BPP ? 4
                                      : format == BMF_8BPP ? 8
                                                           : 24;
            // Rows are padded to whole 32-bit units: 37 pixels take 8, 20, 40 and 112 bytes at 1,
            // 4, 8 and 24 bits.
            SourceBitmap src(kWidth, kHeight, format, ((kWidth * bitsPerPixel + 31) / 32) * 4);
            uint32_t seed = 7;
            for (BYTE& b : src.bits) {
                seed = seed * 1103515245u + 12345u;
                b = static_cast<BYTE>(seed >> 16);
            }
            // A grey image's table, or one with fewer entries than an 8-bit
            // row's indices, whose others give zero.
            std::vector<ULONG> table;
            for (ULONG i = 0; i < (greyRamp ? 256u : 200u); ++i)
                table.push_back(greyRamp ? i * 0x010101u
                                         : (i * 0x010203u + 0x00406080u) & 0x00FFFFFFu);
            src.setTable(table);
            // Works out one pixel directly from the bitmap's bits, with none of the shortcuts a
            // whole-row conversion may take.
            auto expected = [&](LONG x, LONG y) -> std::vector<BYTE> {
                if (x < 0 || x >= kWidth || y < 0 || y >= kHeight)
                    return {0, 0, 0};
                const BYTE* row = src.bits.data() + static_cast<size_t>(y) * src.so.lDelta;
                if (format == BMF_24BPP)
                    return {row[3 * x], row[3 * x + 1], row[3 * x + 2]};
                const ULONG index = format == BMF_8BPP ? row[x]
                                    : format == BMF_4BPP
                                        ? (x % 2 ? row[x / 2] & 0x0F : row[x / 2] >> 4)
                                        : (row[x / 8] >> (7 - x % 8)) & 1;
                const ULONG entry = index < table.size() ? table[index] : 0;
                // The converter writes a table entry's high byte first, while 24-bit pixels keep
                // their order. The reversal on the way to the surface then puts the entry's low
                // byte first.
                return {static_cast<BYTE>(entry >> 16), static_cast<BYTE>(entry >> 8),
                        static_cast<BYTE>(entry)};
            };
            // -3 starts left of the bitmap, 40 lies wholly to its right, and 30 runs over the edge
            // once the width is more than 7.
            for (const LONG left : {-3, 0, 1, 2, 3, 5, 7, 9, 30, 40})
                for (int32_t width = 1; width <= 33; ++width) {
                    SCOPED_TRACE(testing::Message()
                                 << "format " << format << (greyRamp ? ", grey table" : "")
                                 << ", left " << left << ", width " << width);
                    // One row above the bitmap and one below it, which must come out as zeros.
                    const RECTL rect{left, -1, left + width, kHeight + 1};
                    const int32_t height = kHeight + 2;
                    // Filled with 0xAA, so a pixel outside the source that the converter merely
                    // skipped would not pass for zero.
                    std::vector<BYTE> out(static_cast<size_t>(width) * 3 * height, 0xAA);
                    ConvertSourceToRgb(&src.so, rect, out.data(), &src.xlo, width, height);
                    for (int32_t j = 0; j < height; ++j)
                        for (int32_t i = 0; i < width; ++i) {
                            const BYTE* p = out.data() + (static_cast<size_t>(j) * width + i) * 3;
                            // Output row 0 is source row -1, hence j - 1.
                            ASSERT_EQ(std::vector<BYTE>(p, p + 3), expected(left + i, j - 1))
                                << i << "," << j;
                        }
                }
        }
}

TEST_F(StretchBridgeTest, SourceRectangleIsTakenFromItsCorner) {
    setMode(2, false);
    SourceBitmap src = SourceBitmap::rgb(40, 48);
    SURFOBJ dest = device.surface(8, 8);
    CLIPOBJ clip{};
    clip.rclBounds = {0, 0, 8, 8};
    // Four source pixels to eight in each direction, from a corner well inside the bitmap.
    draw(dest, src, {0, 0, 8, 8}, {16, 32, 20, 36}, &clip);
    for (LONG y = 0; y < 8; ++y)
        for (LONG x = 0; x < 8; ++x) {
            // For example, (5, 3) shows source pixel (18, 33), whose bytes on the surface are 0x80
            // + 51 = 0xB3, then 33, then 18.
            const LONG sx = 16 + x / 2, sy = 32 + y / 2;
            ASSERT_EQ(pixel(dest, x, y),
                      (std::vector<BYTE>{static_cast<BYTE>(0x80 + sx + sy), static_cast<BYTE>(sy),
                                         static_cast<BYTE>(sx)}))
                << x << "," << y;
        }
}

// A destination of the device, `width` x 13 pixels of 0x55 bytes whose rows
// lie `rowBytes` apart, with one byte 0x56 at `odd` (none when past the end).
struct Destination {
    // The surface points into this object's own bytes. A copy would still point at the original's,
    // so an instance has to stay where it was made.
    Destination(FakeDevice& device, LONG width, LONG rowBytes, size_t odd)
        : bits(static_cast<size_t>(rowBytes) * 13, 0x55) {
        if (odd < bits.size())
            bits[odd] = 0x56;
        // Through this the bridge finds the devmode that setMode changes.
        so.dhpdev = &device.devobj;
        so.sizlBitmap = {width, 13};
        so.pvScan0 = so.pvBits = bits.data();
        so.lDelta = rowBytes;
        so.cjBits = static_cast<ULONG>(bits.size());
        so.iBitmapFormat = BMF_24BPP;
    }
    std::vector<BYTE> bits;
    SURFOBJ so{};
};

TEST_F(StretchBridgeTest, EveryTypeAndModeMatchesTheModelOfItsOp) {
    struct Case {
        bool mmx;
        bool bits15;
    };
    // With MMX (every x86-64 host) 24-bit data runs through the MMX op; without
    // it through the 8-bit op (bilinear) and the fixed-point ops. The 15-bit
    // path interpolates one 16-bit band with the fixed-point ops.
    const Case cases[] = {{true, false}, {false, false}, {true, true}};
    // A stretch onto one colour renders into the surface where its rows
    // hold whole pixels (15-bit: where the area is whole rows without
    // padding), else into a buffer copied in afterwards.
    struct Layout {
        const char* name;
        LONG width;
        LONG rowBytes;
        size_t odd;
    };
    // 48, 45 and 54 are multiples of three, so their rows hold whole pixels; 52 is not. The odd
    // byte at 5 * 48 + 20 = 260 is the third byte of pixel 6 in row 5.
    const Layout layouts[] = {
        {"rows without padding", 16, 48, size_t(-1)},
        {"odd rows without padding", 15, 45, size_t(-1)},
        {"rows of 18 pixels", 16, 54, size_t(-1)},
        {"rows padded to 52 bytes", 16, 52, size_t(-1)},
        {"one byte of another colour", 16, 48, 5 * 48 + 20},
    };
    SourceBitmap src = noise(7, 5, 11);
    const RefImage<U8> source = sourceBytes(src);
    for (const auto& c : cases)
        for (INT magnification : {0, 1, 2, 3})
            for (const Layout& layout : layouts) {
                SCOPED_TRACE((c.mmx ? "MMX " : "no MMX ") + std::string(c.bits15 ? "15-bit " : "") +
                             magnificationName(magnification) + ", " + layout.name);
                // Set again for each combination, before the draw, because the op is chosen from
                // the processor seen at that time.
                setMmx(c.mmx);
                setMode(magnification, c.bits15);
                // The last spans whole rows, where 15-bit values are
                // unpacked in the surface's own memory.
                for (const RECTL& destRect :
                     {RECTL{2, 1, 15, 12}, RECTL{0, 0, 4, 3}, RECTL{0, 2, 16, 11}}) {
                    // The rectangles are 13 x 11, 4 x 3 and 16 x 9, so the 7 x 5 source is both
                    // enlarged and reduced.
                    const int32_t w = destRect.right - destRect.left,
                                  h = destRect.bottom - destRect.top;
                    Destination dest(device, layout.width, layout.rowBytes, layout.odd);
                    CLIPOBJ clip{};
                    // In the 15-pixel layout the clip, like the last rectangle, reaches one column
                    // past the surface. Without padding, a pixel written there would land at the
                    // start of the next row, where the check below finds it.
                    clip.rclBounds = {0, 0, 16, 13};
                    draw(dest.so, src, destRect, {0, 0, 7, 5}, &clip);
                    const RefImage<U8> want =
                        expectedSurface(source, w, h, magnification, c.bits15, c.mmx);
                    for (LONG y = 0; y < 13; ++y) {
                        for (LONG x = 0; x < layout.width; ++x) {
                            const bool inside = x >= destRect.left && x < destRect.right &&
                                                y >= destRect.top && y < destRect.bottom;
                            const size_t at = static_cast<size_t>(y * layout.rowBytes + 3 * x);
                            std::vector<BYTE> expected = {0x55, 0x55, 0x55};
                            // The odd byte must survive wherever the stretch does not cover it, as
                            // with the small rectangle that ends above row 5.
                            if (layout.odd >= at && layout.odd < at + 3)
                                expected[layout.odd - at] = 0x56;
                            if (inside)
                                for (int32_t b = 0; b < 3; ++b)
                                    expected[b] = want(x - destRect.left, y - destRect.top, b);
                            ASSERT_EQ(pixel(dest.so, x, y), expected) << x << "," << y;
                        }
                        // Padding belongs to no pixel and must keep its 0x55, also when the render
                        // writes straight into the surface.
                        for (LONG i = 3 * layout.width; i < layout.rowBytes; ++i)
                            ASSERT_EQ(dest.bits[static_cast<size_t>(y * layout.rowBytes + i)], 0x55)
                                << "padding of row " << y;
                    }
                }
            }
    EXPECT_TRUE(events().empty());
}

TEST_F(StretchBridgeTest, ClippedPartsHoldTheBytesOfTheWholeRender) {
    SourceBitmap src = noise(9, 6, 5);
    const RECTL destRect = {-2, 1, 19, 17}; // reaches past both sides of the surface
    struct Clip {
        const char* name;
        RECTL bounds;
    };
    const Clip clips[] = {
        {"narrow on the left", {4, 0, 16, 16}},   {"one band", {0, 5, 16, 8}},
        {"last band", {0, 13, 16, 40}},           {"single pixel", {7, 9, 8, 10}},
        {"bounds right to left", {12, 10, 3, 2}}, {"outside the rectangle", {0, 17, 16, 20}},
    };
    for (bool bits15 : {false, true})
        for (INT magnification : {0, 1, 2}) {
            SCOPED_TRACE(std::string(bits15 ? "15-bit " : "") + magnificationName(magnification));
            setMode(magnification, bits15);
            // The reference: the same stretch with the whole surface visible. Each clipped draw
            // must match it byte for byte, so clipping may not shift or rescale the image.
            SURFOBJ whole = device.surface(16, 16);
            CLIPOBJ all{};
            all.rclBounds = {0, 0, 16, 16};
            draw(whole, src, destRect, {0, 0, 9, 6}, &all);
            for (const auto& c : clips) {
                SCOPED_TRACE(c.name);
                SURFOBJ part = device.surface(16, 16);
                CLIPOBJ clip{};
                clip.iDComplexity = DC_RECT;
                clip.rclBounds = c.bounds;
                draw(part, src, destRect, {0, 0, 9, 6}, &clip);
                // The bounds may come in either order: {12, 10, 3, 2} means columns 3 to 11 and
                // rows 2 to 9.
                const LONG left = std::min(c.bounds.left, c.bounds.right),
                           right = std::max(c.bounds.left, c.bounds.right),
                           top = std::min(c.bounds.top, c.bounds.bottom),
                           bottom = std::max(c.bounds.top, c.bounds.bottom);
                for (LONG y = 0; y < 16; ++y)
                    for (LONG x = 0; x < 16; ++x) {
                        // Only the rows need checking against destRect, which starts at row 1. Its
                        // columns, -2 to 18, cover the whole surface.
                        const bool visible = x >= left && x < right && y >= top && y < bottom &&
                                             y >= destRect.top && y < destRect.bottom;
                        const std::vector<BYTE> want =
                            visible ? pixel(whole, x, y) : std::vector<BYTE>{0x55, 0x55, 0x55};
                        ASSERT_EQ(pixel(part, x, y), want) << x << "," << y;
                    }
            }
        }
    EXPECT_TRUE(events().empty());
}

TEST_F(StretchBridgeTest, BandsOfATallSourceHoldTheBytesOfTheWholeRender) {
    // A band converts only the source rows its own rows read: enlarged,
    // reduced (a band then reads several times its height of source rows)
    // and from a source rectangle below the bitmap's top row.
    SourceBitmap src = noise(5, 70, 11);
    struct Scale {
        const char* name;
        RECTL source;
        LONG rows;
    };
    // 70 rows become 97 or 23, the latter with about three source rows for each row written. The
    // last case takes 52 rows, from row 9 on, to 31.
    const Scale scales[] = {{"enlarged", {0, 0, 5, 70}, 97},
                            {"reduced", {0, 0, 5, 70}, 23},
                            {"inner rows", {1, 9, 5, 61}, 31}};
    for (const Scale& scale : scales)
        for (bool bits15 : {false, true})
            for (INT magnification : {0, 1, 2}) {
                SCOPED_TRACE(std::string(scale.name) + (bits15 ? " 15-bit " : " ") +
                             magnificationName(magnification));
                setMode(magnification, bits15);
                // The destination rectangle stays whole for every band and only the clip moves.
                // The scale and the sampling positions thus remain those of the full image.
                const RECTL destRect = {0, 0, 6, scale.rows};
                SURFOBJ whole = device.surface(6, scale.rows);
                CLIPOBJ all{};
                all.rclBounds = destRect;
                draw(whole, src, destRect, scale.source, &all);
                for (LONG bandRows : {1, 4, 9}) {
                    SURFOBJ banded = device.surface(6, scale.rows);
                    for (LONG top = 0; top < scale.rows; top += bandRows) {
                        CLIPOBJ band{};
                        band.iDComplexity = DC_RECT;
                        // The last band may be shorter: 97 rows in bands of 9 leave 7 for the
                        // eleventh.
                        band.rclBounds = {0, top, 6, std::min(top + bandRows, scale.rows)};
                        draw(banded, src, destRect, scale.source, &band);
                    }
                    // One differing byte would mean that a band read too few source rows or
                    // started from the wrong one.
                    ASSERT_EQ(bytesOf(banded), bytesOf(whole)) << "bands of " << bandRows;
                }
            }
    EXPECT_TRUE(events().empty());
}

TEST_F(StretchBridgeTest, FifteenBitBicubicStaysInTwelveBits) {
    // A hard edge from level 0 to 4095 overshoots under bicubic interpolation.
    setMode(1, true);
    SourceBitmap src(8, 1, BMF_24BPP, 24);
    for (LONG x = 0; x < 8; ++x) {
        BYTE u0, u1, u2;
        UnpackRgb555(x < 4 ? 0 : 4095, &u0, &u1, &u2);
        // Stored last byte first, the order in which the bridge packs them, so the packed source
        // has exactly the levels 0 and 4095.
        src.set24(x, 0, u2, u1, u0);
    }
    RefImage<short> packed(8, 1, 1);
    for (int32_t x = 0; x < 8; ++x)
        packed(x, 0, 0) = x < 4 ? 0 : 4095;
    const RefImage<short> raw = R::fixedBicubic<short>(packed, 32, 1, -32768, 32767);
    // These two checks prove the premise: the model's raw result does leave the range on both
    // sides. Without that the comparison below would say nothing about the clamping.
    ASSERT_LT(*std::min_element(raw.pixels.begin(), raw.pixels.end()), 0);
    ASSERT_GT(*std::max_element(raw.pixels.begin(), raw.pixels.end()), 4095);

    SURFOBJ dest = device.surface(32, 1);
    CLIPOBJ clip{};
    clip.rclBounds = {0, 0, 32, 1};
    draw(dest, src, {0, 0, 32, 1}, {0, 0, 8, 1}, &clip);
    for (LONG x = 0; x < 32; ++x) {
        const auto p = pixel(dest, x, 0);
        // Surface bytes are already in the order PackRgb555 expects, the reverse of the source's.
        const int level = PackRgb555(p[0], p[1], p[2]);
        ASSERT_EQ(level, std::clamp<int>(raw(x, 0, 0), 0, 4095)) << x;
    }
}

TEST_F(StretchBridgeTest, RenderThatFailsAfterWritingLeavesTheSurfaceAsItWas) {
    // On one colour the render writes into the surface itself, elsewhere
    // into its buffer: either way a failure leaves the surface as it was.
    SourceBitmap src = noise(7, 5, 3);
    // Stays on for all four draws. The loop uses only EXPECT, which does not return, so the switch
    // is always set back below.
    StretchFailRenderForTesting(true);
    for (bool bits15 : {false, true})
        for (size_t odd : {size_t(-1), size_t(4 * 48 + 7)}) {
            // An odd position of size_t(-1) lies past the 624 bytes and leaves one colour. 4 * 48
            // + 7 = 199 changes one byte in row 4.
            SCOPED_TRACE(std::string(bits15 ? "15-bit" : "3-byte") +
                         (odd < 48 * 13 ? ", two colours" : ", one colour"));
            setMode(1, bits15);
            Destination dest(device, 16, 48, odd);
            // Taken before the draw, with the odd byte in it, so the comparison covers pixels
            // inside and outside the rectangle.
            const std::vector<BYTE> before = dest.bits;
            CLIPOBJ clip{};
            clip.rclBounds = {0, 0, 16, 13};
            draw(dest.so, src, {1, 1, 15, 12}, {0, 0, 7, 5}, &clip);
            EXPECT_EQ(dest.bits, before);
        }
    StretchFailRenderForTesting(false);
    const auto reported = events();
    // One event for each combination of two depths and two kinds of destination.
    ASSERT_EQ(reported.size(), 4u);
    for (const auto& e : reported)
        EXPECT_NE(e.strings.at(0).find("as a test asked"), std::string::npos) << e.strings[0];
}

TEST_F(StretchBridgeTest, PixelsOutsideTheSourceReadAsZero) {
    setMode(2, false);
    SourceBitmap src = SourceBitmap::rgb(2, 2);
    SURFOBJ dest = device.surface(8, 4);
    CLIPOBJ clip{};
    clip.rclBounds = {0, 0, 8, 4};
    // Source columns -1 to 2 are each drawn two pixels wide. Only columns 0 and 1 exist, so
    // destination columns 0, 1, 6 and 7 must be zero.
    draw(dest, src, {0, 0, 8, 4}, {-1, 0, 3, 2}, &clip);
    const std::vector<BYTE> zero = {0, 0, 0};
    for (LONG y = 0; y < 4; ++y) {
        EXPECT_EQ(pixel(dest, 0, y), zero);
        EXPECT_EQ(pixel(dest, 1, y), zero);
        // Destination column 2 is the first that shows a real pixel, source column 0, so the
        // bitmap is not shifted by the part that is missing.
        EXPECT_EQ(pixel(dest, 2, y), (std::vector<BYTE>{static_cast<BYTE>(0x80 + y / 2),
                                                        static_cast<BYTE>(y / 2), 0}));
        EXPECT_EQ(pixel(dest, 7, y), zero);
    }
}

TEST_F(StretchBridgeTest, FailuresAreReportedAndLeaveTheDestination) {
    SourceBitmap src = SourceBitmap::rgb(4, 4);
    SURFOBJ dest = device.surface(8, 8);
    const auto before = bytesOf(dest);
    CLIPOBJ clip{};
    clip.rclBounds = {0, 0, 8, 8};
    // A source of 70000 x 70000 pixels needs more than a framework buffer
    // holds; its size is not allowed to overflow.
    RECTL destRect = {0, 0, 8, 8}, hugeSource = {0, 0, 70000, 70000};
    testing::internal::CaptureStderr();
    // The hook answers TRUE although nothing was drawn, and does not pass the call on either. The
    // failure shows only in the event log.
    EXPECT_EQ(stretchBlt(&dest, &src.so, nullptr, &clip, &src.xlo, &destRect, &hugeSource), TRUE);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(bitmaphooks::g_passed.empty());
    EXPECT_EQ(bytesOf(dest), before);
    // A scaled image with a side beyond what the bridge resamples: the
    // framework's tile slots and tables over it would outgrow any page.
    RECTL hugeDest = {0, 0, 300000, 8}, srcRect = {0, 0, 4, 4};
    EXPECT_EQ(stretchBlt(&dest, &src.so, nullptr, &clip, &src.xlo, &hugeDest, &srcRect), TRUE);
    EXPECT_EQ(bytesOf(dest), before);
    // A framework error while the graph renders: a source without pixels.
    const BYTE none[3] = {};
    BYTE out[12];
    std::fill(std::begin(out), std::end(out), BYTE{0x55});
    // Called directly, without the hook, so here the failure is visible as the return value.
    EXPECT_FALSE(ResampleWithZeb(none, out, 0, 0, 2, 2, {0, 0, 2, 2}, 0, false));

    const auto reported = events();
    // One event for each failure, in the order of the calls: the huge source, the huge
    // destination, the empty source.
    ASSERT_EQ(reported.size(), 3u);
    for (const auto& e : reported) {
        EXPECT_EQ(e.source, "Quorvex");
        EXPECT_EQ(e.type, "error");
        EXPECT_EQ(e.id, "0xC0000005");
        ASSERT_EQ(e.strings.size(), 1u);
        EXPECT_NE(e.strings[0].find("ZEB:"), std::string::npos) << e.strings[0];
    }
    EXPECT_NE(reported[0].strings[0].find("ZEB:10"), std::string::npos) << reported[0].strings[0];
    // The message names the size that was refused, so the log alone tells which image it was.
    EXPECT_NE(reported[0].strings[0].find("70000 x 70000"), std::string::npos);
    EXPECT_NE(reported[1].strings[0].find("ZEB:10"), std::string::npos) << reported[1].strings[0];
    EXPECT_NE(reported[1].strings[0].find("300000 x 8"), std::string::npos);
}
