// The floating-point resampling ops: nearest-neighbour, bilinear and
// Catmull-Rom bicubic resampling of T data (unsigned char, short int, float)
// computed in double precision, integer results rounded half away from zero.
// The general-purpose op of the Resample transform, used whenever no fast
// path applies.
#pragma once

#include "ZebResampleOp.h"

#include <cstdint>

// BILINEAR and BICUBIC tables are built by the first process (under the
// table lock), NEAREST tables by the constructor. Several threads may process
// different rectangles of one op at once.
//
//   ZebImageOpPtr op(new ZebResampleOpT<unsigned char>(input, 640, 480,
//                                                      ZebResamplingType::BICUBIC, 0, 255));
template <class T> class ZebResampleOpT : public ZebResampleOp {
public:
    // [minValue, maxValue] is the range BICUBIC results are clamped to.
    ZebResampleOpT(const Zeb2DImagePtr& image, int32_t outWidth, int32_t outHeight,
                   ZebResamplingType::Enum type, T minValue, T maxValue);
    ~ZebResampleOpT() override;

    // The input's description with the output size (origin (0, 0) when the
    // size changes). False with the error in the info: the input's own error,
    // 603 when the input does not hold T, 13 for BICUBIC with minValue >
    // maxValue, 13 for an output size below 1. The resolution is not used.
    bool outputInfo(ZebOpInfo& info, int32_t resolution) override;
    // The output buffer's rectangle (clipped to the output image): a copy of
    // the input when the size is unchanged, else by the type. ZebError 119
    // when the buffer does not hold T; errors of the input propagate.
    void process(const ZebRectBufferPtr& out, int32_t resolution) override;

    // The kernels, for a rectangle inside the output image.
    void resampleBilinear(const ZebRectBufferPtr& out);
    void resampleBicubic(const ZebRectBufferPtr& out);

protected:
    T minValue;
    T maxValue;

private:
    // The input region of the rectangle (band-sequential, edges replicated),
    // after making sure the tables exist.
    ZebRectBufferPtr fetchRegion(const ZebRectBufferPtr& out);
    // ty of output row j: y_j - floor(y_j).
    double rowFraction(int32_t j, int32_t inHeight) const;
};
