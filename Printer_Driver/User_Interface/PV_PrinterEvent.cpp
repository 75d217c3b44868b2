/*
 * Answers printer initialisation by probing the install file and turning the outcome into S_OK or
 * E_FAIL, after a message box on failure.
 */
#include "PV_PrinterEvent.h"

#include "PV_DriverFiles.h"
#include "PV_UiModule.h"
#include "resource.h"

#include <io.h>
#include <printoem.h>
#include <winuser.h>

namespace {
constexpr int kReadAccess = 4;
constexpr int kInstallFailedLength = 128;
} // namespace

HRESULT OEMPrinterEvent(PWSTR pPrinterName, INT iDriverEvent, DWORD, LPARAM) {
    if (iDriverEvent != PRINTER_EVENT_INITIALIZE)
        return S_OK;
    return CheckInstallIni(pPrinterName) ? S_OK : E_FAIL;
}

BOOL CheckInstallIni(PCWSTR pPrinterName) {
    // Saved before the file test, since _waccess and the message box can change the thread's last
    // error, and put back on both outcomes.
    DWORD lastError = GetLastError();
    WCHAR path[MAX_PATH] = {0};
    // An empty path would be tested relative to wherever the process runs.
    bool readable = BuildDriverFilePath(kInstallIniFile, path) && _waccess(path, kReadAccess) == 0;
    if (!readable) {
        WCHAR text[kInstallFailedLength] = {0};
        LoadStringW(UiModuleHandle(), IDS_INSTALL_FAILED, text, kInstallFailedLength);
        MessageBoxW(nullptr, text, pPrinterName, MB_SYSTEMMODAL | MB_ICONERROR | MB_OK);
    }
    SetLastError(lastError);
    return readable ? TRUE : FALSE;
}
