/*
 * Resamples integer pixels in two passes per output row, using the weight tables its constructor
 * has built. The process method clips the output and dispatches on the type. The bilinear and
 * bicubic kernels fetch the input, replicate its edges, blend rows vertically into a 32-bit
 * scratch row, and then blend that row horizontally into the output. The scratch row belongs to
 * the input buffer fetched by the call, so concurrent calls share only tables that are read. Where
 * vector kernels exist they do the leading part of a row and scalar loops finish it.
 */
#include "ZebIntResampleOpT.h"

#include "ZebIntResampleRows.h"
#include "ZebResampleKernelSupport.h"
#include "ZebResampleOpU8P3MmxKernels.h"
#include "ZebResampleNearest.h"

#include "ZebError.h"
#include "ZebSimpleDataOrg.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace {

// Copying through memcpy means the address needs no alignment for T. Unsigned char is
// zero-extended and short int sign-extended.
template <class T> int32_t loadAsInt(const unsigned char* p) {
    T value;
    std::memcpy(&value, p, sizeof(T));
    return static_cast<int32_t>(value);
}

// The cast does not clamp, so the caller has to bring the value into T's range: 300 stored as
// unsigned char would become 44.
template <class T> void store(unsigned char* p, int32_t value) {
    const T element = static_cast<T>(value);
    std::memcpy(p, &element, sizeof(T));
}

// The range as setup takes it: integers widened, floats truncated toward zero.
template <class T> int32_t rangeValue(T value) {
    // NaN is tested first because it fails both range comparisons and would reach the cast.
    // Converting NaN or a value beyond the 32-bit range to an integer is undefined behaviour.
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

// The floating-point test has to come first, as is_signed_v is also true for float.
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
    // With half 8 and shift 4, 24 (1.5) gives 32 >> 4 = 2, and -24 (-1.5) gives -16 >> 4 = -1.
    return zebWrapAdd(v, half) >> shift;
}

// a + (b - a) * w, scaled down, with wrap-around sums: a when w is 0.
inline int32_t lerp(int32_t a, int32_t b, int32_t w, int32_t half, int32_t shift) {
    // For a = 100, b = 200, w = 256, half 512 and shift 10, the product 25600 plus 512 shifts down
    // to 25, so the result is 125.
    return zebWrapAdd(a, scaleDown(zebWrapMul(zebWrapSub(b, a), w), half, shift));
}

// half + the four taps weighted, with wrap-around sums, scaled down.
inline int32_t weigh4(int32_t s0, int32_t s1, int32_t s2, int32_t s3, const int32_t* w,
                      int32_t half, int32_t shift) {
    // Adding half once and shifting only at the end rounds the whole sum once. Samples 10, 20, 30,
    // 40 with weights -64, 576, 576, -64 sum to 25600; with half 512 and shift 10 the result is
    // 25.
    int32_t sum = zebWrapAdd(half, zebWrapMul(s0, w[0]));
    sum = zebWrapAdd(sum, zebWrapMul(s1, w[1]));
    sum = zebWrapAdd(sum, zebWrapMul(s2, w[2]));
    sum = zebWrapAdd(sum, zebWrapMul(s3, w[3]));
    return sum >> shift;
}

// Output elements 0..count-1 of a row, element i being value(i) as T. Dense
// 16-bit rows go out four elements to a store: one small store per element
// leaves the loop waiting on the store buffer.
template <class T, class Value>
void storeRow(unsigned char* output, intptr_t outPixel, int32_t count, Value value) {
    int32_t i = 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // Packing needs adjacent elements, since a wider pixel step would have the 8-byte store
    // overwrite other bands. Lane 0 sits in the lowest bits, which little-endian memory puts
    // first. The cast to uint16_t keeps a negative value such as -1 from spreading its sign bits
    // into the higher lanes.
    if (sizeof(T) == 2 && outPixel == 2) {
        auto lane = [&](int32_t k) { return uint64_t{static_cast<uint16_t>(value(i + k))}; };
        for (; i + 4 <= count; i += 4) {
            const uint64_t four = lane(0) | lane(1) << 16 | lane(2) << 32 | lane(3) << 48;
            std::memcpy(output + 2 * static_cast<intptr_t>(i), &four, sizeof four);
        }
    }
#endif
    // Takes the last one to three elements of a packed row, or the whole row when packing does not
    // apply.
    for (; i < count; ++i)
        store<T>(output + i * outPixel, value(i));
}

} // namespace

