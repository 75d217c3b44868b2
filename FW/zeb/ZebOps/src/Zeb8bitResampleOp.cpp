/*
 * Resamples 8-bit images bilinearly with table lookups in place of multiplications. The
 * constructor prepares one row of rounded products for each weight phase; buildTables then maps
 * every output column and row to an input index and a phase row, with null meaning that one sample
 * is taken unblended. resampleBilinear fetches the needed input region, extends its edges and
 * blends along the two axes in an order chosen by comparing input and output width. The index
 * tables depend on the input size and the region's pixel step, so they are built during
 * processing, not in the constructor.
 */
#include "Zeb8bitResampleOp.h"

#include "ZebResampleKernelSupport.h"

#include "VxcMutex.h"
#include "ZebError.h"
#include "ZebSimpleDataOrg.h"

#include <algorithm>
#include <vector>

int32_t Zeb8bitResampleOp::productTable[kSharedPhases][kRowLength];
std::atomic<bool> Zeb8bitResampleOp::productTableBuilt{false};

namespace {

// Guards the one fill of the shared product table; made on first use and
// deleted once at unload.
VxcMutex& productTableLock() {
    static VxcMutex lock;
    return lock;
}

// The cast truncates towards zero, so the half is added away from zero: 2.5 gives 3 and -2.5 gives
// -3, which keeps rising and falling differences symmetric.
int32_t roundHalfAway(double v) {
    return static_cast<int32_t>(v >= 0.0 ? v + 0.5 : v - 0.5);
}

// f(a, b, row) = a + T(p, b - a); a null row is phase 0.
inline unsigned char step(int32_t a, int32_t b, const int32_t* row) {
    // With a = 100, b = 200 and weight 0.25 the row holds 25 and the result is 125. Weights stay
    // below 1, so the result lies between a and b and the cast loses nothing.
    return static_cast<unsigned char>(row ? a + row[b - a] : a);
}

} // namespace

void Zeb8bitResampleOp::fillProductTable() {
    // The acquire pairs with the release store below: a thread that sees true also sees the filled
    // table, without taking the lock.
    if (productTableBuilt.load(std::memory_order_acquire))
        return;
    VxcMutexLock guard(productTableLock());
    // Another thread may have filled the table while this one waited; the lock already orders the
    // accesses, so a relaxed load is enough.
    if (productTableBuilt.load(std::memory_order_relaxed))
        return;
    for (int32_t p = 0; p < kSharedPhases; ++p)
        for (int32_t i = 0; i < kRowLength - 1; ++i)
            productTable[p][i] = roundHalfAway(p * 0.0625 * (i - 255));
    // Set only after the last product is written, since readers skip the lock once they see it.
    productTableBuilt.store(true, std::memory_order_release);
}

Zeb8bitResampleOp::Zeb8bitResampleOp(const Zeb2DImagePtr& image_, int32_t outWidth_,
                                     int32_t outHeight_, ZebResamplingType::Enum type_,
                                     int32_t phases_)
    : ZebResampleOp(image_, outWidth_, outHeight_, type_), phases(phases_) {
    // No phase means a division by zero and a negative table size.
    if (phases < 1)
        ZEB_THROW(13, "The 8-bit resample needs at least one weight phase");
    // A count no row can use would only allocate rows of products.
    if (phases > kMaxPhases)
        ZEB_THROW(13, "The 8-bit resample takes at most 512 weight phases");
    deferTables();
    phaseRows = std::make_unique<const int32_t*[]>(static_cast<size_t>(phases));
    // Ops with this phase count share one static table and allocate no products of their own.
    if (phases == kSharedPhases) {
        fillProductTable();
        // The pointer is set 255 entries into the row so that differences from -255 to 255 index
        // it directly.
        for (int32_t p = 0; p < phases; ++p)
            phaseRows[p] = productTable[p] + 255;
        return;
    }
    m_ownRows = std::make_unique<int32_t[]>(static_cast<size_t>(phases) * kRowLength);
    for (int32_t p = 0; p < phases; ++p) {
        int32_t* row = m_ownRows.get() + static_cast<size_t>(p) * kRowLength;
        // p is made a double before dividing, as an integer quotient would be 0 for every phase.
        // Phase 1 of 4 with difference -2 gives -0.5, stored as -1.
        for (int32_t i = 0; i < kRowLength - 1; ++i)
            row[i] = roundHalfAway(static_cast<double>(p) / phases * (i - 255));
        phaseRows[p] = row + 255;
    }
}

Zeb8bitResampleOp::~Zeb8bitResampleOp() = default;

