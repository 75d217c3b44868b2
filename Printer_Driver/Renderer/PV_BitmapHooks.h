// The bitmap hooks: whether the plug-in draws a stretched or blended bitmap
// itself or leaves it to UniDrv. Stretches of a handled shape are scaled
// through the imaging framework (PV_StretchBridge.h) or, when VXdicom.ini
// asks for it, replicated by whole factors; constant-alpha blends are done
// in the 15-bit value domain of the 15-bit page mode. Everything else goes to
// UniDrv, stretches with a warning to the debugger output and the event log.
//
// Byte order: a 24-bit source pixel (s0, s1, s2) lands in the destination
// surface as (s2, s1, s0). No own path reads or writes outside a surface:
// source pixels outside the source surface read as 0, and writes are
// clipped to the destination surface as well as to the rectangles and clip.
#pragma once

#include "DicomPdev.h"

#include <windows.h>
#include <winddi.h>

// The raster operation the stretch paths handle: source copy.
inline constexpr DWORD kRopSourceCopy = 0xCCCC;

// The handled shape of a stretch, tested in this order: no mask; both
// rectangles well ordered (left < right, top < bottom); a 24-bit
// destination; a 24-bit source, or a 1-, 4- or 8-bit source with a
// translation whose flXlate is exactly XO_TABLE; a clip that is not
// DC_COMPLEX (a null clip counts as trivial). Null surfaces or rectangles
// fail it. The raster operation is the ROP hook's own first test.
bool IsHandledStretchShape(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                           XLATEOBJ* pxlo, RECTL* prclDest, RECTL* prclSrc);

// Reads OEMStretchBlt of VXdicom.ini at every call: 0 passes the call on to
// UniDrv and returns its result; any other value goes to StretchBltViaZeb.
BOOL HandleStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                      XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                      RECTL* prclSrc, POINTL* pptlMask, ULONG iMode);
// A handled shape is scaled by ZebStretch and answers TRUE whatever happened
// inside the bridge. Otherwise the warning goes to the debugger output, the
// fallback event is reported, and UniDrv's answer is returned.
BOOL StretchBltViaZeb(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                      XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                      RECTL* prclSrc, POINTL* pptlMask, ULONG iMode);

// Reads OEMStretchBltROP of VXdicom.ini at every call: 0 passes on, 2 goes
// to StretchBltReplicate, any other value to StretchBltRopViaZeb.
BOOL HandleStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                         XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                         RECTL* prclSrc, POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, DWORD rop4);
// As StretchBltViaZeb, with rop4 = 0xCCCC as the first condition; its
// fallback passes all 13 arguments on. The brush is not used.
BOOL StretchBltRopViaZeb(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                         XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                         RECTL* prclSrc, POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, DWORD rop4);
// Whole-factor enlargement without the framework: with rop4 0xCCCC, no
// mask, well-ordered rectangles, two 24-bit surfaces, destination sizes that
// are whole multiples fx, fy of the source sizes and a clip that is not
// DC_COMPLEX, each source pixel becomes an fx x fy block (clip rule of
// the blend); TRUE. Otherwise the call is passed on silently.
BOOL StretchBltReplicate(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                         XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                         RECTL* prclSrc, POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, DWORD rop4);

// The plug-in's own blend when the rectangles are well ordered and of one
// size, both surfaces 24-bit, the clip not DC_COMPLEX, the blend a constant
// alpha over (AlphaFormat, BlendFlags and BlendOp 0) and the devmode in the
// 15-bit mode: v = ((255 - a) d + a s) k + 0.5 truncated, with d and s the
// PackRgb555 values and k = 1/255 as a float; TRUE. Otherwise the fallback
// event (only in the 15-bit mode; no debugger text) and UniDrv's answer.
BOOL HandleAlphaBlend(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                      RECTL* prclDest, RECTL* prclSrc, BLENDOBJ* pBlendObj);
