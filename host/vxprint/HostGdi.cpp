#include "HostGdi.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// Wide enough for the products of two 33-bit spans.
__extension__ typedef __int128 Wide;

LONG rowsOf(const SURFOBJ* so) {
    return so->sizlBitmap.cy < 0 ? -so->sizlBitmap.cy : so->sizlBitmap.cy;
}

// The pixel (x, y) of the source, already inside it, as destination bytes.
bool sourcePixel(const SURFOBJ* src, const XLATEOBJ* xlo, LONG x, LONG y, BYTE out[3]) {
    const BYTE* row =
        static_cast<const BYTE*>(src->pvScan0) + static_cast<ptrdiff_t>(y) * src->lDelta;
    ULONG index = 0;
    switch (src->iBitmapFormat) {
    case BMF_24BPP:
    case BMF_32BPP: {
        const BYTE* p = row + static_cast<ptrdiff_t>(x) * (src->iBitmapFormat == BMF_24BPP ? 3 : 4);
        out[0] = p[2];
        out[1] = p[1];
        out[2] = p[0];
        return true;
    }
    case BMF_8BPP:
        index = row[x];
        break;
    case BMF_4BPP:
        index = (row[x / 2] >> ((x % 2) ? 0 : 4)) & 0x0F;
        break;
    case BMF_1BPP:
        index = (row[x / 8] >> (7 - x % 8)) & 1;
        break;
    default:
        return false;
    }
    ULONG value = index | (index << 8) | (index << 16);
    if (xlo && (xlo->flXlate & XO_TABLE) && xlo->pulXlate)
        value = index < xlo->cEntries ? xlo->pulXlate[index] : 0;
    out[0] = static_cast<BYTE>(value);
    out[1] = static_cast<BYTE>(value >> 8);
    out[2] = static_cast<BYTE>(value >> 16);
    return true;
}

bool readable(const SURFOBJ* so) {
    switch (so->iBitmapFormat) {
    case BMF_1BPP:
    case BMF_4BPP:
    case BMF_8BPP:
    case BMF_24BPP:
    case BMF_32BPP:
        return true;
    default:
        return false;
    }
}

} // namespace

BOOL HostStretchBlt(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                    RECTL* prclSrc) {
    if (!dst || !src || !prclDest || !prclSrc || dst->iBitmapFormat != BMF_24BPP || !readable(src))
        return FALSE;
    if (!dst->pvScan0 || !src->pvScan0)
        return TRUE;
    RECTL d = *prclDest, s = *prclSrc;
    bool flipX = (d.left > d.right) != (s.left > s.right);
    bool flipY = (d.top > d.bottom) != (s.top > s.bottom);
    if (d.left > d.right)
        std::swap(d.left, d.right);
    if (d.top > d.bottom)
        std::swap(d.top, d.bottom);
    if (s.left > s.right)
        std::swap(s.left, s.right);
    if (s.top > s.bottom)
        std::swap(s.top, s.bottom);
    const int64_t dw = int64_t(d.right) - d.left, dh = int64_t(d.bottom) - d.top;
    const int64_t sw = int64_t(s.right) - s.left, sh = int64_t(s.bottom) - s.top;
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0)
        return TRUE;

    // Destination pixels written: the rectangle within the surface and clip.
    int64_t x0 = std::max<int64_t>(d.left, 0), x1 = std::min<int64_t>(d.right, dst->sizlBitmap.cx);
    int64_t y0 = std::max<int64_t>(d.top, 0), y1 = std::min<int64_t>(d.bottom, rowsOf(dst));
    if (pco && pco->iDComplexity != DC_TRIVIAL) {
        const RECTL& c = pco->rclBounds;
        x0 = std::max<int64_t>(x0, std::min(c.left, c.right));
        x1 = std::min<int64_t>(x1, std::max(c.left, c.right));
        y0 = std::max<int64_t>(y0, std::min(c.top, c.bottom));
        y1 = std::min<int64_t>(y1, std::max(c.top, c.bottom));
    }
    const int64_t srcWidth = std::max<LONG>(src->sizlBitmap.cx, 0), srcRows = rowsOf(src);
    if (x0 >= x1 || y0 >= y1)
        return TRUE;
    // The source column of every destination column, once per call; -1 where
    // it falls outside the source surface.
    std::vector<LONG> columns(static_cast<size_t>(x1 - x0));
    for (int64_t x = x0; x < x1; ++x) {
        int64_t j = static_cast<int64_t>((Wide(2 * (x - d.left) + 1) * sw) / (2 * dw));
        int64_t sx = s.left + (flipX ? sw - 1 - j : j);
        columns[static_cast<size_t>(x - x0)] =
            (sx < 0 || sx >= srcWidth) ? -1 : static_cast<LONG>(sx);
    }
    for (int64_t y = y0; y < y1; ++y) {
        int64_t k = static_cast<int64_t>((Wide(2 * (y - d.top) + 1) * sh) / (2 * dh));
        int64_t sy = s.top + (flipY ? sh - 1 - k : k);
        if (sy < 0 || sy >= srcRows)
            continue;
        BYTE* p =
            static_cast<BYTE*>(dst->pvScan0) + static_cast<ptrdiff_t>(y) * dst->lDelta + x0 * 3;
        for (LONG sx : columns) {
            if (sx >= 0 && !sourcePixel(src, pxlo, sx, static_cast<LONG>(sy), p))
                return FALSE;
            p += 3;
        }
    }
    return TRUE;
}

BOOL HostCopyBits(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                  POINTL* pptlSrc) {
    if (!prclDest || !pptlSrc)
        return FALSE;
    RECTL d = *prclDest;
    if (d.left > d.right)
        std::swap(d.left, d.right);
    if (d.top > d.bottom)
        std::swap(d.top, d.bottom);
    int64_t right = int64_t(pptlSrc->x) + (int64_t(d.right) - d.left);
    int64_t bottom = int64_t(pptlSrc->y) + (int64_t(d.bottom) - d.top);
    if (right > INT32_MAX || bottom > INT32_MAX)
        return FALSE;
    RECTL s = {pptlSrc->x, pptlSrc->y, static_cast<LONG>(right), static_cast<LONG>(bottom)};
    return HostStretchBlt(dst, src, pco, pxlo, &d, &s);
}
