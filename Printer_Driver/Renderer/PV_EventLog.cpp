/*
 * Registers the driver's event sources in the registry and writes its messages to the Windows
 * event log. RegisterEventLog creates the keys through WriteEventSourceKey, and the Report
 * functions turn their arguments into strings and hand them to ReportDriverEvent, the one place
 * that opens a source and writes. Job start and end are logged under the printer's name; errors
 * and drawing fallbacks go under the application source. Most helpers exist to turn numbers and
 * possibly null structures into text. Failures to log are not passed on to the caller.
 */
#include "PV_EventLog.h"

#include "PV_SafeString.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Closes a registry key on every path.
class RegKeyGuard final {
public:
    RegKeyGuard() = default;
    // A copy would close the same key a second time.
    RegKeyGuard(const RegKeyGuard&) = delete;
    RegKeyGuard& operator=(const RegKeyGuard&) = delete;
    ~RegKeyGuard() {
        if (m_key)
            RegCloseKey(m_key);
    }
    // For an empty guard only: opening another key through this pointer would overwrite the first
    // handle and leave it open.
    HKEY* out() { return &m_key; }
    HKEY get() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

// Deregisters an event source on every path, exceptions included.
class EventSourceGuard final {
public:
    // Takes over the handle, so the caller must not deregister it as well.
    explicit EventSourceGuard(HANDLE handle) : m_handle(handle) {}
    EventSourceGuard(const EventSourceGuard&) = delete;
    EventSourceGuard& operator=(const EventSourceGuard&) = delete;
    ~EventSourceGuard() {
        if (m_handle)
            DeregisterEventSource(m_handle);
    }

private:
    HANDLE m_handle;
};

std::u16string number(long long value) {
    // Room enough for any value: the longest, -9223372036854775808, has 20 characters plus the
    // terminator.
    char digits[24];
    std::snprintf(digits, sizeof digits, "%lld", value);
    std::u16string text;
    for (const char* p = digits; *p; ++p)
        text += static_cast<char16_t>(*p);
    return text;
}

std::u16string signedByte(BYTE value) {
    // Reads the byte as signed, so 255 is logged as -1 and 127 stays 127.
    return number(static_cast<signed char>(value));
}

std::u16string logKeyOf(const WCHAR* log) {
    return std::u16string(kEventLogKey) + log;
}

// Writes a REG_DWORD unless the value is already one; false on a failed write.
bool ensureDword(HKEY key, const char* name, DWORD value) {
    DWORD type = 0;
    DWORD existing = 0;
    DWORD size = sizeof existing;
    // An existing REG_DWORD is kept whatever its value, so a setting changed on the machine
    // survives. A value of another type, or one too large for the buffer, is replaced.
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(&existing), &size) ==
            ERROR_SUCCESS &&
        type == REG_DWORD)
        return true;
    return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                          sizeof value) == ERROR_SUCCESS;
}

// The 26 strings that both stretch fallbacks share.
std::vector<std::u16string> stretchStrings(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco,
                                           RECTL* prclDest, RECTL* prclSrc, ULONG iMode) {
    // Zeroed replacements for null arguments. Their fields are logged as 0 and the list keeps its
    // length, so later strings do not move to other positions.
    SURFOBJ none{};
    RECTL empty{};
    CLIPOBJ noClip{};
    const SURFOBJ& src = psoSrc ? *psoSrc : none;
    const SURFOBJ& dst = psoDest ? *psoDest : none;
    const RECTL& s = prclSrc ? *prclSrc : empty;
    const RECTL& d = prclDest ? *prclDest : empty;
    const CLIPOBJ& clip = pco ? *pco : noClip;
    // Event messages pick their strings by position, so the order here is fixed. Extents are
    // absolute because a mirrored rectangle has its edges swapped: left 100 and right 40 give 60.
    // Widening to long long before subtracting keeps extreme coordinates from overflowing.
    return {number(src.sizlBitmap.cx),
            number(src.sizlBitmap.cy),
            number(dst.sizlBitmap.cx),
            number(dst.sizlBitmap.cy),
            number(src.cjBits),
            number(dst.cjBits),
            number(src.iBitmapFormat),
            number(dst.iBitmapFormat),
            number(s.left),
            number(s.top),
            number(s.right),
            number(s.bottom),
            number(d.left),
            number(d.top),
            number(d.right),
            number(d.bottom),
            number(std::llabs(static_cast<long long>(s.right) - s.left)),
            number(std::llabs(static_cast<long long>(s.top) - s.bottom)),
            number(std::llabs(static_cast<long long>(d.right) - d.left)),
            number(std::llabs(static_cast<long long>(d.top) - d.bottom)),
            number(clip.rclBounds.left),
            number(clip.rclBounds.top),
            number(clip.rclBounds.right),
            number(clip.rclBounds.bottom),
            number(iMode),
            signedByte(clip.iDComplexity)};
}

} // namespace

