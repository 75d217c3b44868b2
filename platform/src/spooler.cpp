// The spooler: an in-process printer table and the printer driver directory
// under the state home.
#include <winspool.h>

#include <vxplatform/state.h>

#include "state_internal.h"

#include <winbase.h>
#include <crt16.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace {

struct Printer {
    std::u16string name, port, driver, comment;
};

// Refers to a printer by its place in the table. That stays right because printers are only ever
// appended; removing or reordering entries would make open handles point at the wrong printer.
struct PrinterHandle {
    size_t index;
};

vxstate::HandleTable<PrinterHandle> g_handles;

// Guards the printer table. It is held from a search to the use of its result, so an index cannot
// be taken from a half-made change.
std::mutex g_lock;
std::vector<Printer>& printers() {
    static std::vector<Printer> table;
    return table;
}
// Atomic because it is read and set without g_lock.
std::atomic<bool> g_driverDirectory{true};

std::u16string text(LPCWSTR s) {
    return s ? std::u16string(s) : std::u16string();
}

// Ignores case, so two printers cannot differ only in the case of their names.
bool sameName(const std::u16string& a, const std::u16string& b) {
    return lstrcmpiW(a.c_str(), b.c_str()) == 0;
}

// Returns null with the last error set when the object cannot be made or registered; deleting a
// null pointer is harmless. Both callers hold g_lock here.
HANDLE newHandle(size_t index) {
    auto* handle = new (std::nothrow) PrinterHandle{index};
    if (!handle || !g_handles.add(handle)) {
        delete handle;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return handle;
}

// The printer index of an open handle; false for a handle not open.
bool indexOf(HANDLE h, size_t& index) {
    return g_handles.with(h, [&](const PrinterHandle& open) { index = open.index; });
}

} // namespace

void VxPlatformSetDriverDirectoryAvailable(bool available) {
    g_driverDirectory = available;
}

