// The base of the fixed-point resampling ops: the resampling op base plus the
// integer weight tables, scaled to the fixed-point one that the data range
// allows, and whether the element type is an integer type at all.
#pragma once

#include "ZebResampleOpBase.h"

#include <cstdint>
#include <typeinfo>

// The element kinds passed to ZebIntResampleOp::setup; only their type
// identity is used.
struct ZebUnsignedInteger {};
struct ZebSignedInteger {};
struct ZebNonInteger {};

// Tables, all 32-bit weights in units of fixedOne, indices from the first
// tap (firstTapIndex stays set):
//   BILINEAR xWeights / yWeights: one weight per output column / row, that of
//            the right / lower sample;
//   BICUBIC  four weights per column / row (taps floor - 1 ... floor + 2) and
//            xFraction / yFraction, 1 where the fraction is not 0.
// Built once, by setup, from the input size at construction; no lock.
class ZebIntResampleOp : public ZebResampleOpBase {
public:
    ~ZebIntResampleOp() override;

protected:
    // The base's constructor (NEAREST builds its tables) and nothing else.
    ZebIntResampleOp(const Zeb2DImagePtr& image, int32_t outWidth, int32_t outHeight,
                     ZebResamplingType::Enum type);

    // Records whether `kind` is ZebNonInteger, then builds the tables of the
    // type from the data range [minimum, maximum] (nothing more for NEAREST,
    // nothing for an output size below 1 or a type outside 0..2).
    void setup(const std::type_info& kind, int32_t minimum, int32_t maximum);
    // Index step (stride 4, rewind 0) while widthRatio < 2, else (elementSize,
    // 2 * elementSize); weights trunc(t * fixedOne + 0.5).
    void buildBilinearTables(int32_t minimum, int32_t maximum);
    // Index step (4, 0) while widthRatio < 4, else (elementSize, 4 *
    // elementSize); weights floor(w_k(t) * fixedOne + 0.5).
    void buildBicubicTables(int32_t minimum, int32_t maximum);

    bool isNonInteger = false;
};
