// The UniDrv plug-in interfaces of the stand-in platform: the device object
// with UniDrv's function table, the devmode parameter record and its private
// header, the plug-in interface IPrintOemUni and UniDrv's services interface
// IPrintOemDriverUni, with their interface ids and mode constants.
#pragma once

#include <unknwn.h>
#include <windef.h>
#include <winddi.h>
#include <wingdi.h>

#define PRINTER_OEMINTF_VERSION 0x00010000

// IPrintOemCommon::GetInfo modes.
#define OEMGI_GETSIGNATURE 1
#define OEMGI_GETINTERFACEVERSION 2
#define OEMGI_GETVERSION 3
#define OEMGI_GETPUBLISHERINFO 4

// IPrintOemCommon::DevMode modes.
#define OEMDM_SIZE 1
#define OEMDM_DEFAULT 2
#define OEMDM_CONVERT 3
#define OEMDM_MERGE 4

typedef PVOID PDEVOEM;

typedef struct _DRVPROCS DRVPROCS, *PDRVPROCS;

// The device object UniDrv hands to every plug-in call: the plug-in's own
// device record (what its EnablePDEV returned), the public and private
// devmodes, UniDrv's function table and the printer handle.
typedef struct _DEVOBJ {
    DWORD dwSize;
    PDEVOEM pdevOEM;
    HANDLE hEngine;
    HANDLE hPrinter;
    HANDLE hOEM;
    PDEVMODEW pPublicDM;
    PVOID pOEMDM;
    PDRVPROCS pDrvProcs;
} DEVOBJ, *PDEVOBJ;

// UniDrv's services for plug-ins. DrvWriteSpoolBuf returns the number of
// bytes written; DrvGetDriverSetting returns the selected option of a
// printer-description feature as a narrow text.
struct _DRVPROCS {
    DWORD(APIENTRY* DrvWriteSpoolBuf)(PDEVOBJ pdevobj, PVOID pBuffer, DWORD cbSize);
    INT(APIENTRY* DrvXMoveTo)(PDEVOBJ pdevobj, INT x, DWORD dwFlags);
    INT(APIENTRY* DrvYMoveTo)(PDEVOBJ pdevobj, INT y, DWORD dwFlags);
    BOOL(APIENTRY* DrvGetDriverSetting)
    (PVOID pdriverobj, PCSTR Feature, PVOID pOutput, DWORD cbSize, PDWORD pcbNeeded,
     PDWORD pdwOptionsReturned);
    BOOL(APIENTRY* DrvGetStandardVariable)
    (PDEVOBJ pdevobj, DWORD dwIndex, PVOID pBuffer, DWORD cbSize, PDWORD pcbNeeded);
    PVOID DrvUnidriverTextOut;
    DWORD(APIENTRY* DrvWriteAbortBuf)(PDEVOBJ pdevobj, PVOID pBuffer, DWORD cbSize, DWORD dwWait);
};

// Header that opens every plug-in's private devmode.
typedef struct _OEM_DMEXTRAHEADER {
    DWORD dwSize;
    DWORD dwSignature;
    DWORD dwVersion;
} OEM_DMEXTRAHEADER, *POEM_DMEXTRAHEADER;
static_assert(sizeof(OEM_DMEXTRAHEADER) == 12);

typedef struct _OEMDMPARAM {
    DWORD cbSize;
    PVOID pdriverobj;
    HANDLE hPrinter;
    HANDLE hModule;
    PDEVMODEW pPublicDMIn;
    PDEVMODEW pPublicDMOut;
    PVOID pOEMDMIn;
    PVOID pOEMDMOut;
    DWORD cbBufSize;
} OEMDMPARAM, *POEMDMPARAM;

// Records that only pass through the plug-in interface.
typedef struct tagBITMAPINFOHEADER BITMAPINFOHEADER, *PBITMAPINFOHEADER;
typedef struct _IPPARAMS IPPARAMS, *PIPPARAMS;
typedef struct _OEMMEMORYUSAGE OEMMEMORYUSAGE, *POEMMEMORYUSAGE;
typedef struct _UNIFONTOBJ UNIFONTOBJ, *PUNIFONTOBJ;
typedef struct _FINVOCATION FINVOCATION, *PFINVOCATION;

// {D67EBBF0-78BF-11D1-9480-00A0C90640B8}
inline constexpr IID IID_IPrintOemUni = {
    0xD67EBBF0, 0x78BF, 0x11D1, {0x94, 0x80, 0x00, 0xA0, 0xC9, 0x06, 0x40, 0xB8}};
// {D67EBBF1-78BF-11D1-9480-00A0C90640B8}
inline constexpr IID IID_IPrintOemDriverUni = {
    0xD67EBBF1, 0x78BF, 0x11D1, {0x94, 0x80, 0x00, 0xA0, 0xC9, 0x06, 0x40, 0xB8}};

struct IPrintOemCommon : IUnknown {
    STDMETHOD(GetInfo)(DWORD dwMode, PVOID pBuffer, DWORD cbSize, PDWORD pcbNeeded) = 0;
    STDMETHOD(DevMode)(DWORD dwMode, POEMDMPARAM pOemDMParam) = 0;
};

