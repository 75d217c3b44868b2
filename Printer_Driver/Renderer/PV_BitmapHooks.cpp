/*
 * Decides for each stretch or blend request whether it is drawn here or passed to UniDrv. The
 * Handle functions are the entries: the two for stretches read an ini setting to choose between
 * passing on, ZebStretch and, for the ROP hook, replication, while the blend looks at the devmode.
 * Every path tests the shape of the request before it touches a pixel, so UniDrv receives a
 * refused request with the destination unchanged. Replication and blend share forEachWritablePixel
 * for clipping and readSource24 for bounded reads. Nothing is remembered between calls.
 */
#include "PV_BitmapHooks.h"

#include "PV_BitmapHooksSurface.h"
#include "PV_Config.h"
#include "PV_DDIhook.h"
#include "PV_DriverFiles.h"
#include "PV_EventLog.h"
#include "PV_Rgb555.h"
#include "PV_StretchBridge.h"

#include <debugapi.h>

namespace {

constexpr const WCHAR* kRendererSection = u"Renderer";

// The value of OEMStretchBltROP that selects the pixel replication.
constexpr INT kReplicate = 2;

// The indexed formats: their pixels are indexes into a colour table, so they need a translation
// before they can go into a 24-bit surface.
bool isTableFormat(ULONG format) {
    return format == BMF_1BPP || format == BMF_4BPP || format == BMF_8BPP;
}

// For a complex clip, rclBounds merely encloses the real region. The loops here clip to those
// bounds alone and would paint outside the region, so such requests are refused. A null clip is
// not complex.
bool isComplex(const CLIPOBJ* pco) {
    return pco && pco->iDComplexity == DC_COMPLEX;
}

// The destination pixels an own path may write: the surface, and with any
// clip but DC_TRIVIAL the clip object's bounds, edges put in order.
PixelSpan writableArea(const SurfacePixels& dest, const CLIPOBJ* pco) {
    PixelSpan area = PixelSpan::of(dest);
    // A 100 x 80 surface with a DC_RECT clip of (90, 10, 120, 30) leaves (90, 10, 100, 30). For
    // DC_TRIVIAL the bounds are not consulted.
    if (pco && pco->iDComplexity != DC_TRIVIAL)
        area = area.intersect(PixelSpan::ordered(pco->rclBounds));
    return area;
}

// Calls write(x, y, its 3 bytes) for each destination pixel of `rect` that
// an own path may write, row by row.
template <typename Write>
void forEachWritablePixel(SURFOBJ* psoDest, const CLIPOBJ* pco, const PixelSpan& rect,
                          Write&& write) {
    const SurfacePixels dest(psoDest);
    // Areas that do not overlap give left >= right or top >= bottom, so the loops below run zero
    // times and need no test for an empty area.
    const PixelSpan area = rect.intersect(writableArea(dest, pco));
    for (int64_t y = area.top; y < area.bottom; ++y) {
        BYTE* row = dest.row(y);
        // A row outside the memory the surface describes is skipped; the remaining rows are still
        // visited.
        if (!row)
            continue;
        // The step of 3 bytes holds for a 24-bit destination only, which callers must have
        // checked. The intersection with the surface keeps x inside the row.
        for (int64_t x = area.left; x < area.right; ++x)
            write(x, y, row + x * 3);
    }
}

// Bytes (s0, s1, s2) of a 24-bit source pixel; 0 outside the surface.
void readSource24(const SurfacePixels& src, int64_t x, int64_t y, BYTE out[3]) {
    const BYTE* p = src.pixel24(x, y);
    out[0] = p ? p[0] : 0;
    out[1] = p ? p[1] : 0;
    out[2] = p ? p[2] : 0;
}

} // namespace

bool IsHandledStretchShape(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                           XLATEOBJ* pxlo, RECTL* prclDest, RECTL* prclSrc) {
    if (psoMask)
        return false;
    // Null, empty and mirrored rectangles all fail here, so the stretch is left with positive
    // sizes on both sides.
    if (!IsWellOrdered(prclDest) || !IsWellOrdered(prclSrc))
        return false;
    if (!psoDest || psoDest->iBitmapFormat != BMF_24BPP)
        return false;
    if (!psoSrc)
        return false;
    bool tableSource = isTableFormat(psoSrc->iBitmapFormat) && pxlo && pxlo->flXlate == XO_TABLE;
    if (!tableSource && psoSrc->iBitmapFormat != BMF_24BPP)
        return false;
    return !isComplex(pco);
}

