// The rendering plug-in's per-device record, from EnablePDEV to DisablePDEV
// of one device object: UniDrv's own entry points for the hooks that pass
// calls on, the page size, the names and the job, page and band state.
#pragma once

#include <windows.h>
#include <printoem.h>
#include <winddi.h>

#include "PV_Devmode.h"

inline constexpr int kHookCount = 29;

struct DicomPdev {
    PFN unidrvHooks[kHookCount]; // by hook-table slot; null where UniDrv has none
    GDIINFO gdiInfo;             // ulHorzRes x ulVertRes: the page in pixels
    WCHAR printerName[32];
    WCHAR documentName[MAX_PATH];
    BYTE jobStarted;       // the job header of this job has been written
    DWORD jobId;           // the spooler's job id from DrvStartDoc
    INT internalJobNumber; // 1..9999
    SHORT pageCount;       // pages started in the job
    SHORT bandCount;       // bands delivered in the current page
    INT rowsDone;          // rows of the current page written so far
    INT mediaType;         // 0 clear film, 1 blue film, 2 paper
    INT paperIndex;        // film-size index, -1 for a size not in the list
    INT binCode;           // 0 magazine, 1 processor, 2..10 tray 1..9
    INT polarity;          // 1 reverse, 0 normal
    INT trayNumber;        // 0..9
    BYTE colorSupport;     // the printer model takes 24-bit colour pages
};

// The device object a surface belongs to (its dhpdev); null for a null
// surface.
inline PDEVOBJ DevobjOf(SURFOBJ* pso) {
    return pso ? static_cast<PDEVOBJ>(pso->dhpdev) : nullptr;
}
// The plug-in's record of a device object; null when there is none.
inline DicomPdev* PdevOf(PDEVOBJ pdevobj) {
    return pdevobj ? static_cast<DicomPdev*>(pdevobj->pdevOEM) : nullptr;
}
inline DicomPdev* PdevOf(SURFOBJ* pso) {
    return PdevOf(DevobjOf(pso));
}
// The private devmode of a device object; null when there is none.
inline DicomDevmode* DevmodeOf(PDEVOBJ pdevobj) {
    return pdevobj ? static_cast<DicomDevmode*>(pdevobj->pOEMDM) : nullptr;
}
