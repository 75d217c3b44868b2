// The UniDrv plug-in interfaces of the stand-in platform: the device object
// with UniDrv's function table, the devmode parameter record and its private
// header, the plug-in interface IPrintOemUni and UniDrv's services interface
// IPrintOemDriverUni, with their interface ids and mode constants.
#pragma once

#include <unknwn.h>
#include <windef.h>
#include <winddi.h>
#include <wingdi.h>

// The version sits as major in the high word and minor in the low word, so 0x00010000 reads as
// 1.0. It is the value a plug-in answers to OEMGI_GETINTERFACEVERSION.
#define PRINTER_OEMINTF_VERSION 0x00010000

// IPrintOemCommon::GetInfo modes.
#define OEMGI_GETSIGNATURE 1
#define OEMGI_GETINTERFACEVERSION 2
#define OEMGI_GETVERSION 3
#define OEMGI_GETPUBLISHERINFO 4

// IPrintOemCommon::DevMode modes.
#define OEMDM_SIZE 1
// From here on the modes write a devmode to pOEMDMOut. OEMDM_SIZE comes first, because its answer,
// left in cbBufSize, tells the caller how much room to provide.
#define OEMDM_DEFAULT 2
// Convert and merge read pOEMDMIn as well, which may have been written by another version of the
// plug-in; its header has to be checked before the fields behind it are used.
#define OEMDM_CONVERT 3
#define OEMDM_MERGE 4

// Untyped, because the record's layout belongs to the plug-in, which casts the pointer back to its
// own type.
typedef PVOID PDEVOEM;

// Declared ahead of its body because the two records refer to each other: DEVOBJ points to the
// table, and the table's functions take a PDEVOBJ.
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
    // The plug-in's private devmode, which opens with OEM_DMEXTRAHEADER; pPublicDM is the public
    // part of the same settings.
    PVOID pOEMDM;
    PDRVPROCS pDrvProcs;
} DEVOBJ, *PDEVOBJ;

// UniDrv's services for plug-ins. DrvWriteSpoolBuf returns the number of
// bytes written; DrvGetDriverSetting returns the selected option of a
// printer-description feature as a narrow text.
struct _DRVPROCS {
    // Failure shows as a count that differs from cbSize, since there is no separate status. The
    // member order of this table is a binary contract: a caller finds each function by its offset,
    // so entries may not be moved or inserted.
    DWORD(APIENTRY* DrvWriteSpoolBuf)(PDEVOBJ pdevobj, PVOID pBuffer, DWORD cbSize);
    INT(APIENTRY* DrvXMoveTo)(PDEVOBJ pdevobj, INT x, DWORD dwFlags);
    INT(APIENTRY* DrvYMoveTo)(PDEVOBJ pdevobj, INT y, DWORD dwFlags);
    // pcbNeeded reports the bytes the setting takes, so a caller whose buffer was too small can
    // repeat the call with enough room.
    BOOL(APIENTRY* DrvGetDriverSetting)
    (PVOID pdriverobj, PCSTR Feature, PVOID pOutput, DWORD cbSize, PDWORD pcbNeeded,
     PDWORD pdwOptionsReturned);
    BOOL(APIENTRY* DrvGetStandardVariable)
    (PDEVOBJ pdevobj, DWORD dwIndex, PVOID pBuffer, DWORD cbSize, PDWORD pcbNeeded);
    // Kept as a bare pointer to hold its place: with 8-byte pointers it fills offset 40, and
    // without it DrvWriteAbortBuf would slip from 48 to 40.
    PVOID DrvUnidriverTextOut;
    DWORD(APIENTRY* DrvWriteAbortBuf)(PDEVOBJ pdevobj, PVOID pBuffer, DWORD cbSize, DWORD dwWait);
};