BOOL WriteEventSourceKey(const WCHAR* source, const WCHAR* messageFile, bool expandable,
                         DWORD types, const WCHAR* logKey) {
    std::u16string path = std::u16string(logKey ? logKey : u"") + u"\\" + (source ? source : u"");
    RegKeyGuard key;
    if (RegCreateKeyW(HKEY_LOCAL_MACHINE, path.c_str(), key.out()) != ERROR_SUCCESS)
        return FALSE;
    std::u16string file = messageFile ? messageFile : u"";
    // Registry text is measured in bytes and includes the terminator: a name of 3 characters takes
    // 8 bytes.
    DWORD bytes = static_cast<DWORD>((file.size() + 1) * sizeof(WCHAR));
    // The expandable type lets a reader replace environment variables in the path. A failure here
    // or below returns FALSE but leaves the key and anything already written in place.
    if (RegSetValueExW(key.get(), u"EventMessageFile", 0, expandable ? REG_EXPAND_SZ : REG_SZ,
                       reinterpret_cast<const BYTE*>(file.c_str()), bytes) != ERROR_SUCCESS)
        return FALSE;
    if (RegSetValueExW(key.get(), u"TypesSupported", 0, REG_DWORD,
                       reinterpret_cast<const BYTE*>(&types), sizeof types) != ERROR_SUCCESS)
        return FALSE;
    return TRUE;
}

void RegisterEventLog(SURFOBJ* pso) {
    DicomPdev* pdev = PdevOf(pso);
    std::u16string logKey = logKeyOf(kDicomLogName);
    bool logKeyOk = false;
    {
        // The inner block closes the log's key before the source key beneath it is created.
        RegKeyGuard key;
        if (RegCreateKeyW(HKEY_LOCAL_MACHINE, logKey.c_str(), key.out()) == ERROR_SUCCESS)
            logKeyOk = ensureDword(key.get(), "MaxSize", 0x800000) &&
                       ensureDword(key.get(), "Retention", 604800);
    }
    // The printer's own source is added only if its log was set up and a record supplies the name.
    // The application source below does not depend on either, so errors can be logged under it
    // regardless.
    if (logKeyOk && pdev)
        WriteEventSourceKey(pdev->printerName, kMessageFile, true, 7, logKey.c_str());
    WriteEventSourceKey(kApplicationSource, kMessageFile, false, 7,
                        logKeyOf(u"Application").c_str());
}

void ReportDriverEvent(const WCHAR* source, WORD type, DWORD id,
                       const std::vector<std::u16string>& strings, const void* data,
                       DWORD dataSize) {
    HANDLE handle = RegisterEventSourceW(nullptr, source);
    if (!handle)
        return;
    EventSourceGuard guard(handle);
    // These pointers borrow the text of strings, which must stay unchanged until ReportEventW has
    // returned.
    std::vector<LPCWSTR> pointers;
    for (const auto& s : strings)
        pointers.push_back(s.c_str());
    // The API takes a non-const data pointer, hence the cast. An empty list is passed as a null
    // array with a count of 0.
    ReportEventW(handle, type, 0, id, nullptr, static_cast<WORD>(pointers.size()), dataSize,
                 pointers.empty() ? nullptr : pointers.data(), const_cast<void*>(data));
}

