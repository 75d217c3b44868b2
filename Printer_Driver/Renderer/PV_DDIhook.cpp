// The hook table, the device record's life, and the hooks that only pass
// their calls on to UniDrv. The print-job hooks are in PV_PrintJob.cpp, the
// work of the bitmap hooks in PV_BitmapHooks.cpp.
#include "PV_DDIhook.h"

#include "PV_BitmapHooks.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace {

// Gives every hook the table's single function type. The cast drops the signature, so the compiler
// cannot notice a hook that is paired with the wrong DDI index.
template <typename Fn> PFN hook(Fn fn) {
    return FunctionCast<PFN>(fn);
}

// For hooks that receive a device handle and no surface. The DHPDEV handed to the plug-in is
// treated as UniDrv's PDEVOBJ, from which the record is then found.
DicomPdev* pdevOfHandle(DHPDEV dhpdev) {
    return PdevOf(static_cast<PDEVOBJ>(dhpdev));
}

} // namespace

// The order must match HookSlot exactly. OEMEnablePDEV stores UniDrv's entry under the position in
// this table, and PassOn looks it up by the enum value. Swapping two rows would send a call to a
// function with other parameters; the static_assert in the header checks the number of slots, not
// their order.
const DRVFN OEMHookFuncs[kHookCount] = {
    {INDEX_DrvRealizeBrush, hook(OEMRealizeBrush)},
    {INDEX_DrvDitherColor, hook(OEMDitherColor)},
    {INDEX_DrvCopyBits, hook(OEMCopyBits)},
    {INDEX_DrvBitBlt, hook(OEMBitBlt)},
    {INDEX_DrvStretchBlt, hook(OEMStretchBlt)},
    {INDEX_DrvTextOut, hook(OEMTextOut)},
    {INDEX_DrvStrokePath, hook(OEMStrokePath)},
    {INDEX_DrvFillPath, hook(OEMFillPath)},
    {INDEX_DrvStrokeAndFillPath, hook(OEMStrokeAndFillPath)},
    {INDEX_DrvPaint, hook(OEMPaint)},
    {INDEX_DrvLineTo, hook(OEMLineTo)},
    {INDEX_DrvStartPage, hook(OEMStartPage)},
    {INDEX_DrvSendPage, hook(OEMSendPage)},
    {INDEX_DrvEscape, hook(OEMEscape)},
    {INDEX_DrvStartDoc, hook(OEMStartDoc)},
    {INDEX_DrvEndDoc, hook(OEMEndDoc)},
    {INDEX_DrvNextBand, hook(OEMNextBand)},
    {INDEX_DrvStartBanding, hook(OEMStartBanding)},
    {INDEX_DrvQueryFont, hook(OEMQueryFont)},
    {INDEX_DrvQueryFontTree, hook(OEMQueryFontTree)},
    {INDEX_DrvQueryFontData, hook(OEMQueryFontData)},
    {INDEX_DrvQueryAdvanceWidths, hook(OEMQueryAdvanceWidths)},
    {INDEX_DrvFontManagement, hook(OEMFontManagement)},
    {INDEX_DrvGetGlyphMode, hook(OEMGetGlyphMode)},
    {INDEX_DrvStretchBltROP, hook(OEMStretchBltROP)},
    {INDEX_DrvPlgBlt, hook(OEMPlgBlt)},
    {INDEX_DrvTransparentBlt, hook(OEMTransparentBlt)},
    {INDEX_DrvAlphaBlend, hook(OEMAlphaBlend)},
    {INDEX_DrvGradientFill, hook(OEMGradientFill)},
};

BOOL OEMEnableDriver(DWORD, DWORD, PDRVENABLEDATA pded) {
    if (!pded)
        return FALSE;
    pded->iDriverVersion = PRINTER_OEMINTF_VERSION;
    pded->c = kHookCount;
    // The structure wants a non-const pointer, hence the cast. The table itself stays const and
    // lives as long as the module, so the caller may keep the pointer.
    pded->pdrvfn = const_cast<DRVFN*>(OEMHookFuncs);
    return TRUE;
}

void OEMDisableDriver() {}