// Header that opens every plug-in's private devmode.
typedef struct _OEM_DMEXTRAHEADER {
    // Size of the whole private devmode, the plug-in's own fields included, not of this header
    // alone.
    DWORD dwSize;
    // The same signature the plug-in answers to OEMGI_GETSIGNATURE; it ties the block to its
    // owner.
    DWORD dwSignature;
    DWORD dwVersion;
} OEM_DMEXTRAHEADER, *POEM_DMEXTRAHEADER;
// Three 4-byte fields without padding, so a plug-in's first DWORD after the header falls at offset
// 12. A change here would shift the fields of devmodes already stored.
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
    // Size of the buffer at pOEMDMOut. In OEMDM_SIZE it carries the answer back instead.
    DWORD cbBufSize;
} OEMDMPARAM, *POEMDMPARAM;

// Records that only pass through the plug-in interface.
typedef struct tagBITMAPINFOHEADER BITMAPINFOHEADER, *PBITMAPINFOHEADER;
// Left incomplete on purpose of use: pointers to these records can be passed on, but code that
// reads a field or takes the size does not compile.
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

// Method order fixes the slots: IUnknown takes 0 to 2, GetInfo 3 and DevMode 4. Both plug-in
// interfaces derive from this one, so a method added here would shift every later slot in each of
// them.
struct IPrintOemCommon : IUnknown {
    STDMETHOD(GetInfo)(DWORD dwMode, PVOID pBuffer, DWORD cbSize, PDWORD pcbNeeded) = 0;
    STDMETHOD(DevMode)(DWORD dwMode, POEMDMPARAM pOemDMParam) = 0;
};

struct IPrintOemEngine : IPrintOemCommon {
    STDMETHOD(EnableDriver)(DWORD DriverVersion, DWORD cbSize, PDRVENABLEDATA pded) = 0;
    STDMETHOD(DisableDriver)() = 0;
    // The plug-in returns its device record through pDevOem; later calls find it in
    // pdevobj->pdevOEM, until DisablePDEV ends its use.
    STDMETHOD(EnablePDEV)
    (PDEVOBJ pdevobj, PWSTR pPrinterName, ULONG cPatterns, HSURF* phsurfPatterns, ULONG cjGdiInfo,
     GDIINFO* pGdiInfo, ULONG cjDevInfo, DEVINFO* pDevInfo, DRVENABLEDATA* pded,
     PDEVOEM* pDevOem) = 0;
    STDMETHOD(DisablePDEV)(PDEVOBJ pdevobj) = 0;
    // Both device objects are valid during the call, so state that must outlive the reset can be
    // carried from the old record to the new one.
    STDMETHOD(ResetPDEV)(PDEVOBJ pdevobjOld, PDEVOBJ pdevobjNew) = 0;
};

