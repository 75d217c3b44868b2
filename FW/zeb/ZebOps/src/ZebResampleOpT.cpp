/*
 * Scales an image in double precision, by nearest pixel or by weighting two or four neighbours per
 * direction. process first lets resampleTarget settle the copy and clipping cases, then dispatches
 * on the type. Both interpolating kernels begin with fetchRegion, which gathers the source pixels
 * and makes sure the tables exist; only then may xIndex, yIndex, xStep and xWeights be read.
 * Column weights come from a table, row weights are worked out per output row from rowFraction.
 */
#include "ZebResampleOpT.h"

#include "ZebCubicWeight.h"
#include "ZebResampleKernelSupport.h"
#include "ZebResampleNearest.h"

#include "ZebError.h"
#include "ZebSimpleDataOrg.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <type_traits>

namespace {

template <class T> T load(const unsigned char* p) {
    T value;
    std::memcpy(&value, p, sizeof(T));
    return value;
}

template <class T> void store(unsigned char* p, T value) {
    std::memcpy(p, &value, sizeof(T));
}

// b - a formed exactly: in int for integer T, in float for float.
template <class T> double difference(T b, T a) {
    // Integers widen before the subtraction, so 10 - 200 of unsigned char gives -190 and does not
    // wrap.
    if constexpr (std::is_floating_point_v<T>)
        return static_cast<double>(static_cast<T>(b - a));
    else
        return static_cast<double>(int32_t{b} - int32_t{a});
}

} // namespace

template <class T>
ZebResampleOpT<T>::ZebResampleOpT(const Zeb2DImagePtr& image_, int32_t outWidth_,
                                  int32_t outHeight_, ZebResamplingType::Enum type_, T minValue_,
                                  T maxValue_)
    : ZebResampleOp(image_, outWidth_, outHeight_, type_), minValue(minValue_),
      maxValue(maxValue_) {
    // Besides putting off the tables, this makes the index tables name floor(x) and floor(y). The
    // tap offsets in resampleBicubic and the + 1 in rowFraction count on that.
    deferTables();
}

template <class T> ZebResampleOpT<T>::~ZebResampleOpT() = default;

template <class T> bool ZebResampleOpT<T>::outputInfo(ZebOpInfo& info, int32_t) {
    if (!outputInfoFrom2DImage(image.get(), info))
        return false;
    if (!(info.precision() == ZebDataType::of<T>())) {
        info.setError(ZebError(603, "input datatype does not match the templated datatype",
                               "ZebResampleOp.cpp", 467));
        return false;
    }
    if (type == ZebResamplingType::BICUBIC && minValue > maxValue) {
        info.setError(ZebError(
            13, "Min value should not be greater than Max Value when using BICUBIC resampling",
            "ZebResampleOp.cpp", 475));
        return false;
    }
    // The constructor accepts such a size and builds no table for it.
    if (outWidth < 1 || outHeight < 1) {
        info.setError(
            ZebError(13, "output width, height, or both cannot be < 1", "ZebResampleOp.cpp", 482));
        return false;
    }
    zebDescribeResampledOutput(info, outWidth, outHeight);
    return true;
}

