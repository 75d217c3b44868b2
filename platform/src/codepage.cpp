// The ANSI code page of the stand-in: one byte per code unit, units above
// 255 replaced by the default character.
#include <winnls.h>

#include <winbase.h>

namespace {

// Characters of a source with the -1 convention: up to and including the
// terminator. -2 and below are refused.
template <typename C> int sourceLength(const C* text, int length) {
    if (length >= 0)
        return length;
    int n = 0;
    while (text[n])
        ++n;
    return n + 1;
}

} // namespace

int WideCharToMultiByte(UINT codePage, DWORD, LPCWSTR wide, int wideLength, LPSTR bytes,
                        int byteSize, LPCSTR defaultChar, BOOL* usedDefaultChar) {
    if (codePage != CP_ACP || !wide || wideLength < -1 || byteSize < 0 ||
        (byteSize > 0 && !bytes) || wideLength == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    int length = sourceLength(wide, wideLength);
    if (usedDefaultChar)
        *usedDefaultChar = FALSE;
    if (byteSize == 0)
        return length;
    char fallback = defaultChar ? *defaultChar : '?';
    // As the system does, a short output is filled before the failure.
    for (int i = 0; i < length && i < byteSize; ++i) {
        if (wide[i] <= 0xFF) {
            bytes[i] = static_cast<char>(wide[i]);
        } else {
            bytes[i] = fallback;
            if (usedDefaultChar)
                *usedDefaultChar = TRUE;
        }
    }
    if (length > byteSize) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    return length;
}

int MultiByteToWideChar(UINT codePage, DWORD, LPCSTR bytes, int byteLength, LPWSTR wide,
                        int wideSize) {
    if (codePage != CP_ACP || !bytes || byteLength < -1 || wideSize < 0 ||
        (wideSize > 0 && !wide) || byteLength == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    int length = sourceLength(bytes, byteLength);
    if (wideSize == 0)
        return length;
    for (int i = 0; i < length && i < wideSize; ++i)
        wide[i] = static_cast<WCHAR>(static_cast<unsigned char>(bytes[i]));
    if (length > wideSize) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    return length;
}
