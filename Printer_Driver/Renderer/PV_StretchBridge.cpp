#include "PV_StretchBridge.h"

#include "DicomPdev.h"
#include "PV_EventLog.h"
#include "PV_Rgb555.h"
#include "PV_RowLoop.h"

#include "ZebMemorySinkOperation.h"
#include "ZebMemorySourceOperation.h"
#include "ZebResampleOpBase.h"
#include "ZebResampleOperation.h"

#include "ZebImageRenderParmsDesc.h"
#include "ZebRenderContext.h"
#include "ZebUnitInfo.h"
#include "ZebXySimpleRegion.h"

#include "ZebCoreMiscFunctions.h"
#include "ZebError.h"
#include "ZebCopyShuffle.h"
#include "ZebRectBuffer.h"
#include "ZebSimpleDataOrg.h"

#include "VxcError.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

// The largest byte size a framework buffer holds (its sizes are 32-bit).
constexpr int64_t kFrameworkMaxBytes = std::numeric_limits<int32_t>::max();
// The largest side of a scaled image. Whatever part of it is rendered, the
// framework keeps one tile slot per tile of the whole scaled image and the
// ops keep tables over its whole width and height: at this side some 40 MB,
// at four times it some 8 GB, and GDI's 28-bit coordinates would ask for
// far more. A film at 2400 dpi is some 40000 pixels a side.
constexpr int64_t kMaxScaledSide = int64_t(1) << 18;

// Runs a step of the stretch and reports what it throws: a core error with
// its display text, anything else without text. True when it returned.
template <typename Body> bool reportingFailures(Body&& body) noexcept {
    try {
        body();
        return true;
    } catch (const VxcError& error) {
        ReportOrDrop([&] { ReportResampleError(error.getText()); });
    } catch (...) {
        ReportOrDrop([] { ReportResampleUnknownError(); });
    }
    return false;
}

// ZebError 10 for a buffer the framework cannot hold, instead of an
// overflowing size.
void checkFrameworkSize(int64_t width, int64_t height, int64_t bytesPerPixel, const char* what) {
    if (width <= kFrameworkMaxBytes && height <= kFrameworkMaxBytes &&
        width * height <= kFrameworkMaxBytes / bytesPerPixel)
        return;
    ZEB_THROW(10, std::string("The ") + what + " of " + std::to_string(width) + " x " +
                      std::to_string(height) + " pixels is too large for a buffer");
}

// ZebError 10 for a scaled image whose op tables the framework cannot hold.
void checkScaledSize(int64_t width, int64_t height) {
    if (width <= kMaxScaledSide && height <= kMaxScaledSide)
        return;
    ZEB_THROW(10, "The stretch destination of " + std::to_string(width) + " x " +
                      std::to_string(height) + " pixels is too large to be resampled");
}

ZebResamplingType::Enum resamplingTypeOf(INT magnificationType) {
    switch (magnificationType) {
    case 0:
        return ZebResamplingType::BILINEAR;
    case 1:
        return ZebResamplingType::BICUBIC;
    default: // replicate, none
        return ZebResamplingType::NEAREST;
    }
}

// The source rows [first, end) that the rows of `region` of the scaled image
// read, as the resampling declares them, with two rows to spare: a band of a
// banded page converts and packs only its own part of the source, and the
// rows outside it are zero.
struct SourceRows {
    int32_t first = 0;
    int32_t end = 0;
};

SourceRows sourceRowsOf(int32_t sourceWidth, int32_t sourceHeight, int32_t destWidth,
                        int32_t destHeight, const PixelSpan& region, INT magnificationType) {
    const ZebPixelRect needed = ZebResampleOpBase::inputRect(
        sourceWidth, sourceHeight, destWidth, destHeight, resamplingTypeOf(magnificationType),
        ZebPixelRect(static_cast<int32_t>(region.left), static_cast<int32_t>(region.top),
                     static_cast<int32_t>(region.width()), static_cast<int32_t>(region.height())));
    SourceRows rows;
    rows.first = std::clamp<int64_t>(int64_t{needed.y} - 2, 0, sourceHeight);
    rows.end = std::clamp<int64_t>(int64_t{needed.y} + needed.height + 2, rows.first, sourceHeight);
    return rows;
}

