// A page's image as an application hands it to GDI: a top-down DIB (8-bit
// with a grey table, or B,G,R; in the 15-bit mode the 12-bit grey level
// coded as the page holds it), and where it lands on the page.
#pragma once

#include "HostImage.h"

#include <windows.h>
#include <winddi.h>

#include <vector>

struct SourceBitmap {
    std::vector<BYTE> bits;
    std::vector<ULONG> table;
    SURFOBJ so{};
    XLATEOBJ xlo{};
};

void MakeSourceBitmap(const HostImage& image, bool bits15, SourceBitmap& out);

// The largest rectangle of the image's aspect ratio inside the page, centred.
RECTL FitOnPage(int width, int height, LONG pageWidth, LONG pageHeight);
