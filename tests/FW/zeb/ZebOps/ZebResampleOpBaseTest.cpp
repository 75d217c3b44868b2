/*
 * Checks the arithmetic that the resampling ops share: the input rectangle an output rectangle
 * needs, the index and step tables, the fixed-point scale, the cubic weights, and the fetched
 * input with its replicated edges. Probe classes wrapped around a floating-point and a fixed-point
 * op give the tests access to tables and helpers. The fixed-point tables can be read straight
 * after construction, but the floating-point ones appear during the first process call, so that
 * call has to come first. The later tests run complete ops against the ResampleReference models,
 * for very long rows and for outputs with more bands than the input.
 */
#include "ZebResampleOpBase.h"

#include "ResampleOpProbe.h"
#include "ResampleReference.h"
#include "ResampleTestSupport.h"

#include "Zeb8bitResampleOp.h"
#include "ZebCubicWeight.h"
#include "ZebIntResampleOpT.h"
#include "ZebResampleOpT.h"
#include "ZebResampleOpU8P3Mmx.h"
#include "ZebResampleUserOp.h"

#include "ZebError.h"
#include "ZebErrorExpect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

// Input tiles and output rectangles smaller than the layer allows by default.
class ZebResampleOpBaseTest : public SmallTiles {};

using FloatProbe = ResampleOpProbe<ZebResampleOpT<unsigned char>>;
using FixedProbe = ResampleOpProbe<ZebIntResampleOpT<unsigned char>>;

