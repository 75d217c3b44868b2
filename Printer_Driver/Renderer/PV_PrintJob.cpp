// The print-job hooks: they turn UniDrv's rendering of a document into one
// Tessera job. UniDrv's own raster output is never used for page data.
#include "PV_PrintJob.h"

#include "CDynamicAllocMemory.h"
#include "PV_Config.h"
#include "PV_DDIhook.h"
#include "PV_EventLog.h"
#include "PV_Rgb555.h"
#include "PV_RowLoop.h"
#include "PV_SafeString.h"
#include "PV_Tessera.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

LONG surfaceRows(const SURFOBJ* pso) {
    return pso->sizlBitmap.cy < 0 ? -pso->sizlBitmap.cy : pso->sizlBitmap.cy;
}

const BYTE* rowOf(const SURFOBJ* pso, LONG y) {
    return static_cast<const BYTE*>(pso->pvScan0) + static_cast<ptrdiff_t>(y) * pso->lDelta;
}

// The grey levels of one row: GreyLevel of every pixel.
VX_ROW_LOOP void greyRow(const BYTE* __restrict p, BYTE* __restrict out, LONG width) {
    for (LONG x = 0; x < width; ++x)
        out[x] = static_cast<BYTE>((299u * p[3 * x] + 587u * p[3 * x + 1] + 114u * p[3 * x + 2]) /
                                   1000u);
}

// The 15-bit values of one row, pure white as 4095: PackRgb555 of every
// pixel.
VX_ROW_LOOP void packRow(const BYTE* __restrict p, WORD* __restrict out, LONG width) {
    for (LONG x = 0; x < width; ++x) {
        const unsigned b0 = p[3 * x], b1 = p[3 * x + 1], b2 = p[3 * x + 2];
        const unsigned white = (b0 & b1 & b2) == 0xFF;
        // White's b0 becomes 0x1F, whose top five bits are 00011.
        const unsigned top = white ? 0x03u : b0 >> 3;
        out[x] = static_cast<WORD>((top << 10) | ((b1 >> 3) << 5) | (b2 >> 3));
    }
}

bool g_failGreyBufferForTesting = false;

// The rows of one data block in the page's pixel format; std::bad_alloc
// when a row buffer cannot be had.
void writeRows(SURFOBJ* pso, PDEVOBJ pdevobj, PixelMode mode, LONG rows, LONG width) {
    switch (mode) {
    case PixelMode::Bits15: {
        // A row's values are packed at once; each still goes to the spool
        // in its own write of two bytes.
        std::vector<WORD> values(static_cast<size_t>(width));
        for (LONG y = 0; y < rows; ++y) {
            packRow(rowOf(pso, y), values.data(), width);
            SpoolWriteEachWord(pdevobj, values.data(), width);
        }
        break;
    }
    case PixelMode::Colour:
        for (LONG y = 0; y < rows; ++y)
            SpoolWrite(pdevobj, rowOf(pso, y), static_cast<DWORD>(width) * 3);
        break;
    case PixelMode::Grey: {
        if (g_failGreyBufferForTesting)
            throw std::bad_alloc();
        CDynamicAllocMemory grey(width);
        for (LONG y = 0; y < rows; ++y) {
            greyRow(rowOf(pso, y), grey.data(), width);
            SpoolWrite(pdevobj, grey.data(), static_cast<DWORD>(width));
        }
        break;
    }
    }
}

} // namespace

void WriteBandRowsFailGreyBufferForTesting(bool fail) {
    g_failGreyBufferForTesting = fail;
}

BYTE GreyLevel(BYTE b0, BYTE b1, BYTE b2) {
    // In integers: in binary floating point the weighted sum of a grey pixel
    // (g, g, g) falls just below g for many levels and would truncate to g - 1.
    return static_cast<BYTE>((299u * b0 + 587u * b1 + 114u * b2) / 1000u);
}

