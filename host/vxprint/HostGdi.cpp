/*
 * Draws part of a bitmap into a 24-bit surface by giving each destination pixel the source pixel
 * under its centre. HostStretchBlt orders both rectangles while noting mirroring, cuts the
 * destination to surface and clip, maps the columns once, then walks the rows: stretchRow converts
 * each new source row, and a repeated one is copied from the output above. Palette is built
 * beforehand, so indexed pixels become table lookups. HostCopyBits makes a source rectangle of
 * equal size and takes the same path. Bounds are settled before stretchRow runs, which checks none
 * itself.
 */
#include "HostGdi.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Wide enough for the products of two 33-bit spans.
__extension__ typedef __int128 Wide;

// A negative height counts as its magnitude, so -100 gives 100 rows.
LONG rowsOf(const SURFOBJ* so) {
    return so->sizlBitmap.cy < 0 ? -so->sizlBitmap.cy : so->sizlBitmap.cy;
}

// The row offset is signed, so a negative lDelta walks upwards from pvScan0. The caller keeps y
// within the source rows.
const BYTE* sourceRow(const SURFOBJ* src, int64_t y) {
    return static_cast<const BYTE*>(src->pvScan0) + static_cast<ptrdiff_t>(y) * src->lDelta;
}

// Must agree with the cases of stretchRow, which writes nothing for a format it does not know, and
// with paletteEntries for the indexed ones.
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

// The destination bytes of every palette index: through the translation
// table (entry bytes lowest first), else the index as a grey level; an
// index past the table is black.
struct Palette {
    Palette(const XLATEOBJ* xlo, ULONG entries) : bytes(entries * 3) {
        const bool table = xlo && (xlo->flXlate & XO_TABLE) && xlo->pulXlate;
        for (ULONG index = 0; index < entries; ++index) {
            // Without a table, index 0x80 becomes 0x808080. With one, an entry 0x00332211 is
            // stored as the bytes 11, 22, 33.
            ULONG value = index | (index << 8) | (index << 16);
            if (table)
                value = index < xlo->cEntries ? xlo->pulXlate[index] : 0;
            bytes[3 * index] = static_cast<BYTE>(value);
            bytes[3 * index + 1] = static_cast<BYTE>(value >> 8);
            bytes[3 * index + 2] = static_cast<BYTE>(value >> 16);
        }
    }
    std::vector<BYTE> bytes;
};

