// Printer events: at printer initialisation the driver's install file must
// be readable, else the installation is refused with a system-modal box.
#pragma once

#include <windows.h>
#include <winuser.h>

// PRINTER_EVENT_INITIALIZE runs CheckInstallIni; every other event gives
// S_OK at once. Flags and parameter are not used.
HRESULT OEMPrinterEvent(PWSTR pPrinterName, INT iDriverEvent, DWORD dwFlags, LPARAM lParam);
// TRUE when "<driver directory>\3\VXdicom_install.ini" is readable. Else the
// box IDS_INSTALL_FAILED (no owner, the printer name as caption) and FALSE.
// Without a driver directory no path is tested: the file counts as not
// readable. The thread's last error is left as it was.
BOOL CheckInstallIni(PCWSTR pPrinterName);