void ReadPrinterName(SURFOBJ* pso) {
    PDEVOBJ pdevobj = DevobjOf(pso);
    DicomPdev* pdev = PdevOf(pdevobj);
    if (!pdev)
        return;
    DWORD needed = 0;
    GetPrinterW(pdevobj->hPrinter, 2, nullptr, 0, &needed);
    if (needed < sizeof(PRINTER_INFO_2W))
        return;
    std::vector<BYTE> buffer;
    try {
        buffer.resize(needed);
    } catch (const std::bad_alloc&) {
        return; // the name stays as it was
    }
    if (!GetPrinterW(pdevobj->hPrinter, 2, buffer.data(), needed, &needed))
        return;
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
    if (info->pPrinterName)
        SafeCopyW(pdev->printerName, 32, info->pPrinterName, __LINE__, __FILE__);
}

void ClearSurface(SURFOBJ* pso) {
    if (!pso)
        return;
    PDEVOBJ pdevobj = DevobjOf(pso);
    ULONG colour = 0;
    if (PagePixelMode(pdevobj) == PixelMode::Bits15) {
        BYTE b0, b1, b2;
        UnpackRgb555(4095, &b0, &b1, &b2);
        colour = b0 | (b1 << 8) | (b2 << 16); // 0x00F8F818
    } else if (pdevobj && pdevobj->pPublicDM && pdevobj->pPublicDM->dmColor == DMCOLOR_COLOR) {
        colour = 0x00FFFFFF;
    }
    RECTL all = {0, 0, pso->sizlBitmap.cx, surfaceRows(pso)};
    EngEraseSurface(pso, &all, colour);
}

void WriteBandRows(SURFOBJ* pso, LONG rows) {
    PDEVOBJ pdevobj = DevobjOf(pso);
    if (!pso || !pdevobj)
        return;
    // Never read past the surface, whatever the caller asks for.
    rows = std::max<LONG>(0, std::min(rows, surfaceRows(pso)));
    LONG width = std::max<LONG>(0, pso->sizlBitmap.cx);
    if (!pso->pvScan0)
        rows = 0;
    PixelMode mode = PagePixelMode(pdevobj);
    TesseraWriteDataBlockHeader(pso, width, rows, BytesPerPixel(mode));
    try {
        writeRows(pso, pdevobj, mode, rows, width);
    } catch (const std::bad_alloc&) {
        // A row buffer that cannot be had fails the page rather than
        // sending fewer rows than its header says: the hook returns FALSE
        // and GDI's caller learns why.
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        throw;
    }
}

void HandleStartDoc(SURFOBJ* pso, const WCHAR* documentName, DWORD jobId) {
    DicomPdev* pdev = PdevOf(pso);
    if (!pdev)
        return;
    ReadPrinterName(pso);
    ReadColorSupport(pso);
    if (documentName) {
        SafeCopyW(pdev->documentName, MAX_PATH, documentName, __LINE__, __FILE__);
        pdev->jobId = jobId;
    }
    if (pdev->jobStarted)
        return; // a record made by ResetPDEV continues its job
    RegisterEventLog(pso);
    ReadMediaType(pso);
    ReadOutputBin(pso);
    NextInternalJobNumber(pso);
    TesseraWriteJobHeader(pso);
    pdev->jobStarted = 1;
    pdev->pageCount = 0;
    ReportJobStart(pso, documentName);
}

void HandleStartPage(SURFOBJ* pso) {
    DicomPdev* pdev = PdevOf(pso);
    if (!pdev)
        return;
    pdev->pageCount = static_cast<SHORT>(pdev->pageCount + 1);
    pdev->bandCount = 0;
    pdev->rowsDone = 0;
    ReadPaperSize(pso);
    ReadPolarity(pso);
    ClearSurface(pso);
}

