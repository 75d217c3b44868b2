// System message texts served by FormatMessageW.
#include <winbase.h>

#include <cstring>

namespace {
// The text ends with a zero, which is how its length is found, and its closing CR LF counts
// towards that length.
struct SystemText {
    DWORD code;
    const char16_t* text;
};

constexpr SystemText kSystemTexts[] = {
    {ERROR_SUCCESS, u"The operation completed successfully.\r\n"},
    {ERROR_INVALID_FUNCTION, u"Incorrect function.\r\n"},
    {ERROR_FILE_NOT_FOUND, u"The system cannot find the file specified.\r\n"},
    {ERROR_PATH_NOT_FOUND, u"The system cannot find the path specified.\r\n"},
    {ERROR_TOO_MANY_OPEN_FILES, u"The system cannot open the file.\r\n"},
    {ERROR_ACCESS_DENIED, u"Access is denied.\r\n"},
    {ERROR_INVALID_HANDLE, u"The handle is invalid.\r\n"},
    {ERROR_NOT_ENOUGH_MEMORY, u"Not enough storage is available to process this command.\r\n"},
    {ERROR_INVALID_DATA, u"The data is invalid.\r\n"},
    {ERROR_OUTOFMEMORY, u"Not enough storage is available to complete this operation.\r\n"},
    {ERROR_NOT_SUPPORTED, u"The request is not supported.\r\n"},
    {ERROR_INVALID_PARAMETER, u"The parameter is incorrect.\r\n"},
    {ERROR_INSUFFICIENT_BUFFER, u"The data area passed to a system call is too small.\r\n"},
    {ERROR_MORE_DATA, u"More data is available.\r\n"},
    {ERROR_NO_MORE_ITEMS, u"No more data is available.\r\n"},
    {ERROR_INVALID_PRINTER_NAME, u"The printer name is invalid.\r\n"},
};

// Searches the table in order and returns a pointer to static text that nobody frees. Null means
// the code is not listed, which the caller reports as ERROR_MR_MID_NOT_FOUND.
const char16_t* findText(DWORD code) {
    for (const auto& entry : kSystemTexts)
        if (entry.code == code)
            return entry.text;
    return nullptr;
}
} // namespace

// Only system texts are served; source, language and arguments are ignored. The result counts
// characters without the terminator, and 0 means failure with the last error set.
DWORD FormatMessageW(DWORD flags, LPCVOID, DWORD messageId, DWORD, LPWSTR buffer, DWORD size,
                     void*) {
    if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) || !buffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const char16_t* text = findText(messageId);
    if (!text) {
        SetLastError(ERROR_MR_MID_NOT_FOUND);
        return 0;
    }
    size_t length = 0;
    while (text[length])
        ++length;
    WCHAR* out = nullptr;
    // In this mode the buffer argument is really the address of a pointer, which receives a new
    // block. The caller owns that block and releases it with LocalFree; the size argument is not
    // looked at.
    if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
        out = static_cast<WCHAR*>(LocalAlloc(LMEM_FIXED, (length + 1) * sizeof(WCHAR)));
        if (!out)
            return 0;
        *reinterpret_cast<LPWSTR*>(buffer) = out;
    } else {
        // The size is in characters and must leave room for the terminator: "Access is denied."
        // with CR LF has 19, so 20 is the least that works, and 19 is returned.
        if (size < length + 1) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        out = buffer;
    }
    std::memcpy(out, text, (length + 1) * sizeof(WCHAR));
    return static_cast<DWORD>(length);
}
