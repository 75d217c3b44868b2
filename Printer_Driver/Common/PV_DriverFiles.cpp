#include "PV_DriverFiles.h"

#include "PV_SafeString.h"

bool BuildDriverFilePath(const WCHAR* fileName, WCHAR (&path)[MAX_PATH]) {
    path[0] = 0;
    DWORD needed = 0;
    // The spooler fills the buffer only on success; on failure nothing of it
    // may be used, so it starts empty and is cleared again.
    if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(path),
                                    sizeof path, &needed)) {
        path[0] = 0;
        return false;
    }
    path[MAX_PATH - 1] = 0;
    SafeAppendW(path, MAX_PATH, u"\\3\\", __LINE__, __FILE__);
    SafeAppendW(path, MAX_PATH, fileName, __LINE__, __FILE__);
    return true;
}
