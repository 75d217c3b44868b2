// The print-job hooks' work: document start and end, page start, bands and
// whole pages turned into Tessera data blocks, the page clearing and the
// printer escapes. The hooks themselves are declared in PV_DDIhook.h.
#pragma once

#include "DicomPdev.h"

#include <windows.h>
#include <winddi.h>

void HandleStartDoc(SURFOBJ* pso, const WCHAR* documentName, DWORD jobId);
void HandleStartPage(SURFOBJ* pso);
void HandleNextBand(SURFOBJ* pso, POINTL* pptl);
void HandleSendPage(SURFOBJ* pso);
void HandleEndDoc(SURFOBJ* pso);

// printerName := PRINTER_INFO_2's name; unchanged on any failure.
void ReadPrinterName(SURFOBJ* pso);
// Erases the whole surface with the page's background: (0x18, 0xF8, 0xF8)
// in the 15-bit mode, white for a colour public devmode, else black.
void ClearSurface(SURFOBJ* pso);
// One data block of `rows` rows from the top of the surface (at most the
// surface's own rows), in the page's pixel format. When a row buffer cannot
// be allocated it sets the last error to ERROR_NOT_ENOUGH_MEMORY and throws
// std::bad_alloc, which fails the hook that called it: the page and the job
// fail instead of going on with rows missing.
void WriteBandRows(SURFOBJ* pso, LONG rows);
// Makes the grey mode's row buffer fail to allocate while `fail` is set.
void WriteBandRowsFailGreyBufferForTesting(bool fail);
// The grey level of a surface pixel: the weighted sum 0.299 b0 + 0.587 b1 +
// 0.114 b2, computed exactly and truncated.
BYTE GreyLevel(BYTE b0, BYTE b1, BYTE b2);