BOOL HandleStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                      XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                      RECTL* prclSrc, POINTL* pptlMask, ULONG iMode) {
    if (ReadDriverIniInt(kDriverIniFile, kRendererSection, u"OEMStretchBlt", 1) == 0)
        return PassOn<BOOL>(PdevOf(psoDest), kSlotStretchBlt, FALSE, psoDest, psoSrc, psoMask, pco,
                            pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode);
    return StretchBltViaZeb(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc,
                            pptlMask, iMode);
}

BOOL StretchBltViaZeb(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                      XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                      RECTL* prclSrc, POINTL* pptlMask, ULONG iMode) {
    if (IsHandledStretchShape(psoDest, psoSrc, psoMask, pco, pxlo, prclDest, prclSrc)) {
        ZebStretch(psoSrc, psoDest, prclSrc, prclDest, pco, pxlo);
        return TRUE;
    }
    OutputDebugStringW(u"Warning: OEMStretchBlt being handled by GDI instead of ZEB.\r\n");
    // An exception while the event is being built ends inside ReportOrDrop, so UniDrv still gets
    // the call.
    ReportOrDrop([&] { ReportStretchBltFallback(psoDest, psoSrc, pco, prclDest, prclSrc, iMode); });
    return PassOn<BOOL>(PdevOf(psoDest), kSlotStretchBlt, FALSE, psoDest, psoSrc, psoMask, pco,
                        pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode);
}

BOOL HandleStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                         XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                         RECTL* prclSrc, POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, DWORD rop4) {
    INT mode = ReadDriverIniInt(kDriverIniFile, kRendererSection, u"OEMStretchBltROP", 1);
    if (mode == 0)
        return PassOn<BOOL>(PdevOf(psoDest), kSlotStretchBltROP, FALSE, psoDest, psoSrc, psoMask,
                            pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode, pbo,
                            rop4);
    if (mode == kReplicate)
        return StretchBltReplicate(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest,
                                   prclSrc, pptlMask, iMode, pbo, rop4);
    return StretchBltRopViaZeb(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest,
                               prclSrc, pptlMask, iMode, pbo, rop4);
}

BOOL StretchBltRopViaZeb(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                         XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                         RECTL* prclSrc, POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, DWORD rop4) {
    // 0xCCCC carries the source-copy code 0xCC in both its foreground and its background byte, so
    // the result depends on neither brush nor mask.
    if (rop4 == kRopSourceCopy &&
        IsHandledStretchShape(psoDest, psoSrc, psoMask, pco, pxlo, prclDest, prclSrc)) {
        ZebStretch(psoSrc, psoDest, prclSrc, prclDest, pco, pxlo);
        return TRUE;
    }
    OutputDebugStringW(u"Warning: OEMStretchBltROP being handled by GDI instead of ZEB.\r\n");
    ReportOrDrop(
        [&] { ReportStretchBltRopFallback(psoDest, psoSrc, pco, prclDest, prclSrc, iMode, rop4); });
    return PassOn<BOOL>(PdevOf(psoDest), kSlotStretchBltROP, FALSE, psoDest, psoSrc, psoMask, pco,
                        pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode, pbo, rop4);
}