DicomPdev* OEMEnablePDEV(PDEVOBJ, PWSTR, ULONG, HSURF*, ULONG cjGdiInfo, GDIINFO* pGdiInfo, ULONG,
                         DEVINFO*, DRVENABLEDATA* pded) {
    // Owned by UniDrv's device object from here to OEMDisablePDEV.
    auto pdev = std::unique_ptr<DicomPdev>(new (std::nothrow) DicomPdev{});
    if (!pdev)
        return nullptr;
    // The smaller of the two sizes is copied. A shorter GDIINFO from the caller leaves the rest of
    // the copy zero, and a longer one cannot run past the field.
    if (pGdiInfo)
        std::memcpy(&pdev->gdiInfo, pGdiInfo, std::min<size_t>(cjGdiInfo, sizeof(GDIINFO)));
    pdev->jobStarted = 0;
    // Matches by DDI index and not by position, since UniDrv's table has its own order and length.
    // If its DrvCopyBits entry is the eighth in that table, it still lands in slot 2, where
    // kSlotCopyBits expects it.
    for (int slot = 0; slot < kHookCount; ++slot) {
        pdev->unidrvHooks[slot] = nullptr;
        // A null table ends the loop before its first pass, so the slot keeps the null set above
        // and PassOn later returns its failure value.
        for (ULONG i = 0; pded && pded->pdrvfn && i < pded->c; ++i) {
            if (pded->pdrvfn[i].iFunc == OEMHookFuncs[slot].iFunc) {
                pdev->unidrvHooks[slot] = pded->pdrvfn[i].pfn;
                // The first match wins; a later entry with the same index is not looked at.
                break;
            }
        }
    }
    return pdev.release();
}

BOOL OEMResetPDEV(PDEVOBJ pdevobjOld, PDEVOBJ pdevobjNew) {
    DicomPdev* oldPdev = PdevOf(pdevobjOld);
    DicomPdev* newPdev = PdevOf(pdevobjNew);
    // Only the job's running state moves across, so a change of settings between pages does not
    // restart the job or its page count. The saved UniDrv entries and the GDIINFO stay as they are
    // in the new record, which got its own in OEMEnablePDEV. If either record is missing nothing
    // is copied, and the reset still succeeds.
    if (oldPdev && newPdev) {
        newPdev->jobStarted = oldPdev->jobStarted;
        newPdev->jobId = oldPdev->jobId;
        newPdev->internalJobNumber = oldPdev->internalJobNumber;
        newPdev->pageCount = oldPdev->pageCount;
    }
    return TRUE;
}

void OEMDisablePDEV(PDEVOBJ pdevobj) {
    if (!pdevobj)
        return;
    // Ends the ownership that began in OEMEnablePDEV. Deleting a null record does nothing, and
    // clearing the pointer afterwards keeps a second call from freeing the same record twice.
    delete PdevOf(pdevobj);
    pdevobj->pdevOEM = nullptr;
}

// ---- hooks that pass their calls on ----

BOOL APIENTRY OEMRealizeBrush(BRUSHOBJ*, SURFOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG) {
    // Answers by itself: the entry saved in kSlotRealizeBrush is not called from here.
    return TRUE;
}

ULONG APIENTRY OEMDitherColor(DHPDEV dhpdev, ULONG iMode, ULONG rgbColor, ULONG* pulDither) {
    return HookGuard<ULONG>(0, [&] {
        // PassOn builds the function type it calls from the types of these arguments. Each must
        // therefore have exactly the type of the DDI parameter; a plain literal or a variable of
        // another width would produce a call with a different signature. The result type is named
        // explicitly, so the 0 converts to ULONG.
        return PassOn<ULONG>(pdevOfHandle(dhpdev), kSlotDitherColor, 0, dhpdev, iMode, rgbColor,
                             pulDither);
    });
}

BOOL APIENTRY OEMCopyBits(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                          RECTL* prclDst, POINTL* pptlSrc) {
    return HookGuard<BOOL>(FALSE, [&] {
        // The record comes from the destination surface, as in the other copying hooks. The source
        // is just an argument here and has no part in choosing the device.
        return PassOn<BOOL>(PdevOf(psoDst), kSlotCopyBits, FALSE, psoDst, psoSrc, pco, pxlo,
                            prclDst, pptlSrc);
    });
}