// One destination row from one source row: `columns` holds the source
// column of each destination pixel written, all inside the source.
void stretchRow(const SURFOBJ* src, const Palette* palette, const BYTE* in,
                const std::vector<LONG>& columns, BYTE* out) {
    const size_t n = columns.size();
    const LONG* col = columns.data();
    switch (src->iBitmapFormat) {
    case BMF_24BPP:
        for (size_t i = 0; i < n; ++i) {
            const BYTE* p = in + static_cast<ptrdiff_t>(col[i]) * 3;
            out[3 * i] = p[2], out[3 * i + 1] = p[1], out[3 * i + 2] = p[0];
        }
        break;
    case BMF_32BPP:
        for (size_t i = 0; i < n; ++i) {
            // The fourth byte of the source pixel is skipped.
            const BYTE* p = in + static_cast<ptrdiff_t>(col[i]) * 4;
            out[3 * i] = p[2], out[3 * i + 1] = p[1], out[3 * i + 2] = p[0];
        }
        break;
    case BMF_8BPP:
        for (size_t i = 0; i < n; ++i)
            std::memcpy(out + 3 * i, &palette->bytes[3 * in[col[i]]], 3);
        break;
    case BMF_4BPP:
        for (size_t i = 0; i < n; ++i) {
            const LONG x = col[i];
            // The even pixel sits in the high half of the byte: 0xA3 holds index 10, then 3.
            const unsigned index = (in[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F;
            std::memcpy(out + 3 * i, &palette->bytes[3 * index], 3);
        }
        break;
    case BMF_1BPP:
        for (size_t i = 0; i < n; ++i) {
            const LONG x = col[i];
            // The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted right by 5.
            const unsigned index = (in[x >> 3] >> (7 - (x & 7))) & 1;
            std::memcpy(out + 3 * i, &palette->bytes[3 * index], 3);
        }
        break;
    }
}

ULONG paletteEntries(ULONG format) {
    switch (format) {
    case BMF_1BPP:
        return 2;
    case BMF_4BPP:
        return 16;
    case BMF_8BPP:
        return 256;
    default:
        return 0;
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
    // Mirrored only when exactly one of the two rectangles is reversed; two reversals cancel out.
    // This must be noted before the swaps below lose the direction.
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
    // Widened first, since the difference of two LONG edges can exceed a LONG.
    const int64_t dw = int64_t(d.right) - d.left, dh = int64_t(d.bottom) - d.top;
    const int64_t sw = int64_t(s.right) - s.left, sh = int64_t(s.bottom) - s.top;
    // An empty rectangle draws nothing and counts as success. This also keeps dw and dh from being
    // zero divisors below.
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0)
        return TRUE;

    // Destination pixels written: the rectangle within the surface and clip.
    int64_t x0 = std::max<int64_t>(d.left, 0), x1 = std::min<int64_t>(d.right, dst->sizlBitmap.cx);
    int64_t y0 = std::max<int64_t>(d.top, 0), y1 = std::min<int64_t>(d.bottom, rowsOf(dst));
    if (pco && pco->iDComplexity != DC_TRIVIAL) {
        const RECTL& c = pco->rclBounds;
        // The clip can only narrow the range, and its bounds may come in either order.
        x0 = std::max<int64_t>(x0, std::min(c.left, c.right));
        x1 = std::min<int64_t>(x1, std::max(c.left, c.right));
        y0 = std::max<int64_t>(y0, std::min(c.top, c.bottom));
        y1 = std::min<int64_t>(y1, std::max(c.top, c.bottom));
    }
    const int64_t srcWidth = std::max<LONG>(src->sizlBitmap.cx, 0), srcRows = rowsOf(src);
    if (x0 >= x1 || y0 >= y1)
        return TRUE;

    // The source column of every destination column, once per call. The
    // columns run monotonically, so those inside the source surface form
    // one run [first, last]: only it is drawn, with no test per pixel.
    auto sourceColumn = [&](int64_t x) {
        // Samples at the pixel centre, (i + 1/2) * sw / dw, in whole numbers. Two columns
        // stretched to four give 0, 0, 1, 1; four shrunk to two give 1 and 3. The result stays
        // within 0..sw-1, so mirroring by sw - 1 - j does too.
        int64_t j = static_cast<int64_t>((Wide(2 * (x - d.left) + 1) * sw) / (2 * dw));
        return s.left + (flipX ? sw - 1 - j : j);
    };
    std::vector<LONG> columns;
    // Also the destination column where output starts. -1 means none yet and cannot be a real
    // column, as x0 is at least 0.
    int64_t first = -1;
    for (int64_t x = x0; x < x1; ++x) {
        int64_t sx = sourceColumn(x);
        if (sx < 0 || sx >= srcWidth) {
            if (first >= 0)
                break; // past the run
            continue;
        }
        if (first < 0)
            first = x;
        columns.push_back(static_cast<LONG>(sx));
    }
    if (columns.empty())
        return TRUE;

    const ULONG entries = paletteEntries(src->iBitmapFormat);
    // Holds one Palette for an indexed source and none for 24 and 32 bits, where stretchRow gets a
    // null pointer it does not use.
    std::vector<Palette> palette;
    if (entries)
        palette.emplace_back(pxlo, entries);
    const size_t rowBytes = columns.size() * 3;
    const BYTE* previousOut = nullptr;
    // -1 matches no valid source row, so the first row drawn is converted and previousOut is set
    // before it is read.
    int64_t previousSource = -1;
    for (int64_t y = y0; y < y1; ++y) {
        int64_t k = static_cast<int64_t>((Wide(2 * (y - d.top) + 1) * sh) / (2 * dh));
        int64_t sy = s.top + (flipY ? sh - 1 - k : k);
        // Rows outside the source leave the destination as it was.
        if (sy < 0 || sy >= srcRows)
            continue;
        BYTE* out =
            static_cast<BYTE*>(dst->pvScan0) + static_cast<ptrdiff_t>(y) * dst->lDelta + first * 3;
        // An enlarged row repeats the one above it.
        if (sy == previousSource)
            std::memmove(out, previousOut, rowBytes);
        else
            stretchRow(src, entries ? &palette[0] : nullptr, sourceRow(src, sy), columns, out);
        previousOut = out;
        previousSource = sy;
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
    // With equal sizes the mapping in HostStretchBlt gives column i for pixel i, hence an exact
    // copy. The far edges are computed in 64 bits, so one beyond the LONG range is refused and not
    // wrapped.
    int64_t right = int64_t(pptlSrc->x) + (int64_t(d.right) - d.left);
    int64_t bottom = int64_t(pptlSrc->y) + (int64_t(d.bottom) - d.top);
    if (right > INT32_MAX || bottom > INT32_MAX)
        return FALSE;
    RECTL s = {pptlSrc->x, pptlSrc->y, static_cast<LONG>(right), static_cast<LONG>(bottom)};
    return HostStretchBlt(dst, src, pco, pxlo, &d, &s);
}