BOOL StretchBltReplicate(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                         XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                         RECTL* prclSrc, POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, DWORD rop4) {
    auto passOn = [&] {
        return PassOn<BOOL>(PdevOf(psoDest), kSlotStretchBltROP, FALSE, psoDest, psoSrc, psoMask,
                            pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode, pbo,
                            rop4);
    };
    if (rop4 != kRopSourceCopy || psoMask || !IsWellOrdered(prclDest) || !IsWellOrdered(prclSrc))
        return passOn();
    if (!psoDest || !psoSrc || psoDest->iBitmapFormat != BMF_24BPP ||
        psoSrc->iBitmapFormat != BMF_24BPP)
        return passOn();
    const PixelSpan d = PixelSpan::of(*prclDest), s = PixelSpan::of(*prclSrc);
    // The well-ordered test above makes both source sizes at least 1, so the remainders cannot
    // divide by zero. A width of 300 from 100 gives the factor 3; 250 from 100 leaves 50 and is
    // passed on.
    if (d.width() % s.width() != 0 || d.height() % s.height() != 0)
        return passOn();
    if (isComplex(pco))
        return passOn();
    const int64_t fx = d.width() / s.width(), fy = d.height() / s.height();

    // Destination pixel (X, Y) of the block of source pixel (x, y) has
    // x = left + (X - dest left) / fx; only the writable destination pixels
    // are visited.
    const SurfacePixels src(psoSrc);
    forEachWritablePixel(psoDest, pco, d, [&](int64_t x, int64_t y, BYTE* p) {
        BYTE pixel[3];
        // With d.left 10, s.left 5 and fx 3, columns 10 to 12 read source column 5 and column 13
        // reads 6. Offsets count from the full rectangle, not the clipped area, so clipping does
        // not shift the picture, and they are never negative, so the division rounds down.
        readSource24(src, s.left + (x - d.left) / fx, s.top + (y - d.top) / fy, pixel);
        p[0] = pixel[2];
        p[1] = pixel[1];
        p[2] = pixel[0];
    });
    return TRUE;
}

BOOL HandleAlphaBlend(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                      RECTL* prclDest, RECTL* prclSrc, BLENDOBJ* pBlendObj) {
    // A null surface or device yields a null devmode, which turns the 15-bit mode, and with it the
    // own blend, off.
    const DicomDevmode* devmode = DevmodeOf(DevobjOf(psoDest));
    const bool bits15 = devmode && devmode->Image_15bpp;
    bool own = IsWellOrdered(prclDest) && IsWellOrdered(prclSrc) && psoDest && psoSrc &&
               psoDest->iBitmapFormat == BMF_24BPP && psoSrc->iBitmapFormat == BMF_24BPP;
    // The rectangles are dereferenced only after the test above has shown them to be non-null.
    if (own) {
        const PixelSpan d = PixelSpan::of(*prclDest), s = PixelSpan::of(*prclSrc);
        own = d.width() == s.width() && d.height() == s.height();
    }
    // AlphaFormat 0 means the source has no alpha per pixel, so SourceConstantAlpha alone weighs
    // the blend. BlendOp 0 is AC_SRC_OVER.
    own = own && !isComplex(pco) && pBlendObj && pBlendObj->BlendFunction.AlphaFormat == 0 &&
          pBlendObj->BlendFunction.BlendFlags == 0 && pBlendObj->BlendFunction.BlendOp == 0 &&
          bits15;
    if (!own) {
        if (bits15)
            ReportOrDrop([&] {
                ReportAlphaBlendFallback(psoDest, psoSrc, pco, prclDest, prclSrc, pBlendObj);
            });
        return PassOn<BOOL>(PdevOf(psoDest), kSlotAlphaBlend, FALSE, psoDest, psoSrc, pco, pxlo,
                            prclDest, prclSrc, pBlendObj);
    }

    // k is 1/255 rounded to single precision; the rest is double precision.
    const double k = static_cast<float>(1.0 / 255.0);
    // Runs from 0, which keeps the destination's 15-bit value, to 255, which takes the source's.
    const double a = pBlendObj->BlendFunction.SourceConstantAlpha;
    const PixelSpan d = PixelSpan::of(*prclDest), s = PixelSpan::of(*prclSrc);
    const SurfacePixels src(psoSrc);
    forEachWritablePixel(psoDest, pco, d, [&](int64_t x, int64_t y, BYTE* dp) {
        BYTE sp[3];
        readSource24(src, s.left + (x - d.left), s.top + (y - d.top), sp);
        // The source bytes go in reversed, because the destination stores them in the opposite
        // order; both packed values then have the same channel layout.
        const double sv = PackRgb555(sp[2], sp[1], sp[0]);
        const double dv = PackRgb555(dp[0], dp[1], dp[2]);
        // The packed value is blended as one number, not channel by channel. With a = 128, dv =
        // 1000 and sv = 2000 the sum is 383000, times k about 1501.96, and adding 0.5 before
        // truncation gives 1502.
        const auto v = static_cast<WORD>(((255.0 - a) * dv + a * sv) * k + 0.5);
        UnpackRgb555(v, &dp[0], &dp[1], &dp[2]);
    });
    return TRUE;
}