template <class T>
ZebIntResampleOpT<T>::ZebIntResampleOpT(const Zeb2DImagePtr& image_, int32_t outWidth_,
                                        int32_t outHeight_, ZebResamplingType::Enum type_,
                                        T minValue_, T maxValue_)
    : ZebIntResampleOp(image_, outWidth_, outHeight_, type_), minValue(minValue_),
      maxValue(maxValue_), type(type_) {
    // Runs here rather than in the base because it needs T and the range, both of which are set by
    // the time the body starts.
    setup(elementKind<T>(), rangeValue(minValue), rangeValue(maxValue));
    setVectorRowsForTesting(true);
}

// Only the short int instance can get kernels; for other types the pointer stays null and the call
// returns false. The pointer is a plain member that the kernels read without a lock, so don't
// switch it while another thread is in process.
template <class T> bool ZebIntResampleOpT<T>::setVectorRowsForTesting(bool on) {
    const ZebIntRowKernels* kernels = nullptr;
    if constexpr (std::is_same_v<T, short int>)
        kernels = zebMmxProcessorHasAvx2() ? zebIntAvx2RowKernels() : nullptr;
    if (!kernels)
        return false;
    m_rowKernels = on ? kernels : nullptr;
    return true;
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
    // Only bicubic clamps to the range. With the minimum above the maximum, its clamp would turn
    // each result into one of the two limits.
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

// Called by process and again by both kernels, because those are public and can be entered
// directly.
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
    // Line-interleaved input places neighbouring columns of a band sizeof(T) bytes apart, which
    // the steps of `element` below rely on.
    ZebRectBufferPtr in = fetchInput(out, ZebDataType::of<T>(), 4, ZebLayout::LINE_INTERLEAVED);
    // Has to run before the passes: they read the right and lower neighbours without any border
    // test.
    replicateEdges<T>(in);
    const ZebSimpleDataOrg& inOrg = zebResampleElements(in, ZebDataType::of<T>());
    const ZebPixelRect r = in->rect();
    const bool pairs = widthRatio >= 2;
    // The scratch row is taken to hold r.width + 4 entries. A whole input row always fits; pairs
    // need two entries per output column, so 100 output columns require a fetched width of at
    // least 196.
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

    const intptr_t outPixel = outOrg.pixelStep();
    // The tables are indexed by output column of the whole image, so moving the pointers by o.x
    // lets the loops count from 0. The entries remain columns of the whole input and need r.x
    // subtracted.
    const int32_t* columns = xIndex.get() + o.x;
    const int32_t* columnWeights = wx + o.x;
    for (int32_t b = 0; b < bands; ++b) {
        // An output with more bands than the input repeats the last input band: a one-band input
        // fills all three bands of a three-band output.
        const unsigned char* band = pixels + inOrg.bandOffset(b < inBands ? b : inBands - 1);
        for (int32_t j = o.y; j < o.y + o.height; ++j) {
            const unsigned char* upper = band + (yIndex[j] - r.y) * line;
            const int32_t w = wy[j];
            // Whole rows as plain loops without a branch, which the compiler
            // vectorises; a zero weight never reads the row below.
            if (!pairs) {
                if (w == 0) {
                    for (int32_t k = 0; k < r.width; ++k)
                        scratch[k] = loadAsInt<T>(upper + k * element);
                } else {
                    int32_t k = 0;
                    if (m_rowKernels) {
                        const ZebIntVerticalRow rows{
                            {upper, upper + line, nullptr, nullptr}, &w, half, shift, scratch,
                            r.width};
                        // The kernel returns how many leading entries it has written, and the
                        // scalar loop continues from there.
                        k = m_rowKernels->bilinearVertical16(rows);
                    }
                    for (; k < r.width; ++k)
                        scratch[k] = lerp(loadAsInt<T>(upper + k * element),
                                          loadAsInt<T>(upper + line + k * element), w, half, shift);
                }
            } else {
                // When reducing by 2 or more, only the two samples each output pixel uses are
                // blended. Output pixel 3 with input column 12 puts columns 12 and 13 into entries
                // 6 and 7.
                for (int32_t i = 0; i < o.width; ++i) {
                    const unsigned char* e = upper + (columns[i] - r.x) * element;
                    const int32_t left = loadAsInt<T>(e);
                    const int32_t right = loadAsInt<T>(e + element);
                    scratch[2 * i] =
                        w == 0 ? left : lerp(left, loadAsInt<T>(e + line), w, half, shift);
                    scratch[2 * i + 1] =
                        w == 0 ? right : lerp(right, loadAsInt<T>(e + line + element), w, half, shift);
                }
            }
            unsigned char* output = target + (j - o.y) * outOrg.lineStep() + outOrg.bandOffset(b);
            if (j + 1 < o.y + o.height)
                zebPrefetchForWriting(output + outOrg.lineStep(), o.width * outPixel);
            int32_t done = 0;
            // The vector kernel is used only when 16-bit output elements are adjacent; interleaved
            // bands take the scalar path for the whole row.
            if (m_rowKernels && outPixel == 2) {
                // Pairs need no column index, since the entries of pixel i lie at 2 * i.
                const ZebIntHorizontalRow row{scratch, pairs ? nullptr : columns, -r.x, 2,
                                              r.width + 4, columnWeights, nullptr, half, shift, 0, 0, output,
                                              o.width};
                done = m_rowKernels->bilinear16(row);
            }
            // A zero weight gives the left entry through the same sum.
            storeRow<T>(output + done * outPixel, outPixel, o.width - done, [&](int32_t k) {
                // storeRow counts from the first pixel the vector kernel left over, so with 96
                // done, k = 0 is pixel 96, and the column and weight tables need the sum.
                const int32_t i = done + k;
                const int32_t* e = scratch + (pairs ? 2 * i : columns[i] - r.x);
                return lerp(e[0], e[1], columnWeights[i], half, shift);
            });
        }
    }
}