// One row of 15-bit values into the surface: UnpackRgb555 of each value,
// its bytes in the surface's order (the reverse of the source buffer's).
// The 15-bit page mode codes 12-bit grey levels: a bicubic value outside
// 0..4095 (overshoot at an edge) would unpack to a bright speck or fill bits
// the page does not store, so it is clamped.
VX_ROW_LOOP void unpackRow(const int16_t* __restrict in, BYTE* __restrict out, int64_t pixels,
                           bool clampTwelveBits) {
    for (int64_t x = 0; x < pixels; ++x) {
        const int v = clampTwelveBits ? std::clamp<int>(in[x], 0, 4095) : in[x];
        out[3 * x] = static_cast<BYTE>((v >> 7) & 0xF8);
        out[3 * x + 1] = static_cast<BYTE>((v >> 2) & 0xF8);
        out[3 * x + 2] = static_cast<BYTE>(static_cast<unsigned>(v) << 3);
    }
}

// The rows of `visible` that lie in the surface, each written by `copyRow`
// (buffer row, the row's first surface byte, first buffer column, pixels).
template <typename CopyRow>
void forEachSurfaceRow(SURFOBJ* psoDest, const PixelSpan& visible, CopyRow&& copyRow) {
    const SurfacePixels dest(psoDest);
    const PixelSpan area = visible.intersect(PixelSpan::of(dest));
    for (int64_t y = area.top; y < area.bottom; ++y)
        if (BYTE* row = dest.row(y))
            copyRow(y - visible.top, row + area.left * 3, area.left - visible.left, area.width());
}

} // namespace

PixelSpan StretchVisibleArea(SURFOBJ* psoDest, const RECTL& dest, const CLIPOBJ* pco) {
    PixelSpan area = PixelSpan::of(dest).intersect(PixelSpan::of(SurfacePixels(psoDest)));
    if (pco)
        area = area.intersect(PixelSpan::ordered(pco->rclBounds));
    return area;
}

namespace {

// A table entry's three bytes as the block holds them (R, G, B: the entry's
// bits 16, 8 and 0), in the low three bytes of a word in memory order, so a
// pixel is one 4-byte store that the next pixel's store partly overwrites.
uint32_t PackedEntry(ULONG entry) {
    const BYTE bytes[4] = {static_cast<BYTE>(entry >> 16), static_cast<BYTE>(entry >> 8),
                           static_cast<BYTE>(entry), 0};
    uint32_t packed;
    std::memcpy(&packed, bytes, sizeof packed);
    return packed;
}

// Writes pixels x0..x1 of a table-indexed row as 3-byte blocks from `out`;
// `indexOf(x)` is the index of pixel x.
template <typename IndexOf>
void TranslateRow(const uint32_t* packed, int64_t x0, int64_t x1, BYTE* out, IndexOf indexOf) {
    int64_t x = x0;
    for (; x + 1 < x1; ++x, out += 3)
        std::memcpy(out, &packed[indexOf(x)], 4);
    if (x < x1)
        std::memcpy(out, &packed[indexOf(x)], 3);
}

// Whether the table turns every 8-bit index i into the grey (i, i, i), as a
// grey image's table does.
bool IsGreyRamp(const ULONG* table, ULONG entries) {
    if (entries < 256)
        return false;
    for (ULONG i = 0; i < 256; ++i)
        if ((table[i] & 0x00FFFFFFu) != i * 0x010101u)
            return false;
    return true;
}

// Each index as three equal bytes: a loop the compiler vectorises.
void GreyRow(const BYTE* row, int64_t x0, int64_t x1, BYTE* out) {
    for (int64_t x = x0; x < x1; ++x, out += 3)
        out[0] = out[1] = out[2] = row[x];
}

} // namespace