BOOL APIENTRY OEMBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                        XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask,
                        BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) {
    return HookGuard<BOOL>(FALSE, [&] {
        // The mask, brush and raster operation go through untouched, so UniDrv alone decides which
        // of them the operation needs.
        return PassOn<BOOL>(PdevOf(psoTrg), kSlotBitBlt, FALSE, psoTrg, psoSrc, psoMask, pco, pxlo,
                            prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
    });
}

BOOL APIENTRY OEMStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                            XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg,
                            RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask, ULONG iMode) {
    return HookGuard<BOOL>(FALSE, [&] {
        // Has work of its own, done in HandleStretchBlt. The guard stays here, at the boundary, so
        // an exception thrown in that work, such as a failed allocation, ends as FALSE and does
        // not leave the DLL.
        return HandleStretchBlt(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest,
                                prclSrc, pptlMask, iMode);
    });
}

BOOL APIENTRY OEMTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                         RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg,
                         MIX mix) {
    return HookGuard<BOOL>(FALSE, [&] {
        // The lambda captures by reference, which is sound because HookGuard runs it before the
        // hook returns.
        return PassOn<BOOL>(PdevOf(pso), kSlotTextOut, FALSE, pso, pstro, pfo, pco, prclExtra,
                            prclOpaque, pboFore, pboOpaque, pptlOrg, mix);
    });
}

BOOL APIENTRY OEMStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                            POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix) {
    return HookGuard<BOOL>(FALSE, [&] {
        return PassOn<BOOL>(PdevOf(pso), kSlotStrokePath, FALSE, pso, ppo, pco, pxo, pbo,
                            pptlBrushOrg, plineattrs, mix);
    });
}

BOOL APIENTRY OEMFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo,
                          POINTL* pptlBrushOrg, MIX mix, FLONG flOptions) {
    return HookGuard<BOOL>(FALSE, [&] {
        return PassOn<BOOL>(PdevOf(pso), kSlotFillPath, FALSE, pso, ppo, pco, pbo, pptlBrushOrg,
                            mix, flOptions);
    });
}

BOOL APIENTRY OEMStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                                   BRUSHOBJ* pboStroke, LINEATTRS* plineattrs, BRUSHOBJ* pboFill,
                                   POINTL* pptlBrushOrg, MIX mixFill, FLONG flOptions) {
    return HookGuard<BOOL>(FALSE, [&] {
        // Stroke and fill brushes are both BRUSHOBJ pointers, so exchanging them would compile
        // without a word; keep the order of the DDI signature.
        return PassOn<BOOL>(PdevOf(pso), kSlotStrokeAndFillPath, FALSE, pso, ppo, pco, pxo,
                            pboStroke, plineattrs, pboFill, pptlBrushOrg, mixFill, flOptions);
    });
}

BOOL APIENTRY OEMPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix) {
    return HookGuard<BOOL>(FALSE, [&] {
        return PassOn<BOOL>(PdevOf(pso), kSlotPaint, FALSE, pso, pco, pbo, pptlBrushOrg, mix);
    });
}

BOOL APIENTRY OEMLineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2,
                        LONG y2, RECTL* prclBounds, MIX mix) {
    return HookGuard<BOOL>(FALSE, [&] {
        // The four coordinates travel as LONG values in the order x1, y1, x2, y2; the compiler
        // would not notice a swap.
        return PassOn<BOOL>(PdevOf(pso), kSlotLineTo, FALSE, pso, pco, pbo, x1, y1, x2, y2,
                            prclBounds, mix);
    });
}

PIFIMETRICS APIENTRY OEMQueryFont(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG_PTR* pid) {
    return HookGuard<PIFIMETRICS>(nullptr, [&] {
        // This hook gets no surface, so the record is reached through the device handle. The
        // handle is also passed on unchanged, as UniDrv's function expects it as its first
        // argument.
        return PassOn<PIFIMETRICS>(pdevOfHandle(dhpdev), kSlotQueryFont, nullptr, dhpdev, iFile,
                                   iFace, pid);
    });
}

PVOID APIENTRY OEMQueryFontTree(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG iMode,
                                ULONG_PTR* pid) {
    return HookGuard<PVOID>(nullptr, [&] {
        return PassOn<PVOID>(pdevOfHandle(dhpdev), kSlotQueryFontTree, nullptr, dhpdev, iFile,
                             iFace, iMode, pid);
    });
}

