// The base every resampling op shares: the input image, the resampling type,
// the output size, the per-column and per-row tables that map output pixels to
// their source pixels and weights, the fixed-point scale of the integer ops,
// and the pieces the kernels are built from (input rectangle, table builders,
// input fetch, edge replication).
//
// Output pixel i of a direction samples the input at
//   x_i = (2i + 1) * inSize / (2 * outSize) - 1/2,
// pixel centres on pixel centres. Every index is computed from the integer
// numerator (2i + 1) * inSize and the denominator 2 * outSize, in 64 bits, so
// the scale factor never enters as an inexact fraction and large images do
// not overflow.
#pragma once

#include "ZebResampleTableKey.h"
#include "ZebResampleWeights.h"
#include "ZebResamplingType.h"

#include "Zeb2DImage.h"
#include "ZebDataType.h"
#include "ZebDataOrg.h"
#include "ZebOp.h"
#include "ZebPixelRect.h"
#include "ZebRectBuffer.h"

#include <cstdint>
#include <memory>

class ZebResampleOpBase : public virtual ZebImageOp {
public:
    using TableKey = ZebResampleTableKey;

    ~ZebResampleOpBase() override;

    // The input rectangle whose pixels the output rectangle `outRect` needs:
    // NEAREST the nearest source pixels of its first and last pixel, BILINEAR
    // floor(x) of the first to ceil(x) of the last, BICUBIC one pixel more on
    // every side. It may reach one (BILINEAR) or two (BICUBIC) pixels beyond
    // the input image. ZebError 9 "Resampling type <name> is not supported" for
    // a type outside 0..2; ZebError 13 for an output size below 1.
    static ZebPixelRect inputRect(int32_t inWidth, int32_t inHeight, int32_t outWidth,
                                  int32_t outHeight, int32_t type, const ZebPixelRect& outRect);

protected:
    // Stores the arguments; the key holds the image's size and pixel step,
    // elementSize the size of its element type, widthRatio inWidth div
    // outWidth. NEAREST builds its tables at once. An output width or height
    // below 1 builds no table and divides by nothing (the ops refuse such a
    // size in outputInfo); a null image leaves the key and sizes 0.
    ZebResampleOpBase(const Zeb2DImagePtr& image, int32_t outWidth, int32_t outHeight,
                      ZebResamplingType::Enum type);

    // BILINEAR and BICUBIC only: firstTapIndex := false and the key := 0, so
    // that the first process builds the tables and BICUBIC indexes floor(x).
    void deferTables();

    // Rebuilds xIndex, yIndex and xStep; xStep[k] = stride * (xIndex[k] -
    // xIndex[k - 1]) - rewind for 0 < k < outWidth, its ends 0. The index names
    // the nearest pixel (NEAREST), floor(x) (BILINEAR, and BICUBIC without
    // firstTapIndex) or floor(x) - 1 (BICUBIC with firstTapIndex).
    void buildIndexTables(int32_t stride, int32_t rewind);
    void buildNearestTables(int32_t stride);
    // The floating-point tables (index tables with rewind 0): BILINEAR one
    // double per column, the fraction t; BICUBIC four Catmull-Rom weights per
    // column and xStep less 3 * stride. Both publish the key (input size,
    // stride) after the tables are complete.
    void buildBilinearTables(int32_t stride);
    void buildBicubicTables(int32_t stride);
    // The MMX op's 16-bit lane tables (ZebResampleOpBaseMmxTables.cpp).
    void buildMmxBilinearTables(int32_t low, int32_t high);
    void buildMmxBicubicTables(int32_t low, int32_t high);
    // fixedShift and fixedOne from the range [a, b]: the largest power of two
    // with fixedOne * 2 * max(|a| + 1, |b| + 1, 256) <= 2^31 - 1.
    void setFixedPointRange(int32_t a, int32_t b);

    // The input of the fixed-point and MMX kernels for the output rectangle
    // of `out` (inside the output image): a buffer from the first tap the
    // tables name to the last tap of the last pixel, in `layout` and
    // `elementType`, filled from the input image. Its memory block is its own
    // (never a tile's) and starts with a scratch row of cols * scratchElementSize
    // + 16 bytes; one spare row and 16 bytes (cleared) follow the pixels, for
    // the taps one past the region that the kernels read at zero weight.
    // Parts outside the input image are left for replicateEdges.
    ZebRectBufferPtr fetchInput(const ZebRectBufferPtr& out, ZebDataType elementType,
                                int32_t scratchElementSize, ZebLayout layout);

    // Fills every pixel of `region` outside the input image with the image
    // pixel at its coordinates clamped into the image: left columns, top rows,
    // right columns, bottom rows, each copied with copyFill<T>. A region that
    // misses the image is left alone.
    template <class T> void replicateEdges(const ZebRectBufferPtr& region) const;

    // `out` itself when its rectangle lies inside the output image, else a
    // view of the part inside it (possibly empty).
    ZebRectBufferPtr clipToOutput(const ZebRectBufferPtr& out) const;

    // The first steps of an op's process for an output buffer of T: ZebError
    // 3 without an input image, 119 for a buffer that does not hold T; with
    // the size unchanged the input image fills `out` (the pass-through; bands
    // beyond the input's repeat its last band), else
    // `out` clipped to the output image is what remains to compute. Null when
    // nothing remains.
    template <class T> ZebRectBufferPtr resampleTarget(const ZebRectBufferPtr& out) const;

    // The fields, in the order of the op's record.
    int32_t type;        // ZebResamplingType
    Zeb2DImagePtr image; // the input image
    TableKey tableKey;   // width, height (and stride, below)
    int32_t outWidth;
    int32_t outHeight;
    int32_t elementSize;                        // bytes per element of the input
    int32_t widthRatio;                         // inWidth div outWidth
    std::unique_ptr<int32_t[]> xIndex;          // outWidth + 1, last 0
    std::unique_ptr<int32_t[]> yIndex;          // outHeight + 1, last 0
    std::unique_ptr<int32_t[]> xStep;           // outWidth + 1, ends 0
    std::unique_ptr<unsigned char[]> xFraction; // outWidth: 1 where t != 0
    std::unique_ptr<unsigned char[]> yFraction; // outHeight
    ZebResampleWeights xWeights;
    ZebResampleWeights yWeights;
    int32_t fixedOne = 1;
    int32_t fixedShift = 0;
    bool firstTapIndex = true;

    // The input size the tables were built for (the fixed-point and MMX ops
    // read it as the input size).
    int32_t keyWidth() const { return tableKey.width.load(std::memory_order_relaxed); }
    int32_t keyHeight() const { return tableKey.height.load(std::memory_order_relaxed); }
    // The input image's current size (0 without an image).
    int32_t inputWidth() const { return image ? image->width() : 0; }
    int32_t inputHeight() const { return image ? image->height() : 0; }
    // The input image's band count (1 without an organisation).
    int32_t inputBands() const {
        return image && image->dataOrg() ? image->dataOrg()->numBands() : 1;
    }

private:
    // Index tables of one direction into fresh arrays.
    void indexTable(int32_t inSize, int32_t outSize, int32_t offset, int32_t* index) const;
    void buildFloatTables(int32_t stride, bool bicubic);
};
