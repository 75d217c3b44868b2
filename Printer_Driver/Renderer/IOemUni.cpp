/*
 * Answers UniDrv's calls on the plug-in's COM interface: setup and teardown go on to the OEM
 * functions, while the text, font and halftone methods answer E_NOTIMPL. The one piece of state
 * beside the reference count is UniDrv's service pointer. PublishDriverInterface obtains it,
 * FilterGraphics writes to the spooler through it, and DisableDriver or the destructor gives it
 * back. FilterGraphics therefore writes nothing until PublishDriverInterface has succeeded. Each
 * object is also counted, from constructor to destructor, in a live count shared by the module.
 */
#include "IOemUni.h"

#include "PV_DDIhook.h"
#include "PV_Devmode.h"
#include "PV_Module.h"

#include <cstring>

namespace {

// The IPrintOemUni methods this plug-in reports as implemented.
constexpr const char* kImplementedMethods[] = {
    "CommandCallback", "Compression",     "DisableDriver",      "DisablePDEV",
    "DriverDMS",       "DevMode",         "DownloadFontHeader", "DownloadCharGlyph",
    "EnableDriver",    "EnablePDEV",      "FilterGraphics",     "GetInfo",
    "HalftonePattern", "ImageProcessing", "MemoryUsage",        "OutputCharStr",
    "ResetPDEV",       "SendFontCmd",     "TextOutAsBitmap",    "TTDownloadMethod",
    "TTYGetInfo"};
// Adding or dropping a name stops the build until this number is changed as well.
static_assert(sizeof kImplementedMethods / sizeof kImplementedMethods[0] == 21);

} // namespace

IOemUni::IOemUni() {
    InterlockedIncrement(LiveObjectCount());
}

IOemUni::~IOemUni() {
    releaseServices();
    InterlockedDecrement(LiveObjectCount());
}

// May run more than once. The pointer is cleared before the Release, so DisableDriver followed by
// the destructor gives the services back once, and a nested call finds null.
void IOemUni::releaseServices() {
    if (m_pOEMHelp) {
        IPrintOemDriverUni* services = m_pOEMHelp;
        m_pOEMHelp = nullptr;
        services->Release();
    }
}

STDMETHODIMP IOemUni::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IPrintOemUni)) {
        *ppv = static_cast<IPrintOemUni*>(this);
        // The pointer handed out carries a reference of its own, which the receiver gives back
        // with Release.
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) IOemUni::AddRef() {
    return static_cast<ULONG>(InterlockedIncrement(&m_cRef));
}

STDMETHODIMP_(ULONG) IOemUni::Release() {
    // The result of this decrement is kept in a local, because another thread may change m_cRef,
    // or delete the object, right after it.
    LONG count = InterlockedDecrement(&m_cRef);
    if (count == 0) {
        delete this;
        return 0;
    }
    return static_cast<ULONG>(count);
}

STDMETHODIMP IOemUni::GetInfo(DWORD dwMode, PVOID pBuffer, DWORD cbSize, PDWORD pcbNeeded) {
    if (!pcbNeeded) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return E_FAIL;
    }
    switch (dwMode) {
    case OEMGI_GETSIGNATURE:
    case OEMGI_GETVERSION: {
        *pcbNeeded = sizeof(DWORD);
        // The needed size is already stored at this point, so a caller may pass a null buffer,
        // read 4 from pcbNeeded and call again with room for it.
        if (!pBuffer || cbSize < sizeof(DWORD)) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return E_FAIL;
        }
        DWORD value = dwMode == OEMGI_GETSIGNATURE ? kDicomSignature : kPluginVersion;
        std::memcpy(pBuffer, &value, sizeof value);
        return S_OK;
    }
    case OEMGI_GETPUBLISHERINFO:
        *pcbNeeded = 8;
        return E_FAIL;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return E_FAIL;
    }
}

STDMETHODIMP IOemUni::DevMode(DWORD dwMode, POEMDMPARAM pOemDMParam) {
    return OEMDevMode(dwMode, pOemDMParam);
}

STDMETHODIMP IOemUni::EnableDriver(DWORD DriverVersion, DWORD cbSize, PDRVENABLEDATA pded) {
    OEMEnableDriver(DriverVersion, cbSize, pded);
    return S_OK;
}

STDMETHODIMP IOemUni::DisableDriver() {
    OEMDisableDriver();
    releaseServices();
    return S_OK;
}

STDMETHODIMP IOemUni::EnablePDEV(PDEVOBJ pdevobj, PWSTR pPrinterName, ULONG cPatterns,
                                 HSURF* phsurfPatterns, ULONG cjGdiInfo, GDIINFO* pGdiInfo,
                                 ULONG cjDevInfo, DEVINFO* pDevInfo, DRVENABLEDATA* pded,
                                 PDEVOEM* pDevOem) {
    DicomPdev* pdev = OEMEnablePDEV(pdevobj, pPrinterName, cPatterns, phsurfPatterns, cjGdiInfo,
                                    pGdiInfo, cjDevInfo, pDevInfo, pded);
    // Once stored, the record is the caller's to keep. When OEMEnablePDEV returns null, that null
    // is stored too and the answer is E_FAIL.
    if (pDevOem)
        *pDevOem = pdev;
    else
        delete pdev; // nowhere to hand it
    return (pdev && pDevOem) ? S_OK : E_FAIL;
}

