#include "ZebIntResampleOpT.h"

#include "ZebResampleKernelSupport.h"
#include "ZebResampleNearest.h"

#include "ZebError.h"
#include "ZebSimpleDataOrg.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace {

template <class T> int32_t loadAsInt(const unsigned char* p) {
    T value;
    std::memcpy(&value, p, sizeof(T));
    return static_cast<int32_t>(value);
}

template <class T> void store(unsigned char* p, int32_t value) {
    const T element = static_cast<T>(value);
    std::memcpy(p, &element, sizeof(T));
}

// The range as setup takes it: integers widened, floats truncated toward zero.
template <class T> int32_t rangeValue(T value) {
    if constexpr (std::is_floating_point_v<T>) {
        if (std::isnan(value))
            return 0;
        if (value >= 2147483648.0)
            return std::numeric_limits<int32_t>::max();
        if (value <= -2147483648.0)
            return std::numeric_limits<int32_t>::min();
        return static_cast<int32_t>(value);
    } else {
        return static_cast<int32_t>(value);
    }
}

template <class T> const std::type_info& elementKind() {
    if constexpr (std::is_floating_point_v<T>)
        return typeid(ZebNonInteger);
    else if constexpr (std::is_signed_v<T>)
        return typeid(ZebSignedInteger);
    else
        return typeid(ZebUnsignedInteger);
}

// (v + half) >> shift with wrap-around sums: rounds to nearest, halves upward.
inline int32_t scaleDown(int32_t v, int32_t half, int32_t shift) {
    return zebWrapAdd(v, half) >> shift;
}

} // namespace

template <class T>
ZebIntResampleOpT<T>::ZebIntResampleOpT(const Zeb2DImagePtr& image_, int32_t outWidth_,
                                        int32_t outHeight_, ZebResamplingType::Enum type_,
                                        T minValue_, T maxValue_)
    : ZebIntResampleOp(image_, outWidth_, outHeight_, type_), minValue(minValue_),
      maxValue(maxValue_), type(type_) {
    setup(elementKind<T>(), rangeValue(minValue), rangeValue(maxValue));
}

template <class T> ZebIntResampleOpT<T>::~ZebIntResampleOpT() = default;

template <class T> bool ZebIntResampleOpT<T>::outputInfo(ZebOpInfo& info, int32_t) {
    if (!outputInfoFrom2DImage(image.get(), info))
        return false;
    if (!(info.precision() == ZebDataType::of<T>())) {
        info.setError(ZebError(603, "Input datatype does not match templated datatype",
                               "ZebIntResampleOp.cpp", 1270));
        return false;
    }
    if (type == ZebResamplingType::BICUBIC && minValue > maxValue) {
        info.setError(ZebError(
            13, "Min value can not be greater than Max value when using BICUBIC resampling",
            "ZebIntResampleOp.cpp", 1278));
        return false;
    }
    if (outWidth < 1 || outHeight < 1) {
        info.setError(ZebError(13, "output width, height, or both cannot be < 1",
                               "ZebIntResampleOp.cpp", __LINE__));
        return false;
    }
    zebDescribeResampledOutput(info, outWidth, outHeight);
    return !isNonInteger;
}

template <class T> void ZebIntResampleOpT<T>::process(const ZebRectBufferPtr& out, int32_t) {
    refuseNonInteger();
    const ZebRectBufferPtr target = resampleTarget<T>(out);
    if (!target)
        return;
    switch (type) {
    case ZebResamplingType::NEAREST:
        ZebResampleNearest<T>(image.get(), target, xIndex.get(), yIndex.get(), xStep.get());
        return;
    case ZebResamplingType::BILINEAR:
        resampleBilinear(target);
        return;
    case ZebResamplingType::BICUBIC:
        resampleBicubic(target);
        return;
    default:
        // Raises the type's ZebError 9.
        inputRect(image->width(), image->height(), outWidth, outHeight, type, target->rect());
    }
}

template <class T> void ZebIntResampleOpT<T>::refuseNonInteger() const {
    if (isNonInteger)
        throw ZebError(603,
                       "ZebIntResampleOpT<> cannot be used on pixel data of a non-integer type.  "
                       "Use ZebResampleOpT<> instead.",
                       "ZebIntResampleOp.cpp", 200);
}