void ConvertSourceToRgb(SURFOBJ* psoSrc, const RECTL& source, BYTE* buffer, XLATEOBJ* pxlo,
                        int32_t width, int32_t height) {
    const SurfacePixels src(psoSrc);
    const ULONG format = psoSrc ? psoSrc->iBitmapFormat : 0;
    const ULONG* table = pxlo ? pxlo->pulXlate : nullptr;
    const ULONG entries = table ? pxlo->cEntries : 0;
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    // Columns of the rectangle that lie in the surface (none when it lies
    // wholly beside it).
    const int64_t x0 = std::clamp<int64_t>(source.left, 0, src.width());
    const int64_t x1 = std::clamp<int64_t>(int64_t(source.left) + width, x0, src.width());
    const bool known =
        format == BMF_24BPP || format == BMF_8BPP || format == BMF_4BPP || format == BMF_1BPP;
    // Every index a row can hold, those past the table's end giving zero.
    uint32_t packed[256];
    for (ULONG i = 0; i < 256; ++i)
        packed[i] = PackedEntry(i < entries ? table[i] : 0);
    const bool grey = format == BMF_8BPP && IsGreyRamp(table, entries);
    const size_t before = static_cast<size_t>(x0 - source.left) * 3;
    const size_t inside = static_cast<size_t>(x1 - x0) * 3;
    for (int32_t j = 0; j < height; ++j) {
        BYTE* out = buffer + static_cast<size_t>(j) * rowBytes;
        const BYTE* row = x0 < x1 && known ? src.row(int64_t(source.top) + j) : nullptr;
        if (!row) {
            std::memset(out, 0, rowBytes);
            continue;
        }
        std::memset(out, 0, before);
        std::memset(out + before + inside, 0, rowBytes - before - inside);
        BYTE* first = out + before;
        switch (format) {
        case BMF_24BPP:
            std::memcpy(first, row + x0 * 3, inside);
            break;
        case BMF_8BPP:
            if (grey)
                GreyRow(row, x0, x1, first);
            else
                TranslateRow(packed, x0, x1, first, [row](int64_t x) { return row[x]; });
            break;
        case BMF_4BPP:
            TranslateRow(packed, x0, x1, first, [row](int64_t x) {
                return (x % 2 == 0) ? row[x / 2] >> 4 : row[x / 2] & 0x0F;
            });
            break;
        default: // BMF_1BPP
            TranslateRow(packed, x0, x1, first,
                         [row](int64_t x) { return (row[x / 8] >> (7 - x % 8)) & 1; });
            break;
        }
    }
}