static HANDLE AddPrinterWImpl(LPWSTR, DWORD Level, LPBYTE pPrinter) {
    // Level 2 means the buffer is a PRINTER_INFO_2W; another level would have a different layout,
    // so it is refused before the cast.
    if (Level != 2) {
        SetLastError(ERROR_INVALID_LEVEL);
        return nullptr;
    }
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(pPrinter);
    if (!info || !info->pPrinterName || !*info->pPrinterName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Held over both the search and the append, so two threads cannot add the same name.
    std::lock_guard<std::mutex> guard(g_lock);
    for (const auto& printer : printers())
        if (sameName(printer.name, info->pPrinterName)) {
            SetLastError(ERROR_ALREADY_EXISTS);
            return nullptr;
        }
    // Copies the strings, so the caller's structure need not outlive the call. A null port, driver
    // or comment becomes empty text.
    printers().push_back(Printer{text(info->pPrinterName), text(info->pPortName),
                                 text(info->pDriverName), text(info->pComment)});
    return newHandle(printers().size() - 1);
}

static BOOL OpenPrinterWImpl(LPWSTR pPrinterName, HANDLE* phPrinter, LPPRINTER_DEFAULTSW) {
    if (!phPrinter) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *phPrinter = nullptr;
    std::lock_guard<std::mutex> guard(g_lock);
    // A null name skips the loop and ends in ERROR_INVALID_PRINTER_NAME.
    for (size_t i = 0; pPrinterName && i < printers().size(); ++i)
        if (sameName(printers()[i].name, pPrinterName)) {
            *phPrinter = newHandle(i);
            return *phPrinter ? TRUE : FALSE;
        }
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return FALSE;
}

BOOL ClosePrinter(HANDLE hPrinter) {
    auto* handle = static_cast<PrinterHandle*>(hPrinter);
    // Only the call that takes the handle out of the table goes on to delete it.
    if (!handle || !g_handles.remove(handle)) {
        SetLastError(ERROR_INVALID_HANDLE); // never opened, or closed already
        return FALSE;
    }
    delete handle;
    return TRUE;
}

// Fills one caller buffer with the structure followed by its strings. A first call with no buffer
// fails with ERROR_INSUFFICIENT_BUFFER but leaves the size needed in pcbNeeded, which must not be
// null.
static BOOL GetPrinterWImpl(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf,
                            LPDWORD pcbNeeded) {
    size_t index = 0;
    if (!indexOf(hPrinter, index)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (Level != 2) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    if (!pcbNeeded) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A private copy, so sizes and contents agree after the lock is released.
    Printer printer;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        if (index >= printers().size()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        printer = printers()[index];
    }
    const std::u16string* strings[] = {&printer.name, &printer.port, &printer.driver,
                                       &printer.comment};
    // Each string counts its terminator. Name "P", port "LPT1:" and two empty strings take 2 + 6 +
    // 1 + 1 = 10 units, 20 bytes after the structure.
    size_t needed = sizeof(PRINTER_INFO_2W);
    for (const auto* s : strings)
        needed += (s->size() + 1) * sizeof(WCHAR);
    *pcbNeeded = static_cast<DWORD>(needed);
    if (!pPrinter || cbBuf < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(pPrinter);
    // Fields the table does not hold read as zero or null.
    std::memset(info, 0, sizeof *info);
    auto* out = reinterpret_cast<WCHAR*>(pPrinter + sizeof(PRINTER_INFO_2W));
    // Must stay in the same order as `strings`, since the loop pairs them by index. The pointers
    // lead into the caller's buffer and last only as long as it does.
    LPWSTR* fields[] = {&info->pPrinterName, &info->pPortName, &info->pDriverName, &info->pComment};
    for (size_t i = 0; i < 4; ++i) {
        *fields[i] = out;
        std::memcpy(out, strings[i]->c_str(), (strings[i]->size() + 1) * sizeof(WCHAR));
        out += strings[i]->size() + 1;
    }
    return TRUE;
}

static BOOL GetPrinterDriverDirectoryWImpl(LPWSTR, LPWSTR, DWORD Level, LPBYTE pDriverDirectory,
                                           DWORD cbBuf, LPDWORD pcbNeeded) {
    if (!g_driverDirectory) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    if (Level != 1) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    // The path is only composed; the folder is neither created nor checked.
    std::u16string path = VxPlatformFromUtf8(VxPlatformHome() + "/driver");
    DWORD needed = static_cast<DWORD>((path.size() + 1) * sizeof(WCHAR));
    // Optional here, unlike in GetPrinterW. It is set before the size check so that a failed call
    // still tells the size.
    if (pcbNeeded)
        *pcbNeeded = needed;
    if (!pDriverDirectory || cbBuf < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(pDriverDirectory, path.c_str(), needed);
    return TRUE;
}

// This and the wrappers below pass null or FALSE to noThrow as the result when the work throws.
HANDLE AddPrinterW(LPWSTR pName, DWORD Level, LPBYTE pPrinter) {
    return vxstate::noThrow<HANDLE>(nullptr,
                                    [&] { return AddPrinterWImpl(pName, Level, pPrinter); });
}

BOOL OpenPrinterW(LPWSTR pPrinterName, HANDLE* phPrinter, LPPRINTER_DEFAULTSW pDefault) {
    return vxstate::noThrow<BOOL>(
        FALSE, [&] { return OpenPrinterWImpl(pPrinterName, phPrinter, pDefault); });
}

BOOL GetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded) {
    return vxstate::noThrow<BOOL>(
        FALSE, [&] { return GetPrinterWImpl(hPrinter, Level, pPrinter, cbBuf, pcbNeeded); });
}

BOOL GetPrinterDriverDirectoryW(LPWSTR pName, LPWSTR pEnvironment, DWORD Level,
                                LPBYTE pDriverDirectory, DWORD cbBuf, LPDWORD pcbNeeded) {
    return vxstate::noThrow<BOOL>(FALSE, [&] {
        return GetPrinterDriverDirectoryWImpl(pName, pEnvironment, Level, pDriverDirectory, cbBuf,
                                              pcbNeeded);
    });
}
