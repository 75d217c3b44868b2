/*
 * Resamples an image in two passes with weight functions supplied by the caller. outputInfo checks
 * the setup and element type and describes the result; process fetches the input rectangle it
 * needs, replicates the image's edges into the part outside, then turns each output row into one
 * row of double column sums and weights those across. The index tables and horizontal weights are
 * built once under a lock and shared by later calls, while vertical weights are computed per row.
 * Rectangle, tables and weights must agree on the tap positions, which is why they share centreTap
 * and distance.
 */
#include "ZebResampleUserOp.h"

#include "ZebEdgeReplication.h"
#include "ZebResampleKernelSupport.h"

#include "ZebDataType.h"
#include "ZebError.h"
#include "ZebSimpleDataOrg.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Taps before the centre, the centre and taps after it add up to the support. An even support has
// its extra tap after: 4 taps give 1 and 2, 3 taps give 1 and 1.
int32_t tapsBefore(int32_t taps) {
    return (taps - 1) / 2;
}
int32_t tapsAfter(int32_t taps) {
    return taps / 2;
}

bool supportValid(int32_t taps) {
    return taps >= 1 && taps <= ZebResampleUserOp::kMaxTaps;
}

// The limit is spelled out here and must follow kMaxTaps.
const char kSupportText[] = "Interpolation support must be from 1 to 1024 taps";
const char kSizeText[] = "output width, height, or both cannot be < 1";

// Copies bytes because elements are addressed by byte steps, which need not suit T's alignment.
template <class T> T load(const unsigned char* p) {
    T value;
    std::memcpy(&value, p, sizeof(T));
    return value;
}

template <class T> void store(unsigned char* p, T value) {
    std::memcpy(p, &value, sizeof(T));
}

} // namespace

// Nothing is checked or built here; outputInfo and process refuse bad arguments later.
ZebResampleUserOp::ZebResampleUserOp(const Zeb2DImagePtr& image_, int32_t outWidth_,
                                     int32_t outHeight_, ZebInterpolationFunction xFunction_,
                                     int32_t xTaps_, ZebInterpolationFunction yFunction_,
                                     int32_t yTaps_)
    : image(image_), outWidth(outWidth_), outHeight(outHeight_), xFunction(xFunction_),
      yFunction(yFunction_), xTaps(xTaps_), yTaps(yTaps_),
      xCentreOffset(xTaps_ % 2 != 0 ? 2 * outWidth_ : outWidth_),
      yCentreOffset(yTaps_ % 2 != 0 ? 2 * outHeight_ : outHeight_) {}

ZebResampleUserOp::~ZebResampleUserOp() {
    image.release();
}

// The sample position is in * (2i + 1) / (2 * out). An odd support takes the pixel containing it,
// an even one the last pixel whose centre is not beyond it. Subtracting 1 after the division keeps
// the dividend positive, so truncation acts as floor. Going from 4 to 8 with 4 taps, i = 3 gives
// 36 / 16 - 1 = 1 and i = 0 gives -1.
int64_t ZebResampleUserOp::centreTap(int64_t i, int64_t in, int64_t out, int32_t taps) {
    const int64_t offset = taps % 2 != 0 ? 2 * out : out;
    return (in * (2 * i + 1) + offset) / (2 * out) - 1;
}

// Positive when the sample lies past the centre tap. For i = 3 from 4 to 8 with centre 1 it is (28
// - 24) / 16 = 0.25. The numerator is exact in integers, so only the conversion and division can
// round.
double ZebResampleUserOp::distance(int64_t i, int64_t in, int64_t out, int64_t centre) {
    return static_cast<double>(in * (2 * i + 1) - out * (2 * centre + 1)) /
           static_cast<double>(2 * out);
}