namespace {

// Zeroed memory of `count` elements, or std::bad_alloc. A large block comes
// zero from the system and only the pages that are touched cost anything: a
// band of a banded page converts the few source rows it reads.
struct FreeMemory {
    void operator()(void* memory) const { std::free(memory); }
};
template <typename T> std::unique_ptr<T[], FreeMemory> zeroedArray(size_t count) {
    void* memory = std::calloc(count > 0 ? count : 1, sizeof(T));
    if (!memory)
        throw std::bad_alloc();
    return std::unique_ptr<T[], FreeMemory>(static_cast<T*>(memory));
}

// A buffer over `memory` that holds the region's pixels, rows without
// padding, in the element type of the render's input.
ZebRectBufferPtr bufferOver(BYTE* memory, const PixelSpan& region, bool packed15) {
    const auto width = static_cast<int32_t>(region.width());
    const auto height = static_cast<int32_t>(region.height());
    if (packed15)
        return new ZebRectBuffer(width, height, 1, ZebLayout::PIXEL_INTERLEAVED, ZebDataType::SHORT,
                                 memory, false);
    return new ZebRectBuffer(width, height, 3, ZebLayout::PIXEL_INTERLEAVED, ZebDataType::UCHAR,
                             memory, false);
}

bool g_failRenderForTesting = false;

// Renders the part `region` of the scaled source into `output`, a buffer of
// the region's size in the input's element type. Throws what the framework
// throws.
void renderScaled(const BYTE* sourceBuffer, const ZebRectBufferPtr& output, int32_t sourceWidth,
                  int32_t sourceHeight, int32_t destWidth, int32_t destHeight,
                  const PixelSpan& region, INT magnificationType, bool bits15) {
    const ZebResamplingType::Enum type = resamplingTypeOf(magnificationType);
    const bool packed15 = IsPacked15Stretch(magnificationType, bits15);
    const size_t sourcePixels = static_cast<size_t>(sourceWidth) * sourceHeight;
    // The source's tile refers to the packed values: they are freed after
    // the graph, which is declared below them.
    std::unique_ptr<int16_t[], FreeMemory> packed;
    ZebRectBufferPtr input;
    if (packed15) {
        const SourceRows rows = sourceRowsOf(sourceWidth, sourceHeight, destWidth, destHeight,
                                             region, magnificationType);
        const auto rowValues = static_cast<size_t>(sourceWidth);
        const size_t first = rows.first * rowValues, end = rows.end * rowValues;
        packed = zeroedArray<int16_t>(sourcePixels);
        for (size_t i = first; i < end; ++i) {
            const BYTE* c = sourceBuffer + 3 * i;
            packed[i] = static_cast<int16_t>(PackRgb555(c[2], c[1], c[0]));
        }
        input = new ZebRectBuffer(sourceWidth, sourceHeight, 1, ZebLayout::PIXEL_INTERLEAVED,
                                  ZebDataType::SHORT, packed.get(), false);
    } else {
        // The framework adopts the caller's pixels; none is copied.
        input = new ZebRectBuffer(sourceWidth, sourceHeight, 3, ZebLayout::PIXEL_INTERLEAVED,
                                  ZebDataType::UCHAR, const_cast<BYTE*>(sourceBuffer), false);
    }
    ZebTransformPtr source(new ZebMemorySourceOperation(input));
    VxcSmartPtr<ZebResampleOperation> resample(new ZebResampleOperation(source, 1.0, type));
    resample->setSize(ZebValue(destWidth, ZEB_UNIT_PIXEL), ZebValue(destHeight, ZEB_UNIT_PIXEL),
                      ZebResamplingMode::SCALEXY);
    // The sink renders straight into the caller's buffer.
    VxcSmartPtr<ZebMemorySinkOperation> sink(
        new ZebMemorySinkOperation(ZebTransformPtr(resample), output));

    // The whole image is the sink's default request; a part is asked for as
    // a region of the resampled space at its full resolution.
    ZebDataDescPtr request;
    if (region.left != 0 || region.top != 0 || region.width() != destWidth ||
        region.height() != destHeight) {
        VxcSmartPtr<ZebXyCoordSpace> space = resample->getCoordSpace(0)->cloneXy();
        uint32_t w = 0, h = 0;
        space->getMaxResolution(w, h);
        space->selectResolution(w, h);
        request = new ZebImageRenderParmsDesc(new ZebXySimpleRegion(
            space, ZebPixelRect(static_cast<int32_t>(region.left), static_cast<int32_t>(region.top),
                                static_cast<int32_t>(region.width()),
                                static_cast<int32_t>(region.height()))));
    }
    sink->render(request, zebDefaultRenderContext);
    if (g_failRenderForTesting)
        ZEB_THROW(3, "The stretch's render failed as a test asked");

    const ZebRectBufferPtr result = sink->getBuffer();
    if (result != output || result->rect().width != region.width() ||
        result->rect().height != region.height())
        ZEB_THROW(3, "The stretch's memory sink did not render into the stretch's buffer");
    // Released downstream first; the input buffer goes with `input`.
    sink.release();
    resample.release();
    source.release();
    input.release();
}

// The visible area of a 24-bit surface as a buffer that the render fills in
// place, its bands in the surface's byte order (the reverse of the source
// buffer's): top-down rows whose step holds whole pixels, inside the
// surface's memory. Null for any other surface.
ZebRectBufferPtr surfaceAsBuffer(SURFOBJ* psoDest, const PixelSpan& visible) {
    const SurfacePixels dest(psoDest);
    if (!psoDest || psoDest->iBitmapFormat != BMF_24BPP || psoDest->lDelta <= 0 ||
        psoDest->lDelta % 3 != 0)
        return ZebRectBufferPtr();
    const int64_t rowPixels = psoDest->lDelta / 3;
    if (rowPixels < dest.width() ||
        int64_t{psoDest->lDelta} * visible.height() > kFrameworkMaxBytes)
        return ZebRectBufferPtr();
    BYTE* const first = dest.row(visible.top);
    if (!first || !dest.row(visible.bottom - 1))
        return ZebRectBufferPtr();
    const ZebSimpleDataOrg rows(static_cast<int32_t>(rowPixels),
                                static_cast<int32_t>(visible.height()), ZebDataType::UCHAR, 3,
                                ZebLayout::PIXEL_INTERLEAVED);
    const int32_t surfaceOrder[3] = {2, 1, 0};
    const ZebDataOrgPtr reversed(new ZebSimpleDataOrg(rows, 3, surfaceOrder));
    return new ZebRectBuffer(reversed,
                             ZebPixelRect(0, 0, static_cast<int32_t>(visible.width()),
                                          static_cast<int32_t>(visible.height())),
                             first + visible.left * 3, false);
}

// In the 15-bit path, a buffer for the visible area's values in the last two
// thirds of the area's own memory, which must be one block of top-down
// rows without padding: the values of row r then lie beyond the pixels of
// the rows before it, so the rows can be unpacked one after another into
// the same memory (unpackInPlace). Null for any other surface.
ZebRectBufferPtr surfaceTailAsValues(SURFOBJ* psoDest, const PixelSpan& visible) {
    const SurfacePixels dest(psoDest);
    if (!psoDest || psoDest->iBitmapFormat != BMF_24BPP || psoDest->lDelta <= 0 ||
        int64_t{psoDest->lDelta} != visible.width() * 3)
        return ZebRectBufferPtr();
    BYTE* const first = dest.row(visible.top);
    if (!first || !dest.row(visible.bottom - 1))
        return ZebRectBufferPtr();
    // From byte n - 1 or n of the 3n bytes, whichever holds 16-bit values
    // at their alignment.
    auto offset = static_cast<size_t>(visible.width() * visible.height());
    if ((reinterpret_cast<uintptr_t>(first) + offset) % alignof(int16_t) != 0)
        --offset;
    return bufferOver(first + offset, visible, true);
}

// Unpacks the values that surfaceTailAsValues placed, row by row from the
// top: each row's values are copied out before its pixels are written.
void unpackInPlace(SURFOBJ* psoDest, const PixelSpan& visible, const int16_t* values,
                   int16_t* rowValues, INT magnificationType) {
    const SurfacePixels dest(psoDest);
    const bool clamp = resamplingTypeOf(magnificationType) == ZebResamplingType::BICUBIC;
    const auto width = static_cast<size_t>(visible.width());
    for (int64_t y = visible.top; y < visible.bottom; ++y) {
        std::memcpy(rowValues, values + static_cast<size_t>(y - visible.top) * width,
                    width * sizeof(int16_t));
        unpackRow(rowValues, dest.row(y), static_cast<int64_t>(width), clamp);
    }
}

// Whether every pixel of the visible area has the bytes of its first pixel,
// which go to `colour`.
bool isOneColour(SURFOBJ* psoDest, const PixelSpan& visible, BYTE colour[3]) {
    const SurfacePixels dest(psoDest);
    const BYTE* const first = dest.row(visible.top) + visible.left * 3;
    std::memcpy(colour, first, 3);
    const auto rowBytes = static_cast<size_t>(visible.width()) * 3;
    for (size_t i = 3; i < rowBytes; i += 3)
        if (std::memcmp(first + i, colour, 3) != 0)
            return false;
    for (int64_t y = visible.top + 1; y < visible.bottom; ++y)
        if (std::memcmp(dest.row(y) + visible.left * 3, first, rowBytes) != 0)
            return false;
    return true;
}

// Gives the visible area back its one colour.
void putBackColour(SURFOBJ* psoDest, const PixelSpan& visible, const BYTE colour[3]) {
    RECTL area = {static_cast<LONG>(visible.left), static_cast<LONG>(visible.top),
                  static_cast<LONG>(visible.right), static_cast<LONG>(visible.bottom)};
    EngEraseSurface(psoDest, &area,
                    ULONG{colour[0]} | ULONG{colour[1]} << 8 | ULONG{colour[2]} << 16);
}

} // namespace

