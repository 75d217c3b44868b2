/*
 * Answers the print system's user-interface calls for the plug-in. Calls on devmodes, option
 * items, property sheets and printer events are forwarded to free functions, so the rules for
 * those live there. Signature, version and colour profile are answered here from constants. The
 * object's lifetime is plain COM counting, and it also counts in the module's live objects from
 * constructor to destructor.
 */
#include "IOemUiObject.h"

#include "PV_CommonUI.h"
#include "PV_Devmode.h"
#include "PV_PrinterEvent.h"
#include "PV_PropSheets.h"
#include "PV_UiModule.h"

#include <cstring>

namespace {
constexpr WCHAR kColorProfile[] = u"OEMPROFILE.icm";
constexpr ULONG kColorProfileBufferSize = 32;
// 14 characters and the terminator make 15 WCHARs, or 30 bytes, which fit the 32-byte size asked
// of callers. A longer name must raise kColorProfileBufferSize too.
static_assert(sizeof kColorProfile == 30);
} // namespace

IOemUiObject::IOemUiObject() {
    InterlockedIncrement(UiLiveObjectCount());
}

IOemUiObject::~IOemUiObject() {
    if (m_pOEMHelp) {
        // The field is cleared before the Release, so that code reached from that call cannot find
        // a pointer already given up.
        IPrintOemDriverUI* help = m_pOEMHelp;
        m_pOEMHelp = nullptr;
        help->Release();
    }
    InterlockedDecrement(UiLiveObjectCount());
}

STDMETHODIMP IOemUiObject::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IPrintOemUI)) {
        *ppv = static_cast<IPrintOemUI*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) IOemUiObject::AddRef() {
    return static_cast<ULONG>(InterlockedIncrement(&m_cRef));
}

STDMETHODIMP_(ULONG) IOemUiObject::Release() {
    LONG count = InterlockedDecrement(&m_cRef);
    if (count == 0) {
        delete this;
        return 0;
    }
    return static_cast<ULONG>(count);
}

STDMETHODIMP IOemUiObject::GetInfo(DWORD dwMode, PVOID pBuffer, DWORD cbSize, PDWORD pcbNeeded) {
    if (!pcbNeeded || (dwMode != OEMGI_GETSIGNATURE && dwMode != OEMGI_GETVERSION &&
                       dwMode != OEMGI_GETPUBLISHERINFO)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return E_FAIL;
    }
    *pcbNeeded = sizeof(DWORD);
    // The needed size is stored before this test, so a caller may pass a null buffer just to learn
    // the 4 bytes. A publisher query takes this path as well: without a buffer it gets
    // ERROR_INSUFFICIENT_BUFFER, and only with one of 4 bytes or more does it reach
    // ERROR_NOT_SUPPORTED below.
    if (!pBuffer || cbSize < sizeof(DWORD)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return E_FAIL;
    }
    if (dwMode == OEMGI_GETPUBLISHERINFO) {
        *pcbNeeded = 0;
        SetLastError(ERROR_NOT_SUPPORTED);
        return E_FAIL;
    }
    DWORD value = dwMode == OEMGI_GETSIGNATURE ? kDicomSignature : kUiPluginVersion;
    std::memcpy(pBuffer, &value, sizeof value);
    return S_OK;
}

STDMETHODIMP IOemUiObject::DevMode(DWORD dwMode, POEMDMPARAM pOemDMParam) {
    return OEMDevMode(dwMode, pOemDMParam);
}

STDMETHODIMP IOemUiObject::PublishDriverInterface(IUnknown* pIUnknown) {
    // The first interface published stays for the object's life; a later one is not even queried,
    // so no second reference needs releasing.
    if (m_pOEMHelp)
        return S_OK;
    if (!pIUnknown) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return E_FAIL;
    }
    void* help = nullptr;
    HRESULT hr = pIUnknown->QueryInterface(IID_IPrintOemDriverUI, &help);
    if (FAILED(hr) || !help) {
        m_pOEMHelp = nullptr;
        return E_FAIL;
    }
    // QueryInterface already added the reference kept here, so there is no AddRef; the destructor
    // gives it back.
    m_pOEMHelp = static_cast<IPrintOemDriverUI*>(help);
    return S_OK;
}

STDMETHODIMP IOemUiObject::CommonUIProp(DWORD dwMode, POEMCUIPPARAM pOemCUIPParam) {
    return OEMCommonUIProp(dwMode, pOemCUIPParam);
}

STDMETHODIMP IOemUiObject::DocumentPropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam) {
    return OEMDocumentPropertySheets(pPSUIInfo, lParam);
}

STDMETHODIMP IOemUiObject::DevicePropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam) {
    return OEMDevicePropertySheets(pPSUIInfo, lParam);
}

STDMETHODIMP IOemUiObject::DevQueryPrintEx(POEMUIOBJ, PDEVQUERYPRINT_INFO, PDEVMODEW, PVOID) {
    return E_NOTIMPL;
}

STDMETHODIMP IOemUiObject::DeviceCapabilities(POEMUIOBJ, HANDLE, PWSTR, WORD, PVOID, PDEVMODEW,
                                              PVOID, DWORD, DWORD*) {
    return E_NOTIMPL;
}

STDMETHODIMP IOemUiObject::UpgradePrinter(DWORD, PBYTE) {
    return E_NOTIMPL;
}

STDMETHODIMP IOemUiObject::PrinterEvent(PWSTR pPrinterName, INT iDriverEvent, DWORD dwFlags,
                                        LPARAM lParam) {
    return OEMPrinterEvent(pPrinterName, iDriverEvent, dwFlags, lParam);
}

STDMETHODIMP IOemUiObject::DriverEvent(DWORD, DWORD, LPBYTE, LPARAM) {
    return S_OK;
}

STDMETHODIMP IOemUiObject::QueryColorProfile(HANDLE, POEMUIOBJ, PDEVMODEW, PVOID, ULONG ulQueryMode,
                                             VOID* pvProfileData, ULONG* pcbProfileData,
                                             FLONG* pflProfileData) {
    if (ulQueryMode != QCP_DEVICEPROFILE)
        return E_FAIL;
    if (!pcbProfileData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return E_FAIL;
    }
    // The usual two-call pattern: a null buffer, or a size such as 31, gets 32 back and an error,
    // and the caller repeats the call with enough room.
    if (!pvProfileData || *pcbProfileData < kColorProfileBufferSize) {
        *pcbProfileData = kColorProfileBufferSize;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return E_FAIL;
    }
    std::memcpy(pvProfileData, kColorProfile, sizeof kColorProfile);
    *pcbProfileData = kColorProfileBufferSize;
    // The flags pointer is optional, unlike the size pointer; QCP_PROFILEDISK says that the buffer
    // holds a profile's file name and not the profile itself.
    if (pflProfileData)
        *pflProfileData = QCP_PROFILEDISK;
    return S_OK;
}

STDMETHODIMP IOemUiObject::FontInstallerDlgProc(HWND, UINT, WPARAM, LPARAM) {
    return E_NOTIMPL;
}

STDMETHODIMP IOemUiObject::UpdateExternalFonts(HANDLE, HANDLE, PWSTR) {
    return E_NOTIMPL;
}