template <class T> void ZebResampleOpT<T>::process(const ZebRectBufferPtr& out, int32_t) {
    // Null means the input was copied because the sizes are equal, or nothing of out lies inside
    // the output image. An unknown type raises no error in those cases.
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

template <class T> ZebRectBufferPtr ZebResampleOpT<T>::fetchRegion(const ZebRectBufferPtr& out) {
    const ZebPixelRect r =
        inputRect(image->width(), image->height(), outWidth, outHeight, type, out->rect());
    // The input's bands the output reads: extra output bands read its last.
    const int32_t bands = std::min(out->dataOrg()->numBands(), inputBands());
    ZebRectBufferPtr region(
        new ZebRectBuffer(r, bands, ZebLayout::BAND_SEQUENTIAL, ZebDataType::of<T>()));
    // The fill comes first because replicateEdges copies image pixels already in the region.
    // Enlarging 4 rows to 8, output row 0 samples y = -0.25 and needs row -1, which becomes a copy
    // of row 0.
    image->fillRWBuffer(region, true);
    replicateEdges<T>(region);
    const bool bicubic = type == ZebResamplingType::BICUBIC;
    // Bilinear walks elements of the region, bicubic a row of doubles.
    const int32_t stride = bicubic ? 1 : region->dataOrg()->byteOffset(1, 0);
    // The stride follows from layout and type, not from the rectangle, so tables built for one
    // rectangle serve the others. rowFraction reads yIndex, so this must precede the kernel loops.
    buildTablesOnce(stride, [&] {
        if (bicubic)
            buildBicubicTables(stride);
        else
            buildBilinearTables(stride);
    });
    return region;
}

template <class T> double ZebResampleOpT<T>::rowFraction(int32_t j, int32_t inHeight) const {
    // The integer numerator makes a whole position give exactly 0.0, which the kernels test for.
    // With 4 input and 8 output rows, j = 2 has yIndex 0 and numerator 5 * 4 - 1 * 8 = 12, so ty =
    // 12 / 16 = 0.75.
    const int64_t numerator =
        (2 * int64_t{j} + 1) * inHeight - (2 * int64_t{yIndex[j]} + 1) * int64_t{outHeight};
    return static_cast<double>(numerator) / (2.0 * outHeight);
}

template <class T> void ZebResampleOpT<T>::resampleBilinear(const ZebRectBufferPtr& out) {
    const ZebSimpleDataOrg& outOrg = zebResampleElements(out, ZebDataType::of<T>());
    const ZebPixelRect o = out->rect();
    if (o.isEmpty())
        return;
    ZebRectBufferPtr region = fetchRegion(out);
    const ZebSimpleDataOrg& regionOrg = zebResampleElements(region, ZebDataType::of<T>());
    const ZebPixelRect r = region->rect();
    const int32_t inHeight = image->height();
    const double* wx = xWeights.as<double>();
    const unsigned char* source = region->data();
    unsigned char* target = out->data();
    const intptr_t pixel = regionOrg.pixelStep();
    const intptr_t line = regionOrg.lineStep();
    const intptr_t outPixel = outOrg.pixelStep();
    const int32_t bands = outOrg.numBands();

    for (int32_t j = o.y; j < o.y + o.height; ++j) {
        const double ty = rowFraction(j, inHeight);
        const intptr_t row = (yIndex[j] - r.y) * line;
        for (int32_t b = 0; b < bands; ++b) {
            const unsigned char* band =
                source + regionOrg.bandOffset(zebSourceBand(b, regionOrg.numBands())) + row;
            unsigned char* element = target + (j - o.y) * outOrg.lineStep() + outOrg.bandOffset(b);
            intptr_t column = (xIndex[o.x] - r.x) * pixel;
            for (int32_t x = o.x; x < o.x + o.width; ++x, element += outPixel) {
                const unsigned char* p = band + column;
                // This is the byte distance to the next column's source pixel. The table has
                // outWidth + 1 entries, so the lookup after the last column stays in range.
                column += xStep[x + 1];
                const T a = load<T>(p);
                const double w = wx[x];
                double v;
                // The zero cases also keep reads inside the region, which ends at ceil(x) and
                // ceil(y) of its last pixel. Reducing 3 columns to 1 samples x = 1, the region is
                // that single column, and p + pixel would lie past it.
                if (ty == 0.0) {
                    if (w == 0.0) {
                        store<T>(element, a);
                        continue;
                    }
                    v = a + difference<T>(load<T>(p + pixel), a) * w;
                } else if (w == 0.0) {
                    v = a + difference<T>(load<T>(p + line), a) * ty;
                } else {
                    const T c = load<T>(p + line);
                    const double top = a + difference<T>(load<T>(p + pixel), a) * w;
                    const double bottom = c + difference<T>(load<T>(p + line + pixel), c) * w;
                    v = top + (bottom - top) * ty;
                }
                store<T>(element, zebRoundResult<T>(v));
            }
        }
    }
}

// Each output row and band is filtered vertically over the whole region width into row, then
// horizontally from there. The values stay double between the passes, so rounding happens once.
template <class T> void ZebResampleOpT<T>::resampleBicubic(const ZebRectBufferPtr& out) {
    const ZebSimpleDataOrg& outOrg = zebResampleElements(out, ZebDataType::of<T>());
    const ZebPixelRect o = out->rect();
    if (o.isEmpty())
        return;
    ZebRectBufferPtr region = fetchRegion(out);
    const ZebSimpleDataOrg& regionOrg = zebResampleElements(region, ZebDataType::of<T>());
    const ZebPixelRect r = region->rect();
    const int32_t inHeight = image->height();
    const double* wx = xWeights.as<double>();
    const unsigned char* source = region->data();
    unsigned char* target = out->data();
    const intptr_t pixel = regionOrg.pixelStep();
    const intptr_t line = regionOrg.lineStep();
    const intptr_t outPixel = outOrg.pixelStep();
    const int32_t bands = outOrg.numBands();
    const double low = static_cast<double>(minValue);
    const double high = static_cast<double>(maxValue);

    // The three zeros after the region's columns are the taps one past its
    // last column that a whole last position reads at weight 0.
    auto values = std::make_unique<double[]>(static_cast<size_t>(r.width) + 3);
    double* row = values.get();

    for (int32_t j = o.y; j < o.y + o.height; ++j) {
        const double ty = rowFraction(j, inHeight);
        const double wy0 = ZebCubicWeight0(ty);
        const double wy1 = ZebCubicWeight1(ty);
        const double wy2 = ZebCubicWeight2(ty);
        const double wy3 = ZebCubicWeight3(ty);
        const intptr_t centre = (yIndex[j] - r.y) * line;
        for (int32_t b = 0; b < bands; ++b) {
            const unsigned char* band =
                source + regionOrg.bandOffset(zebSourceBand(b, regionOrg.numBands())) + centre;
            for (int32_t k = 0; k < r.width; ++k) {
                const unsigned char* e = band + k * pixel;
                // At a whole y only the centre row has weight, and e + 2 * line may lie below the
                // region.
                if (ty == 0.0) {
                    row[k] = static_cast<double>(load<T>(e));
                    continue;
                }
                row[k] = wy0 * load<T>(e - line) + wy1 * load<T>(e) + wy2 * load<T>(e + line) +
                         wy3 * load<T>(e + 2 * line);
            }
            unsigned char* element = target + (j - o.y) * outOrg.lineStep() + outOrg.bandOffset(b);
            // The region starts one column before floor(x) of the first output column, so p begins
            // at the first tap.
            intptr_t p = xIndex[o.x] - r.x - 1;
            for (int32_t x = o.x; x < o.x + o.width; ++x, element += outPixel) {
                const double* w = wx + 4 * static_cast<intptr_t>(x);
                const double v =
                    row[p] * w[0] + row[p + 1] * w[1] + row[p + 2] * w[2] + row[p + 3] * w[3];
                // The bicubic xStep holds the column distance less 3, so the 3 is added back: for
                // a distance of 2 the table has -1 and p grows by 2.
                p += 3 + xStep[x + 1];
                // Catmull-Rom weights can overshoot: samples 0, 255, 255, 0 at fraction 0.5 give
                // 286.875. The comparison is made in double, before the conversion to T could
                // overflow.
                if (v < low)
                    store<T>(element, minValue);
                else if (v > high)
                    store<T>(element, maxValue);
                else
                    store<T>(element, zebRoundResult<T>(v));
            }
        }
    }
}

// The template bodies are in this source file, so a further T needs its own instantiation here to
// link.
template class ZebResampleOpT<unsigned char>;
template class ZebResampleOpT<short int>;
template class ZebResampleOpT<float>;
