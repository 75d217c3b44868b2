// Bilinear and Catmull-Rom bicubic resampling of 8-bit images of 3 or 4
// pixel-interleaved bands in fixed point with 14 fractional bits: the four
// bands of a pixel are four 16-bit lanes, every weighted sum a multiply-add
// into 32-bit sums. NEAREST goes through the shared nearest-neighbour kernel.
// The results are defined by the lane arithmetic alone; the scalar kernels
// in ZebResampleOpU8P3Mmx.cpp are that definition, the SSE2 and AVX2 kernels
// give the same bytes.
#pragma once

#include "ZebResampleOpBase.h"
#include "ZebResampleOpU8P3MmxKernels.h"

#include <cstdint>

// Tables are complete when the constructor returns and only read afterwards,
// so several threads may process different rectangles of one op at once.
//
//   ZebImageOpPtr op(new ZebResampleOpU8P3Mmx(input, 1024, 768,
//                                             ZebResamplingType::BILINEAR, 0, 255));
class ZebResampleOpU8P3Mmx : public ZebResampleOpBase {
public:
    enum class Kernel { SCALAR, SSE2, AVX2 };

    // minValue = max(minimum, 0), maxValue = min(maximum, 255); the tables of
    // the type are built from the input's size at this moment. The fastest
    // kernel the processor runs is chosen here, once.
    ZebResampleOpU8P3Mmx(const Zeb2DImagePtr& image, int32_t outWidth, int32_t outHeight,
                         ZebResamplingType::Enum type, int32_t minimum, int32_t maximum);
    ~ZebResampleOpU8P3Mmx() override;

    // The input's description with the output size (origin (0, 0) when the
    // size changes). False with the error in the info: the input's own error,
    // 16 without MMX, 603 for data other than 8-bit unsigned, 13 for BICUBIC
    // with minValue > maxValue, 13 for an output size below 1.
    bool outputInfo(ZebOpInfo& info, int32_t resolution) override;
    // The output buffer's rectangle (clipped to the output image): a copy of
    // the input when the size is unchanged, else by the type. ZebError 13
    // "Unrecognized Resample Type" for a type outside 0..2, 119 for an output
    // that is not 8-bit unsigned.
    void process(const ZebRectBufferPtr& out, int32_t resolution) override;

    // Forces a kernel variant; false (nothing changed) where the build or the
    // processor lacks it.
    bool setKernelForTesting(Kernel kernel);
    Kernel kernel() const { return m_kernel; }

protected:
    uint16_t minValue;
    uint16_t maxValue;

private:
    void resample(const ZebRectBufferPtr& out, bool bicubic);

    const ZebMmxRowKernels* m_kernels;
    Kernel m_kernel;
};