STDMETHODIMP IOemUni::DisablePDEV(PDEVOBJ pdevobj) {
    OEMDisablePDEV(pdevobj);
    return S_OK;
}

STDMETHODIMP IOemUni::ResetPDEV(PDEVOBJ pdevobjOld, PDEVOBJ pdevobjNew) {
    return OEMResetPDEV(pdevobjOld, pdevobjNew) ? S_OK : E_FAIL;
}

STDMETHODIMP IOemUni::PublishDriverInterface(IUnknown* pIUnknown) {
    // A repeated call keeps the services already held and asks for no second reference. After
    // DisableDriver has released them, a new call can obtain them again.
    if (m_pOEMHelp)
        return S_OK;
    if (!pIUnknown)
        return E_FAIL;
    void* services = nullptr;
    if (FAILED(pIUnknown->QueryInterface(IID_IPrintOemDriverUni, &services)) || !services) {
        m_pOEMHelp = nullptr;
        return E_FAIL;
    }
    // The reference that QueryInterface returned is kept here until releaseServices gives it back.
    m_pOEMHelp = static_cast<IPrintOemDriverUni*>(services);
    return S_OK;
}

STDMETHODIMP IOemUni::GetImplementedMethod(PSTR pMethodName) {
    if (!pMethodName)
        return S_FALSE;
    // The comparison is exact and minds case: "DevMode" is found, "devmode" ends in S_FALSE.
    for (const char* name : kImplementedMethods)
        if (std::strcmp(pMethodName, name) == 0)
            return S_OK;
    return S_FALSE;
}

STDMETHODIMP IOemUni::DriverDMS(PVOID, PVOID, DWORD, PDWORD) {
    return E_NOTIMPL;
}

STDMETHODIMP IOemUni::CommandCallback(PDEVOBJ, DWORD, DWORD, PDWORD, INT* piResult) {
    if (piResult)
        *piResult = 0;
    return S_OK;
}

STDMETHODIMP IOemUni::ImageProcessing(PDEVOBJ, PBYTE, PBITMAPINFOHEADER, PBYTE, DWORD, PIPPARAMS,
                                      PBYTE*) {
    return S_OK;
}

STDMETHODIMP IOemUni::FilterGraphics(PDEVOBJ pdevobj, PBYTE pBuf, DWORD dwLen) {
    if (!m_pOEMHelp)
        return S_FALSE; // no services published: nothing can be written
    // Success is judged by the byte count alone, so the count starts at 0 in case the service
    // leaves it unset. Of 100 bytes asked for, 60 written gives S_FALSE; a length of 0 with
    // nothing written gives S_OK.
    DWORD written = 0;
    m_pOEMHelp->DrvWriteSpoolBuf(pdevobj, pBuf, dwLen, &written);
    return written == dwLen ? S_OK : S_FALSE;
}

STDMETHODIMP IOemUni::Compression(PDEVOBJ, PBYTE, PBYTE, DWORD, DWORD, INT*) {
    return E_NOTIMPL;
}

STDMETHODIMP IOemUni::HalftonePattern(PDEVOBJ, PBYTE, DWORD, DWORD, DWORD, DWORD, PBYTE, DWORD) {
    return E_NOTIMPL;
}

STDMETHODIMP IOemUni::MemoryUsage(PDEVOBJ, POEMMEMORYUSAGE) {
    return E_NOTIMPL;
}

STDMETHODIMP IOemUni::TTYGetInfo(PDEVOBJ, DWORD, PVOID, DWORD, DWORD*) {
    return E_NOTIMPL;
}

STDMETHODIMP IOemUni::DownloadFontHeader(PDEVOBJ, PUNIFONTOBJ, DWORD*) {
    return E_NOTIMPL;
}

STDMETHODIMP IOemUni::DownloadCharGlyph(PDEVOBJ, PUNIFONTOBJ, HGLYPH, PDWORD, DWORD*) {
    return E_NOTIMPL;
}

STDMETHODIMP IOemUni::TTDownloadMethod(PDEVOBJ, PUNIFONTOBJ, DWORD*) {
    return E_NOTIMPL;
}

STDMETHODIMP IOemUni::OutputCharStr(PDEVOBJ, PUNIFONTOBJ, DWORD, DWORD, PVOID) {
    return E_NOTIMPL;
}

STDMETHODIMP IOemUni::SendFontCmd(PDEVOBJ, PUNIFONTOBJ, PFINVOCATION) {
    return E_NOTIMPL;
}

STDMETHODIMP IOemUni::TextOutAsBitmap(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*,
                                      BRUSHOBJ*, BRUSHOBJ*, POINTL*, MIX) {
    return E_NOTIMPL;
}
