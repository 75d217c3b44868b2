/*
 * Turns a decoded image into the surface and colour translation that DrvStretchBlt takes, and
 * works out where it lands on the page. MakeSourceBitmap picks one of three row forms from the
 * channel count and bits15, which changes grey images only, and has convertRow fill each row. The
 * SURFOBJ and XLATEOBJ then point into the SourceBitmap's own vectors, so these must not be
 * resized afterwards, and a copy would still point into the original.
 */
#include "SourceBitmap.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// Puts bits 14-10, 9-5 and 4-0 into the top five bits of one byte each; the low three bits stay
// zero.
void unpack555(uint16_t v, BYTE& b0, BYTE& b1, BYTE& b2) {
    b0 = static_cast<BYTE>((v >> 7) & 0xF8);
    b1 = static_cast<BYTE>((v >> 2) & 0xF8);
    b2 = static_cast<BYTE>((v << 3) & 0xFF);
}

// One image row into one DIB row, a whole row per call so each form is a
// plain loop over its samples.
template <typename Sample>
void convertRow(const Sample* in, int width, bool grey, bool table, BYTE* row) {
    constexpr bool kSixteen = sizeof(Sample) == 2;
    auto eight = [](Sample s) { return static_cast<BYTE>(kSixteen ? s >> 8 : s); };
    if (table) {
        if constexpr (kSixteen) {
            for (int x = 0; x < width; ++x)
                row[x] = eight(in[x]);
        } else {
            std::memcpy(row, in, static_cast<size_t>(width));
        }
    } else if (grey) {
        // The 15-bit mode: the 12-bit level coded as the page must hold it.
        for (int x = 0; x < width; ++x) {
            const Sample s = in[x];
            // Eight bits widen to twelve by repeating the top four, so 255 becomes 4095. 0x80
            // becomes 0x808, stored as the bytes 40 00 10 hex.
            const uint16_t level =
                kSixteen ? static_cast<uint16_t>(s >> 4) : static_cast<uint16_t>(s << 4 | s >> 4);
            BYTE b0, b1, b2;
            unpack555(level, b0, b1, b2);
            row[3 * x] = b2, row[3 * x + 1] = b1, row[3 * x + 2] = b0;
        }
    } else {
        for (int x = 0; x < width; ++x) {
            row[3 * x] = eight(in[3 * x + 2]);
            row[3 * x + 1] = eight(in[3 * x + 1]);
            row[3 * x + 2] = eight(in[3 * x]);
        }
    }
}

} // namespace

void MakeSourceBitmap(const HostImage& image, bool bits15, SourceBitmap& out) {
    const bool grey = image.channels == 1;
    const bool table = grey && !bits15;
    // Padded to four bytes: 5 pixels take 8 bytes with the table and 16 without.
    const LONG stride = ((table ? image.width : image.width * 3) + 3) & ~3; // DIB rows
    out.bits.assign(static_cast<size_t>(stride) * image.height, 0);
    const size_t rowSamples = static_cast<size_t>(image.width) * image.channels;
    for (int y = 0; y < image.height; ++y) {
        BYTE* row = out.bits.data() + static_cast<size_t>(y) * stride;
        if (image.bits == 16)
            convertRow(image.samples16.data() + rowSamples * y, image.width, grey, table, row);
        else
            convertRow(image.samples8.data() + rowSamples * y, image.width, grey, table, row);
    }
    out.so.sizlBitmap = {image.width, image.height};
    out.so.pvBits = out.so.pvScan0 = out.bits.data();
    out.so.lDelta = stride;
    out.so.cjBits = static_cast<ULONG>(out.bits.size());
    out.so.iBitmapFormat = table ? BMF_8BPP : BMF_24BPP;
    out.so.iType = STYPE_BITMAP;
    out.so.fjBitmap = BMF_TOPDOWN;
    if (table) {
        out.table.resize(256);
        for (ULONG g = 0; g < 256; ++g)
            out.table[g] = g | (g << 8) | (g << 16);
        out.xlo.flXlate = XO_TABLE;
        out.xlo.cEntries = 256;
        out.xlo.pulXlate = out.table.data();
    } else {
        out.xlo.flXlate = XO_TRIVIAL;
    }
}

RECTL FitOnPage(int width, int height, LONG pageWidth, LONG pageHeight) {
    int64_t w = pageWidth, h = pageHeight;
    // Cross-multiplied in 64 bits, to compare the aspect ratios without rounding or overflow. A
    // 2000 x 1000 image on a 4134 x 5079 page takes the full width, height 2067 and top 1506. A
    // very thin image keeps at least one pixel.
    if (int64_t(width) * pageHeight > int64_t(height) * pageWidth)
        h = std::max<int64_t>(1, (int64_t(pageWidth) * height + width / 2) / width);
    else
        w = std::max<int64_t>(1, (int64_t(pageHeight) * width + height / 2) / height);
    LONG left = static_cast<LONG>((pageWidth - w) / 2),
         top = static_cast<LONG>((pageHeight - h) / 2);
    return {left, top, static_cast<LONG>(left + w), static_cast<LONG>(top + h)};
}
