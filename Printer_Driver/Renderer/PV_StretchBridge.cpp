#include "PV_StretchBridge.h"

#include "DicomPdev.h"
#include "PV_EventLog.h"
#include "PV_Rgb555.h"

#include "ZebMemorySinkOperation.h"
#include "ZebMemorySourceOperation.h"
#include "ZebResampleOperation.h"

#include "ZebImageRenderParmsDesc.h"
#include "ZebRenderContext.h"
#include "ZebUnitInfo.h"
#include "ZebXySimpleRegion.h"

#include "ZebCoreMiscFunctions.h"
#include "ZebError.h"
#include "ZebRectBuffer.h"

#include "VxcError.h"

#include <algorithm>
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

// The 15-bit page mode codes 12-bit grey levels: an interpolated value
// outside 0..4095 (bicubic overshoot at an edge) would unpack to a bright
// speck or fill bits the page does not store.
WORD clampTwelveBit(int16_t value) {
    return static_cast<WORD>(std::clamp<int>(value, 0, 4095));
}

} // namespace

PixelSpan StretchVisibleArea(SURFOBJ* psoDest, const RECTL& dest, const CLIPOBJ* pco) {
    PixelSpan area = PixelSpan::of(dest).intersect(PixelSpan::of(SurfacePixels(psoDest)));
    if (pco)
        area = area.intersect(PixelSpan::ordered(pco->rclBounds));
    return area;
}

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
    for (int32_t j = 0; j < height; ++j) {
        BYTE* out = buffer + static_cast<size_t>(j) * rowBytes;
        std::memset(out, 0, rowBytes);
        const BYTE* row = x0 < x1 ? src.row(int64_t(source.top) + j) : nullptr;
        if (!row)
            continue;
        BYTE* first = out + (x0 - source.left) * 3;
        if (format == BMF_24BPP) {
            std::memcpy(first, row + x0 * 3, static_cast<size_t>(x1 - x0) * 3);
            continue;
        }
        for (int64_t x = x0; x < x1; ++x) {
            ULONG index = 0;
            switch (format) {
            case BMF_1BPP:
                index = (row[x / 8] >> (7 - x % 8)) & 1;
                break;
            case BMF_4BPP:
                index = (x % 2 == 0) ? row[x / 2] >> 4 : row[x / 2] & 0x0F;
                break;
            case BMF_8BPP:
                index = row[x];
                break;
            default:
                continue;
            }
            const ULONG entry = index < entries ? table[index] : 0;
            BYTE* p = first + (x - x0) * 3;
            p[0] = static_cast<BYTE>(entry >> 16);
            p[1] = static_cast<BYTE>(entry >> 8);
            p[2] = static_cast<BYTE>(entry);
        }
    }
}

