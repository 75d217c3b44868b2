/*
 * Checks a resampler for byte images of 3 or 4 bands whose inner loops come as scalar, SSE2 and
 * AVX2 kernels. The pixel tests build an op for one size and type, force a kernel before the first
 * process call, and pass over a kernel that setKernelForTesting refuses. Their results are
 * compared with ResampleReference, with the scalar kernel's bytes or with numbers worked out by
 * hand. The remaining tests read the weight tables directly and check the default kernel, the
 * limits and the errors for refused arguments.
 */
#include "ZebResampleOpU8P3Mmx.h"

#include "ResampleOpProbe.h"
#include "ResampleReference.h"
#include "ResampleTestSupport.h"

#include "VxcEnv.h"
#include "VxcWordPacking.h"
#include "ZebCoreMiscFunctions.h"
#include "ZebError.h"
#include "ZebSimpleDataOrg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Kernel = ZebResampleOpU8P3Mmx::Kernel;

class ZebResampleOpU8P3MmxTest : public SmallTiles {};

// Makes minValue and maxValue public, so that the Errors test can read the limits the op really
// keeps, not those it was given.
struct MmxProbe : ResampleOpProbe<ZebResampleOpU8P3Mmx> {
    using ResampleOpProbe<ZebResampleOpU8P3Mmx>::ResampleOpProbe;
    using ZebResampleOpU8P3Mmx::maxValue;
    using ZebResampleOpU8P3Mmx::minValue;
};

// Takes the type as a plain integer and casts it, so tests can loop over 0 to 2 and also pass 5,
// which has no table. The default limits span the whole byte range.
VxcSmartPtr<MmxProbe> mmxOp(const Zeb2DImagePtr& image, int32_t w, int32_t h, int32_t type,
                            int32_t minimum = 0, int32_t maximum = 255) {
    return VxcSmartPtr<MmxProbe>(
        new MmxProbe(image, w, h, static_cast<ZebResamplingType::Enum>(type), minimum, maximum));
}

struct Variant {
    const char* name;
    Kernel kernel;
};
constexpr Variant kVariants[] = {
    {"scalar", Kernel::SCALAR}, {"SSE2", Kernel::SSE2}, {"AVX2", Kernel::AVX2}};

// Equal sizes give back the input itself whatever the type, because the op has to pass such images
// through unfiltered. A type that is neither nearest nor bilinear counts as bicubic here.
RefImage<unsigned char> expectedMmx(const RefImage<unsigned char>& in, int32_t w, int32_t h,
                                    int32_t type) {
    if (w == in.width && h == in.height)
        return in;
    switch (type) {
    case ZebResamplingType::NEAREST:
        return ResampleReference::nearest(in, w, h);
    case ZebResamplingType::BILINEAR:
        return ResampleReference::mmxBilinear(in, w, h);
    default:
        return ResampleReference::mmxBicubic(in, w, h);
    }
}

TEST_F(ZebResampleOpU8P3MmxTest, EveryKernelMatchesTheReferenceWholeAndTileByTile) {
    uint32_t seed = 500;
    for (const SizeCase& c : kSizeCases) {
        for (int32_t bands : {3, 4}) {
            RefImage<unsigned char> in =
                randomImage<unsigned char>(c.inWidth, c.inHeight, bands, seed++);
            for (int32_t type = 0; type < 3; ++type) {
                const RefImage<unsigned char> expected =
                    expectedMmx(in, c.outWidth, c.outHeight, type);
                for (const Variant& v : kVariants) {
                    for (const Tiling& tiling : kTilings) {
                        SCOPED_TRACE(caseName(c, type, tiling) + ", " + std::to_string(bands) +
                                     " bands, " + v.name);
                        // A new op for each tiling and kernel keeps state built for one run from
                        // hiding an error in the next.
                        auto op = mmxOp(callerImage(in, c.layout, c.tileWidth, c.tileHeight),
                                        c.outWidth, c.outHeight, type);
                        if (!op->setKernelForTesting(v.kernel))
                            continue;
                        ZebOpInfo info;
                        ASSERT_TRUE(op->getOutputInfo(info, 0)) << info.status().getText();
                        expectOutput(*op, expected, tiling, c.layout);
                    }
                }
            }
        }
    }
}

