// The user-interface plug-in's COM object, implementing IPrintOemUI. It
// keeps only its count and UniDrv's driver interface (held, never called);
// every method works from its arguments.
#pragma once

#include <windows.h>
#include <printoem.h>

class IOemUiObject final : public IPrintOemUI {
public:
    IOemUiObject(); // count 1, no driver interface; counts one live object
    IOemUiObject(const IOemUiObject&) = delete;
    IOemUiObject& operator=(const IOemUiObject&) = delete;

    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override;
    STDMETHOD_(ULONG, AddRef)() override;
    STDMETHOD_(ULONG, Release)() override;
    // Signature "NXPR" and version 1 into a buffer of at least 4 bytes
    // (*pcbNeeded := 4). A null pcbNeeded or another mode: E_FAIL with
    // ERROR_INVALID_PARAMETER; a short buffer: ERROR_INSUFFICIENT_BUFFER;
    // publisher information: *pcbNeeded := 0, ERROR_NOT_SUPPORTED.
    STDMETHOD(GetInfo)(DWORD dwMode, PVOID pBuffer, DWORD cbSize, PDWORD pcbNeeded) override;
    STDMETHOD(DevMode)(DWORD dwMode, POEMDMPARAM pOemDMParam) override;
    // Asks pIUnknown once for IPrintOemDriverUI and holds it; S_OK without
    // asking when held. A refused query: E_FAIL; a null pIUnknown: E_FAIL
    // with ERROR_INVALID_PARAMETER.
    STDMETHOD(PublishDriverInterface)(IUnknown* pIUnknown) override;
    STDMETHOD(CommonUIProp)(DWORD dwMode, POEMCUIPPARAM pOemCUIPParam) override;
    STDMETHOD(DocumentPropertySheets)(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam) override;
    STDMETHOD(DevicePropertySheets)(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam) override;
    STDMETHOD(DevQueryPrintEx)
    (POEMUIOBJ poemuiobj, PDEVQUERYPRINT_INFO pDQPInfo, PDEVMODEW pPublicDM, PVOID pOEMDM) override;
    STDMETHOD(DeviceCapabilities)
    (POEMUIOBJ poemuiobj, HANDLE hPrinter, PWSTR pDeviceName, WORD wCapability, PVOID pOutput,
     PDEVMODEW pPublicDM, PVOID pOEMDM, DWORD dwOld, DWORD* dwResult) override;
    STDMETHOD(UpgradePrinter)(DWORD dwLevel, PBYTE pDriverUpgradeInfo) override;
    STDMETHOD(PrinterEvent)
    (PWSTR pPrinterName, INT iDriverEvent, DWORD dwFlags, LPARAM lParam) override;
    STDMETHOD(DriverEvent)
    (DWORD dwDriverEvent, DWORD dwLevel, LPBYTE pDriverInfo, LPARAM lParam) override;
    // QCP_DEVICEPROFILE only: u"OEMPROFILE.icm" into a buffer of at least 32
    // bytes, *pcbProfileData := 32, flags QCP_PROFILEDISK. Another mode:
    // E_FAIL, nothing written; a null size pointer: E_FAIL with
    // ERROR_INVALID_PARAMETER; a short or null buffer: size 32 and
    // ERROR_INSUFFICIENT_BUFFER.
    STDMETHOD(QueryColorProfile)
    (HANDLE hPrinter, POEMUIOBJ poemuiobj, PDEVMODEW pPublicDM, PVOID pOEMDM, ULONG ulQueryMode,
     VOID* pvProfileData, ULONG* pcbProfileData, FLONG* pflProfileData) override;
    STDMETHOD(FontInstallerDlgProc)(HWND hWnd, UINT usMsg, WPARAM wParam, LPARAM lParam) override;
    STDMETHOD(UpdateExternalFonts)(HANDLE hPrinter, HANDLE hHeap, PWSTR pwstrCartridges) override;

private:
    virtual ~IOemUiObject(); // deleted by its last Release
    LONG m_cRef = 1;
    IPrintOemDriverUI* m_pOEMHelp = nullptr; // held from PublishDriverInterface on
};