ZebPixelRect ZebResampleUserOp::inputRect(int32_t inWidth, int32_t inHeight, int32_t outWidth,
                                          int32_t outHeight, int32_t xTaps, int32_t yTaps,
                                          const ZebPixelRect& outRect) {
    if (!supportValid(xTaps) || !supportValid(yTaps))
        ZEB_THROW(13, kSupportText);
    if (outWidth < 1 || outHeight < 1)
        ZEB_THROW(13, kSizeText);
    // An empty rectangle has no last column or row to measure from.
    if (outRect.isEmpty())
        return ZebPixelRect(outRect.x, outRect.y, 0, 0);
    const int64_t x0 = centreTap(outRect.x, inWidth, outWidth, xTaps) - tapsBefore(xTaps);
    // Widened before adding, so x + width cannot overflow 32 bits. Enlarging 4 columns to 8 with 4
    // taps needs columns -2 to 5.
    const int64_t x1 =
        centreTap(int64_t{outRect.x} + outRect.width - 1, inWidth, outWidth, xTaps) +
        tapsAfter(xTaps);
    const int64_t y0 = centreTap(outRect.y, inHeight, outHeight, yTaps) - tapsBefore(yTaps);
    const int64_t y1 =
        centreTap(int64_t{outRect.y} + outRect.height - 1, inHeight, outHeight, yTaps) +
        tapsAfter(yTaps);
    return ZebPixelRect(static_cast<int32_t>(x0), static_cast<int32_t>(y0),
                        static_cast<int32_t>(x1 - x0 + 1), static_cast<int32_t>(y1 - y0 + 1));
}

// Returns true when the setup is refused, with the first problem found placed in info rather than
// thrown.
bool ZebResampleUserOp::refuseSetup(ZebOpInfo& info) const {
    const char* text = nullptr;
    if (!xFunction || !yFunction)
        text = "No interpolation function";
    else if (!supportValid(xTaps) || !supportValid(yTaps))
        text = kSupportText;
    else if (outWidth < 1 || outHeight < 1)
        text = kSizeText;
    if (!text)
        return false;
    info.setError(ZebError(13, text, "ZebResampleUserOp.cpp", __LINE__));
    return true;
}

void ZebResampleUserOp::buildTablesOnce() {
    const int32_t inWidth = image->width();
    const int32_t inHeight = image->height();
    // The usual path takes no lock: a matching key guarantees that the finished tables are
    // visible.
    if (tableKey.matches(inWidth, inHeight, 1))
        return;
    VxcMutexLock guard(tableLock);
    // Another thread may have built the tables while this one waited for the lock.
    if (tableKey.matches(inWidth, inHeight, 1))
        return;
    if (tableKey.built())
        ZEB_THROW(13, "The input image no longer has the size the resample tables were built for");

    // Built in locals and moved into the members at the end. If an allocation or the caller's
    // function throws, no key is published and a later call can try again.
    auto columns = std::make_unique<int32_t[]>(static_cast<size_t>(outWidth) + 1);
    auto rows = std::make_unique<int32_t[]>(static_cast<size_t>(outHeight) + 1);
    auto steps = std::make_unique<int32_t[]>(static_cast<size_t>(outWidth) + 1);
    auto weights = std::make_unique<double[]>(static_cast<size_t>(outWidth) * xTaps);
    const int32_t before = tapsBefore(xTaps);
    for (int32_t i = 0; i < outWidth; ++i) {
        const int64_t centre = centreTap(i, inWidth, outWidth, xTaps);
        columns[i] = static_cast<int32_t>(centre);
        const double d = distance(i, inWidth, outWidth, centre);
        // The argument is the tap's centre minus the sample position. With 4 taps and d = 0.25 the
        // function sees -1.25, -0.25, 0.75 and 1.75.
        for (int32_t j = 0; j < xTaps; ++j)
            weights[static_cast<size_t>(i) * xTaps + j] = xFunction((j - d) - before);
    }
    columns[outWidth] = 0;
    for (int32_t j = 0; j < outHeight; ++j)
        rows[j] = static_cast<int32_t>(centreTap(j, inHeight, outHeight, yTaps));
    rows[outHeight] = 0;
    steps[0] = 0;
    for (int32_t k = 1; k < outWidth; ++k)
        steps[k] = (columns[k] - columns[k - 1]) - xTaps;
    steps[outWidth] = 0;
    xIndex = std::move(columns);
    yIndex = std::move(rows);
    xStep = std::move(steps);
    xWeights = std::move(weights);
    // Must come after the moves, since readers use the tables without the lock once the key
    // matches. The stride of 1 also makes built() true.
    tableKey.publish(inWidth, inHeight, 1);
}

