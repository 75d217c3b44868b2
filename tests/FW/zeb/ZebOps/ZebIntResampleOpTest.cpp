/*
 * Builds one-row resampling ops and compares the tables they hold after construction with values
 * worked out by hand; no test here computes an output pixel. Each op is wrapped in a probe that
 * exposes its column indexes, weights, fraction flags and steps. Output column i is centred on
 * input x = (i + 0.5) * inWidth / outWidth - 0.5, and the expected tables follow from the whole
 * and fractional parts of x.
 */
#include "ZebIntResampleOpT.h"

#include "ResampleOpProbe.h"
#include "ResampleTestSupport.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

using Probe8 = ResampleOpProbe<ZebIntResampleOpT<unsigned char>>;

// The caller supplies the bitmap so that it outlives this function along with the op built on it.
// Declare it before the op, which is then destroyed first.
VxcSmartPtr<Probe8> probe(int32_t inWidth, int32_t outWidth, ZebResamplingType::Enum type,
                          RefImage<unsigned char>& pixels, int32_t bands = 1) {
    pixels = RefImage<unsigned char>(inWidth, 1, bands);
    return new Probe8(callerImage(pixels), outWidth, 1, type, 0, 255);
}

// Weights in units of fixedOne = 2^21 for 8-bit data.
TEST(ZebIntResampleOp, WeightTables) {
    struct Case {
        const char* name;
        int32_t inWidth, outWidth;
        ZebResamplingType::Enum type;
        // Holds outWidth + 1 entries, the last being 0. Doubling 2 columns gives x = -0.25, 0.25,
        // 0.75, 1.25, so the floors are -1, 0, 0, 1; an index may lie left of the image.
        std::vector<int32_t> index;
        // Bilinear stores just the right tap's weight: x = -0.25 has fraction 0.75, and 0.75 *
        // 2097152 = 1572864. Bicubic stores four per column, in tap order.
        std::vector<int32_t> weights;
        // 1 where x falls between two pixels, 0 where it lands on one; left empty for bilinear,
        // whose flags are not compared.
        std::vector<unsigned char> fractions;
    };
    const Case cases[] = {
        {"bilinear doubling",
         2,
         4,
         ZebResamplingType::BILINEAR,
         {-1, 0, 0, 1, 0},
         {1572864, 524288, 1572864, 524288},
         {}},
        {"bilinear without fraction", 3, 1, ZebResamplingType::BILINEAR, {1, 0}, {0}, {}},
        // t = 0.5 at x = 0.5 and 2.5; the index names the first tap
        {"bicubic halving",
         4,
         2,
         ZebResamplingType::BICUBIC,
         {-1, 1, 0},
         {-131072, 1179648, 1179648, -131072, -131072, 1179648, 1179648, -131072},
         {1, 1}},
        {"bicubic without fraction",
         3,
         1,
         ZebResamplingType::BICUBIC,
         {0, 0},
         {0, 2097152, 0, 0},
         {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RefImage<unsigned char> pixels;
        VxcSmartPtr<Probe8> op = probe(c.inWidth, c.outWidth, c.type, pixels);
        EXPECT_EQ(op->fixedShift, 21);
        EXPECT_EQ(op->fixedOne, 2097152);
        EXPECT_EQ(op->columns(), c.index);
        const size_t taps = c.type == ZebResamplingType::BICUBIC ? 4 : 1;
        EXPECT_EQ(op->columnWeights<int32_t>(taps), c.weights);
        if (taps == 4) {
            EXPECT_EQ(Probe8::first(op->xFraction.get(), c.outWidth), c.fractions);
        }
    }
}

TEST(ZebIntResampleOp, CubicWeightsOfAColumnSumToOne) {
    // Fractions 0 (3 to 1), 0.75 and 0.25 (2 to 4), 0.5 (4 to 2).
    const int32_t sizes[][2] = {{3, 1}, {2, 4}, {4, 2}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size[0] << " to " << size[1]);
        RefImage<unsigned char> pixels;
        VxcSmartPtr<Probe8> op = probe(size[0], size[1], ZebResamplingType::BICUBIC, pixels);
        const std::vector<int32_t> w = op->columnWeights<int32_t>(4);
        // The sum must be exact, or flat areas would change brightness: at fraction 0.5, 2 *
        // 1179648 - 2 * 131072 = 2097152.
        for (int32_t i = 0; i < size[1]; ++i)
            EXPECT_EQ(std::accumulate(w.begin() + 4 * i, w.begin() + 4 * i + 4, 0), op->fixedOne);
    }
}

// The index step follows the width ratio: one 32-bit scratch entry per input
// column while every column is interpolated, input bytes less the taps walked
// when only the used columns are.
TEST(ZebIntResampleOp, StepTablesFollowTheWidthRatio) {
    struct Case {
        const char* name;
        int32_t inWidth, outWidth;
        ZebResamplingType::Enum type;
        std::vector<int32_t> index, step;
    };
    // Entry i is the move from column i - 1 to column i, so the first is 0. Enlarging, index -1 to
    // 0 is one 4-byte entry: 4. Reducing by 2, bilinear index 2 to 5 is 3 bytes less 2 taps: 1.
    const Case cases[] = {
        {"bilinear enlarging",
         2,
         4,
         ZebResamplingType::BILINEAR,
         {-1, 0, 0, 1, 0},
         {0, 4, 0, 4, 0}},
        // x = 0.625, 2.875, 5.125, 7.375: stride 1, rewind 2
        {"bilinear reducing by 2",
         9,
         4,
         ZebResamplingType::BILINEAR,
         {0, 2, 5, 7, 0},
         {0, 0, 1, 0, 0}},
        {"bicubic reducing by 2",
         9,
         4,
         ZebResamplingType::BICUBIC,
         {-1, 1, 4, 6, 0},
         {0, 8, 12, 8, 0}},
        // x = 1.875, 6.625, 11.375, 16.125: stride 1, rewind 4
        {"bicubic reducing by 4",
         19,
         4,
         ZebResamplingType::BICUBIC,
         {0, 5, 10, 15, 0},
         {0, 1, 1, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RefImage<unsigned char> pixels;
        VxcSmartPtr<Probe8> op = probe(c.inWidth, c.outWidth, c.type, pixels);
        EXPECT_EQ(op->columns(), c.index);
        EXPECT_EQ(op->steps(), c.step);
    }
}

// Construction must succeed for float too, although process refuses to run; the indexes equal
// those of the 8-bit bicubic halving.
TEST(ZebIntResampleOp, TheFloatInstanceStillBuildsItsTables) {
    RefImage<float> pixels(4, 4, 1);
    ResampleOpProbe<ZebIntResampleOpT<float>> op(callerImage(pixels), 2, 2,
                                                 ZebResamplingType::BICUBIC, 0.0f, 255.0f);
    EXPECT_TRUE(op.xWeights);
    EXPECT_TRUE(op.yWeights);
    EXPECT_EQ(op.fixedShift, 21);
    EXPECT_EQ(op.columns(), (std::vector<int32_t>{-1, 1, 0}));
}

} // namespace
