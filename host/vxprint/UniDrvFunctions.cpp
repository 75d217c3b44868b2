/*
 * Fills a table of DRVFN entries, each pairing a DDI index with a function whose type has been
 * erased to PFN. Four of the functions pass bitmap copies and stretches on to HostCopyBits or
 * HostStretchBlt and return its answer. The others read no surface and reply with a constant:
 * success for drawing and job calls, nothing available for font queries. No state is kept between
 * calls, so the functions themselves need no calling order.
 */
#include "UniDrvFunctions.h"

#include "HostGdi.h"

namespace {

// Goes through void (*)() because compilers may warn about a direct cast between unlike function
// types. The result must be cast back to the function's real signature before it is called;
// calling it as a bare PFN is undefined.
template <typename To, typename From> To functionCast(From fn) {
    return reinterpret_cast<To>(reinterpret_cast<void (*)()>(fn));
}

// The drawing goes to the host's GDI; the rest has nothing to draw here.
BOOL APIENTRY uniRealizeBrush(BRUSHOBJ*, SURFOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG) {
    return TRUE;
}
// Zero is DCR_SOLID: no dither pattern is made, and the ULONG output is left as it was.
ULONG APIENTRY uniDitherColor(DHPDEV, ULONG, ULONG, ULONG*) {
    return 0;
}
BOOL APIENTRY uniCopyBits(SURFOBJ* d, SURFOBJ* s, CLIPOBJ* c, XLATEOBJ* x, RECTL* r, POINTL* p) {
    return HostCopyBits(d, s, c, x, r, p);
}
BOOL APIENTRY uniBitBlt(SURFOBJ* d, SURFOBJ* s, SURFOBJ*, CLIPOBJ* c, XLATEOBJ* x, RECTL* r,
                        POINTL* p, POINTL*, BRUSHOBJ*, POINTL*, ROP4) {
    // A null source means a fill with brush or colour alone, so there is no bitmap to hand over
    // and the call counts as done. With a source, the mask, brush and ROP4 are dropped and the
    // blit becomes the same call as uniCopyBits.
    return s ? HostCopyBits(d, s, c, x, r, p) : TRUE;
}
BOOL APIENTRY uniStretchBlt(SURFOBJ* d, SURFOBJ* s, SURFOBJ*, CLIPOBJ* c, XLATEOBJ* x,
                            COLORADJUSTMENT*, POINTL*, RECTL* rd, RECTL* rs, POINTL*, ULONG) {
    return HostStretchBlt(d, s, c, x, rd, rs);
}
// TRUE matters although nothing is drawn: from a DDI drawing call FALSE reports an error, which
// could fail the page.
BOOL APIENTRY uniTextOut(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*,
                         BRUSHOBJ*, POINTL*, MIX) {
    return TRUE;
}
BOOL APIENTRY uniStrokePath(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*, LINEATTRS*,
                            MIX) {
    return TRUE;
}
BOOL APIENTRY uniFillPath(SURFOBJ*, PATHOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX, FLONG) {
    return TRUE;
}
BOOL APIENTRY uniStrokeAndFillPath(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, LINEATTRS*,
                                   BRUSHOBJ*, POINTL*, MIX, FLONG) {
    return TRUE;
}
BOOL APIENTRY uniPaint(SURFOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX) {
    return TRUE;
}
BOOL APIENTRY uniLineTo(SURFOBJ*, CLIPOBJ*, BRUSHOBJ*, LONG, LONG, LONG, LONG, RECTL*, MIX) {
    return TRUE;
}
BOOL APIENTRY uniStartPage(SURFOBJ*) {
    return TRUE;
}
BOOL APIENTRY uniSendPage(SURFOBJ*) {
    return TRUE;
}
// Zero is the DDI's answer for an escape that is not supported, so a QUERYESCSUPPORT probe gets a
// no as well.
ULONG APIENTRY uniEscape(SURFOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID) {
    return 0;
}
BOOL APIENTRY uniStartDoc(SURFOBJ*, PWSTR, DWORD) {
    return TRUE;
}
BOOL APIENTRY uniEndDoc(SURFOBJ*, FLONG) {
    return TRUE;
}
BOOL APIENTRY uniNextBand(SURFOBJ*, POINTL* p) {
    // A start of (-1, -1) tells the caller that no band is left. After uniStartBanding's (0, 0),
    // the first call here therefore ends the page with a single band.
    if (p)
        *p = {-1, -1};
    return TRUE;
}
BOOL APIENTRY uniStartBanding(SURFOBJ*, POINTL* p) {
    if (p)
        *p = {0, 0};
    return TRUE;
}
PIFIMETRICS APIENTRY uniQueryFont(DHPDEV, ULONG_PTR, ULONG, ULONG_PTR*) {
    return nullptr;
}
PVOID APIENTRY uniQueryFontTree(DHPDEV, ULONG_PTR, ULONG, ULONG, ULONG_PTR*) {
    return nullptr;
}
LONG APIENTRY uniQueryFontData(DHPDEV, FONTOBJ*, ULONG, HGLYPH, GLYPHDATA*, PVOID, ULONG) {
    // -1 is FD_ERROR; zero could be taken for a valid size of glyph data.
    return -1;
}
BOOL APIENTRY uniQueryAdvanceWidths(DHPDEV, FONTOBJ*, ULONG, HGLYPH*, PVOID, ULONG) {
    // Unlike the drawing calls this reports failure, since the width buffer is not filled and TRUE
    // would let the caller read unset widths.
    return FALSE;
}
ULONG APIENTRY uniFontManagement(SURFOBJ*, FONTOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID) {
    return 0;
}
ULONG APIENTRY uniGetGlyphMode(DHPDEV, FONTOBJ*) {
    return 0;
}
BOOL APIENTRY uniStretchBltROP(SURFOBJ* d, SURFOBJ* s, SURFOBJ*, CLIPOBJ* c, XLATEOBJ* x,
                               COLORADJUSTMENT*, POINTL*, RECTL* rd, RECTL* rs, POINTL*, ULONG,
                               BRUSHOBJ*, DWORD) {
    return HostStretchBlt(d, s, c, x, rd, rs);
}
BOOL APIENTRY uniPlgBlt(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*,
                        POINTL*, POINTFIX*, RECTL*, POINTL*, ULONG) {
    return TRUE;
}
BOOL APIENTRY uniTransparentBlt(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, RECTL*, ULONG,
                                ULONG) {
    return TRUE;
}
BOOL APIENTRY uniAlphaBlend(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, RECTL*, BLENDOBJ*) {
    return TRUE;
}
BOOL APIENTRY uniGradientFill(SURFOBJ*, CLIPOBJ*, XLATEOBJ*, TRIVERTEX*, ULONG, PVOID, ULONG,
                              RECTL*, POINTL*, ULONG) {
    return TRUE;
}

// The cast hides the signature, so the compiler cannot tell when a function is paired with the
// wrong index. Compare both with winddi.h when adding an entry.
#define UNI(index, fn)                                                                             \
    DRVFN {                                                                                        \
        index, functionCast<PFN>(&fn)                                                              \
    }
std::vector<DRVFN> uniDrvFunctions() {
    return {UNI(INDEX_DrvRealizeBrush, uniRealizeBrush),
            UNI(INDEX_DrvDitherColor, uniDitherColor),
            UNI(INDEX_DrvCopyBits, uniCopyBits),
            UNI(INDEX_DrvBitBlt, uniBitBlt),
            UNI(INDEX_DrvStretchBlt, uniStretchBlt),
            UNI(INDEX_DrvTextOut, uniTextOut),
            UNI(INDEX_DrvStrokePath, uniStrokePath),
            UNI(INDEX_DrvFillPath, uniFillPath),
            UNI(INDEX_DrvStrokeAndFillPath, uniStrokeAndFillPath),
            UNI(INDEX_DrvPaint, uniPaint),
            UNI(INDEX_DrvLineTo, uniLineTo),
            UNI(INDEX_DrvStartPage, uniStartPage),
            UNI(INDEX_DrvSendPage, uniSendPage),
            UNI(INDEX_DrvEscape, uniEscape),
            UNI(INDEX_DrvStartDoc, uniStartDoc),
            UNI(INDEX_DrvEndDoc, uniEndDoc),
            UNI(INDEX_DrvNextBand, uniNextBand),
            UNI(INDEX_DrvStartBanding, uniStartBanding),
            UNI(INDEX_DrvQueryFont, uniQueryFont),
            UNI(INDEX_DrvQueryFontTree, uniQueryFontTree),
            UNI(INDEX_DrvQueryFontData, uniQueryFontData),
            UNI(INDEX_DrvQueryAdvanceWidths, uniQueryAdvanceWidths),
            UNI(INDEX_DrvFontManagement, uniFontManagement),
            UNI(INDEX_DrvGetGlyphMode, uniGetGlyphMode),
            UNI(INDEX_DrvStretchBltROP, uniStretchBltROP),
            UNI(INDEX_DrvPlgBlt, uniPlgBlt),
            UNI(INDEX_DrvTransparentBlt, uniTransparentBlt),
            UNI(INDEX_DrvAlphaBlend, uniAlphaBlend),
            UNI(INDEX_DrvGradientFill, uniGradientFill)};
}

} // namespace

const std::vector<DRVFN>& UniDrvFunctions() {
    // Built on the first call, with initialisation that C++11 makes thread-safe. The vector is
    // const and lives until the process ends, so pointers into it stay valid after the call.
    static const std::vector<DRVFN> table = uniDrvFunctions();
    return table;
}