template <class T>
ZebResampleUserOpT<T>::ZebResampleUserOpT(const Zeb2DImagePtr& image_, int32_t outWidth_,
                                          int32_t outHeight_, ZebInterpolationFunction xFunction_,
                                          int32_t xTaps_, ZebInterpolationFunction yFunction_,
                                          int32_t yTaps_, T minValue_, T maxValue_)
    : ZebResampleUserOp(image_, outWidth_, outHeight_, xFunction_, xTaps_, yFunction_, yTaps_),
      minValue(minValue_), maxValue(maxValue_) {}

template <class T> ZebResampleUserOpT<T>::~ZebResampleUserOpT() = default;

template <class T> bool ZebResampleUserOpT<T>::outputInfo(ZebOpInfo& info, int32_t) {
    if (!outputInfoFrom2DImage(image.get(), info))
        return false;
    if (refuseSetup(info))
        return false;
    if (!(info.precision() == ZebDataType::of<T>())) {
        info.setError(ZebError(603,
                               "Inptut data type does not match expected type in "
                               "ZebResampleUserOpT<TYPE>::outputInfo(..)",
                               "ZebResampleUserOp.cpp", 350));
        return false;
    }
    zebDescribeResampledOutput(info, outWidth, outHeight);
    return true;
}

template <class T> void ZebResampleUserOpT<T>::process(const ZebRectBufferPtr& out, int32_t) {
    // The setup is tested again here because process may run without a preceding outputInfo.
    if (!image)
        ZEB_THROW(3, "The op does not refer to any Zeb2DImage");
    if (!xFunction || !yFunction)
        ZEB_THROW(13, "No interpolation function");
    const ZebSimpleDataOrg& outOrg = zebResampleElements(out, ZebDataType::of<T>());
    ZebRectBufferPtr target = zebClipToImage(out, outWidth, outHeight);
    const ZebPixelRect o = target->rect();
    const int32_t inWidth = image->width();
    const int32_t inHeight = image->height();
    // Called before the test for an empty output, so a bad support or size raises its error even
    // then.
    const ZebPixelRect r = inputRect(inWidth, inHeight, outWidth, outHeight, xTaps, yTaps, o);
    if (o.isEmpty())
        return;
    const int32_t bands = outOrg.numBands();
    // The input's bands the output reads: extra output bands read its last.
    const int32_t inBands = image->dataOrg() ? image->dataOrg()->numBands() : 1;
    // A four-band output of a three-band input fetches three bands, a one-band output just one.
    const int32_t regionBands = std::min(bands, inBands);
    ZebRectBufferPtr region(
        new ZebRectBuffer(r, regionBands, ZebLayout::BAND_SEQUENTIAL, ZebDataType::of<T>()));
    // The fill must come before the replication, which copies edge pixels outwards. The loops
    // below read the whole region without bounds checks.
    image->fillRWBuffer(region, true);
    zebReplicateEdges<T>(region, image->pixelRect());
    buildTablesOnce();

    const ZebSimpleDataOrg& regionOrg = zebResampleElements(region, ZebDataType::of<T>());
    const intptr_t pixel = regionOrg.pixelStep();
    const intptr_t line = regionOrg.lineStep();
    const int32_t xBefore = tapsBefore(xTaps);
    const int32_t yBefore = tapsBefore(yTaps);
    const bool fourTaps = xTaps == 4 && yTaps == 4;
    // The work rows belong to the call, so concurrent calls do not share them.
    std::vector<double> columns(static_cast<size_t>(r.width));
    std::vector<double> vertical(static_cast<size_t>(yTaps));
    const double low = static_cast<double>(minValue);
    const double high = static_cast<double>(maxValue);

    for (int32_t y = o.y; y < o.y + o.height; ++y) {
        const int64_t centre = yIndex[y];
        const double e = distance(y, inHeight, outHeight, centre);
        // Computed outside the lock: the function may run on several threads.
        if (fourTaps) {
            // The same arguments as the general loop, where yBefore is 1 for four taps.
            vertical[0] = yFunction(-1 - e);
            vertical[1] = yFunction(-e);
            vertical[2] = yFunction(1 - e);
            vertical[3] = yFunction(2 - e);
        } else {
            for (int32_t j = 0; j < yTaps; ++j)
                vertical[static_cast<size_t>(j)] = yFunction((j - e) - yBefore);
        }
        // The first tap's row relative to the region. It cannot be negative, because r starts at
        // the first tap of the first output row.
        const intptr_t firstRow = (centre - yBefore - r.y) * line;
        // Applies the steps of out to the clipped buffer, so zebClipToImage has to keep the
        // layout.
        unsigned char* outRow = target->data() + (y - o.y) * outOrg.lineStep();
        for (int32_t b = 0; b < bands; ++b) {
            const unsigned char* band =
                region->data() + regionOrg.bandOffset(zebSourceBand(b, regionBands)) + firstRow;
            // Sums every column of the region once, as neighbouring output pixels share taps.
            for (int32_t k = 0; k < r.width; ++k) {
                const unsigned char* s = band + k * pixel;
                double sum;
                if (fourTaps) {
                    const double s0 = load<T>(s);
                    const double s1 = load<T>(s + line);
                    const double s2 = load<T>(s + 2 * line);
                    const double s3 = load<T>(s + 3 * line);
                    // The order of these additions affects the last bits of the result, so
                    // rearranging them can change output.
                    sum = ((s3 * vertical[3] + s2 * vertical[2]) + s0 * vertical[0]) +
                          s1 * vertical[1];
                } else {
                    sum = 0.0;
                    for (int32_t j = 0; j < yTaps; ++j)
                        sum += static_cast<double>(load<T>(s + j * line)) *
                               vertical[static_cast<size_t>(j)];
                }
                columns[static_cast<size_t>(k)] = sum;
            }
            unsigned char* element = outRow + outOrg.bandOffset(b);
            for (int32_t x = o.x; x < o.x + o.width; ++x, element += outOrg.pixelStep()) {
                // Turns an image column into an index into columns. In the 4 to 8 example, x = 3
                // starts at 1 - 1 + 2 = 2.
                const double* v = columns.data() + (xIndex[x] - xBefore - r.x);
                const double* w = xWeights.get() + static_cast<size_t>(x) * xTaps;
                double result = 0.0;
                for (int32_t j = 0; j < xTaps; ++j)
                    result += v[j] * w[j];
                T value;
                // Clamping comes before rounding, so the conversion to T sees only values within
                // the limits. NaN fails both comparisons and reaches its own test. With minValue
                // 200 and maxValue 100, 150 gives 200 and 250 gives 100.
                if (result < low)
                    value = minValue;
                else if (result > high)
                    value = maxValue;
                else if (std::isnan(result))
                    value = minValue;
                else
                    value = zebRoundResult<T>(result);
                store<T>(element, value);
            }
        }
    }
}

// The template bodies are in this source file, so another element type needs its own line here.
template class ZebResampleUserOpT<unsigned char>;
template class ZebResampleUserOpT<short int>;
template class ZebResampleUserOpT<float>;
