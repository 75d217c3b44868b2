// The op factory of the "Resample" transform. The first rule that applies
// makes the op:
//   1. an interpolation function is set: the user-kernel op;
//   2. 3- or 4-band 8-bit data in and out, with the Optimization,
//      IntegerKernel and MMX flags on: the MMX op (any resampling type);
//   3. 8-bit output, "optimized8bit", no "noopt8" = "1", BILINEAR: the 8-bit
//      table op;
//   4. "integerMath", a size change and a colour-space maximum below 2^20:
//      the fixed-point op (not for float data);
//   5. the floating-point op.
#include "ZebResampleOperation.h"

#include "Zeb8bitResampleOp.h"
#include "ZebIntResampleOpT.h"
#include "ZebResampleOpT.h"
#include "ZebResampleOpU8P3Mmx.h"
#include "ZebResampleUserOp.h"

#include "ZebImageInputCP.h"
#include "ZebImageOutputCP.h"

#include "ZebError.h"

#include "VxcEnv.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// The limits of the integer ops, truncated toward zero. Values outside the
// 32-bit range saturate (a plain conversion would be undefined) and NaN
// reads as 0.
int32_t integerLimit(double value) {
    if (std::isnan(value))
        return 0;
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

// The limits of the ops over T: the 32-bit limit, saturated at T's own
// range (a narrowing conversion would wrap 65535 to -1 for short data).
template <class T> T elementLimit(int32_t value) {
    if (value < std::numeric_limits<T>::min())
        return std::numeric_limits<T>::min();
    if (value > std::numeric_limits<T>::max())
        return std::numeric_limits<T>::max();
    return static_cast<T>(value);
}

// The limits of the float ops; beyond the float range they saturate at the
// largest finite float.
float floatLimit(double value) {
    constexpr double largest = std::numeric_limits<float>::max();
    if (value >= largest)
        return std::numeric_limits<float>::max();
    if (value <= -largest)
        return -std::numeric_limits<float>::max();
    return static_cast<float>(value);
}

// 2 to the power 20: a larger maximum does not fit the fixed-point scale.
constexpr double kFixedPointLimit = 1048576.0;

} // namespace

ZebImageOpPtr ZebResampleOperation::createOp(const ZebTileId& tileId, int32_t /*flag*/) {
    const int32_t w = tileId.width;
    const int32_t h = tileId.height;
    const ZebXyCoordSpace::Resolution inputResolution =
        chooseInputResolution(static_cast<uint32_t>(w), static_cast<uint32_t>(h));
    ZebImageOutputCP* upstream = primaryImageInput()->getUpstreamImageOutputCP(true);
    if (!upstream)
        ZEB_THROW(3, "The input of transform " + label() + "(" + className() +
                         ") is not connected to an image output");
    const Zeb2DImagePtr image(upstream->get2DImage(inputResolution));

    const ZebResamplingType::Enum type = m_resamplingType->get();
    const ZebInterpolationFcn fcn = interpolationFcn();
    const int32_t support = interpolationSize();
    const int32_t inBands = primaryImageInput()->numBands();
    const int32_t outBands = primaryImageOutput()->numBands();
    const ZebDataType inType = primaryImageInput()->commonPrecision();
    const ZebDataType outType = primaryImageOutput()->commonPrecision();
    const ConstVxcSmartPtr<ZebColorSpace> colorSpace = primaryImageOutput()->getColorSpace();
    const double minimum = colorSpace ? colorSpace->minValue() : 0.0;
    const double maximum = colorSpace ? colorSpace->maxValue() : 0.0;
    const int32_t intMin = integerLimit(minimum);
    const int32_t intMax = integerLimit(maximum);

    const bool u8 = outType == ZebDataType::UCHAR;
    const bool s16 = outType == ZebDataType::SHORT;
    const bool f32 = outType == ZebDataType::FLOAT;
    auto unsupported = [&]() {
        ZebError::throwUnsupportedDataType(outType, className(), zebSourceName(__FILE__), __LINE__);
    };

    if (fcn) {
        if (u8)
            return ZebImageOpPtr(new ZebResampleUserOpT<unsigned char>(
                image, w, h, fcn, support, fcn, support, elementLimit<unsigned char>(intMin),
                elementLimit<unsigned char>(intMax)));
        if (s16)
            return ZebImageOpPtr(new ZebResampleUserOpT<short int>(
                image, w, h, fcn, support, fcn, support, elementLimit<short int>(intMin),
                elementLimit<short int>(intMax)));
        if (f32)
            return ZebImageOpPtr(new ZebResampleUserOpT<float>(
                image, w, h, fcn, support, fcn, support, floatLimit(minimum), floatLimit(maximum)));
        unsupported();
    }

    if (u8 && vxcOptimizationEnabled && vxcIntegerKernelEnabled() && vxcMmxAvailable() &&
        inType == outType && inBands == outBands && (inBands == 3 || inBands == 4))
        return ZebImageOpPtr(new ZebResampleOpU8P3Mmx(image, w, h, type, intMin, intMax));

    if (u8 && m_optimized8bit->get() && VxcEnv::get(u"noopt8") != u"1" &&
        type == ZebResamplingType::BILINEAR)
        return ZebImageOpPtr(new Zeb8bitResampleOp(image, w, h, type, 16));

    if (m_integerMath->get() && (image->width() != w || image->height() != h) &&
        maximum < kFixedPointLimit) {
        if (u8)
            return ZebImageOpPtr(new ZebIntResampleOpT<unsigned char>(
                image, w, h, type, elementLimit<unsigned char>(intMin),
                elementLimit<unsigned char>(intMax)));
        if (s16)
            return ZebImageOpPtr(new ZebIntResampleOpT<short int>(image, w, h, type,
                                                                  elementLimit<short int>(intMin),
                                                                  elementLimit<short int>(intMax)));
        if (!f32)
            unsupported();
    }

    if (u8)
        return ZebImageOpPtr(new ZebResampleOpT<unsigned char>(
            image, w, h, type, elementLimit<unsigned char>(intMin),
            elementLimit<unsigned char>(intMax)));
    if (s16)
        return ZebImageOpPtr(new ZebResampleOpT<short int>(
            image, w, h, type, elementLimit<short int>(intMin), elementLimit<short int>(intMax)));
    if (f32)
        return ZebImageOpPtr(
            new ZebResampleOpT<float>(image, w, h, type, floatLimit(minimum), floatLimit(maximum)));
    unsupported();
    return ZebImageOpPtr();
}