struct IPrintOemUni : IPrintOemEngine {
    // The plug-in asks pIUnknown for IID_IPrintOemDriverUni. A successful QueryInterface adds a
    // reference, which the plug-in must release when it is done.
    STDMETHOD(PublishDriverInterface)(IUnknown* pIUnknown) = 0;
    // The answer is S_OK for a method the plug-in implements and S_FALSE for one it does not.
    // SUCCEEDED is true for both, so the result has to be compared with S_OK.
    STDMETHOD(GetImplementedMethod)(PSTR pMethodName) = 0;
    STDMETHOD(DriverDMS)(PVOID pDevObj, PVOID pBuffer, DWORD cbSize, PDWORD pcbNeeded) = 0;
    STDMETHOD(CommandCallback)
    (PDEVOBJ pdevobj, DWORD dwCallbackID, DWORD dwCount, PDWORD pdwParams, INT* piResult) = 0;
    STDMETHOD(ImageProcessing)
    (PDEVOBJ pdevobj, PBYTE pSrcBitmap, PBITMAPINFOHEADER pBitmapInfoHeader, PBYTE pColorTable,
     DWORD dwCallbackID, PIPPARAMS pIPParams, PBYTE* ppbResult) = 0;
    STDMETHOD(FilterGraphics)(PDEVOBJ pdevobj, PBYTE pBuf, DWORD dwLen) = 0;
    // dwOutLen is the room at pOutBuf. The HRESULT tells only how the call went; the outcome of
    // the compression comes back through piResult.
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
    // The slot order differs from the member order of DRVPROCS, where DrvWriteSpoolBuf comes
    // first, so one cannot stand in for the other.
    STDMETHOD(DrvGetDriverSetting)
    (PVOID pdriverobj, PCSTR Feature, PVOID pOutput, DWORD cbSize, PDWORD pcbNeeded,
     PDWORD pdwOptionsReturned) = 0;
    // Here the return value is an HRESULT and the byte count goes to pdwResult, so both need
    // checking; the DRVPROCS function returns the count itself.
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

// ---- user-interface plug-ins ---------------------------------------------
// The records UniDrv hands to IPrintOemUI (option items, property sheets),
// the interface itself and UniDrv's services interface for it.
#include <compstui.h>

typedef PVOID POEMUIOBJ;
typedef struct _DEVQUERYPRINT_INFO DEVQUERYPRINT_INFO, *PDEVQUERYPRINT_INFO;

// Declared first because the callback type takes a pointer to the record and the record in turn
// holds such a callback.
typedef struct _OEMCUIPPARAM OEMCUIPPARAM, *POEMCUIPPARAM;
typedef LONG(APIENTRY* OEMCUIPCALLBACK)(PCPSUICBPARAM pCallbackParam, POEMCUIPPARAM pOEMUIParam);

// Argument of CommonUIProp: UniDrv's items and the plug-in's, the devmodes
// and the printer. pOEMOptItems is null when UniDrv asks for the count.
struct _OEMCUIPPARAM {
    DWORD cbSize;
    POEMUIOBJ poemuiobj;
    HANDLE hPrinter;
    LPWSTR pPrinterName;
    HANDLE hModule;
    HANDLE hOEMHeap;
    PDEVMODEW pPublicDM;
    PVOID pOEMDM;
    DWORD dwFlags;
    POPTITEM pDrvOptItems;
    DWORD cDrvOptItems;
    POPTITEM pOEMOptItems;
    // Written by the plug-in in the count call; in the next call pOEMOptItems has room for that
    // many items to fill.
    DWORD cOEMOptItems;
    PVOID pOEMUserData;
    OEMCUIPCALLBACK OEMCUIPCallback;
};
// These checks pin the 64-bit layout. A DWORD before a pointer is followed by 4 bytes of padding:
// dwFlags at 64 puts pDrvOptItems at 72, and cDrvOptItems at 80 puts pOEMOptItems at 88.
static_assert(sizeof(OEMCUIPPARAM) == 120);
static_assert(offsetof(OEMCUIPPARAM, pOEMDM) == 56 && offsetof(OEMCUIPPARAM, pDrvOptItems) == 72);
static_assert(offsetof(OEMCUIPPARAM, pOEMOptItems) == 88);
static_assert(offsetof(OEMCUIPPARAM, OEMCUIPCallback) == 112);

// The initial parameter of a document sheet handed to a plug-in.
typedef struct _OEMUIPSPARAM {
    DWORD cbSize;
    POEMUIOBJ poemuiobj;
    HANDLE hPrinter;
    LPWSTR pPrinterName;
    HANDLE hModule;
    HANDLE hOEMHeap;
    PDEVMODEW pPublicDM;
    PVOID pOEMDM;
    PVOID pOEMUserData;
    DWORD dwFlags;
    PVOID pOemEntry;
} OEMUIPSPARAM, *POEMUIPSPARAM;
// The layout matches OEMCUIPPARAM up to pOEMDM at 56, then parts: pOEMUserData is at 64 and
// dwFlags at 72 here, so the two records cannot be cast to each other.
static_assert(sizeof(OEMUIPSPARAM) == 88 && offsetof(OEMUIPSPARAM, pOEMDM) == 56);

// These two are the dwMode values of CommonUIProp: document properties or printer properties.
#define OEMCUIP_DOCPROP 1
#define OEMCUIP_PRNPROP 2

// PrinterEvent events.
#define PRINTER_EVENT_ADD_CONNECTION 1
#define PRINTER_EVENT_DELETE_CONNECTION 2
#define PRINTER_EVENT_INITIALIZE 3
#define PRINTER_EVENT_DELETE 4
#define PRINTER_EVENT_CACHE_REFRESH 5

// QueryColorProfile modes and flags.
#define QCP_DEVICEPROFILE 0x0000
#define QCP_SOURCEPROFILE 0x0001
// Shares the value 1 with QCP_SOURCEPROFILE without a clash: the modes go in through ulQueryMode,
// while the two profile flags come back through pflProfileData.
#define QCP_PROFILEMEMORY 0x0001
#define QCP_PROFILEDISK 0x0002

// {C6A7A9D0-774C-11D1-947F-00A0C90640B8}
inline constexpr IID IID_IPrintOemUI = {
    0xC6A7A9D0, 0x774C, 0x11D1, {0x94, 0x7F, 0x00, 0xA0, 0xC9, 0x06, 0x40, 0xB8}};
// {92B05D50-78BC-11D1-9480-00A0C90640B8}
inline constexpr IID IID_IPrintOemDriverUI = {
    0x92B05D50, 0x78BC, 0x11D1, {0x94, 0x80, 0x00, 0xA0, 0xC9, 0x06, 0x40, 0xB8}};

// PublishDriverInterface takes slot 5 here but slot 10 in IPrintOemUni, so a pointer to one
// interface must not be used as the other; QueryInterface has to tell them apart by id.
struct IPrintOemUI : IPrintOemCommon {
    STDMETHOD(PublishDriverInterface)(IUnknown* pIUnknown) = 0;
    STDMETHOD(CommonUIProp)(DWORD dwMode, POEMCUIPPARAM pOemCUIPParam) = 0;
    STDMETHOD(DocumentPropertySheets)(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam) = 0;
    STDMETHOD(DevicePropertySheets)(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam) = 0;
    STDMETHOD(DevQueryPrintEx)
    (POEMUIOBJ poemuiobj, PDEVQUERYPRINT_INFO pDQPInfo, PDEVMODEW pPublicDM, PVOID pOEMDM) = 0;
    // The capability's answer goes to dwResult, as the return value is an HRESULT. dwOld brings in
    // the result obtained before this plug-in was asked.
    STDMETHOD(DeviceCapabilities)
    (POEMUIOBJ poemuiobj, HANDLE hPrinter, PWSTR pDeviceName, WORD wCapability, PVOID pOutput,
     PDEVMODEW pPublicDM, PVOID pOEMDM, DWORD dwOld, DWORD* dwResult) = 0;
    STDMETHOD(UpgradePrinter)(DWORD dwLevel, PBYTE pDriverUpgradeInfo) = 0;
    STDMETHOD(PrinterEvent)(PWSTR pPrinterName, INT iDriverEvent, DWORD dwFlags, LPARAM lParam) = 0;
    STDMETHOD(DriverEvent)
    (DWORD dwDriverEvent, DWORD dwLevel, LPBYTE pDriverInfo, LPARAM lParam) = 0;
    // pcbProfileData works both ways: it brings in the room at pvProfileData and takes back the
    // size of the profile data.
    STDMETHOD(QueryColorProfile)
    (HANDLE hPrinter, POEMUIOBJ poemuiobj, PDEVMODEW pPublicDM, PVOID pOEMDM, ULONG ulQueryMode,
     VOID* pvProfileData, ULONG* pcbProfileData, FLONG* pflProfileData) = 0;
    STDMETHOD(FontInstallerDlgProc)(HWND hWnd, UINT usMsg, WPARAM wParam, LPARAM lParam) = 0;
    STDMETHOD(UpdateExternalFonts)(HANDLE hPrinter, HANDLE hHeap, PWSTR pwstrCartridges) = 0;
};

// UniDrv's services for user-interface plug-ins.
struct IPrintOemDriverUI : IUnknown {
    STDMETHOD(DrvGetDriverSetting)
    (PVOID pci, PCSTR Feature, PVOID pOutput, DWORD cbSize, PDWORD pcbNeeded,
     PDWORD pdwOptionsReturned) = 0;
    STDMETHOD(DrvUpgradeRegistrySetting)(HANDLE hPrinter, PCSTR pFeature, PCSTR pOption) = 0;
    STDMETHOD(DrvUpdateUISetting)(PVOID pci, PVOID pOptItem, DWORD dwPreviousSelection,
                                  DWORD dwMode) = 0;
};
