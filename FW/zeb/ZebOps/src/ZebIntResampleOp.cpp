/*
 * Turns the exact sampling positions of output columns and rows into integer weights. A derived
 * constructor calls setup, which picks the builder for the resampling type. The builder first
 * creates the index tables, then fixes the scale for the data range, and only then computes
 * weights, because each weight depends on both.
 */
#include "ZebIntResampleOp.h"

#include "ZebCubicWeight.h"

#include <cmath>

ZebIntResampleOp::ZebIntResampleOp(const Zeb2DImagePtr& image_, int32_t outWidth_,
                                   int32_t outHeight_, ZebResamplingType::Enum type_)
    : ZebResampleOpBase(image_, outWidth_, outHeight_, type_) {}

ZebIntResampleOp::~ZebIntResampleOp() = default;

void ZebIntResampleOp::setup(const std::type_info& kind, int32_t minimum, int32_t maximum) {
    isNonInteger = kind == typeid(ZebNonInteger);
    if (!firstTapIndex || outWidth < 1 || outHeight < 1)
        return;
    if (type == ZebResamplingType::BILINEAR)
        buildBilinearTables(minimum, maximum);
    else if (type == ZebResamplingType::BICUBIC)
        buildBicubicTables(minimum, maximum);
}

namespace {

// The fraction x_i - X[i] of output pixel i for the index X[i] + firstOffset
// = floor(x_i), from the exact integer numerator.
double fraction(int32_t i, int32_t index, int32_t firstOffset, int32_t inSize, int32_t outSize) {
    // Position x_i is (i + 0.5) * inSize / outSize - 0.5, here brought over the denominator 2 *
    // outSize. For 4 pixels enlarged to 8, i = 2 and index 0 give 4 * 5 - 8 * 1 = 12, and 12 / 16
    // = 0.75.
    const int64_t numerator = int64_t{inSize} * (2 * int64_t{i} + 1) -
                              int64_t{outSize} * (2 * (int64_t{index} + firstOffset) + 1);
    return static_cast<double>(numerator) / (2.0 * outSize);
}

} // namespace

void ZebIntResampleOp::buildBilinearTables(int32_t minimum, int32_t maximum) {
    if (widthRatio < 2)
        buildIndexTables(4, 0);
    else
        buildIndexTables(elementSize, 2 * elementSize);
    ZebResampleWeights columns = ZebResampleWeights::make<int32_t>(static_cast<size_t>(outWidth));
    ZebResampleWeights rows = ZebResampleWeights::make<int32_t>(static_cast<size_t>(outHeight));
    // Has to precede the weights, as the lambda below reads fixedOne when it is called.
    setFixedPointRange(minimum, maximum);
    // With a fixedOne of 1024, 0.75 becomes 768, and a fraction just below 1 can round up to 1024
    // itself.
    auto weight = [this](double t) { return static_cast<int32_t>(t * fixedOne + 0.5); };
    for (int32_t i = 0; i < outWidth; ++i)
        columns.as<int32_t>()[i] = weight(fraction(i, xIndex[i], 0, inputWidth(), outWidth));
    for (int32_t j = 0; j < outHeight; ++j)
        rows.as<int32_t>()[j] = weight(fraction(j, yIndex[j], 0, inputHeight(), outHeight));
    xWeights = std::move(columns);
    yWeights = std::move(rows);
}

void ZebIntResampleOp::buildBicubicTables(int32_t minimum, int32_t maximum) {
    if (widthRatio < 4)
        buildIndexTables(4, 0);
    else
        buildIndexTables(elementSize, 4 * elementSize);
    ZebResampleWeights columns =
        ZebResampleWeights::make<int32_t>(4 * static_cast<size_t>(outWidth));
    ZebResampleWeights rows = ZebResampleWeights::make<int32_t>(4 * static_cast<size_t>(outHeight));
    auto columnFlags = std::make_unique<unsigned char[]>(static_cast<size_t>(outWidth));
    auto rowFlags = std::make_unique<unsigned char[]>(static_cast<size_t>(outHeight));
    setFixedPointRange(minimum, maximum);
    // The index names the first tap, floor(x) - 1.
    auto fill = [this](int32_t count, const int32_t* index, int32_t inSize, int32_t* weights,
                       unsigned char* flags) {
        for (int32_t i = 0; i < count; ++i) {
            const double t = fraction(i, index[i], 1, inSize, count);
            const double w[4] = {ZebCubicWeight0(t), ZebCubicWeight1(t), ZebCubicWeight2(t),
                                 ZebCubicWeight3(t)};
            // The outer weights can be negative, so floor is needed to round to nearest: at t =
            // 0.5 and a fixedOne of 1024, -64 + 0.5 floors to -64, while truncation would give
            // -63.
            for (int m = 0; m < 4; ++m)
                weights[4 * i + m] = static_cast<int32_t>(std::floor(w[m] * fixedOne + 0.5));
            // Comparing with exactly 0.0 is reliable because the numerator is an integer.
            flags[i] = t != 0.0 ? 1 : 0;
        }
    };
    fill(outWidth, xIndex.get(), inputWidth(), columns.as<int32_t>(), columnFlags.get());
    fill(outHeight, yIndex.get(), inputHeight(), rows.as<int32_t>(), rowFlags.get());
    xWeights = std::move(columns);
    yWeights = std::move(rows);
    xFraction = std::move(columnFlags);
    yFraction = std::move(rowFlags);
}