bool ResampleWithZeb(const BYTE* sourceBuffer, BYTE* destBuffer, int32_t sourceWidth,
                     int32_t sourceHeight, int32_t destWidth, int32_t destHeight,
                     const PixelSpan& region, INT magnificationType, bool bits15) noexcept {
    const ZebResamplingType::Enum type = resamplingTypeOf(magnificationType);
    const bool packed15 = bits15 && (magnificationType == 0 || magnificationType == 1);
    const size_t sourcePixels = static_cast<size_t>(sourceWidth) * sourceHeight;
    const size_t regionPixels = static_cast<size_t>(region.width()) * region.height();
    // The source's tile refers to the packed values: they are freed only
    // after the graph, when this function returns.
    std::unique_ptr<int16_t[]> packed;
    return reportingFailures([&] {
        ZebRectBufferPtr input;
        if (packed15) {
            packed.reset(new int16_t[sourcePixels]);
            for (size_t i = 0; i < sourcePixels; ++i) {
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
        VxcSmartPtr<ZebMemorySinkOperation> sink(
            new ZebMemorySinkOperation(ZebTransformPtr(resample), ZebRectBufferPtr()));

        // The whole image is the sink's default request; a part is asked
        // for as a region of the resampled space at its full resolution.
        ZebDataDescPtr request;
        if (region.left != 0 || region.top != 0 || region.width() != destWidth ||
            region.height() != destHeight) {
            VxcSmartPtr<ZebXyCoordSpace> space = resample->getCoordSpace(0)->cloneXy();
            uint32_t w = 0, h = 0;
            space->getMaxResolution(w, h);
            space->selectResolution(w, h);
            request = new ZebImageRenderParmsDesc(
                new ZebXySimpleRegion(space, ZebPixelRect(static_cast<int32_t>(region.left),
                                                          static_cast<int32_t>(region.top),
                                                          static_cast<int32_t>(region.width()),
                                                          static_cast<int32_t>(region.height()))));
        }
        sink->render(request, zebDefaultRenderContext);

        const ZebRectBufferPtr result = sink->getBuffer();
        if (!result)
            ZEB_THROW(3, "The stretch's memory sink holds no buffer after its render");
        const ZebPixelRect rect = result->rect();
        const size_t resultPixels = static_cast<size_t>(std::max(rect.width, 0)) *
                                    static_cast<size_t>(std::max(rect.height, 0));
        const size_t pixels = std::min(resultPixels, regionPixels);
        if (packed15) {
            const auto* values = reinterpret_cast<const int16_t*>(result->data());
            for (size_t i = 0; i < pixels; ++i) {
                const WORD v = type == ZebResamplingType::BICUBIC ? clampTwelveBit(values[i])
                                                                  : static_cast<WORD>(values[i]);
                BYTE u0, u1, u2;
                UnpackRgb555(v, &u0, &u1, &u2);
                BYTE* out = destBuffer + 3 * i;
                out[0] = u2;
                out[1] = u1;
                out[2] = u0;
            }
        } else {
            std::memcpy(destBuffer, result->data(), pixels * 3);
        }
        // Released downstream first; the input buffer goes with `input`.
        sink.release();
        resample.release();
        source.release();
        input.release();
    });
}

void CopyRgbToSurface(SURFOBJ* psoDest, const PixelSpan& visible, const BYTE* buffer) {
    const SurfacePixels dest(psoDest);
    const PixelSpan area = visible.intersect(PixelSpan::of(dest));
    const size_t rowBytes = static_cast<size_t>(visible.width()) * 3;
    for (int64_t y = area.top; y < area.bottom; ++y) {
        BYTE* row = dest.row(y);
        if (!row)
            continue;
        const BYTE* in = buffer + static_cast<size_t>(y - visible.top) * rowBytes +
                         (area.left - visible.left) * 3;
        BYTE* out = row + area.left * 3;
        for (int64_t x = area.left; x < area.right; ++x, in += 3, out += 3) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
    }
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

    std::vector<BYTE> sourceBuffer, destBuffer;
    bool filled = false;
    reportingFailures([&] {
        // The scaled image itself is never held whole: its sides only must
        // be 32-bit sizes.
        checkFrameworkSize(s.width(), s.height(), 3, "stretch source");
        checkScaledSize(d.width(), d.height());
        checkFrameworkSize(region.width(), region.height(), 3, "stretched part");
        sourceBuffer.resize(static_cast<size_t>(s.width() * s.height() * 3));
        destBuffer.resize(static_cast<size_t>(region.width() * region.height() * 3));
        ConvertSourceToRgb(psoSrc, *prclSrc, sourceBuffer.data(), pxlo,
                           static_cast<int32_t>(s.width()), static_cast<int32_t>(s.height()));
        filled =
            ResampleWithZeb(sourceBuffer.data(), destBuffer.data(), static_cast<int32_t>(s.width()),
                            static_cast<int32_t>(s.height()), static_cast<int32_t>(d.width()),
                            static_cast<int32_t>(d.height()), region, magnification, bits15);
    });
    if (filled)
        CopyRgbToSurface(psoDest, visible, destBuffer.data());
}
