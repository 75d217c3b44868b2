/*
 * Holds the geometry shared by resampling ops: which input pixels an output pixel reads, with what
 * weights, and how the input region is fetched. The constructor records the input's size and
 * stride and builds the NEAREST tables; the builders for the other types make index, step and
 * weight tables and publish the table key last. A call goes through resampleTarget, which either
 * finishes the work by copying or returns the part left to compute. fetchInput relies on the index
 * tables, so they must exist before it is called.
 */
#include "ZebResampleOpBase.h"

#include "ZebCubicWeight.h"
#include "ZebEdgeReplication.h"
#include "ZebResampleKernelSupport.h"

#include "ZebCoreMiscFunctions.h"
#include "ZebError.h"

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

namespace {

// Floor division; every numerator of an output pixel inside the output image
// is positive, where this is the truncating division.
int64_t floorDiv(int64_t a, int64_t b) {
    // C++ division truncates toward zero, so a negative inexact quotient is one too high: -3 / 4
    // gives 0 and becomes -1.
    const int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

// The index offset: 0 NEAREST, 2 BICUBIC naming its first tap, 1 otherwise.
int32_t indexOffset(int32_t type, bool firstTapIndex) {
    // For BICUBIC, offset 1 names the second of the four taps, the pixel at or left of the centre,
    // and offset 2 the first.
    if (type == ZebResamplingType::NEAREST)
        return 0;
    return type == ZebResamplingType::BICUBIC && firstTapIndex ? 2 : 1;
}

} // namespace

ZebResampleOpBase::ZebResampleOpBase(const Zeb2DImagePtr& input, int32_t outWidth_,
                                     int32_t outHeight_, ZebResamplingType::Enum type_)
    : type(type_), image(input), outWidth(outWidth_), outHeight(outHeight_), elementSize(0),
      widthRatio(0) {
    // Bytes from one input pixel to the next; it stays 0 without an image or an organisation.
    int32_t stride = 0;
    if (image) {
        if (const ZebDataOrgPtr& org = image->dataOrg()) {
            elementSize = org->dataType().size();
            stride = org->byteOffset(1, 0);
        }
        tableKey.publish(image->width(), image->height(), stride);
    }
    // A whole-number ratio: 1000 input columns to 300 gives 3, and enlarging gives 0. The test
    // avoids a division by zero.
    if (outWidth >= 1)
        widthRatio = inputWidth() / outWidth;
    if (type == ZebResamplingType::NEAREST)
        buildNearestTables(stride);
}

ZebResampleOpBase::~ZebResampleOpBase() {
    image.release();
}

// Clears the key published by the constructor, so that a later lookup for the real input size does
// not take unbuilt tables for finished ones. NEAREST is left alone because its tables already
// exist.
void ZebResampleOpBase::deferTables() {
    if (type != ZebResamplingType::BILINEAR && type != ZebResamplingType::BICUBIC)
        return;
    // buildFloatTables measures the fraction from xIndex, which must name the second tap for the
    // fraction to lie in [0, 1).
    firstTapIndex = false;
    tableKey.publish(0, 0, 0);
}

void ZebResampleOpBase::indexTable(int32_t inSize, int32_t outSize, int32_t offset,
                                   int32_t* index) const {
    // Output pixel i has its centre at inSize * (2i + 1) / (2 * outSize) in input pixels. Keeping
    // numerator and denominator as 64-bit integers makes the floor exact.
    const int64_t denominator = 2 * int64_t{outSize};
    int64_t numerator = inSize; // inSize * (2i + 1)
    for (int32_t i = 0; i < outSize; ++i, numerator += 2 * int64_t{inSize}) {
        // Enlarging 4 to 8, NEAREST gives 4/16 = 0, 12/16 = 0, 20/16 = 1. With offset 1 the other
        // branch gives 12/16 - 1 = -1, 20/16 - 1 = 0, 28/16 - 1 = 0, so an index can lie just
        // outside the image.
        if (type == ZebResamplingType::NEAREST)
            index[i] = static_cast<int32_t>(numerator / denominator);
        else
            index[i] = static_cast<int32_t>((outSize + numerator) / denominator) - offset;
    }
    index[outSize] = 0;
}

// rewind is the number of bytes a kernel has already moved within a column; it is taken off each
// step between columns.
void ZebResampleOpBase::buildIndexTables(int32_t stride, int32_t rewind) {
    if (outWidth < 1 || outHeight < 1)
        return;
    const int32_t offset = indexOffset(type, firstTapIndex);
    // The tables are filled in locals and moved into the members at the end, so a failed
    // allocation leaves the old ones in place.
    auto columns = std::make_unique<int32_t[]>(static_cast<size_t>(outWidth) + 1);
    auto rows = std::make_unique<int32_t[]>(static_cast<size_t>(outHeight) + 1);
    auto steps = std::make_unique<int32_t[]>(static_cast<size_t>(outWidth) + 1);
    indexTable(inputWidth(), outWidth, offset, columns.get());
    indexTable(inputHeight(), outHeight, offset, rows.get());
    steps[0] = 0;
    // With a stride of 6 bytes, going from input column 1 to 3 is a step of 12. Columns that share
    // an index get 0, less the rewind.
    for (int32_t k = 1; k < outWidth; ++k)
        steps[k] = static_cast<int32_t>(int64_t{stride} * (columns[k] - columns[k - 1]) - rewind);
    steps[outWidth] = 0;
    xIndex = std::move(columns);
    yIndex = std::move(rows);
    xStep = std::move(steps);
}

void ZebResampleOpBase::buildNearestTables(int32_t stride) {
    buildIndexTables(stride, 0);
}

void ZebResampleOpBase::buildFloatTables(int32_t stride, bool bicubic) {
    if (outWidth < 1 || outHeight < 1)
        return;
    const int32_t taps = bicubic ? 4 : 1;
    // Allocated before the index tables are replaced, so failure here changes no member.
    ZebResampleWeights weights =
        ZebResampleWeights::make<double>(static_cast<size_t>(outWidth) * taps);
    buildIndexTables(stride, 0);
    const int32_t inWidth = inputWidth();
    const double denominator = 2.0 * outWidth;
    double* w = weights.as<double>();
    for (int32_t i = 0; i < outWidth; ++i) {
        // Distance from the centre of input pixel xIndex[i] to the output centre, in units of 1 /
        // (2 * outWidth). For 4 columns enlarged to 8, column 1 has index 0: 3 * 4 - 1 * 8 = 4,
        // and t = 4 / 16 = 0.25.
        const int64_t numerator =
            (2 * int64_t{i} + 1) * inWidth - (2 * int64_t{xIndex[i]} + 1) * int64_t{outWidth};
        const double t = static_cast<double>(numerator) / denominator;
        if (!bicubic) {
            w[i] = t;
            continue;
        }
        w[4 * i] = ZebCubicWeight0(t);
        w[4 * i + 1] = ZebCubicWeight1(t);
        w[4 * i + 2] = ZebCubicWeight2(t);
        w[4 * i + 3] = ZebCubicWeight3(t);
    }
    // At a stride of 2, neighbouring input columns are a step of 2 apart, which becomes 2 - 6 =
    // -4: from the fourth tap back to the next column's first.
    if (bicubic) {
        // The kernel has already walked the four taps of the previous column.
        for (int32_t k = 1; k < outWidth; ++k)
            xStep[k] -= 3 * stride;
    }
    xWeights = std::move(weights);
    // Must stay last: buildTablesOnce tests the key before taking its lock, so a matching key
    // tells other threads that the tables are complete.
    tableKey.publish(inWidth, inputHeight(), stride);
}

void ZebResampleOpBase::buildBilinearTables(int32_t stride) {
    buildFloatTables(stride, false);
}

void ZebResampleOpBase::buildBicubicTables(int32_t stride) {
    buildFloatTables(stride, true);
}

void ZebResampleOpBase::setFixedPointRange(int32_t a, int32_t b) {
    // Widened to 64 bits, so that the absolute value of the lowest 32-bit integer and the + 1
    // below do not overflow.
    const int64_t largest = std::max(std::llabs(a), std::llabs(b));
    double range = static_cast<double>(largest + 1);
    if (range < 256.0)
        range = 256.0;
    // Two values in range differ by less than 2 * range, so that difference times a factor of up
    // to n fits in 32 bits. For -32768 to 32767, range is 32769 and n is 32767.
    const auto n = static_cast<int32_t>(2147483647.0 / (2.0 * range));
    fixedShift = ZebLog2(n);
    fixedOne = int32_t{1} << fixedShift;
}

ZebPixelRect ZebResampleOpBase::inputRect(int32_t inWidth, int32_t inHeight, int32_t outWidth,
                                          int32_t outHeight, int32_t type,
                                          const ZebPixelRect& outRect) {
    if (type < 0 || type >= ZebResamplingType::count) {
        std::string text = "Resampling type ";
        text += ZebResamplingType::name(type);
        text += " is not supported";
        throw ZebError(9, text, "ZebResampleOp.cpp", 173);
    }
    if (outWidth < 1 || outHeight < 1)
        ZEB_THROW(13, "output width, height, or both cannot be < 1");
    // An empty request keeps its position and gets size 0; the formulas below assume at least one
    // pixel.
    if (outRect.isEmpty())
        return ZebPixelRect(outRect.x, outRect.y, 0, 0);

    // One axis: the first and last input pixel, in 64 bits.
    auto axis = [type](int64_t in, int64_t out, int64_t first, int64_t count, int64_t& low,
                       int64_t& high) {
        const int64_t denominator = 2 * out;
        const int64_t start = in * (2 * first + 1);
        const int64_t end = in * (2 * (first + count) - 1);
        // Nearest needs just the pixels holding the first and last output centres.
        if (type == ZebResamplingType::NEAREST) {
            low = floorDiv(start, denominator);
            high = floorDiv(end, denominator);
            return;
        }
        const int64_t margin = type == ZebResamplingType::BICUBIC ? 1 : 0;
        // The - 1 in high drops a right neighbour of weight zero. At equal sizes of 4, start is 4
        // and end 28, giving low = 8/8 - 1 = 0 and high = 31/8 = 3, where 32/8 would add column 4.
        // BICUBIC widens both ends by one. The result is not clipped to the image.
        low = floorDiv(out + start, denominator) - 1 - margin;
        high = floorDiv(end + out - 1, denominator) + margin;
    };
    int64_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    axis(inWidth, outWidth, outRect.x, outRect.width, x0, x1);
    axis(inHeight, outHeight, outRect.y, outRect.height, y0, y1);
    return ZebPixelRect(static_cast<int32_t>(x0), static_cast<int32_t>(y0),
                        static_cast<int32_t>(x1 - x0 + 1), static_cast<int32_t>(y1 - y0 + 1));
}

ZebRectBufferPtr ZebResampleOpBase::fetchInput(const ZebRectBufferPtr& out, ZebDataType elementType,
                                               int32_t scratchElementSize, ZebLayout layout) {
    const ZebPixelRect& r = out->rect();
    const int64_t inWidth = keyWidth();
    const int64_t inHeight = keyHeight();
    // The far edge follows the same formula as inputRect, with one more pixel for the outer cubic
    // tap. The near edge comes from the tables, so for BICUBIC it includes the first tap only if
    // they were built with firstTapIndex.
    const int64_t extra = type == ZebResamplingType::BILINEAR ? 0 : 1;
    const int64_t x0 = xIndex[r.x];
    const int64_t y0 = yIndex[r.y];
    const int64_t x1 =
        (inWidth * (2 * (int64_t{r.x} + r.width) - 1) + outWidth - 1) / (2 * int64_t{outWidth}) +
        extra;
    const int64_t y1 = (inHeight * (2 * (int64_t{r.y} + r.height) - 1) + outHeight - 1) /
                           (2 * int64_t{outHeight}) +
                       extra;
    const int64_t cols = x1 - x0 + 1;
    const int64_t rows = y1 - y0 + 1;
    const int32_t bands = image->dataOrg() ? image->dataOrg()->numBands() : 1;
    // The pixels start after a scratch row of cols elements and 16 bytes. For 10 columns, 5 rows,
    // one 2-byte band and 4-byte scratch elements, offset is 56 and minimum 6 * 10 * 2 + 56 + 16 =
    // 192, which includes one spare row.
    const int64_t offset = cols * scratchElementSize + 16;
    const int64_t minimum = (rows + 1) * cols * bands * elementType.size() + offset + 16;
    // Tested in 64 bits before the casts below, which would otherwise cut off a larger size.
    if (minimum > std::numeric_limits<int32_t>::max()) {
        char text[96];
        snprintf(text, sizeof text, "Failed to allocate a memory buffer of size %lld bytes",
                 static_cast<long long>(minimum));
        ZEB_THROW(10, text);
    }
    ZebRectBufferPtr in(
        new ZebRectBuffer(static_cast<int32_t>(minimum), static_cast<int32_t>(offset),
                          ZebPixelRect(static_cast<int32_t>(x0), static_cast<int32_t>(y0),
                                       static_cast<int32_t>(cols), static_cast<int32_t>(rows)),
                          bands, layout, elementType));
    // The memory exists before the fill, so the image copies its pixels in and
    // never hands over a tile's (or a caller's) memory that the scratch row
    // would then overwrite.
    in->allocate();
    // The space after the last pixel lies outside the rectangle the image fills, so it is zeroed
    // to give reads beyond the last row defined values.
    const int64_t used = offset + in->dataOrg()->byteSize();
    std::memset(in->bufferStart() + used, 0, static_cast<size_t>(in->dataBuffer()->size() - used));
    image->fillRWBuffer(in, true);
    return in;
}

template <class T> void ZebResampleOpBase::replicateEdges(const ZebRectBufferPtr& region) const {
    // The image's own rectangle separates the real pixels of the region from those beyond its
    // edges.
    zebReplicateEdges<T>(region, image->pixelRect());
}

template void ZebResampleOpBase::replicateEdges<unsigned char>(const ZebRectBufferPtr&) const;
template void ZebResampleOpBase::replicateEdges<short int>(const ZebRectBufferPtr&) const;
template void ZebResampleOpBase::replicateEdges<float>(const ZebRectBufferPtr&) const;

ZebRectBufferPtr ZebResampleOpBase::clipToOutput(const ZebRectBufferPtr& out) const {
    return zebClipToImage(out, outWidth, outHeight);
}

template <class T>
ZebRectBufferPtr ZebResampleOpBase::resampleTarget(const ZebRectBufferPtr& out) const {
    // A null result tells the caller that nothing remains to compute, either because the pixels
    // were copied or because the clipped rectangle is empty.
    if (!image)
        ZEB_THROW(3, "The op does not refer to any Zeb2DImage");
    zebResampleElements(out, ZebDataType::of<T>());
    // At equal size each output centre falls on an input centre, so a plain copy replaces the
    // kernel. The fill covers the input's bands, and the extra ones are repeated afterwards from
    // the last of them.
    if (outWidth == image->width() && outHeight == image->height()) {
        image->fillRWBuffer(out, true);
        zebRepeatLastBand(out, inputBands());
        return ZebRectBufferPtr();
    }
    ZebRectBufferPtr target = clipToOutput(out);
    if (target->rect().isEmpty())
        return ZebRectBufferPtr();
    return target;
}

template ZebRectBufferPtr
ZebResampleOpBase::resampleTarget<unsigned char>(const ZebRectBufferPtr&) const;
template ZebRectBufferPtr
ZebResampleOpBase::resampleTarget<short int>(const ZebRectBufferPtr&) const;
template ZebRectBufferPtr ZebResampleOpBase::resampleTarget<float>(const ZebRectBufferPtr&) const;