bool Zeb8bitResampleOp::outputInfo(ZebOpInfo& info, int32_t) {
    if (!outputInfoFrom2DImage(image.get(), info))
        return false;
    if (!(info.precision() == ZebDataType::UCHAR)) {
        info.setError(ZebError(603, "U8 data is required to use the Zeb8bitResample processing",
                               "Zeb8bitResampleOp.cpp", 712));
        return false;
    }
    // buildTables divides by twice the output size, so a zero size has to be refused.
    if (outWidth < 1 || outHeight < 1) {
        info.setError(ZebError(603, "output image width, height, or both cannot be < 1",
                               "Zeb8bitResampleOp.cpp", 718));
        return false;
    }
    zebDescribeResampledOutput(info, outWidth, outHeight);
    return true;
}

void Zeb8bitResampleOp::process(const ZebRectBufferPtr& out, int32_t) {
    switch (type) {
    case ZebResamplingType::BILINEAR:
        resampleBilinear(out);
        return;
    case ZebResamplingType::NEAREST:
        throw ZebError(9, "optimized 8-bit nearest-neighbor resample not yet supported",
                       "Zeb8bitResampleOp.cpp", 556);
    case ZebResamplingType::BICUBIC:
        throw ZebError(9, "optimized 8-bit bicubic resample not yet supported",
                       "Zeb8bitResampleOp.cpp", 565);
    default:
        throw ZebError(13, "Unrecognized Resample Type", "Zeb8bitResampleOp.cpp", 126);
    }
}

void Zeb8bitResampleOp::buildTables(int32_t stride) {
    const int32_t inWidth = inputWidth();
    const int32_t inHeight = inputHeight();
    // One direction: X[i] at or left of the sample position, its phase row,
    // and the next sample alone where the fraction rounds to a whole one.
    auto direction = [this](int64_t in, int64_t out, int32_t* index, const int32_t** rows) {
        for (int64_t i = 0; i < out; ++i) {
            // Pixel centres are matched in whole numbers: for 4 inputs and 8 outputs, i = 0 gives
            // 12 / 16 - 1 = -1 with fraction 0.75, and i = 1 gives 20 / 16 - 1 = 0 with fraction
            // 0.25. The numerator is positive, so the division rounds down, and subtracting 1
            // afterwards can yield -1.
            int64_t x = (out + in * (2 * i + 1)) / (2 * out) - 1;
            const double fraction =
                static_cast<double>(in * (2 * i + 1) - out * (2 * x + 1)) / static_cast<double>(2 * out);
            // Rounds to the nearest phase: with 16 phases 0.25 becomes 4, while 0.98 becomes 16, a
            // full step, and moves on to the next sample.
            const auto p = static_cast<int32_t>(fraction * phases + 0.5);
            rows[i] = nullptr;
            if (p >= phases)
                ++x;
            else if (p > 0)
                rows[i] = phaseRows[p];
            index[i] = static_cast<int32_t>(x);
        }
        index[out] = 0;
    };
    auto columns = std::make_unique<int32_t[]>(static_cast<size_t>(outWidth) + 1);
    auto rows = std::make_unique<int32_t[]>(static_cast<size_t>(outHeight) + 1);
    auto steps = std::make_unique<int32_t[]>(static_cast<size_t>(outWidth) + 1);
    auto columnRows = std::make_unique<const int32_t*[]>(static_cast<size_t>(outWidth));
    auto rowRows = std::make_unique<const int32_t*[]>(static_cast<size_t>(outHeight));
    direction(inWidth, outWidth, columns.get(), columnRows.get());
    direction(inHeight, outHeight, rows.get(), rowRows.get());
    steps[0] = 0;
    // Steps are byte distances between the input columns of neighbouring outputs; a step is 0
    // where enlarging uses the same column twice.
    for (int32_t k = 1; k < outWidth; ++k)
        steps[k] = stride * (columns[k] - columns[k - 1]);
    // The pixel loops read xStep[x + 1] even after the last output column, so this spare entry has
    // to exist.
    steps[outWidth] = 0;
    xIndex = std::move(columns);
    yIndex = std::move(rows);
    xStep = std::move(steps);
    columnWeightRows = std::move(columnRows);
    rowWeightRows = std::move(rowRows);
    // Published last, once all five arrays are in place for the key to describe.
    tableKey.publish(inWidth, inHeight, stride);
}