template <class T> void ZebIntResampleOpT<T>::resampleBilinear(const ZebRectBufferPtr& out) {
    refuseNonInteger();
    const ZebSimpleDataOrg& outOrg = zebResampleElements(out, ZebDataType::of<T>());
    const ZebPixelRect o = out->rect();
    if (o.isEmpty())
        return;
    ZebRectBufferPtr in = fetchInput(out, ZebDataType::of<T>(), 4, ZebLayout::LINE_INTERLEAVED);
    replicateEdges<T>(in);
    const ZebSimpleDataOrg& inOrg = zebResampleElements(in, ZebDataType::of<T>());
    const ZebPixelRect r = in->rect();
    const bool pairs = widthRatio >= 2;
    if ((pairs ? 2 * int64_t{o.width} : r.width) > int64_t{r.width} + 4)
        ZEB_THROW(3, "The scratch row of the fixed-point bilinear resample is too small");

    // The scratch row lies in front of the pixels in the same memory block.
    auto* scratch = reinterpret_cast<int32_t*>(in->bufferStart());
    const unsigned char* pixels = in->data();
    unsigned char* target = out->data();
    const int32_t* wx = xWeights.as<int32_t>();
    const int32_t* wy = yWeights.as<int32_t>();
    const int32_t half = fixedOne / 2;
    const int32_t shift = fixedShift;
    const intptr_t element = sizeof(T);
    const intptr_t line = inOrg.lineStep();
    const int32_t inBands = inOrg.numBands();
    const int32_t bands = outOrg.numBands();

    for (int32_t b = 0; b < bands; ++b) {
        const unsigned char* band = pixels + inOrg.bandOffset(b < inBands ? b : inBands - 1);
        for (int32_t j = o.y; j < o.y + o.height; ++j) {
            const unsigned char* upper = band + (yIndex[j] - r.y) * line;
            const int32_t w = wy[j];
            auto vertical = [&](intptr_t column) {
                const int32_t a = loadAsInt<T>(upper + column * element);
                if (w == 0)
                    return a;
                const int32_t below = loadAsInt<T>(upper + line + column * element);
                return zebWrapAdd(a, scaleDown(zebWrapMul(zebWrapSub(below, a), w), half, shift));
            };
            if (!pairs) {
                for (int32_t k = 0; k < r.width; ++k)
                    scratch[k] = vertical(k);
            } else {
                for (int32_t x = o.x, s = 0; x < o.x + o.width; ++x, s += 2) {
                    const intptr_t column = xIndex[x] - r.x;
                    scratch[s] = vertical(column);
                    scratch[s + 1] = vertical(column + 1);
                }
            }
            unsigned char* output = target + (j - o.y) * outOrg.lineStep() + outOrg.bandOffset(b);
            for (int32_t x = o.x; x < o.x + o.width; ++x, output += outOrg.pixelStep()) {
                const int32_t* s = scratch + (pairs ? 2 * (x - o.x) : xIndex[x] - r.x);
                const int32_t v =
                    wx[x] == 0
                        ? s[0]
                        : zebWrapAdd(s[0], scaleDown(zebWrapMul(zebWrapSub(s[1], s[0]), wx[x]),
                                                     half, shift));
                store<T>(output, v);
            }
        }
    }
}

template <class T> void ZebIntResampleOpT<T>::resampleBicubic(const ZebRectBufferPtr& out) {
    refuseNonInteger();
    const ZebSimpleDataOrg& outOrg = zebResampleElements(out, ZebDataType::of<T>());
    const ZebPixelRect o = out->rect();
    if (o.isEmpty())
        return;
    ZebRectBufferPtr in = fetchInput(out, ZebDataType::of<T>(), 4, ZebLayout::LINE_INTERLEAVED);
    replicateEdges<T>(in);
    const ZebSimpleDataOrg& inOrg = zebResampleElements(in, ZebDataType::of<T>());
    const ZebPixelRect r = in->rect();
    const bool quads = widthRatio >= 4;
    if ((quads ? 4 * int64_t{o.width} : r.width) > int64_t{r.width} + 4)
        ZEB_THROW(3, "The scratch row of the fixed-point bicubic resample is too small");

    auto* scratch = reinterpret_cast<int32_t*>(in->bufferStart());
    const unsigned char* pixels = in->data();
    unsigned char* target = out->data();
    const int32_t* wx = xWeights.as<int32_t>();
    const int32_t* wy = yWeights.as<int32_t>();
    const int32_t half = fixedOne / 2;
    const int32_t shift = fixedShift;
    const int32_t low = static_cast<int32_t>(minValue);
    const int32_t high = static_cast<int32_t>(maxValue);
    const intptr_t element = sizeof(T);
    const intptr_t line = inOrg.lineStep();
    const int32_t inBands = inOrg.numBands();
    const int32_t bands = outOrg.numBands();

    auto weighted = [&](const int32_t* s, const int32_t* w) {
        int32_t sum = half;
        for (int m = 0; m < 4; ++m)
            sum = zebWrapAdd(sum, zebWrapMul(s[m], w[m]));
        return sum >> shift;
    };

    for (int32_t b = 0; b < bands; ++b) {
        const unsigned char* band = pixels + inOrg.bandOffset(b < inBands ? b : inBands - 1);
        for (int32_t j = o.y; j < o.y + o.height; ++j) {
            // The row floor(y_j), one below the first tap.
            const unsigned char* centre = band + (yIndex[j] + 1 - r.y) * line;
            const int32_t* w = wy + 4 * static_cast<intptr_t>(j);
            const bool flat = yFraction[j] == 0;
            auto vertical = [&](intptr_t column) {
                const unsigned char* e = centre + column * element;
                if (flat)
                    return loadAsInt<T>(e);
                const int32_t taps[4] = {loadAsInt<T>(e - line), loadAsInt<T>(e),
                                         loadAsInt<T>(e + line), loadAsInt<T>(e + 2 * line)};
                return weighted(taps, w);
            };
            if (!quads) {
                for (int32_t k = 0; k < r.width; ++k)
                    scratch[k] = vertical(k);
            } else {
                for (int32_t x = o.x, s = 0; x < o.x + o.width; ++x, s += 4) {
                    const intptr_t column = xIndex[x] - r.x;
                    for (int m = 0; m < 4; ++m)
                        scratch[s + m] = vertical(column + m);
                }
            }
            unsigned char* output = target + (j - o.y) * outOrg.lineStep() + outOrg.bandOffset(b);
            for (int32_t x = o.x; x < o.x + o.width; ++x, output += outOrg.pixelStep()) {
                const int32_t* s = scratch + (quads ? 4 * (x - o.x) : xIndex[x] - r.x);
                int32_t v =
                    xFraction[x] == 0 ? s[1] : weighted(s, wx + 4 * static_cast<intptr_t>(x));
                if (v < low)
                    v = low;
                else if (v > high)
                    v = high;
                store<T>(output, v);
            }
        }
    }
}

template class ZebIntResampleOpT<unsigned char>;
template class ZebIntResampleOpT<short int>;
template class ZebIntResampleOpT<float>;