struct IPrintOemEngine : IPrintOemCommon {
    STDMETHOD(EnableDriver)(DWORD DriverVersion, DWORD cbSize, PDRVENABLEDATA pded) = 0;
    STDMETHOD(DisableDriver)() = 0;
    STDMETHOD(EnablePDEV)
    (PDEVOBJ pdevobj, PWSTR pPrinterName, ULONG cPatterns, HSURF* phsurfPatterns, ULONG cjGdiInfo,
     GDIINFO* pGdiInfo, ULONG cjDevInfo, DEVINFO* pDevInfo, DRVENABLEDATA* pded,
     PDEVOEM* pDevOem) = 0;
    STDMETHOD(DisablePDEV)(PDEVOBJ pdevobj) = 0;
    STDMETHOD(ResetPDEV)(PDEVOBJ pdevobjOld, PDEVOBJ pdevobjNew) = 0;
};

struct IPrintOemUni : IPrintOemEngine {
    STDMETHOD(PublishDriverInterface)(IUnknown* pIUnknown) = 0;
    STDMETHOD(GetImplementedMethod)(PSTR pMethodName) = 0;
    STDMETHOD(DriverDMS)(PVOID pDevObj, PVOID pBuffer, DWORD cbSize, PDWORD pcbNeeded) = 0;
    STDMETHOD(CommandCallback)
    (PDEVOBJ pdevobj, DWORD dwCallbackID, DWORD dwCount, PDWORD pdwParams, INT* piResult) = 0;
    STDMETHOD(ImageProcessing)
    (PDEVOBJ pdevobj, PBYTE pSrcBitmap, PBITMAPINFOHEADER pBitmapInfoHeader, PBYTE pColorTable,
     DWORD dwCallbackID, PIPPARAMS pIPParams, PBYTE* ppbResult) = 0;
    STDMETHOD(FilterGraphics)(PDEVOBJ pdevobj, PBYTE pBuf, DWORD dwLen) = 0;
    STDMETHOD(Compression)
    (PDEVOBJ pdevobj, PBYTE pInBuf, PBYTE pOutBuf, DWORD dwInLen, DWORD dwOutLen,
     INT* piResult) = 0;
    STDMETHOD(HalftonePattern)
    (PDEVOBJ pdevobj, PBYTE pHTPattern, DWORD dwHTPatternX, DWORD dwHTPatternY,
     DWORD dwHTNumPatterns, DWORD dwCallbackID, PBYTE pResource, DWORD dwResourceSize) = 0;
    STDMETHOD(MemoryUsage)(PDEVOBJ pdevobj, POEMMEMORYUSAGE pMemoryUsage) = 0;
    STDMETHOD(TTYGetInfo)
    (PDEVOBJ pdevobj, DWORD dwInfoIndex, PVOID pOutputBuf, DWORD dwSize, DWORD* pcbcNeeded) = 0;
    STDMETHOD(DownloadFontHeader)(PDEVOBJ pdevobj, PUNIFONTOBJ pUFObj, DWORD* pdwResult) = 0;
    STDMETHOD(DownloadCharGlyph)
    (PDEVOBJ pdevobj, PUNIFONTOBJ pUFObj, HGLYPH hGlyph, PDWORD pdwWidth, DWORD* pdwResult) = 0;
    STDMETHOD(TTDownloadMethod)(PDEVOBJ pdevobj, PUNIFONTOBJ pUFObj, DWORD* pdwResult) = 0;
    STDMETHOD(OutputCharStr)
    (PDEVOBJ pdevobj, PUNIFONTOBJ pUFObj, DWORD dwType, DWORD dwCount, PVOID pGlyph) = 0;
    STDMETHOD(SendFontCmd)(PDEVOBJ pdevobj, PUNIFONTOBJ pUFObj, PFINVOCATION pFInv) = 0;
    STDMETHOD(TextOutAsBitmap)
    (SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
     BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) = 0;
};

// UniDrv's services interface, handed to PublishDriverInterface.
struct IPrintOemDriverUni : IUnknown {
    STDMETHOD(DrvGetDriverSetting)
    (PVOID pdriverobj, PCSTR Feature, PVOID pOutput, DWORD cbSize, PDWORD pcbNeeded,
     PDWORD pdwOptionsReturned) = 0;
    STDMETHOD(DrvWriteSpoolBuf)(PDEVOBJ pdevobj, PVOID pBuffer, DWORD cbSize, DWORD* pdwResult) = 0;
    STDMETHOD(DrvXMoveTo)(PDEVOBJ pdevobj, INT x, DWORD dwFlags, INT* piResult) = 0;
    STDMETHOD(DrvYMoveTo)(PDEVOBJ pdevobj, INT y, DWORD dwFlags, INT* piResult) = 0;
    STDMETHOD(DrvGetStandardVariable)
    (PDEVOBJ pdevobj, DWORD dwIndex, PVOID pBuffer, DWORD cbSize, PDWORD pcbNeeded) = 0;
    STDMETHOD(DrvGetGPDData)
    (PDEVOBJ pdevobj, DWORD dwType, PVOID pInputData, PVOID pBuffer, DWORD cbSize,
     PDWORD pcbNeeded) = 0;
    STDMETHOD(DrvUniTextOut)
    (SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
     BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) = 0;
    STDMETHOD(DrvWriteAbortBuf)(PDEVOBJ pdevobj, PVOID pBuffer, DWORD cbSize, DWORD dwWait) = 0;
};