// Follows the same two passes as the bilinear kernel, with four taps each way and a final clamp.
// The index names the first tap, so the sample at floor(x) is one entry further on.
template <class T> void ZebIntResampleOpT<T>::resampleBicubic(const ZebRectBufferPtr& out) {
    refuseNonInteger();
    const ZebSimpleDataOrg& outOrg = zebResampleElements(out, ZebDataType::of<T>());
    const ZebPixelRect o = out->rect();
    if (o.isEmpty())
        return;
    ZebRectBufferPtr in = fetchInput(out, ZebDataType::of<T>(), 4, ZebLayout::LINE_INTERLEAVED);
    // The taps reach one row above and two below the centre, and likewise across, so the
    // replicated border has to be in place first.
    replicateEdges<T>(in);
    const ZebSimpleDataOrg& inOrg = zebResampleElements(in, ZebDataType::of<T>());
    const ZebPixelRect r = in->rect();
    const bool quads = widthRatio >= 4;
    // Reducing by 4 or more stores four entries per output column, so 100 columns need a fetched
    // width of at least 396.
    if ((quads ? 4 * int64_t{o.width} : r.width) > int64_t{r.width} + 4)
        ZEB_THROW(3, "The scratch row of the fixed-point bicubic resample is too small");

    // Entries are 32-bit and not clamped between the passes, so vertical overshoot, such as -9 or
    // 265 from 8-bit data, reaches the horizontal sum intact.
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

    const intptr_t outPixel = outOrg.pixelStep();
    const int32_t* columns = xIndex.get() + o.x;
    const unsigned char* fractions = xFraction.get() + o.x;
    // Each column owns four consecutive weights, hence the factor 4 here and for the rows below.
    const int32_t* columnWeights = wx + 4 * static_cast<intptr_t>(o.x);
    for (int32_t b = 0; b < bands; ++b) {
        const unsigned char* band = pixels + inOrg.bandOffset(b < inBands ? b : inBands - 1);
        for (int32_t j = o.y; j < o.y + o.height; ++j) {
            // The row floor(y_j), one below the first tap.
            const unsigned char* centre = band + (yIndex[j] + 1 - r.y) * line;
            const int32_t* w = wy + 4 * static_cast<intptr_t>(j);
            const bool flat = yFraction[j] == 0;
            // Blends one input column over four rows, with `column` counted from the left edge of
            // the fetched rectangle.
            auto vertical = [&](intptr_t column) {
                const unsigned char* e = centre + column * element;
                return weigh4(loadAsInt<T>(e - line), loadAsInt<T>(e), loadAsInt<T>(e + line),
                              loadAsInt<T>(e + 2 * line), w, half, shift);
            };
            // A row without a fraction is the centre row as it is (its other
            // taps are never read).
            if (!quads) {
                if (flat) {
                    for (int32_t k = 0; k < r.width; ++k)
                        scratch[k] = loadAsInt<T>(centre + k * element);
                } else {
                    int32_t k = 0;
                    if (m_rowKernels) {
                        const ZebIntVerticalRow rows{
                            {centre - line, centre, centre + line, centre + 2 * line}, w, half,
                            shift, scratch, r.width};
                        k = m_rowKernels->bicubicVertical16(rows);
                    }
                    for (; k < r.width; ++k)
                        scratch[k] = vertical(k);
                }
            } else {
                for (int32_t i = 0; i < o.width; ++i) {
                    // This is the column of the first tap, so m = 0 to 3 covers all four. Output
                    // pixel 5 fills entries 20 to 23.
                    const intptr_t column = columns[i] - r.x;
                    for (int m = 0; m < 4; ++m)
                        scratch[4 * i + m] =
                            flat ? loadAsInt<T>(centre + (column + m) * element) : vertical(column + m);
                }
            }
            unsigned char* output = target + (j - o.y) * outOrg.lineStep() + outOrg.bandOffset(b);
            if (j + 1 < o.y + o.height)
                zebPrefetchForWriting(output + outOrg.lineStep(), o.width * outPixel);
            int32_t done = 0;
            if (m_rowKernels && outPixel == 2) {
                // The kernel also receives the fraction flags and the limits, because its pixels
                // bypass the selection and clamp in the scalar code below.
                const ZebIntHorizontalRow row{scratch, quads ? nullptr : columns, -r.x, 4,
                                              r.width + 4, columnWeights, fractions, half, shift, low, high,
                                              output, o.width};
                done = m_rowKernels->bicubic16(row);
            }
            storeRow<T>(output + done * outPixel, outPixel, o.width - done, [&](int32_t k) {
                const int32_t i = done + k;
                const int32_t* e = scratch + (quads ? 4 * i : columns[i] - r.x);
                const int32_t sum =
                    weigh4(e[0], e[1], e[2], e[3], columnWeights + 4 * static_cast<intptr_t>(i),
                           half, shift);
                // A column without a fraction takes the centre entry e[1], and the sum is dropped.
                const int32_t v = fractions[i] == 0 ? e[1] : sum;
                // Clamping also applies to pixels taken over without blending: with a range of 0
                // to 4095, a sample of 5000 comes out as 4095. As both limits come from values of
                // type T, the result fits the store.
                return v < low ? low : (v > high ? high : v);
            });
        }
    }
}

// The member definitions are in this source file, so an element type without a line here would
// fail to link.
template class ZebIntResampleOpT<unsigned char>;
template class ZebIntResampleOpT<short int>;
template class ZebIntResampleOpT<float>;