// Rows of random bytes and of hard 0/255 steps, every width from 1 to 33
// into sizes that enlarge, reduce a little and reduce by 2 and 4 or more.
TEST_F(ZebResampleOpU8P3MmxTest, VectorKernelsGiveTheScalarBytes) {
    std::mt19937 random(11);
    for (int32_t width = 1; width <= 33; ++width) {
        for (bool steps : {false, true}) {
            // Odd widths get 4 bands and even ones 3, so both pixel strides are met in one loop.
            // Five rows become seven, so the pass-through for equal sizes is never taken, even
            // where the widths agree: width 2 gives 2 / 2 + 1 = 2.
            RefImage<unsigned char> in(width, 5, 3 + width % 2);
            // Hard steps make bicubic sums overshoot both ends of the byte range, where clamping
            // in the vector code could differ from the scalar code. Random bytes exercise the
            // rounding in between.
            for (size_t i = 0; i < in.pixels.size(); ++i)
                in.pixels[i] = steps ? ((random() & 1) ? 255 : 0)
                                     : static_cast<unsigned char>(random());
            // Width 10 gives 21, 9, 6 and 3 columns, that is, enlarging and then ratios of about
            // 1.1, 1.7 and 3.3. Width 1 takes 3 in second place, because width - 1 would ask for
            // no columns at all.
            for (int32_t outWidth : {2 * width + 1, width > 1 ? width - 1 : 3, width / 2 + 1,
                                     width / 5 + 1}) {
                for (int32_t type : {1, 2}) {
                    SCOPED_TRACE(testing::Message() << width << " -> " << outWidth << ", "
                                                    << in.bands << " bands, type " << type
                                                    << (steps ? ", steps" : ""));
                    Zeb2DImagePtr image = callerImage(in);
                    auto scalar = mmxOp(image, outWidth, 7, type);
                    ASSERT_TRUE(scalar->setKernelForTesting(Kernel::SCALAR));
                    auto run = [&](ZebImageOp& op) {
                        ZebRectBufferPtr out(new ZebRectBuffer(ZebPixelRect(0, 0, outWidth, 7),
                                                               in.bands, ZebLayout::PIXEL_INTERLEAVED,
                                                               ZebDataType::UCHAR));
                        op.process(out, 0);
                        return out;
                    };
                    ZebRectBufferPtr want = run(*scalar);
                    for (Kernel k : {Kernel::SSE2, Kernel::AVX2}) {
                        auto op = mmxOp(image, outWidth, 7, type);
                        if (!op->setKernelForTesting(k))
                            continue;
                        ZebRectBufferPtr got = run(*op);
                        // The comparison takes the buffer as packed rows: 21 columns, 7 rows and 3
                        // bands make 441 bytes.
                        ASSERT_EQ(std::memcmp(got->data(), want->data(),
                                              static_cast<size_t>(outWidth) * 7 * in.bands),
                                  0)
                            << "kernel " << static_cast<int>(k);
                    }
                }
            }
        }
    }
}