bool ResampleWithZeb(const BYTE* sourceBuffer, BYTE* destBuffer, int32_t sourceWidth,
                     int32_t sourceHeight, int32_t destWidth, int32_t destHeight,
                     const PixelSpan& region, INT magnificationType, bool bits15) noexcept {
    return reportingFailures([&] {
        renderScaled(sourceBuffer,
                     bufferOver(destBuffer, region, IsPacked15Stretch(magnificationType, bits15)),
                     sourceWidth, sourceHeight, destWidth, destHeight, region, magnificationType,
                     bits15);
    });
}

void StretchFailRenderForTesting(bool fail) {
    g_failRenderForTesting = fail;
}

bool IsPacked15Stretch(INT magnificationType, bool bits15) {
    return bits15 && (magnificationType == 0 || magnificationType == 1);
}

void CopyRgbToSurface(SURFOBJ* psoDest, const PixelSpan& visible, const BYTE* buffer) {
    const size_t rowBytes = static_cast<size_t>(visible.width()) * 3;
    forEachSurfaceRow(psoDest, visible, [&](int64_t j, BYTE* out, int64_t column, int64_t pixels) {
        zebReverse3x8(buffer + j * rowBytes + column * 3, out, pixels);
    });
}

void CopyPacked15ToSurface(SURFOBJ* psoDest, const PixelSpan& visible, const int16_t* values,
                           INT magnificationType) {
    const bool clamp = resamplingTypeOf(magnificationType) == ZebResamplingType::BICUBIC;
    const auto rowValues = static_cast<size_t>(visible.width());
    forEachSurfaceRow(psoDest, visible, [&](int64_t j, BYTE* out, int64_t column, int64_t pixels) {
        unpackRow(values + j * rowValues + column, out, pixels, clamp);
    });
}