void ReportJobStart(SURFOBJ* pso, const WCHAR* documentName) {
    DicomPdev* pdev = PdevOf(pso);
    if (!pdev)
        return;
    // The job number is attached as raw bytes and not as a string; the strings are the document
    // name, empty when null, and the job id.
    ReportDriverEvent(
        pdev->printerName, EVENTLOG_INFORMATION_TYPE, MSG_JOB_START,
        {documentName ? std::u16string(documentName) : std::u16string(), number(pdev->jobId)},
        &pdev->internalJobNumber, sizeof pdev->internalJobNumber);
}

void ReportJobEnd(SURFOBJ* pso) {
    DicomPdev* pdev = PdevOf(pso);
    if (!pdev)
        return;
    // Carries the same raw job number as the start event, so the two entries of a job can be
    // matched.
    ReportDriverEvent(pdev->printerName, EVENTLOG_INFORMATION_TYPE, MSG_JOB_END, {},
                      &pdev->internalJobNumber, sizeof pdev->internalJobNumber);
}

void ReportPlutOpenFailed(const WCHAR* path) {
    ReportDriverEvent(kApplicationSource, EVENTLOG_ERROR_TYPE, MSG_PLUT_OPEN_FAILED,
                      {path ? std::u16string(path) : std::u16string()}, nullptr, 0);
}

void ReportResampleError(const char* text) {
    std::u16string wide;
    for (const char* p = text ? text : ""; *p; ++p) {
        WCHAR c = 0;
        char one[2] = {*p, 0};
        mbstowcs(&c, one, 1);
        wide += c;
    }
    ReportDriverEvent(kApplicationSource, EVENTLOG_ERROR_TYPE, MSG_RESAMPLE_ERROR, {wide}, nullptr,
                      0);
}

void ReportResampleUnknownError() {
    ReportDriverEvent(kApplicationSource, EVENTLOG_ERROR_TYPE, MSG_RESAMPLE_UNKNOWN_ERROR, {},
                      nullptr, 0);
}

void ReportStretchBltFallback(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, RECTL* prclDest,
                              RECTL* prclSrc, ULONG iMode) {
    ReportDriverEvent(kApplicationSource, EVENTLOG_WARNING_TYPE, MSG_STRETCHBLT_FALLBACK,
                      stretchStrings(psoDest, psoSrc, pco, prclDest, prclSrc, iMode), nullptr, 0);
}

void ReportStretchBltRopFallback(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, RECTL* prclDest,
                                 RECTL* prclSrc, ULONG iMode, DWORD rop4) {
    auto strings = stretchStrings(psoDest, psoSrc, pco, prclDest, prclSrc, iMode);
    // Added after the shared strings, as number 27, so the first 26 keep the positions they have
    // in the plain stretch event.
    strings.push_back(number(rop4));
    ReportDriverEvent(kApplicationSource, EVENTLOG_WARNING_TYPE, MSG_STRETCHBLTROP_FALLBACK,
                      strings, nullptr, 0);
}

void ReportAlphaBlendFallback(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, RECTL* prclDest,
                              RECTL* prclSrc, BLENDOBJ* pBlendObj) {
    RECTL empty{};
    const RECTL& s = prclSrc ? *prclSrc : empty;
    const RECTL& d = prclDest ? *prclDest : empty;
    // Without a blend object all fields are zero, so the last three strings read 0.
    BLENDFUNCTION blend = pBlendObj ? pBlendObj->BlendFunction : BLENDFUNCTION{};
    // Always 14 strings: two bitmap formats, the source and destination edges, the clip complexity
    // and three blend bytes.
    ReportDriverEvent(
        kApplicationSource, EVENTLOG_WARNING_TYPE, MSG_ALPHABLEND_FALLBACK,
        {number(psoSrc ? psoSrc->iBitmapFormat : 0), number(psoDest ? psoDest->iBitmapFormat : 0),
         number(s.left), number(s.top), number(s.right), number(s.bottom), number(d.left),
         number(d.top), number(d.right), number(d.bottom), signedByte(pco ? pco->iDComplexity : 0),
         signedByte(blend.BlendOp), signedByte(blend.BlendFlags), signedByte(blend.AlphaFormat)},
        nullptr, 0);
}