// The vector row paths against the scalar kernels, tile by tile: 3- and
// 4-byte input pixels (the vertical step's one-load gather), outputs of 3
// bands in both byte orders (the 12-byte stores, overlapping inside a row),
// and rows whose every column or row lies on a whole pixel (zero weights,
// taken through the weighted sum), over every width from 1 to 33, bytes at
// both ends of the range and random ones.
TEST_F(ZebResampleOpU8P3MmxTest, VectorRowPathsGiveTheScalarBytesTileByTile) {
    struct Order {
        const char* name;
        int32_t bands[3];
    };
    const Order orders[] = {{"bands in order", {0, 1, 2}}, {"bands reversed", {2, 1, 0}}};
    // A 5x3 tile has rows of 15 bytes. One 12-byte store leaves 3 of them, so a last store of full
    // width has to step back over bytes already written to stay inside the row.
    const Tiling tilings[] = {kTilings[0], kTilings[2], {"5x3", 5, 3}};
    std::mt19937 random(37);
    for (int32_t width = 1; width <= 33; ++width) {
        for (int32_t inBands : {3, 4}) {
            for (bool ends : {false, true}) {
                RefImage<unsigned char> in(width, 6, inBands);
                for (unsigned char& v : in.pixels)
                    v = ends ? ((random() & 1) ? 255 : 0) : static_cast<unsigned char>(random());
                struct Size {
                    int32_t w, h;
                };
                // Enlarged; the same width (every column whole); reduced onto
                // whole pixels when the width allows it.
                std::vector<Size> sizes = {{2 * width + 1, 11}, {width, 9}};
                // Output column i then samples position 3 * i + 1, so width 9 reads columns 1, 4
                // and 7 exactly. Six rows onto six are whole as well, which leaves no fraction in
                // either direction.
                if (width % 3 == 0)
                    sizes.push_back({width / 3, 6});
                for (const Size& size : sizes) {
                    for (int32_t type : {1, 2}) {
                        Zeb2DImagePtr image = callerImage(in, ZebLayout::PIXEL_INTERLEAVED, 4, 4);
                        // Both ops live through all orders and tilings of this size, so one op has
                        // to serve changing band orders and tile positions without stale state.
                        auto scalar = mmxOp(image, size.w, size.h, type);
                        ASSERT_TRUE(scalar->setKernelForTesting(Kernel::SCALAR));
                        auto vector = mmxOp(image, size.w, size.h, type);
                        // GTEST_SKIP leaves the whole test, not just this round, as the processor
                        // stays the same for every width.
                        if (!vector->setKernelForTesting(Kernel::AVX2))
                            GTEST_SKIP() << "no AVX2 on this processor";
                        for (const Order& order : orders) {
                            for (const Tiling& tiling : tilings) {
                                SCOPED_TRACE(testing::Message()
                                             << width << "x6x" << inBands << " -> " << size.w << "x"
                                             << size.h << ", type " << type << ", " << order.name
                                             << ", tiles " << tiling.name
                                             << (ends ? ", 0 and 255" : ""));
                                const int32_t tw = tiling.tileWidth ? tiling.tileWidth : size.w;
                                const int32_t th = tiling.tileHeight ? tiling.tileHeight : size.h;
                                // Tiles are not cut at the output's edge: 11 rows in tiles of 3
                                // start at 0, 3, 6 and 9, and the last one also covers row 11, one
                                // past the end.
                                for (int32_t ty = 0; ty < size.h; ty += th) {
                                    for (int32_t tx = 0; tx < size.w; tx += tw) {
                                        auto run = [&](ZebImageOp& op) {
                                            ZebSimpleDataOrg plain(tw, th, ZebDataType::UCHAR, 3,
                                                                   ZebLayout::PIXEL_INTERLEAVED);
                                            ZebDataOrgPtr org(
                                                new ZebSimpleDataOrg(plain, 3, order.bands));
                                            ZebRectBufferPtr out(
                                                new ZebRectBuffer(org, tx, ty, tw, th));
                                            // With the same fill in both buffers, bytes that
                                            // neither kernel writes compare equal, while a stray
                                            // write by just one of them shows up as a difference.
                                            std::memset(out->data(), 0xA5,
                                                        static_cast<size_t>(tw) * th * 3);
                                            op.process(out, 0);
                                            return std::vector<unsigned char>(
                                                out->data(), out->data() + tw * th * 3);
                                        };
                                        ASSERT_EQ(run(*vector), run(*scalar))
                                            << "tile at " << tx << "," << ty;
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}

TEST(ZebResampleOpU8P3Mmx, KernelIsChosenOnceFromTheProcessor) {
    RefImage<unsigned char> in(4, 4, 3);
    auto op = mmxOp(callerImage(in), 8, 8, 1);
    // Nothing is forced or processed before the check, so kernel() has to report its choice right
    // after construction. SSE2 is the lowest choice expected, never SCALAR.
    const Kernel best = __builtin_cpu_supports("avx2") ? Kernel::AVX2 : Kernel::SSE2;
    EXPECT_EQ(op->kernel(), best);
}

TEST(ZebResampleOpU8P3Mmx, WeightTables) {
    RefImage<unsigned char> in(4, 4, 3);
    // 4 to 2 columns: x = 0.5 and 2.5, t = 0.5.
    auto bicubic = mmxOp(callerImage(in), 2, 8, 2);
    uint64_t clamp[4];
    ZebMakeMmxRoundingConstants(0, 255, clamp);
    // The tables are read without a process call, so construction alone must have filled them. For
    // bicubic columns, word 0 holds the rounding constant, words 1 to 4 the clamp constants, and
    // the weights follow from word 5, two words per column.
    const uint64_t* words = bicubic->xWeights.as<uint64_t>();
    // 8192 is half of 16384, the fixed-point one, so adding it before scaling down rounds to
    // nearest. It stands in both 32-bit halves, one for each of two sums.
    EXPECT_EQ(words[0], (uint64_t{8192} << 32) | 8192u);
    EXPECT_EQ(std::vector<uint64_t>(words + 1, words + 5),
              (std::vector<uint64_t>{0x8000800080008000ull, 0x7F007F007F007F00ull,
                                     0xFF00FF00FF00FF00ull, 0}));
    EXPECT_EQ(words[1], clamp[0]);
    // At t = 0.5 the cubic weights are -0.0625, 0.5625, 0.5625 and -0.0625. Times 16384 they
    // become -1024, 9216, 9216 and -1024, which add up to 16384 again.
    const uint64_t half[2] = {vxcPackWords64(-1024, 9216), vxcPackWords64(9216, -1024)};
    EXPECT_EQ(words[5], half[0]);
    EXPECT_EQ(words[6], half[1]);
    // An entry is the first of the four taps, one to the left of the whole part of x: 0.5 gives 0
    // - 1 = -1 and 2.5 gives 2 - 1 = 1. A 0 closes the list.
    EXPECT_EQ(bicubic->columns(), (std::vector<int32_t>{-1, 1, 0}));
    EXPECT_EQ(bicubic->fixedOne, 16384);
    EXPECT_EQ(bicubic->tableKey.stride.load(), 3);
    // 4 to 8 rows: t = 0.25 at row 1, ..., and row weights carry no header.
    const uint64_t* rows = bicubic->yWeights.as<uint64_t>();
    // Two words per row counted from word 0 put row 1 at words 2 and 3. Its weights -1152, 14208,
    // 3712 and -384 also add up to 16384.
    EXPECT_EQ(rows[2], vxcPackWords64(-1152, 14208));
    EXPECT_EQ(rows[3], vxcPackWords64(3712, -384));
    EXPECT_EQ(bicubic->yFraction[1], 1);

    // Equal sizes: every fraction 0, weights (0, 16384, 0, 0), flags clear.
    auto flat = mmxOp(callerImage(in), 4, 4, 2);
    EXPECT_EQ(flat->xWeights.as<uint64_t>()[5], vxcPackWords64(0, 16384));
    EXPECT_EQ(flat->xWeights.as<uint64_t>()[6], vxcPackWords64(0, 0));
    EXPECT_EQ(flat->xFraction[2], 0);

    // Bilinear doubling of 2 columns: w = 12288, 4096, 12288, 4096.
    RefImage<unsigned char> two(2, 1, 3);
    auto bilinear = mmxOp(callerImage(two), 4, 1, 1);
    // Bilinear weights cannot overshoot, so there are no clamp words: one header word, then one
    // word per column. The columns lie at x = -0.25, 0.25, 0.75 and 1.25, which gives the
    // fractions 0.75, 0.25, 0.75 and 0.25.
    const uint64_t* pairs = bilinear->xWeights.as<uint64_t>();
    EXPECT_EQ(pairs[0], (uint64_t{8192} << 32) | 8192u);
    EXPECT_EQ(std::vector<uint64_t>(pairs + 1, pairs + 5),
              (std::vector<uint64_t>{vxcPackWords64(4096, 12288), vxcPackWords64(12288, 4096),
                                     vxcPackWords64(4096, 12288), vxcPackWords64(12288, 4096)}));
    EXPECT_EQ(bilinear->columns(), (std::vector<int32_t>{-1, 0, 0, 1, 0}));
    // When enlarging, a step is 8 where the output pixel moves on to a new input column and 0
    // where it stays on the last one, as with columns -1, 0, 0, 1.
    EXPECT_EQ(bilinear->steps(), (std::vector<int32_t>{0, 8, 0, 8, 0}));

    // Reducing by 2 or more steps over pixels and takes back the two walked.
    RefImage<unsigned char> wide(9, 2, 4);
    // 9 / 4 truncates to the ratio 2. Columns 0, 2, 5 and 7 at 4 bytes per pixel give the steps 4
    // * 2 - 8 = 0, 4 * 3 - 8 = 4 and 0.
    auto reduced = mmxOp(callerImage(wide), 4, 2, 1);
    EXPECT_EQ(reduced->widthRatio, 2);
    const std::vector<int32_t> columns = reduced->columns();
    const std::vector<int32_t> step = reduced->steps();
    for (int32_t k = 1; k < 4; ++k)
        EXPECT_EQ(step[k], 4 * (columns[k] - columns[k - 1]) - 8);
}

TEST_F(ZebResampleOpU8P3MmxTest, WorkedExamples) {
    struct Case {
        const char* name;
        std::vector<unsigned char> column; // one band's samples along a row
        int32_t inWidth, outWidth, type, at;
        unsigned char expected;
    };
    // 4 to 2 columns bicubic: output 0 sits at t = 0.5 between columns 0 and
    // 1, its taps being the replicated column 0, then columns 0, 1, 2.
    const Case cases[] = {
        {"bilinear doubling, pixel 1", {0, 255}, 2, 4, 1, 1, 64},
        {"bilinear doubling, pixel 2", {0, 255}, 2, 4, 1, 2, 191},
        {"bicubic over 0, 0, 255, 255", {0, 255, 255, 255}, 4, 2, 2, 0, 128},
        {"bicubic over 255, 0, 0, 0 gives -16", {255, 255, 0, 0, 0, 0}, 6, 3, 2, 1, 0},
        {"bicubic over 0, 255, 255, 0 gives 287", {0, 0, 255, 255, 0, 0}, 6, 3, 2, 1, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One row in and one row out leave the vertical fraction at 0, so the horizontal weights
        // alone decide the result.
        RefImage<unsigned char> in(c.inWidth, 1, 3);
        for (int32_t x = 0; x < c.inWidth; ++x)
            for (int32_t b = 0; b < 3; ++b)
                in(x, 0, b) = c.column[static_cast<size_t>(x)];
        for (const Variant& v : kVariants) {
            auto op = mmxOp(callerImage(in), c.outWidth, 1, c.type);
            if (!op->setKernelForTesting(v.kernel))
                continue;
            ZebRectBufferPtr out(new ZebRectBuffer(ZebPixelRect(0, 0, c.outWidth, 1), 3,
                                                   ZebLayout::PIXEL_INTERLEAVED, ZebDataType::UCHAR));
            op->process(out, 0);
            EXPECT_EQ(out->data()[3 * c.at], c.expected) << v.name;
        }
    }
}

// Four lanes are computed, but a 3-band output never gets its fourth byte.
TEST_F(ZebResampleOpU8P3MmxTest, ThreeBandsNeverWriteAFourthByte) {
    RefImage<unsigned char> in = randomImage<unsigned char>(6, 5, 3, 3);
    for (int32_t type : {1, 2}) {
        for (const Variant& v : kVariants) {
            auto op = mmxOp(callerImage(in), 9, 4, type);
            if (!op->setKernelForTesting(v.kernel))
                continue;
            SCOPED_TRACE(testing::Message() << "type " << type << ", " << v.name);
            // A pixel-interleaved output whose lines are padded by a guard byte.
            const int32_t pitch = 9 * 3 + 1;
            // Nine pixels fill bytes 0 to 26 of a line, so a four-byte store for the last pixel
            // would change byte 27, the guard.
            std::vector<unsigned char> memory(static_cast<size_t>(pitch) * 4, 0xEE);
            const RefImage<unsigned char> expected = expectedMmx(in, 9, 4, type);
            for (int32_t y = 0; y < 4; ++y) {
                // Each line is wrapped as a one-row buffer of its own over this memory, so the op
                // is not told of the guard byte. Rows made one at a time must still match the
                // whole image.
                ZebRectBufferPtr line(new ZebRectBuffer(
                    ZebPixelRect(0, y, 9, 1), 3, ZebLayout::PIXEL_INTERLEAVED, ZebDataType::UCHAR,
                    memory.data() + static_cast<size_t>(y) * pitch, false));
                op->process(line, 0);
                EXPECT_EQ(memory[static_cast<size_t>(y) * pitch + 27], 0xEE) << "row " << y;
                EXPECT_EQ(std::memcmp(memory.data() + static_cast<size_t>(y) * pitch,
                                      &expected.pixels[static_cast<size_t>(y) * 27], 27),
                          0);
            }
        }
    }
}

// The kernels read every pixel as four bytes: at the input's bottom-right
// corner the last one lies in the fetched block's spare area.
TEST_F(ZebResampleOpU8P3MmxTest, TheCornerRectangleStaysInsideTheFetchedBlock) {
    RefImage<unsigned char> in = randomImage<unsigned char>(10, 7, 3, 21);
    for (int32_t type : {1, 2}) {
        // Column 4 of 5 lies at x = 8.5, so its bicubic taps are 7 to 10, and column 10, one past
        // the last, has to be replicated. With 23 columns the corner itself lies at about 9.28,
        // beyond the last pixel's position.
        for (auto [w, h] : {std::pair{5, 3}, std::pair{23, 17}, std::pair{2, 1}}) {
            const RefImage<unsigned char> expected = expectedMmx(in, w, h, type);
            for (const Variant& v : kVariants) {
                auto op = mmxOp(callerImage(in), w, h, type);
                if (!op->setKernelForTesting(v.kernel))
                    continue;
                SCOPED_TRACE(testing::Message() << w << "x" << h << ", type " << type << ", " << v.name);
                ZebRectBufferPtr out(new ZebRectBuffer(ZebPixelRect(w - 1, h - 1, 1, 1), 3,
                                                       ZebLayout::PIXEL_INTERLEAVED,
                                                       ZebDataType::UCHAR));
                op->process(out, 0);
                for (int32_t b = 0; b < 3; ++b)
                    EXPECT_EQ(out->data()[b], expected(w - 1, h - 1, b));
            }
        }
    }
}

TEST(ZebResampleOpU8P3Mmx, Errors) {
    RefImage<unsigned char> bytes(4, 3, 3);
    RefImage<short int> shorts(4, 3, 3);
    struct Case {
        const char* name;
        Zeb2DImagePtr image;
        int32_t type, minimum, maximum;
        bool mmx;
        int32_t code; // 0: valid
        const char* text;
        int32_t line;
    };
    // Limits are brought into the byte range first: a maximum of 400 becomes 255, which is below
    // the minimum of 300. Bicubic refuses that pair, while bilinear accepts it.
    const Case cases[] = {
        {"no MMX", callerImage(bytes), 1, 0, 255, false, 16,
         "MMX not detected and is required for using ZebResampleOpU8P3Mmx", 918},
        {"16-bit input", callerImage(shorts), 1, 0, 255, true, 603, "input datatype must be u8_t",
         924},
        {"bicubic with a minimum above 255", callerImage(bytes), 2, 300, 400, true, 13,
         "Min value must not be greater than Max value when using BICUBIC resampling", 932},
        {"bilinear with a minimum above 255", callerImage(bytes), 1, 300, 400, true, 0, "", 0},
        {"negative limits are raised to 0", callerImage(bytes), 2, -50, 1000, true, 0, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The flag is shared by the whole process, so it is saved here and put back before the
        // checks, or later cases would run with the wrong setting. It is changed before the op is
        // built, so the constructor and getOutputInfo see the same value.
        const unsigned char mmx = vxcPlatformState.mmx;
        vxcPlatformState.mmx = c.mmx ? 1 : 0;
        auto op = mmxOp(c.image, 8, 6, c.type, c.minimum, c.maximum);
        ZebOpInfo info;
        const bool valid = op->getOutputInfo(info, 0);
        vxcPlatformState.mmx = mmx;
        EXPECT_EQ(valid, c.code == 0) << info.status().getText();
        if (c.code == 0)
            continue;
        EXPECT_EQ(info.status().getCode(), c.code);
        EXPECT_NE(std::string(info.status().getText()).find(c.text), std::string::npos)
            << info.status().getText();
        EXPECT_STREQ(info.status().getFile(), "ZebResampleOpU8p3Mmx.cpp");
        EXPECT_EQ(info.status().getLine(), c.line);
    }
    auto limits = mmxOp(callerImage(bytes), 8, 6, 2, -50, 1000);
    EXPECT_EQ(limits->minValue, 0);
    EXPECT_EQ(limits->maxValue, 255);

    // No table exists for another type.
    auto unknown = mmxOp(callerImage(bytes), 8, 6, 5);
    ZebRectBufferPtr out(new ZebRectBuffer(ZebPixelRect(0, 0, 8, 6), 3,
                                           ZebLayout::PIXEL_INTERLEAVED, ZebDataType::UCHAR));
    try {
        unknown->process(out, 0);
        ADD_FAILURE() << "no error";
    } catch (const ZebError& e) {
        EXPECT_EQ(e.getCode(), 13);
        EXPECT_NE(std::string(e.getText()).find("Unrecognized Resample Type"), std::string::npos);
    }
}

} // namespace