void HandleNextBand(SURFOBJ* pso, POINTL* pptl) {
    DicomPdev* pdev = PdevOf(pso);
    if (!pdev)
        return;
    pdev->bandCount = static_cast<SHORT>(pdev->bandCount + 1);
    if (pdev->bandCount == 1)
        TesseraWritePageHeader(pso);
    LONG height = static_cast<LONG>(pdev->gdiInfo.ulVertRes);
    LONG rows = std::max<LONG>(0, std::min<LONG>(surfaceRows(pso), height - pdev->rowsDone));
    pdev->rowsDone += rows;
    WriteBandRows(pso, rows);
    ClearSurface(pso);
    POINTL next = {-1, -1};
    if (pdev->rowsDone < height)
        next = {0, pdev->rowsDone};
    else
        TesseraWriteEndPage(pso);
    if (pptl)
        *pptl = next;
}

void HandleSendPage(SURFOBJ* pso) {
    if (!pso)
        return;
    TesseraWritePageHeader(pso);
    WriteBandRows(pso, surfaceRows(pso));
    TesseraWriteEndPage(pso);
}

void HandleEndDoc(SURFOBJ* pso) {
    TesseraWriteEndJob(pso);
    ReportJobEnd(pso);
}

// ---- the hooks ----

BOOL APIENTRY OEMStartDoc(SURFOBJ* pso, PWSTR pwszDocName, DWORD dwJobId) {
    return HookGuard<BOOL>(FALSE, [&] {
        HandleStartDoc(pso, pwszDocName, dwJobId);
        return PassOn<BOOL>(PdevOf(pso), kSlotStartDoc, FALSE, pso, pwszDocName, dwJobId);
    });
}

BOOL APIENTRY OEMStartPage(SURFOBJ* pso) {
    return HookGuard<BOOL>(FALSE, [&] {
        HandleStartPage(pso);
        return PassOn<BOOL>(PdevOf(pso), kSlotStartPage, FALSE, pso);
    });
}

BOOL APIENTRY OEMStartBanding(SURFOBJ* pso, POINTL* pptl) {
    if (pptl)
        *pptl = {0, 0};
    return TRUE;
}

BOOL APIENTRY OEMNextBand(SURFOBJ* pso, POINTL* pptl) {
    return HookGuard<BOOL>(FALSE, [&] {
        HandleNextBand(pso, pptl);
        return TRUE;
    });
}

BOOL APIENTRY OEMSendPage(SURFOBJ* pso) {
    return HookGuard<BOOL>(FALSE, [&] {
        HandleSendPage(pso);
        return TRUE;
    });
}

BOOL APIENTRY OEMEndDoc(SURFOBJ* pso, FLONG fl) {
    return HookGuard<BOOL>(FALSE, [&] {
        HandleEndDoc(pso);
        return PassOn<BOOL>(PdevOf(pso), kSlotEndDoc, FALSE, pso, fl);
    });
}

ULONG APIENTRY OEMEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut,
                         PVOID pvOut) {
    return HookGuard<ULONG>(0, [&]() -> ULONG {
        PDEVOBJ pdevobj = DevobjOf(pso);
        DicomDevmode* devmode = DevmodeOf(pdevobj);
        const char* in = static_cast<const char*>(pvIn);
        if (iEsc == PASSTHROUGH && in && devmode) {
            if (cjIn == 13 && std::memcmp(in, "image:15-bpp", 13) == 0) {
                devmode->Image_15bpp = 1;
                return 1;
            }
            if (cjIn >= 6 && std::memcmp(in, "width:", 6) == 0) {
                // The number is read from the input's own bytes only: an
                // input without a terminator is never read past its end.
                std::string number(in + 6, cjIn - 6);
                devmode->Width_Value = static_cast<FLOAT>(std::atof(number.c_str()));
                return 1;
            }
        }
        return PassOn<ULONG>(PdevOf(pdevobj), kSlotEscape, 0, pso, iEsc, cjIn, pvIn, cjOut, pvOut);
    });
}