void Zeb8bitResampleOp::resampleBilinear(const ZebRectBufferPtr& out) {
    if (!image)
        ZEB_THROW(3, "The op does not refer to any Zeb2DImage");
    const ZebSimpleDataOrg& outOrg = zebResampleElements(out, ZebDataType::UCHAR);
    const int32_t inWidth = image->width();
    const int32_t inHeight = image->height();
    // Equal sizes put every sample exactly on an input pixel, so the image can fill the output
    // directly.
    if (inWidth == outWidth && inHeight == outHeight) {
        image->fillRWBuffer(out, true);
        zebRepeatLastBand(out, inputBands());
        return;
    }
    ZebRectBufferPtr target = clipToOutput(out);
    const ZebPixelRect o = target->rect();
    if (o.isEmpty())
        return;
    // Enlarging 4 columns to 8 makes the first output use input columns -1 and 0, so r may begin
    // outside the image; the offsets below are therefore taken relative to r.x and r.y.
    const ZebPixelRect r =
        inputRect(inWidth, inHeight, outWidth, outHeight, ZebResamplingType::BILINEAR, o);
    const int32_t inBands = image->dataOrg() ? image->dataOrg()->numBands() : 1;
    ZebRectBufferPtr region(
        new ZebRectBuffer(r, inBands, ZebLayout::BAND_SEQUENTIAL, ZebDataType::UCHAR));
    image->fillRWBuffer(region, true);
    // BILINEAR reaches at most one line beyond the image on each side.
    replicateEdges<unsigned char>(region);
    const ZebSimpleDataOrg& regionOrg = zebResampleElements(region, ZebDataType::UCHAR);
    // xStep holds byte distances, which makes the pixel step part of what the tables are built
    // for.
    const int32_t stride = regionOrg.pixelStep();
    buildTablesOnce(stride, [&] { buildTables(stride); });

    const unsigned char* source = region->data();
    const intptr_t line = regionOrg.lineStep();
    const intptr_t pixel = regionOrg.pixelStep();
    const int32_t bands = outOrg.numBands();
    const int32_t cachedWidth = keyWidth();
    // The temporary row of the enlarging case: one byte per input column
    // (at the region's pixel step) plus a spare one.
    std::vector<unsigned char> vertical;
    if (cachedWidth < outWidth)
        vertical.resize(static_cast<size_t>(r.width + 1) * static_cast<size_t>(pixel));

    for (int32_t y = o.y; y < o.y + o.height; ++y) {
        const int32_t* py = rowWeightRows[y];
        const intptr_t rowOffset = (yIndex[y] - r.y) * line;
        unsigned char* outRow = target->data() + (y - o.y) * outOrg.lineStep();
        for (int32_t b = 0; b < bands; ++b) {
            // Output bands beyond the input's last one repeat that last band.
            const unsigned char* upper =
                source + regionOrg.bandOffset(std::min(b, inBands - 1)) + rowOffset;
            // Read only where py is set; a row without a phase needs no line below it.
            const unsigned char* lower = upper + line;
            unsigned char* element = outRow + outOrg.bandOffset(b);
            const intptr_t outPixel = outOrg.pixelStep();
            intptr_t column = (xIndex[o.x] - r.x) * pixel;
            // With equal widths every column fraction is 0, so only the vertical blend is left.
            if (cachedWidth == outWidth) {
                for (int32_t x = o.x; x < o.x + o.width; ++x, element += outPixel) {
                    *element = step(upper[column], py ? lower[column] : 0, py);
                    column += xStep[x + 1];
                }
            } else if (cachedWidth < outWidth) {
                const unsigned char* v = upper;
                // Several output columns share an input column when enlarging, so each input
                // column is blended vertically once, and the horizontal pass reads the results. A
                // row without a phase skips the copy and reads the region directly.
                if (py) {
                    const int32_t first = xIndex[o.x];
                    int32_t last = xIndex[o.x + o.width - 1];
                    // A blended last column also reads its right neighbour, which must then be in
                    // the temporary row too.
                    if (columnWeightRows[o.x + o.width - 1])
                        ++last;
                    for (int32_t c = first; c <= last; ++c) {
                        // The row keeps the region's pixel spacing, so the same column offset and
                        // xStep fit both sources.
                        const intptr_t at = (c - r.x) * pixel;
                        vertical[static_cast<size_t>(at)] = step(upper[at], lower[at], py);
                    }
                    v = vertical.data();
                }
                for (int32_t x = o.x; x < o.x + o.width; ++x, element += outPixel) {
                    const int32_t* px = columnWeightRows[x];
                    *element = step(v[column], px ? v[column + pixel] : 0, px);
                    column += xStep[x + 1];
                }
            } else {
                // When reducing, many input columns are never used, so only the samples around
                // each output are blended, horizontally first. Each blend rounds to a byte, so
                // this order can differ slightly from the enlarging one.
                for (int32_t x = o.x; x < o.x + o.width; ++x, element += outPixel) {
                    const int32_t* px = columnWeightRows[x];
                    if (!px) {
                        *element = step(upper[column], py ? lower[column] : 0, py);
                    } else {
                        const unsigned char top = step(upper[column], upper[column + pixel], px);
                        *element = py ? step(top, step(lower[column], lower[column + pixel], px), py)
                                      : top;
                    }
                    column += xStep[x + 1];
                }
            }
        }
    }
}
