// The fixed-point resampling ops: nearest-neighbour, bilinear and
// Catmull-Rom bicubic resampling of integer data in signed 32-bit fixed-point
// arithmetic (integer multiply, add and shift only), for 8-bit unsigned and
// 16-bit signed data. The float instance exists for the op selection's type
// switch and refuses to run.
#pragma once

#include "ZebIntResampleOp.h"

#include <cstdint>

struct ZebIntRowKernels;

// Complete, tables included, when the constructor returns; afterwards only
// read, so several threads may process different rectangles at once.
//
//   ZebImageOpPtr op(new ZebIntResampleOpT<short int>(input, 800, 600,
//                                                     ZebResamplingType::BILINEAR, 0, 4095));
template <class T> class ZebIntResampleOpT : public ZebIntResampleOp {
public:
    // [minValue, maxValue] chooses the fixed-point scale and clamps BICUBIC
    // results. The range is passed to setup zero-extended (unsigned char),
    // sign-extended (short int) or truncated toward zero (float, saturated at
    // the 32-bit limits, NaN as 0).
    ZebIntResampleOpT(const Zeb2DImagePtr& image, int32_t outWidth, int32_t outHeight,
                      ZebResamplingType::Enum type, T minValue, T maxValue);
    ~ZebIntResampleOpT() override;

    // The input's description with the output size (origin (0, 0) when the
    // size changes). False with the error in the info: the input's own error,
    // 603 when the input does not hold T, 13 for BICUBIC with minValue >
    // maxValue, 13 for an output size below 1; false without an error for the
    // float instance. The resolution is not used.
    bool outputInfo(ZebOpInfo& info, int32_t resolution) override;
    // The output buffer's rectangle (clipped to the output image). ZebError
    // 603 for the float instance (also from the kernels), 119 when the
    // buffer does not hold T.
    void process(const ZebRectBufferPtr& out, int32_t resolution) override;

    // The kernels, for a rectangle inside the output image. Each output row
    // is a vertical pass into the scratch row of the fetched input and a
    // horizontal pass from it; the vertical pass covers every input column, or
    // only the columns the output uses when reducing across by 2 (bilinear) or
    // 4 (bicubic) or more. Both give the same values.
    void resampleBilinear(const ZebRectBufferPtr& out);
    void resampleBicubic(const ZebRectBufferPtr& out);

    // The 16-bit instance's horizontal step runs on vector kernels where the
    // processor has them (chosen at construction); this forces them off, or
    // on again. False (nothing changed) where they do not exist.
    bool setVectorRowsForTesting(bool on);
    bool vectorRows() const { return m_rowKernels != nullptr; }

protected:
    T minValue;
    T maxValue;
    int32_t type; // the resampling type, as the base's

private:
    // ZebError 603 for the float instance.
    void refuseNonInteger() const;

    const ZebIntRowKernels* m_rowKernels = nullptr;
};
