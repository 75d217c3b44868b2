// The 29 DDI hooks the rendering plug-in registers with UniDrv, the hook
// table, and the driver and device enable, reset and disable functions. A
// hook without work of its own passes its call on: it calls UniDrv's entry
// point stored for the same slot with the same arguments and returns its
// result; where UniDrv gave no entry the hook returns FALSE (0, null).
#pragma once

#include "DicomPdev.h"

#include <windows.h>
#include <printoem.h>
#include <winddi.h>

// Hook-table slots.
enum HookSlot : int {
    kSlotRealizeBrush = 0,
    kSlotDitherColor,
    kSlotCopyBits,
    kSlotBitBlt,
    kSlotStretchBlt,
    kSlotTextOut,
    kSlotStrokePath,
    kSlotFillPath,
    kSlotStrokeAndFillPath,
    kSlotPaint,
    kSlotLineTo,
    kSlotStartPage,
    kSlotSendPage,
    kSlotEscape,
    kSlotStartDoc,
    kSlotEndDoc,
    kSlotNextBand,
    kSlotStartBanding,
    kSlotQueryFont,
    kSlotQueryFontTree,
    kSlotQueryFontData,
    kSlotQueryAdvanceWidths,
    kSlotFontManagement,
    kSlotGetGlyphMode,
    kSlotStretchBltROP,
    kSlotPlgBlt,
    kSlotTransparentBlt,
    kSlotAlphaBlend,
    kSlotGradientFill,
};
static_assert(kSlotGradientFill + 1 == kHookCount);

// {DDI index, hook} in slot order.
extern const DRVFN OEMHookFuncs[kHookCount];

// Fills the record with PRINTER_OEMINTF_VERSION, 29 and the hook table;
// TRUE. A null record is left alone (FALSE).
BOOL OEMEnableDriver(DWORD driverVersion, DWORD cbSize, PDRVENABLEDATA pded);
void OEMDisableDriver();
// A new zero-filled DicomPdev holding a copy of the GDIINFO (at most its own
// size) and, per slot, UniDrv's first entry of the slot's index (null when
// UniDrv has none, or no table). Null when it cannot be allocated. The
// record is the caller's until OEMDisablePDEV.
DicomPdev* OEMEnablePDEV(PDEVOBJ pdevobj, PWSTR pPrinterName, ULONG cPatterns,
                         HSURF* phsurfPatterns, ULONG cjGdiInfo, GDIINFO* pGdiInfo, ULONG cjDevInfo,
                         DEVINFO* pDevInfo, DRVENABLEDATA* pded);
// Carries jobStarted, jobId, internalJobNumber and pageCount from the old
// device record to the new one; TRUE.
BOOL OEMResetPDEV(PDEVOBJ pdevobjOld, PDEVOBJ pdevobjNew);
// Frees the device object's record and clears the pointer to it.
void OEMDisablePDEV(PDEVOBJ pdevobj);

// Casts between function-pointer types through void (*)(), the one type
// the compiler accepts as matching every function.
template <typename To, typename From> To FunctionCast(From fn) {
    return reinterpret_cast<To>(reinterpret_cast<void (*)()>(fn));
}

// Runs a hook's body; any exception becomes `failure` (no exception crosses
// into GDI or UniDrv).
template <typename R, typename Body> R HookGuard(R failure, Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        return failure;
    }
}

// Calls UniDrv's entry of the slot with the arguments, or returns `failure`
// when the device has no record or UniDrv gave no entry.
template <typename R, typename... Args>
R PassOn(DicomPdev* pdev, int slot, R failure, Args... args) {
    if (!pdev || slot < 0 || slot >= kHookCount || !pdev->unidrvHooks[slot])
        return failure;
    auto fn = FunctionCast<R(APIENTRY*)(Args...)>(pdev->unidrvHooks[slot]);
    return fn(args...);
}

// ---- the hooks, with the DDI functions' own signatures ----
BOOL APIENTRY OEMRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern,
                              SURFOBJ* psoMask, XLATEOBJ* pxlo, ULONG iHatch);
ULONG APIENTRY OEMDitherColor(DHPDEV dhpdev, ULONG iMode, ULONG rgbColor, ULONG* pulDither);
BOOL APIENTRY OEMCopyBits(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                          RECTL* prclDst, POINTL* pptlSrc);
BOOL APIENTRY OEMBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                        XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask,
                        BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4);
BOOL APIENTRY OEMStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                            XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg,
                            RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask, ULONG iMode);
BOOL APIENTRY OEMTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                         RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg,
                         MIX mix);
BOOL APIENTRY OEMStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                            POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix);
BOOL APIENTRY OEMFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo,
                          POINTL* pptlBrushOrg, MIX mix, FLONG flOptions);
BOOL APIENTRY OEMStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                                   BRUSHOBJ* pboStroke, LINEATTRS* plineattrs, BRUSHOBJ* pboFill,
                                   POINTL* pptlBrushOrg, MIX mixFill, FLONG flOptions);
BOOL APIENTRY OEMPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix);
BOOL APIENTRY OEMLineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2,
                        LONG y2, RECTL* prclBounds, MIX mix);
BOOL APIENTRY OEMStartPage(SURFOBJ* pso);
BOOL APIENTRY OEMSendPage(SURFOBJ* pso);
ULONG APIENTRY OEMEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut,
                         PVOID pvOut);
BOOL APIENTRY OEMStartDoc(SURFOBJ* pso, PWSTR pwszDocName, DWORD dwJobId);
BOOL APIENTRY OEMEndDoc(SURFOBJ* pso, FLONG fl);
BOOL APIENTRY OEMNextBand(SURFOBJ* pso, POINTL* pptl);
BOOL APIENTRY OEMStartBanding(SURFOBJ* pso, POINTL* pptl);
PIFIMETRICS APIENTRY OEMQueryFont(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG_PTR* pid);
PVOID APIENTRY OEMQueryFontTree(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG iMode,
                                ULONG_PTR* pid);
LONG APIENTRY OEMQueryFontData(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH hg, GLYPHDATA* pgd,
                               PVOID pv, ULONG cjSize);
BOOL APIENTRY OEMQueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH* phg,
                                    PVOID pvWidths, ULONG cGlyphs);
ULONG APIENTRY OEMFontManagement(SURFOBJ* pso, FONTOBJ* pfo, ULONG iMode, ULONG cjIn, PVOID pvIn,
                                 ULONG cjOut, PVOID pvOut);
ULONG APIENTRY OEMGetGlyphMode(DHPDEV dhpdev, FONTOBJ* pfo);
BOOL APIENTRY OEMStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                               XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg,
                               RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask, ULONG iMode,
                               BRUSHOBJ* pbo, DWORD rop4);
BOOL APIENTRY OEMPlgBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMsk, CLIPOBJ* pco,
                        XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlBrushOrg, POINTFIX* pptfx,
                        RECTL* prcl, POINTL* pptl, ULONG iMode);
BOOL APIENTRY OEMTransparentBlt(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                RECTL* prclDst, RECTL* prclSrc, ULONG iTransColor,
                                ULONG ulReserved);
BOOL APIENTRY OEMAlphaBlend(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                            RECTL* prclDest, RECTL* prclSrc, BLENDOBJ* pBlendObj);
BOOL APIENTRY OEMGradientFill(SURFOBJ* psoDest, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* pVertex,
                              ULONG nVertex, PVOID pMesh, ULONG nMesh, RECTL* prclExtents,
                              POINTL* pptlDitherOrg, ULONG ulMode);