LONG APIENTRY OEMQueryFontData(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH hg, GLYPHDATA* pgd,
                               PVOID pv, ULONG cjSize) {
    return HookGuard<LONG>(0, [&] {
        // The buffer and its size go through together and are not examined here; the meaning of
        // the returned LONG is left to UniDrv's function.
        return PassOn<LONG>(pdevOfHandle(dhpdev), kSlotQueryFontData, 0, dhpdev, pfo, iMode, hg,
                            pgd, pv, cjSize);
    });
}

BOOL APIENTRY OEMQueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH* phg,
                                    PVOID pvWidths, ULONG cGlyphs) {
    return HookGuard<BOOL>(FALSE, [&] {
        return PassOn<BOOL>(pdevOfHandle(dhpdev), kSlotQueryAdvanceWidths, FALSE, dhpdev, pfo,
                            iMode, phg, pvWidths, cGlyphs);
    });
}

ULONG APIENTRY OEMFontManagement(SURFOBJ* pso, FONTOBJ* pfo, ULONG iMode, ULONG cjIn, PVOID pvIn,
                                 ULONG cjOut, PVOID pvOut) {
    return HookGuard<ULONG>(0, [&] {
        // Unlike the font queries around it, this call carries a surface and no device handle, so
        // the record is looked up from the surface.
        return PassOn<ULONG>(PdevOf(pso), kSlotFontManagement, 0, pso, pfo, iMode, cjIn, pvIn,
                             cjOut, pvOut);
    });
}

ULONG APIENTRY OEMGetGlyphMode(DHPDEV dhpdev, FONTOBJ* pfo) {
    return HookGuard<ULONG>(
        0, [&] { return PassOn<ULONG>(pdevOfHandle(dhpdev), kSlotGetGlyphMode, 0, dhpdev, pfo); });
}

BOOL APIENTRY OEMStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                               XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg,
                               RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask, ULONG iMode,
                               BRUSHOBJ* pbo, DWORD rop4) {
    return HookGuard<BOOL>(FALSE, [&] {
        // The variant with a raster operation has its own handler, which also receives the brush
        // and rop4.
        return HandleStretchBltROP(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest,
                                   prclSrc, pptlMask, iMode, pbo, rop4);
    });
}

BOOL APIENTRY OEMPlgBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMsk, CLIPOBJ* pco,
                        XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlBrushOrg, POINTFIX* pptfx,
                        RECTL* prcl, POINTL* pptl, ULONG iMode) {
    return HookGuard<BOOL>(FALSE, [&] {
        return PassOn<BOOL>(PdevOf(psoTrg), kSlotPlgBlt, FALSE, psoTrg, psoSrc, psoMsk, pco, pxlo,
                            pca, pptlBrushOrg, pptfx, prcl, pptl, iMode);
    });
}

BOOL APIENTRY OEMTransparentBlt(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                RECTL* prclDst, RECTL* prclSrc, ULONG iTransColor,
                                ULONG ulReserved) {
    return HookGuard<BOOL>(FALSE, [&] {
        // The transparent colour and the reserved value are both ULONG and go on in DDI order.
        return PassOn<BOOL>(PdevOf(psoDst), kSlotTransparentBlt, FALSE, psoDst, psoSrc, pco, pxlo,
                            prclDst, prclSrc, iTransColor, ulReserved);
    });
}

BOOL APIENTRY OEMAlphaBlend(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                            RECTL* prclDest, RECTL* prclSrc, BLENDOBJ* pBlendObj) {
    return HookGuard<BOOL>(FALSE, [&] {
        // The third hook whose work lies in a handler, after the two stretch hooks; the blend
        // settings reach it through pBlendObj.
        return HandleAlphaBlend(psoDest, psoSrc, pco, pxlo, prclDest, prclSrc, pBlendObj);
    });
}

BOOL APIENTRY OEMGradientFill(SURFOBJ* psoDest, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* pVertex,
                              ULONG nVertex, PVOID pMesh, ULONG nMesh, RECTL* prclExtents,
                              POINTL* pptlDitherOrg, ULONG ulMode) {
    return HookGuard<BOOL>(FALSE, [&] {
        // The mesh is an untyped pointer whose layout depends on ulMode, so pointer, count and
        // mode must stay together and unchanged.
        return PassOn<BOOL>(PdevOf(psoDest), kSlotGradientFill, FALSE, psoDest, pco, pxlo, pVertex,
                            nVertex, pMesh, nMesh, prclExtents, pptlDitherOrg, ulMode);
    });
}
