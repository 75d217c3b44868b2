// Separable resampling with an interpolation function chosen by the caller:
// a function from a double to a double, evaluated at the signed distance of
// an input pixel centre from the output sample position, and its support in
// taps across and down. A vertical pass weights the input rows, a horizontal
// pass weights the results, both in double precision. The weights are used
// as the function returns them, not normalised.
#pragma once

#include "Zeb2DImage.h"
#include "ZebOp.h"
#include "ZebPixelRect.h"
#include "ZebRectBuffer.h"
#include "ZebResampleTableKey.h"

#include "VxcMutex.h"

#include <cstdint>
#include <memory>

using ZebInterpolationFunction = double (*)(double);

class ZebResampleUserOp : public ZebImageOp {
public:
    // Supports outside this range are refused.
    static constexpr int32_t kMaxTaps = 1024;

    ~ZebResampleUserOp() override;

    // The input rectangle an output rectangle needs: from the first tap of
    // its first column and row to the last tap of its last. It may reach
    // beyond the input image on every side. ZebError 13 for a support outside
    // 1..1024 taps or an output size below 1.
    static ZebPixelRect inputRect(int32_t inWidth, int32_t inHeight, int32_t outWidth,
                                  int32_t outHeight, int32_t xTaps, int32_t yTaps,
                                  const ZebPixelRect& outRect);

protected:
    ZebResampleUserOp(const Zeb2DImagePtr& image, int32_t outWidth, int32_t outHeight,
                      ZebInterpolationFunction xFunction, int32_t xTaps,
                      ZebInterpolationFunction yFunction, int32_t yTaps);

    // The error outputInfo reports before the element type, if any: no
    // function (13), a support outside 1..1024 (13), an output below 1 (13).
    bool refuseSetup(ZebOpInfo& info) const;
    // xIndex, yIndex, xStep and xWeights for the input's size, then the key
    // (input size, 1). Once per op, under the lock: a rebuild would free
    // tables that other threads read.
    void buildTablesOnce();
    // The centre tap of output pixel i and its distance from the sample
    // position, for a direction of `taps`.
    static int64_t centreTap(int64_t i, int64_t in, int64_t out, int32_t taps);
    static double distance(int64_t i, int64_t in, int64_t out, int64_t centre);

    Zeb2DImagePtr image;
    int32_t outWidth;
    int32_t outHeight;
    ZebInterpolationFunction xFunction;
    ZebInterpolationFunction yFunction;
    int32_t xTaps;
    int32_t yTaps;
    ZebResampleTableKey tableKey; // input width, height, stride 1
    std::unique_ptr<int32_t[]> xIndex; // outWidth + 1, last 0
    std::unique_ptr<int32_t[]> yIndex; // outHeight + 1, last 0
    std::unique_ptr<int32_t[]> xStep;  // outWidth + 1, last 0
    std::unique_ptr<double[]> xWeights; // outWidth * xTaps
    int32_t xCentreOffset;
    int32_t yCentreOffset;
    VxcMutex tableLock;
};

// T = unsigned char, short int, float. Results are clamped to [minValue,
// maxValue] (a NaN result gives minValue) and rounded half away from zero
// for the integer types. minValue above maxValue is accepted; every result
// then clamps to one of the two.
//
//   ZebImageOpPtr op(new ZebResampleUserOpT<unsigned char>(input, 640, 480, tent, 2,
//                                                          tent, 2, 0, 255));
template <class T> class ZebResampleUserOpT : public ZebResampleUserOp {
public:
    ZebResampleUserOpT(const Zeb2DImagePtr& image, int32_t outWidth, int32_t outHeight,
                       ZebInterpolationFunction xFunction, int32_t xTaps,
                       ZebInterpolationFunction yFunction, int32_t yTaps, T minValue, T maxValue);
    ~ZebResampleUserOpT() override;

    // The input's description with the output size (origin (0, 0) when the
    // size changes). False with the error in the info: the input's own error,
    // a refused setup (13), 603 when the input does not hold T.
    bool outputInfo(ZebOpInfo& info, int32_t resolution) override;
    // The output buffer's rectangle (clipped to the output image), always
    // through the kernel. ZebError 119 when the buffer does not hold T.
    void process(const ZebRectBufferPtr& out, int32_t resolution) override;

protected:
    T minValue;
    T maxValue;
};
