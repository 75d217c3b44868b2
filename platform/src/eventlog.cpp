// The event log: one text file per log under <home>/eventlog, one line per
// event (format in vxplatform/state.h). The log of a source is looked up in
// the registry when the source is registered.
#include <winevtlog.h>

#include <winreg.h>
#include <vxplatform/state.h>

#include "state_internal.h"

#include <winbase.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <memory>
#include <new>

namespace {

std::atomic<bool> g_available{true};

struct EventSource {
    std::string log;
    std::string source;
};

vxstate::HandleTable<EventSource> g_sources;

const char16_t kEventLogKey[] = u"SYSTEM\\CurrentControlSet\\Services\\EventLog";

// The log whose key holds a subkey named after the source, else Application.
// Key lines are whole lines of the registry file ("[path]", format in
// vxplatform/state.h), so a bracket inside a key name or a value text does
// not end the path early.
std::string logOfSource(const std::u16string& source) {
    std::string want = vxstate::lowerAscii(VxPlatformToUtf8(source));
    std::string text;
    if (vxstate::readFile(VxPlatformHome() + "/registry.txt", text)) {
        std::string prefix =
            vxstate::lowerAscii("[HKEY_LOCAL_MACHINE\\" + VxPlatformToUtf8(kEventLogKey) + "\\");
        for (std::string line : vxstate::splitLines(text)) {
            if (line.size() < 2 || line.front() != '[' || line.back() != ']')
                continue;
            line.pop_back();
            line = vxstate::unescapeKeyPath(line);
            if (vxstate::lowerAscii(line).rfind(prefix, 0) != 0)
                continue;
            std::string rest = line.substr(prefix.size());
            size_t slash = rest.find('\\');
            if (slash == std::string::npos)
                continue;
            if (vxstate::lowerAscii(rest.substr(slash + 1)) == want)
                return rest.substr(0, slash);
        }
    }
    return "Application";
}

const char* typeName(WORD type) {
    switch (type) {
    case EVENTLOG_SUCCESS:
        return "success";
    case EVENTLOG_ERROR_TYPE:
        return "error";
    case EVENTLOG_WARNING_TYPE:
        return "warning";
    case EVENTLOG_INFORMATION_TYPE:
        return "information";
    case EVENTLOG_AUDIT_SUCCESS:
        return "audit-success";
    case EVENTLOG_AUDIT_FAILURE:
        return "audit-failure";
    default:
        return "unknown";
    }
}

// Log names become file names: anything but a path separator stays.
std::string fileOfLog(const std::string& log) {
    std::string name = log;
    for (auto& c : name)
        if (c == '/' || c == '\\')
            c = '_';
    return VxPlatformHome() + "/eventlog/" + name + ".log";
}

} // namespace

void VxPlatformSetEventLogAvailable(bool available) {
    g_available = available;
}

static HANDLE RegisterEventSourceWImpl(LPCWSTR, LPCWSTR lpSourceName) {
    if (!g_available) {
        SetLastError(ERROR_SERVICE_NOT_ACTIVE);
        return nullptr;
    }
    if (!lpSourceName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::u16string source(lpSourceName);
    std::unique_ptr<EventSource> made(new (std::nothrow) EventSource);
    EventSource* handle = made.get();
    if (!handle) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    handle->log = logOfSource(source);
    handle->source = VxPlatformToUtf8(source);
    if (!g_sources.add(handle)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return made.release();
}

BOOL DeregisterEventSource(HANDLE hEventLog) {
    auto* source = static_cast<EventSource*>(hEventLog);
    if (!source || !g_sources.remove(source)) {
        SetLastError(ERROR_INVALID_HANDLE); // never registered, or deregistered already
        return FALSE;
    }
    delete source;
    return TRUE;
}

static BOOL ReportEventWImpl(HANDLE hEventLog, WORD wType, WORD, DWORD dwEventID, PSID,
                             WORD wNumStrings, DWORD dwDataSize, LPCWSTR* lpStrings,
                             LPVOID lpRawData) {
    EventSource source;
    if (!g_sources.with(hEventLog, [&](const EventSource& live) { source = live; })) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if ((wNumStrings && !lpStrings) || (dwDataSize && !lpRawData)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    char stamp[32];
    time_t now = time(nullptr);
    struct tm utc;
    gmtime_r(&now, &utc);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    char id[16];
    std::snprintf(id, sizeof id, "0x%08X", dwEventID);
    std::string line = std::string(stamp) + "\t" + vxstate::escapeText(source.log) + "\t" +
                       vxstate::escapeText(source.source) + "\t" + typeName(wType) + "\t" + id +
                       "\t" + std::to_string(wNumStrings);
    for (WORD i = 0; i < wNumStrings; ++i)
        line += "\t" + vxstate::escapeText(lpStrings[i] ? VxPlatformToUtf8(lpStrings[i]) : "");
    line += "\t";
    if (dwDataSize == 0)
        line += "-";
    const BYTE* data = static_cast<const BYTE*>(lpRawData);
    for (DWORD i = 0; i < dwDataSize; ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02x", data[i]);
        line += hex;
    }
    if (!vxstate::makeDirectories(VxPlatformHome() + "/eventlog")) {
        SetLastError(ERROR_WRITE_FAULT);
        return FALSE;
    }
    // Under the lock, the look at the file's last byte and the append are one
    // step, so a line that another job is writing never counts as cut off.
    vxstate::StateFileLock fileLock("eventlog.lock");
    if (!vxstate::appendLine(fileOfLog(source.log), line)) {
        SetLastError(ERROR_WRITE_FAULT);
        return FALSE;
    }
    return TRUE;
}

HANDLE RegisterEventSourceW(LPCWSTR lpUNCServerName, LPCWSTR lpSourceName) {
    return vxstate::noThrow<HANDLE>(
        nullptr, [&] { return RegisterEventSourceWImpl(lpUNCServerName, lpSourceName); });
}

BOOL ReportEventW(HANDLE hEventLog, WORD wType, WORD wCategory, DWORD dwEventID, PSID lpUserSid,
                  WORD wNumStrings, DWORD dwDataSize, LPCWSTR* lpStrings, LPVOID lpRawData) {
    return vxstate::noThrow<BOOL>(FALSE, [&] {
        return ReportEventWImpl(hEventLog, wType, wCategory, dwEventID, lpUserSid, wNumStrings,
                                dwDataSize, lpStrings, lpRawData);
    });
}
