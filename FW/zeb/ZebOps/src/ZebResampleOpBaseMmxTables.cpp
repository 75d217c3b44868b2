// The MMX op's 16-bit lane weight tables. Weights carry 14 fractional bits
// (one is 16384); a weight word holds four 16-bit lanes, low lane first, in
// the pair form (a, b, a, b) that one multiply-add of two interleaved pixels
// consumes.
//
// xWeights: the rounding word (two 32-bit lanes of 8192), for BICUBIC the four
// clamp words of ZebMakeMmxRoundingConstants, then one word (BILINEAR) or two
// words (BICUBIC) per output column. yWeights: the same per output row,
// without the header.
#include "ZebResampleOpBase.h"

#include "ZebCubicWeight.h"

#include "VxcWordPacking.h"
#include "ZebCoreMiscFunctions.h"

#include <cmath>

namespace {

constexpr int32_t kMmxOne = 16384;
constexpr uint64_t kMmxRoundingWord = (uint64_t{8192} << 32) | 8192u;

// (in * (2i + 1) - out * (2 * index + tapOffset)) / (2 * out) in double: the
// fraction of the sample position beyond the tap the index names.
double sampleFraction(int64_t i, int64_t in, int64_t out, int64_t index, int64_t tapOffset) {
    const int64_t numerator = in * (2 * i + 1) - out * (2 * index + tapOffset);
    return static_cast<double>(numerator) / static_cast<double>(2 * out);
}

int32_t bilinearWeight(double fraction) {
    return static_cast<int32_t>(fraction * kMmxOne + 0.5);
}

// The pairs (W0, W1) and (W2, W3) of a bicubic fraction.
void bicubicWords(double t, uint64_t* words) {
    int32_t w[4];
    const double cubic[4] = {ZebCubicWeight0(t), ZebCubicWeight1(t), ZebCubicWeight2(t),
                             ZebCubicWeight3(t)};
    for (int k = 0; k < 4; ++k)
        w[k] = static_cast<int32_t>(std::floor(cubic[k] * kMmxOne + 0.5));
    words[0] = vxcPackWords64(w[0], w[1]);
    words[1] = vxcPackWords64(w[2], w[3]);
}

} // namespace

void ZebResampleOpBase::buildMmxBilinearTables(int32_t, int32_t) {
    if (outWidth < 1 || outHeight < 1)
        return;
    const int32_t bands = inputBands();
    if (widthRatio < 2)
        buildIndexTables(8, 0);
    else
        buildIndexTables(bands, 2 * bands);
    fixedOne = kMmxOne;
    const int64_t inWidth = keyWidth();
    const int64_t inHeight = keyHeight();

    ZebResampleWeights columns = ZebResampleWeights::make<uint64_t>(1 + size_t(outWidth));
    uint64_t* x = columns.as<uint64_t>();
    x[0] = kMmxRoundingWord;
    for (int32_t i = 0; i < outWidth; ++i) {
        const int32_t w = bilinearWeight(sampleFraction(i, inWidth, outWidth, xIndex[i], 1));
        x[1 + i] = vxcPackWords64(kMmxOne - w, w);
    }
    ZebResampleWeights rows = ZebResampleWeights::make<uint64_t>(size_t(outHeight));
    uint64_t* y = rows.as<uint64_t>();
    for (int32_t j = 0; j < outHeight; ++j) {
        const int32_t w = bilinearWeight(sampleFraction(j, inHeight, outHeight, yIndex[j], 1));
        y[j] = vxcPackWords64(kMmxOne - w, w);
    }
    xWeights = std::move(columns);
    yWeights = std::move(rows);
}

void ZebResampleOpBase::buildMmxBicubicTables(int32_t low, int32_t high) {
    if (outWidth < 1 || outHeight < 1)
        return;
    const int32_t bands = inputBands();
    if (widthRatio < 4)
        buildIndexTables(8, 0);
    else
        buildIndexTables(bands, 4 * bands);
    fixedOne = kMmxOne;
    const int64_t inWidth = keyWidth();
    const int64_t inHeight = keyHeight();
    // With firstTapIndex the index names the first tap, floor(x) - 1, so the
    // fraction is measured from index + 1.
    const int64_t tapOffset = firstTapIndex ? 3 : 1;

    ZebResampleWeights columns = ZebResampleWeights::make<uint64_t>(5 + 2 * size_t(outWidth));
    auto columnFlags = std::make_unique<unsigned char[]>(size_t(outWidth));
    uint64_t* x = columns.as<uint64_t>();
    x[0] = kMmxRoundingWord;
    for (int32_t i = 0; i < outWidth; ++i) {
        const double t = sampleFraction(i, inWidth, outWidth, xIndex[i], tapOffset);
        bicubicWords(t, x + 5 + 2 * i);
        columnFlags[i] = t != 0.0 ? 1 : 0;
    }
    ZebResampleWeights rows = ZebResampleWeights::make<uint64_t>(2 * size_t(outHeight));
    auto rowFlags = std::make_unique<unsigned char[]>(size_t(outHeight));
    uint64_t* y = rows.as<uint64_t>();
    for (int32_t j = 0; j < outHeight; ++j) {
        const double t = sampleFraction(j, inHeight, outHeight, yIndex[j], tapOffset);
        bicubicWords(t, y + 2 * j);
        rowFlags[j] = t != 0.0 ? 1 : 0;
    }
    ZebMakeMmxRoundingConstants(low, high, x + 1);
    xWeights = std::move(columns);
    yWeights = std::move(rows);
    xFraction = std::move(columnFlags);
    yFraction = std::move(rowFlags);
}