void ZebStretch(SURFOBJ* psoSrc, SURFOBJ* psoDest, RECTL* prclSrc, RECTL* prclDest, CLIPOBJ* pco,
                XLATEOBJ* pxlo) noexcept {
    if (!psoSrc || !psoDest || !prclSrc || !prclDest)
        return;
    const DicomDevmode* devmode = DevmodeOf(DevobjOf(psoDest));
    const INT magnification = devmode ? devmode->Magnification_Type : 1;
    const bool bits15 = devmode && devmode->Image_15bpp;
    const PixelSpan s = PixelSpan::of(*prclSrc), d = PixelSpan::of(*prclDest);
    const PixelSpan visible = StretchVisibleArea(psoDest, *prclDest, pco);
    if (visible.empty())
        return;
    // The part of the scaled image that lands on the surface.
    const PixelSpan region = {visible.left - d.left, visible.top - d.top, visible.right - d.left,
                              visible.bottom - d.top};

    const bool packed15 = IsPacked15Stretch(magnification, bits15);
    std::unique_ptr<BYTE[], FreeMemory> sourceBuffer;
    std::unique_ptr<BYTE[]> destBuffer;
    std::unique_ptr<int16_t[]> rowValues;
    ZebRectBufferPtr output;
    // A stretch onto an area of one colour (a page or band just erased)
    // renders into the surface itself (the 15-bit values into the area's
    // own memory, then unpacked there): should the render fail, the colour
    // is put back, and the surface is as it was.
    bool inPlace = false;
    BYTE colour[3] = {};
    const bool rendered = reportingFailures([&] {
        // The scaled image itself is never held whole: its sides only must
        // be 32-bit sizes.
        checkFrameworkSize(s.width(), s.height(), 3, "stretch source");
        checkScaledSize(d.width(), d.height());
        checkFrameworkSize(region.width(), region.height(), 3, "stretched part");
        const auto sourceWidth = static_cast<int32_t>(s.width());
        const auto sourceHeight = static_cast<int32_t>(s.height());
        const auto destWidth = static_cast<int32_t>(d.width());
        const auto destHeight = static_cast<int32_t>(d.height());
        const SourceRows rows =
            sourceRowsOf(sourceWidth, sourceHeight, destWidth, destHeight, region, magnification);
        const size_t rowBytes = static_cast<size_t>(sourceWidth) * 3;
        sourceBuffer = zeroedArray<BYTE>(rowBytes * static_cast<size_t>(sourceHeight));
        const RECTL needed = {prclSrc->left, prclSrc->top + rows.first, prclSrc->right,
                              prclSrc->top + rows.end};
        ConvertSourceToRgb(psoSrc, needed, sourceBuffer.get() + rows.first * rowBytes, pxlo,
                           sourceWidth, rows.end - rows.first);

        output =
            packed15 ? surfaceTailAsValues(psoDest, visible) : surfaceAsBuffer(psoDest, visible);
        inPlace = output && isOneColour(psoDest, visible, colour);
        if (inPlace && packed15)
            rowValues.reset(new int16_t[static_cast<size_t>(visible.width())]);
        if (!inPlace) {
            // The destination buffer is written whole by the render before
            // it is read, so it is not cleared first.
            destBuffer.reset(new BYTE[static_cast<size_t>(region.width() * region.height() *
                                                          (packed15 ? 2 : 3))]);
            output = bufferOver(destBuffer.get(), region, packed15);
        }
        renderScaled(sourceBuffer.get(), output, sourceWidth, sourceHeight, destWidth, destHeight,
                     region, magnification, bits15);
    });
    const auto* values = output ? reinterpret_cast<const int16_t*>(output->bufferStart()) : nullptr;
    output.release();
    if (inPlace) {
        if (!rendered)
            putBackColour(psoDest, visible, colour);
        else if (packed15)
            unpackInPlace(psoDest, visible, values, rowValues.get(), magnification);
        return;
    }
    if (!rendered)
        return;
    if (packed15)
        CopyPacked15ToSurface(psoDest, visible, reinterpret_cast<const int16_t*>(destBuffer.get()),
                              magnification);
    else
        CopyRgbToSurface(psoDest, visible, destBuffer.get());
}