// Output pixel i lies at x = (i + 0.5) * in / out - 0.5 in the input. BILINEAR needs floor(x) of
// the first pixel to ceil(x) of the last, BICUBIC one more at both ends, and NEAREST takes
// floor((i + 0.5) * in / out). The result is not cut to the image: enlarging 1 to 4 gives x from
// -0.375 to 0.375, hence columns -1 to 1, a start of -1 and a width of 3.
TEST(ZebResampleOpBase, InputRectangles) {
    struct Case {
        const char* name;
        int32_t inWidth, inHeight, outWidth, outHeight, type;
        ZebPixelRect out, expected;
    };
    // A whole position leaves out the tap that would have weight zero. In the bicubic 4 to 2 case
    // the single row lies at y = 0 and needs rows -1 to 1, three instead of four, while the
    // columns at 0.5 and 2.5 need -1 to 4, six in all. For the single nearest pixel, 1.5 * 2.5 =
    // 3.75 gives column 3 and 2.5 * 2.5 = 6.25 gives row 6. If one side of the output is zero,
    // both sides of the result are zero and the origin stays.
    const Case cases[] = {
        {"bilinear 1x1 to 4x4", 1, 1, 4, 4, 1, {0, 0, 4, 4}, {-1, -1, 3, 3}},
        {"bicubic 4 to 2 columns", 4, 1, 2, 1, 2, {0, 0, 2, 1}, {-1, -1, 6, 3}},
        {"nearest 3 to 2 columns", 3, 1, 2, 1, 0, {0, 0, 2, 1}, {0, 0, 3, 1}},
        {"nearest one output pixel", 10, 10, 4, 4, 0, {1, 2, 1, 1}, {3, 6, 1, 1}},
        {"bilinear whole positions", 4, 4, 4, 4, 1, {1, 1, 2, 2}, {1, 1, 2, 2}},
        {"bicubic whole positions", 4, 4, 4, 4, 2, {1, 1, 2, 2}, {0, 0, 4, 4}},
        // x = 99998.5 for the last of 50000 columns: numerators beyond 32 bits
        {"large row", 100000, 1, 50000, 1, 1, {49999, 0, 1, 1}, {99998, 0, 2, 1}},
        {"empty output rectangle", 4, 4, 8, 8, 2, {3, 3, 0, 2}, {3, 3, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ZebResampleOpBase::inputRect(c.inWidth, c.inHeight, c.outWidth, c.outHeight,
                                               c.type, c.out),
                  c.expected);
    }
}

TEST(ZebResampleOpBase, InputRectangleRefusesUnknownTypesAndEmptyOutputs) {
    // The type arrives as a plain integer, so values outside the enumeration can reach the
    // function. The valid ones are 0 to 2; the list holds the first value above them, one below
    // zero and one further away.
    for (int32_t type : {3, -1, 7}) {
        SCOPED_TRACE(type);
        try {
            ZebResampleOpBase::inputRect(4, 4, 8, 8, type, ZebPixelRect(0, 0, 8, 8));
            FAIL() << "no error";
        } catch (const ZebError& e) {
            // The reported file and line are compared as well as the code, so they must stay the
            // same even if the throwing statement moves to another place.
            EXPECT_EQ(e.getCode(), 9);
            EXPECT_EQ(e.getLine(), 173);
            EXPECT_STREQ(e.getFile(), "ZebResampleOp.cpp");
            EXPECT_NE(std::string(e.getText()).find("Resampling type ?? is not supported"),
                      std::string::npos)
                << e.getText();
        }
    }
    try {
        // The type is valid here; the zero output width alone must be refused, because the scale
        // in / out has no value for it.
        ZebResampleOpBase::inputRect(4, 4, 0, 8, 1, ZebPixelRect(0, 0, 1, 1));
        FAIL() << "no error";
    } catch (const ZebError& e) {
        EXPECT_EQ(e.getCode(), 13);
    }
}

TEST(ZebResampleOpBase, IndexAndStepTables) {
    // Both tables have one entry more than there are output columns, and the extra entry is 0. An
    // index entry is the input column a pixel starts from; a step entry is the distance from the
    // previous pixel's column to this one, multiplied by the stride, so step[0] is 0.
    struct Case {
        const char* name;
        int32_t inWidth, outWidth, bands;
        ZebResamplingType::Enum type;
        bool lazy; // a floating-point op after its first process
        std::vector<int32_t> index, step;
    };
    // In the first case the columns are floor(0.75) = 0 and floor(2.25) = 2, so the step is 2 * 3
    // = 6. In both bicubic cases x is 0.5 and 2.5. The fixed-point table stores the first tap,
    // floor(x) - 1, giving -1 and 1, with a step of two columns times 4. The floating-point table
    // stores floor(x) itself, giving 0 and 2, and its step is 2 - 3 = -1 because the pointer has
    // already moved over three taps.
    const Case cases[] = {
        // stride 3: the pixel step of 3-band pixel-interleaved bytes
        {"nearest 3 to 2", 3, 2, 3, ZebResamplingType::NEAREST, false, {0, 2, 0}, {0, 6, 0}},
        {"nearest 2 to 3", 2, 3, 1, ZebResamplingType::NEAREST, false, {0, 1, 1, 0}, {0, 1, 0, 0}},
        {"bilinear 1 to 4",
         1,
         4,
         1,
         ZebResamplingType::BILINEAR,
         true,
         {-1, -1, 0, 0, 0},
         {0, 0, 1, 0, 0}},
        {"bicubic 4 to 2, first tap",
         4,
         2,
         1,
         ZebResamplingType::BICUBIC,
         false,
         {-1, 1, 0},
         {0, 8, 0}},
        // stride 1 (a row of doubles), less the three taps already walked
        {"bicubic 4 to 2, floor", 4, 2, 1, ZebResamplingType::BICUBIC, true, {0, 2, 0}, {0, -1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RefImage<unsigned char> pixels(c.inWidth, 1, c.bands);
        std::vector<int32_t> index, step;
        if (c.lazy) {
            VxcSmartPtr<FloatProbe> op(
                new FloatProbe(callerImage(pixels), c.outWidth, 1, c.type, 0, 255));
            // A floating-point op must have no tables before its first process call. Without this
            // check, tables built in the constructor would pass the comparison below just as well.
            EXPECT_FALSE(op->firstTapIndex);
            EXPECT_FALSE(op->xIndex);
            ZebRectBufferPtr out(new ZebRectBuffer(ZebPixelRect(0, 0, c.outWidth, 1), c.bands,
                                                   ZebLayout::PIXEL_INTERLEAVED,
                                                   ZebDataType::UCHAR));
            // The pixel values do not matter here; the call is made for its side effect of
            // building the tables that the next lines read.
            op->process(out, 0);
            index = op->columns();
            step = op->steps();
        } else {
            // No process call is needed in this branch, since the fixed-point op already has its
            // tables when the constructor returns.
            VxcSmartPtr<FixedProbe> op(
                new FixedProbe(callerImage(pixels), c.outWidth, 1, c.type, 0, 255));
            index = op->columns();
            step = op->steps();
        }
        EXPECT_EQ(index, c.index);
        EXPECT_EQ(step, c.step);
    }
}

// Enlarging 1x1 to 4x4: fractions 0.625, 0.875, 0.125, 0.375 in both
// directions; the key is published after the lazy build, once.
TEST(ZebResampleOpBase, LazyTablesAreBuiltOnceWithTheirKey) {
    // With one input pixel, every tap reads 42 through the replicated edges, and weights that sum
    // to one must give 42 back. The output therefore shows a wrong weight or a pixel that was not
    // replicated.
    RefImage<unsigned char> pixels(1, 1, 1);
    pixels.pixels = {42};
    VxcSmartPtr<FloatProbe> op(
        new FloatProbe(callerImage(pixels), 4, 4, ZebResamplingType::BILINEAR, 0, 255));
    // A key of zeros stands for tables that are not built yet; the first process call replaces it
    // with the size and stride they were built for.
    EXPECT_EQ(op->tableKey.width.load(), 0);
    EXPECT_EQ(op->tableKey.stride.load(), 0);
    ZebRectBufferPtr out(new ZebRectBuffer(ZebPixelRect(0, 0, 4, 4), 1,
                                           ZebLayout::PIXEL_INTERLEAVED, ZebDataType::UCHAR));
    op->process(out, 0);
    EXPECT_TRUE(op->tableKey.matches(1, 1, 1));
    // The weight is the fraction x - floor(x). For column 0, x = 0.5 * 0.25 - 0.5 = -0.375,
    // floor(x) = -1 and the fraction is 0.625; for column 2, x = 0.125 and the fraction is 0.125.
    // Eighths are exact in a double, so the vectors can be compared without a tolerance.
    EXPECT_EQ(op->columnWeights<double>(1), (std::vector<double>{0.625, 0.875, 0.125, 0.375}));
    EXPECT_EQ(op->rows(), (std::vector<int32_t>{-1, -1, 0, 0, 0}));
    // The address is kept so that a rebuild shows up even if the new tables hold equal values.
    const int32_t* tables = op->xIndex.get();
    op->process(out, 0);
    EXPECT_EQ(op->xIndex.get(), tables);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(out->data()[i], 42);

    // Tables built for another input size are refused, not freed and built
    // again under the readers of other threads.
    op->tableKey.publish(2, 1, 1);
    // The key now claims an input width of 2 while the image still has width 1. The call has to
    // fail before it reads or replaces any table, which the unchanged address on the next line
    // confirms.
    EXPECT_ZEB_ERROR(op->process(out, 0), 13, "no longer has the size");
    EXPECT_EQ(op->xIndex.get(), tables);
}

TEST(ZebResampleOpBase, FixedPointRange) {
    struct Case {
        int32_t low, high, shift;
    };
    // The shift drops by one for each further bit of the largest magnitude: 255 has 8 bits and
    // gets 21, 4095 has 12 and gets 17, 65535 has 16 and gets 13. The product of magnitude and
    // scale thus stays near 2^29, within a signed 32-bit integer. Small ranges stop at 21, as 0 to
    // 0 and -3 to 7 show, and a magnitude of 2^31 leaves a shift of 0.
    const Case cases[] = {{0, 255, 21},
                          {0, 4095, 17},
                          {-32768, 32767, 14},
                          {0, 65535, 13},
                          {0, 0, 21},
                          {-3, 7, 21},
                          {std::numeric_limits<int32_t>::min(), 0, 0}};
    RefImage<unsigned char> pixels(2, 2, 1);
    VxcSmartPtr<FixedProbe> op(
        new FixedProbe(callerImage(pixels), 4, 4, ZebResamplingType::NEAREST, 0, 255));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.low << " to " << c.high);
        // One op goes through all the ranges, so a call must replace the earlier scale completely;
        // after 0 to 65535 the shift has to rise from 13 back to 21.
        op->setFixedPointRange(c.low, c.high);
        EXPECT_EQ(op->fixedShift, c.shift);
        EXPECT_EQ(op->fixedOne, 1 << c.shift);
        // The reference model works out its own shift. If it differed from the op's, the
        // fixed-point comparisons elsewhere would fail for a reason that has nothing to do with
        // the pixels.
        EXPECT_EQ(ResampleReference::fixedScale(c.low, c.high).shift, c.shift);
    }
}

TEST(ZebResampleOpBase, CubicWeights) {
    struct Case {
        double t, w0, w1, w2, w3;
    };
    // The four weights belong to the pixels at floor(x) - 1 to floor(x) + 2, with t the fraction
    // of x. They sum to one: for t = 0.25, -0.0703125 + 0.8671875 + 0.2265625 - 0.0234375 = 1. At
    // t = 0 the pixel itself has all the weight, which is why a whole position reproduces its
    // input. These values are exact in binary, so they are compared for equality.
    const Case cases[] = {{0.0, 0.0, 1.0, 0.0, 0.0},
                          {0.25, -0.0703125, 0.8671875, 0.2265625, -0.0234375},
                          {0.5, -0.0625, 0.5625, 0.5625, -0.0625}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(ZebCubicWeight0(c.t), c.w0);
        EXPECT_EQ(ZebCubicWeight1(c.t), c.w1);
        EXPECT_EQ(ZebCubicWeight2(c.t), c.w2);
        EXPECT_EQ(ZebCubicWeight3(c.t), c.w3);
    }
}

// The fetch covers the first to the last tap, puts the pixels behind a
// scratch row, keeps a cleared spare row behind them, and owns its memory.
TEST_F(ZebResampleOpBaseTest, FetchedInputLayout) {
    RefImage<unsigned char> pixels = randomImage<unsigned char>(13, 17, 3, 3);
    Zeb2DImagePtr image = callerImage(pixels, ZebLayout::LINE_INTERLEAVED, 13, 17);
    for (auto type : {ZebResamplingType::BILINEAR, ZebResamplingType::BICUBIC}) {
        SCOPED_TRACE(type);
        // The columns go from 13 to 64 and the rows from 17 to 9, so one fetch covers both an
        // enlarged and a reduced direction.
        VxcSmartPtr<FixedProbe> op(new FixedProbe(image, 64, 9, type, 0, 255));
        ZebRectBufferPtr out(new ZebRectBuffer(ZebPixelRect(5, 2, 7, 3), 3,
                                               ZebLayout::LINE_INTERLEAVED, ZebDataType::UCHAR));
        ZebRectBufferPtr in =
            op->fetchInput(out, ZebDataType::UCHAR, 4, ZebLayout::LINE_INTERLEAVED);
        // Columns x_5 = 0.617..., x_11 = 1.835...; rows y_2 = 4.222..., y_4 = 8.0
        const ZebPixelRect expected = type == ZebResamplingType::BILINEAR
                                          ? ZebPixelRect(0, 4, 3, 5)
                                          : ZebPixelRect(-1, 3, 5, 7);
        EXPECT_EQ(in->rect(), expected);
        const int32_t cols = expected.width;
        const int32_t rows = expected.height;
        // The scratch row in front of the pixels takes 4 bytes for each fetched column plus 16.
        // With 3 columns the pixels start at byte 28, with 5 columns at byte 36.
        EXPECT_EQ(in->byteOffset(), cols * 4 + 16);
        // The lower bound counts the fetched rows and one spare row of 3-band bytes, then the
        // scratch row and 32 more bytes. For BILINEAR that is 6 * 9 + 12 + 32 = 98 bytes, for
        // BICUBIC 8 * 15 + 20 + 32 = 172.
        EXPECT_GE(in->dataBuffer()->size(), (rows + 1) * cols * 3 + cols * 4 + 32);
        // A count of one means that nothing else refers to this buffer, so writing replicated
        // edges or scratch values into it cannot change data held elsewhere.
        EXPECT_EQ(in->dataBuffer()->referenceCountValue(), 1);
        // The spare part runs from the end of the pixels to the end of the allocation, so the
        // check covers the padding after the spare row too.
        const unsigned char* spare = in->data() + in->dataOrg()->byteSize();
        const unsigned char* end = in->bufferStart() + in->dataBuffer()->size();
        EXPECT_TRUE(std::all_of(spare, end, [](unsigned char v) { return v == 0; }));
        // The pixels inside the image are the image's.
        const auto& org = static_cast<const ZebSimpleDataOrg&>(*in->dataOrg());
        // The loops start at 0 because the BICUBIC rectangle begins at column -1, which the image
        // does not have. No upper limit is needed: the last column fetched is 3 of 13 and the last
        // row 9 of 17.
        for (int32_t y = std::max(0, expected.y); y < expected.y + rows; ++y)
            for (int32_t x = std::max(0, expected.x); x < expected.x + cols; ++x)
                for (int32_t b = 0; b < 3; ++b)
                    ASSERT_EQ(in->data()[org.byteOffset(x - expected.x, y - expected.y, b)],
                              pixels(x, y, b));
    }
}

// Every region pixel outside the image takes the image pixel at its
// coordinates clamped into the image, corners included.
TEST_F(ZebResampleOpBaseTest, EdgeReplicationClampsIntoTheImage) {
    RefImage<short int> pixels = randomImage<short int>(4, 3, 2, 11);
    // The regions are chosen around a 4x3 image: one goes past all four sides, one past the left
    // and bottom, one past the top and right, and one lies inside, where replication must change
    // nothing.
    const ZebPixelRect regions[] = {{-2, -2, 8, 7}, {-1, 1, 3, 4}, {2, -2, 4, 3}, {1, 1, 2, 1}};
    for (const ZebPixelRect& r : regions) {
        SCOPED_TRACE(testing::Message() << r);
        VxcSmartPtr<ResampleOpProbe<ZebResampleOpT<short int>>> op(
            new ResampleOpProbe<ZebResampleOpT<short int>>(
                callerImage(pixels, ZebLayout::PIXEL_INTERLEAVED, 3, 2), 8, 6,
                ZebResamplingType::BICUBIC, 0, 1));
        ZebRectBufferPtr region(
            new ZebRectBuffer(r, 2, ZebLayout::BAND_SEQUENTIAL, ZebDataType::SHORT));
        // The order matters: the fill supplies the pixels inside the image, and replication then
        // copies the outermost of them outward. Run the other way round, it would spread values
        // that had not been read yet.
        op->image->fillRWBuffer(region, true);
        op->replicateEdges<short int>(region);
        const auto& org = static_cast<const ZebSimpleDataOrg&>(*region->dataOrg());
        for (int32_t y = 0; y < r.height; ++y)
            for (int32_t x = 0; x < r.width; ++x)
                for (int32_t b = 0; b < 2; ++b) {
                    short int v;
                    std::memcpy(&v, region->data() + org.byteOffset(x, y, b), sizeof v);
                    // The coordinates passed to at() may lie outside the image and are clamped
                    // there: region pixel (-2, -2) expects image pixel (0, 0), and (5, 4) expects
                    // (3, 2).
                    ASSERT_EQ(v, pixels.at(r.x + x, r.y + y, b)) << x << "," << y << "," << b;
                }
    }
}

// A row of 100000 pixels halved: the index numerators pass 2^32, and every
// op family still matches the model.
TEST(ZebResampleOpBase, LargeRowsIndexIn64Bits) {
    // For the last column, (2 * 49999 + 1) * 100000 is about 10^10, more than twice 2^32. Halving
    // puts pixel i at x = 2i + 0.5, so BILINEAR averages columns 2i and 2i + 1, and NEAREST takes
    // column 2i + 1. A wrapped index would pick a far-off column, which random pixels make
    // visible.
    RefImage<unsigned char> row = randomImage<unsigned char>(100000, 1, 1, 21);
    for (int32_t type = 0; type < 3; ++type) {
        SCOPED_TRACE(type);
        const auto t = static_cast<ZebResamplingType::Enum>(type);
        VxcSmartPtr<ZebResampleOpT<unsigned char>> floating(
            new ZebResampleOpT<unsigned char>(callerImage(row), 50000, 1, t, 0, 255));
        VxcSmartPtr<ZebIntResampleOpT<unsigned char>> fixed(
            new ZebIntResampleOpT<unsigned char>(callerImage(row), 50000, 1, t, 0, 255));
        const RefImage<unsigned char> floatExpected =
            type == 0   ? ResampleReference::nearest(row, 50000, 1)
            : type == 1 ? ResampleReference::floatBilinear(row, 50000, 1)
                        : ResampleReference::floatBicubic<unsigned char>(row, 50000, 1, 0, 255);
        const RefImage<unsigned char> fixedExpected =
            type == 0   ? ResampleReference::nearest(row, 50000, 1)
            : type == 1 ? ResampleReference::fixedBilinear(row, 50000, 1, 0, 255)
                        : ResampleReference::fixedBicubic(row, 50000, 1, 0, 255);
        expectOutput(*floating, floatExpected, kTilings[0], ZebLayout::PIXEL_INTERLEAVED);
        expectOutput(*fixed, fixedExpected, kTilings[0], ZebLayout::PIXEL_INTERLEAVED);
    }

    // The 8-bit, MMX and user-kernel ops, on a 24-bit row.
    RefImage<unsigned char> colour = randomImage<unsigned char>(100000, 1, 3, 22);
    VxcSmartPtr<Zeb8bitResampleOp> eightBit(
        new Zeb8bitResampleOp(callerImage(colour), 50000, 1, ZebResamplingType::BILINEAR, 16));
    expectOutput(*eightBit, ResampleReference::eightBit(colour, 50000, 1, 3), kTilings[0],
                 ZebLayout::PIXEL_INTERLEAVED);
    for (auto type : {ZebResamplingType::BILINEAR, ZebResamplingType::BICUBIC}) {
        SCOPED_TRACE(type);
        VxcSmartPtr<ZebResampleOpU8P3Mmx> mmx(
            new ZebResampleOpU8P3Mmx(callerImage(colour), 50000, 1, type, 0, 255));
        expectOutput(*mmx,
                     type == ZebResamplingType::BILINEAR
                         ? ResampleReference::mmxBilinear(colour, 50000, 1)
                         : ResampleReference::mmxBicubic(colour, 50000, 1),
                     kTilings[0], ZebLayout::PIXEL_INTERLEAVED);
    }
    // A tent with two taps gives the bilinear weights 1 - f and f, here through the path for
    // kernels supplied by the caller.
    auto tent = [](double t) { return std::max(0.0, 1.0 - std::fabs(t)); };
    VxcSmartPtr<ZebResampleUserOpT<unsigned char>> user(new ZebResampleUserOpT<unsigned char>(
        callerImage(colour), 50000, 1, tent, 2, tent, 2, 0, 255));
    expectOutput(*user,
                 ResampleReference::userResample<unsigned char>(colour, 50000, 1, tent, 2, tent, 2,
                                                                0, 255),
                 kTilings[0], ZebLayout::PIXEL_INTERLEAVED);
}

// An image whose further bands repeat the last band of `image`.
template <class T> RefImage<T> withBands(const RefImage<T>& image, int32_t bands) {
    // For 3 bands widened to 4, the source bands are 0, 1, 2, 2. The image needs at least one
    // band, or the index would become -1.
    RefImage<T> wide(image.width, image.height, bands);
    for (int32_t y = 0; y < image.height; ++y)
        for (int32_t x = 0; x < image.width; ++x)
            for (int32_t b = 0; b < bands; ++b)
                wide(x, y, b) = image(x, y, std::min(b, image.bands - 1));
    return wide;
}

double tentKernel(double t) {
    return std::fabs(t) < 1 ? 1 - std::fabs(t) : 0;
}
// The two pieces meet without a jump: both give 0 at a = 1, and the outer one reaches 0 at a = 2.
// At distances 0.5 and 1.5 the values are 0.5625 and -0.0625, the same as in the cubic weight
// table for t = 0.5.
double cubicKernel(double t) {
    const double a = std::fabs(t);
    if (a < 1)
        return (1.5 * a - 2.5) * a * a + 1;
    return a < 2 ? ((-0.5 * a + 2.5) * a - 4) * a + 2 : 0;
}

// An output with more bands than its input repeats the input's last band in
// the extra bands, in every op family and type, on the pass-through of an
// unchanged size too: every element is written, and by that rule.
template <class T> void expectExtraBandsRepeatTheLast(const char* element) {
    using Op = ZebImageOpPtr;
    using Make = std::function<Op(const Zeb2DImagePtr&, int32_t, int32_t, int32_t)>;
    using Model = std::function<RefImage<T>(const RefImage<T>&, int32_t, int32_t, int32_t)>;
    // A family pairs a way to build an op with the model of its result. The model knows nothing of
    // extra bands; these are added to its result afterwards, so the repeat rule is written down in
    // one place.
    struct Family {
        const char* name;
        std::vector<int32_t> types; // the types the family serves
        Make make;
        Model model; // of the input's own bands
    };
    // lowest() is needed because min() of a floating-point type is its smallest positive value.
    // Being constexpr, both limits can be used in the lambdas without a capture as long as they
    // are passed by value. The full range keeps the clamp from hiding differences.
    constexpr T low = std::numeric_limits<T>::lowest();
    constexpr T high = std::numeric_limits<T>::max();
    auto floating = [](const RefImage<T>& in, int32_t w, int32_t h, int32_t type) {
        return type == ZebResamplingType::NEAREST ? ResampleReference::nearest(in, w, h)
               : type == ZebResamplingType::BILINEAR
                   ? ResampleReference::floatBilinear(in, w, h)
                   : ResampleReference::floatBicubic(in, w, h, low, high);
    };
    std::vector<Family> families = {
        {"floating point",
         {0, 1, 2},
         [](const Zeb2DImagePtr& image, int32_t w, int32_t h, int32_t type) {
             return Op(new ZebResampleOpT<T>(
                 image, w, h, static_cast<ZebResamplingType::Enum>(type), low, high));
         },
         floating},
        {"user kernel, 2 taps",
         {1},
         [](const Zeb2DImagePtr& image, int32_t w, int32_t h, int32_t) {
             return Op(
                 new ZebResampleUserOpT<T>(image, w, h, tentKernel, 2, tentKernel, 2, low, high));
         },
         [](const RefImage<T>& in, int32_t w, int32_t h, int32_t) {
             return ResampleReference::userResample<T>(in, w, h, tentKernel, 2, tentKernel, 2, low,
                                                       high);
         }},
        {"user kernel, 4 taps",
         {2},
         [](const Zeb2DImagePtr& image, int32_t w, int32_t h, int32_t) {
             return Op(
                 new ZebResampleUserOpT<T>(image, w, h, cubicKernel, 4, cubicKernel, 4, low, high));
         },
         [](const RefImage<T>& in, int32_t w, int32_t h, int32_t) {
             return ResampleReference::userResample<T>(in, w, h, cubicKernel, 4, cubicKernel, 4,
                                                       low, high);
         }},
    };
    // The condition must be a compile-time one: the branch is then not instantiated for float, and
    // the fixed-point op and its models are never asked for that type.
    if constexpr (!std::is_floating_point_v<T>) {
        families.push_back(
            {"fixed point",
             {0, 1, 2},
             [](const Zeb2DImagePtr& image, int32_t w, int32_t h, int32_t type) {
                 return Op(new ZebIntResampleOpT<T>(
                     image, w, h, static_cast<ZebResamplingType::Enum>(type), low, high));
             },
             [floating](const RefImage<T>& in, int32_t w, int32_t h, int32_t type) {
                 return type == ZebResamplingType::NEAREST ? floating(in, w, h, type)
                        : type == ZebResamplingType::BILINEAR
                            ? ResampleReference::fixedBilinear(in, w, h, low, high)
                            : ResampleReference::fixedBicubic(in, w, h, low, high);
             }});
    }
    if constexpr (std::is_same_v<T, unsigned char>) {
        families.push_back(
            {"8-bit",
             {1},
             [](const Zeb2DImagePtr& image, int32_t w, int32_t h, int32_t) {
                 return Op(new Zeb8bitResampleOp(image, w, h, ZebResamplingType::BILINEAR, 16));
             },
             [](const RefImage<T>& in, int32_t w, int32_t h, int32_t) {
                 // For an unchanged size the expected result is the input itself, so the model's
                 // arithmetic must not run. The MMX model below follows the same rule.
                 return in.width == w && in.height == h
                            ? in
                            : ResampleReference::eightBit(in, w, h, in.bands);
             }});
        families.push_back(
            {"MMX",
             {0, 1, 2},
             [](const Zeb2DImagePtr& image, int32_t w, int32_t h, int32_t type) {
                 return Op(new ZebResampleOpU8P3Mmx(
                     image, w, h, static_cast<ZebResamplingType::Enum>(type), 0, 255));
             },
             [](const RefImage<T>& in, int32_t w, int32_t h, int32_t type) {
                 if (in.width == w && in.height == h)
                     return in;
                 return type == ZebResamplingType::NEAREST ? ResampleReference::nearest(in, w, h)
                        : type == ZebResamplingType::BILINEAR
                            ? ResampleReference::mmxBilinear(in, w, h)
                            : ResampleReference::mmxBicubic(in, w, h);
             }});
    }
    struct Shape {
        int32_t inWidth, inHeight, outWidth, outHeight, inBands, outBands;
    };
    // The first shape enlarges, the second reduces, and the last two keep the size, so that the
    // extra bands are also checked where the pixels are just passed through.
    const Shape shapes[] = {
        {5, 3, 9, 4, 1, 3}, {9, 7, 4, 3, 3, 4}, {6, 4, 6, 4, 2, 3}, {7, 5, 7, 5, 3, 4}};
    uint32_t seed = 40;
    for (const Family& family : families) {
        for (const Shape& s : shapes) {
            RefImage<T> in = randomImage<T>(s.inWidth, s.inHeight, s.inBands, seed++);
            for (int32_t type : family.types) {
                for (ZebLayout layout :
                     {ZebLayout::PIXEL_INTERLEAVED, ZebLayout::BAND_SEQUENTIAL}) {
                    SCOPED_TRACE(testing::Message()
                                 << element << ", " << family.name << ", type " << type << ", "
                                 << s.inWidth << "x" << s.inHeight << "x" << s.inBands << " to "
                                 << s.outWidth << "x" << s.outHeight << "x" << s.outBands
                                 << ", layout " << layout.value());
                    // The output's band count is not given to the op's constructor. It enters
                    // through the band count of the expected image, so the op meets it when it is
                    // asked to fill a buffer.
                    const RefImage<T> expected =
                        withBands(family.model(in, s.outWidth, s.outHeight, type), s.outBands);
                    Op op = family.make(callerImage(in, ZebLayout::PIXEL_INTERLEAVED, 4, 2),
                                        s.outWidth, s.outHeight, type);
                    // Both tilings use the same op, so a floating-point op builds its tables in
                    // the first and has to reuse them in the second.
                    for (const Tiling& tiling : {kTilings[0], kTilings[2]})
                        expectOutput(*op, expected, tiling, layout);
                }
            }
        }
    }
}

TEST_F(ZebResampleOpBaseTest, ExtraOutputBandsRepeatTheLastInEveryOp) {
    // Bytes go through all six families, 16-bit integers through four, and floats through the
    // three that do not need integer elements.
    expectExtraBandsRepeatTheLast<unsigned char>("8-bit");
    expectExtraBandsRepeatTheLast<short int>("16-bit");
    expectExtraBandsRepeatTheLast<float>("float");
}

} // namespace
