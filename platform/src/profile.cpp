// Private-profile (INI) files: read at every call, replaced atomically at
// every write, so separate processes share them as on Windows.
#include <winprofile.h>

#include <vxplatform/state.h>

#include "profile_line.h"
#include "state_internal.h"

#include <winbase.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

using vxprofile::ParseProfileLine;
using vxprofile::ProfileLine;
using vxprofile::ProfileStoredValue;
using vxprofile::ProfileTextLines;
using vxstate::lowerAscii;
using vxstate::trim;

// One read-modify-write of a file at a time, so that two writers of keys of
// one file do not drop each other's change: the mutex among the process's
// threads, then the lock file among processes (always in this order).
std::mutex g_writeLock;
constexpr char kLockFile[] = "profile.lock";

bool loadLines(LPCWSTR file, std::vector<std::string>& lines, bool& marked) {
    if (!file)
        return false;
    std::string text;
    if (!vxstate::readFile(VxPlatformMapPath(file), text))
        return false;
    lines = ProfileTextLines(std::move(text), marked);
    return true;
}

bool loadLines(LPCWSTR file, std::vector<std::string>& lines) {
    bool marked = false;
    return loadLines(file, lines, marked);
}

// A section or key name as it is looked up: blanks around it do not count,
// as they do not in the file.
std::string wantedName(LPCWSTR name) {
    return lowerAscii(trim(VxPlatformToUtf8(name)));
}

// A text the file can hold so that it reads back the same: UTF-16 that
// survives UTF-8, without line breaks, and none of `forbidden`.
bool storable(LPCWSTR text, const char* forbidden) {
    if (!text)
        return true;
    std::u16string wide(text);
    std::string narrow = VxPlatformToUtf8(wide);
    return VxPlatformFromUtf8(narrow) == wide &&
           narrow.find_first_of("\r\n") == std::string::npos &&
           narrow.find_first_of(forbidden) == std::string::npos;
}

// A key line starting with ';' is a comment and one starting with '[' a
// section; neither would read back as the key.
bool storableKey(LPCWSTR key) {
    if (!storable(key, "="))
        return false;
    std::string name = key ? trim(VxPlatformToUtf8(key)) : "";
    return name.empty() || (name[0] != ';' && name[0] != '[');
}

// Copies a list of terminated texts, ending with a second terminator, cut
// to the buffer as Windows does (the last two characters terminators).
DWORD copyList(const std::vector<std::u16string>& items, LPWSTR out, DWORD size) {
    if (!out || size == 0)
        return 0;
    if (size == 1) {
        out[0] = 0;
        return 0;
    }
    DWORD pos = 0;
    for (const auto& item : items) {
        for (char16_t c : item) {
            if (pos + 2 >= size) {
                out[pos] = 0;
                out[pos + 1] = 0;
                return size - 2;
            }
            out[pos++] = c;
        }
        if (pos + 2 >= size) {
            out[pos] = 0;
            out[pos + 1] = 0;
            return size - 2;
        }
        out[pos++] = 0;
    }
    out[pos] = 0;
    return pos;
}

DWORD copyText(const std::u16string& text, LPWSTR out, DWORD size) {
    if (!out || size == 0)
        return 0;
    DWORD n = static_cast<DWORD>(std::min<size_t>(text.size(), size - 1));
    for (DWORD i = 0; i < n; ++i)
        out[i] = text[i];
    out[n] = 0;
    return n;
}

// Finds the value; false when the file, section or key is missing.
bool findValue(LPCWSTR section, LPCWSTR key, LPCWSTR file, std::string& value) {
    std::vector<std::string> lines;
    if (!section || !key || !loadLines(file, lines))
        return false;
    std::string wantSection = wantedName(section);
    std::string wantKey = wantedName(key);
    bool inSection = false;
    for (const auto& line : lines) {
        ProfileLine parsed = ParseProfileLine(line);
        if (parsed.kind == ProfileLine::Kind::Section) {
            inSection = lowerAscii(parsed.name) == wantSection;
            continue;
        }
        if (inSection && parsed.kind == ProfileLine::Kind::Key &&
            lowerAscii(parsed.name) == wantKey) {
            value = parsed.value;
            return true;
        }
    }
    return false;
}

} // namespace

static UINT GetPrivateProfileIntWImpl(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault,
                                      LPCWSTR lpFileName) {
    std::string value;
    // An empty value counts as missing, as on Windows: "key=" gives the default.
    if (!findValue(lpAppName, lpKeyName, lpFileName, value) || value.empty())
        return static_cast<UINT>(nDefault);
    const char* p = value.c_str();
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = (*p++ == '-');
    uint32_t n = 0;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        for (p += 2;; ++p) {
            int d = (*p >= '0' && *p <= '9')   ? *p - '0'
                    : (*p >= 'a' && *p <= 'f') ? *p - 'a' + 10
                    : (*p >= 'A' && *p <= 'F') ? *p - 'A' + 10
                                               : -1;
            if (d < 0)
                break;
            n = n * 16 + static_cast<uint32_t>(d);
        }
    } else {
        for (; *p >= '0' && *p <= '9'; ++p)
            n = n * 10 + static_cast<uint32_t>(*p - '0');
    }
    return negative ? 0u - n : n;
}

static DWORD GetPrivateProfileStringWImpl(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault,
                                          LPWSTR lpReturnedString, DWORD nSize,
                                          LPCWSTR lpFileName) {
    if (!lpReturnedString || nSize == 0)
        return 0;
    if (!lpAppName || !lpKeyName) {
        std::vector<std::string> lines;
        std::vector<std::u16string> items;
        if (loadLines(lpFileName, lines)) {
            std::string want = lpAppName ? wantedName(lpAppName) : "";
            bool inSection = false;
            for (const auto& line : lines) {
                ProfileLine parsed = ParseProfileLine(line);
                if (parsed.kind == ProfileLine::Kind::Section) {
                    inSection = lpAppName && lowerAscii(parsed.name) == want;
                    if (!lpAppName)
                        items.push_back(VxPlatformFromUtf8(parsed.name));
                } else if (lpAppName && inSection && parsed.kind == ProfileLine::Kind::Key) {
                    items.push_back(VxPlatformFromUtf8(parsed.name));
                }
            }
        }
        return copyList(items, lpReturnedString, nSize);
    }
    std::string value;
    if (findValue(lpAppName, lpKeyName, lpFileName, value))
        return copyText(VxPlatformFromUtf8(value), lpReturnedString, nSize);
    std::u16string fallback = lpDefault ? std::u16string(lpDefault) : std::u16string();
    while (!fallback.empty() && (fallback.back() == u' ' || fallback.back() == u'\t'))
        fallback.pop_back();
    return copyText(fallback, lpReturnedString, nSize);
}

static BOOL WritePrivateProfileStringWImpl(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString,
                                           LPCWSTR lpFileName) {
    if (!lpFileName || !lpAppName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!storable(lpAppName, "]") || !storableKey(lpKeyName) || !storable(lpString, "")) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(g_writeLock);
    vxstate::StateFileLock fileLock(kLockFile);
    std::vector<std::string> lines;
    bool marked = false;
    // A missing file starts empty; one that exists but cannot be read is
    // left as it is rather than replaced by this one key.
    if (!loadLines(lpFileName, lines, marked) &&
        !vxstate::fileMissing(VxPlatformMapPath(lpFileName))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    std::string section = trim(VxPlatformToUtf8(lpAppName));
    std::string wantSection = lowerAscii(section);
    std::string key = lpKeyName ? trim(VxPlatformToUtf8(lpKeyName)) : "";
    std::string wantKey = lowerAscii(key);
    std::string value = lpString ? ProfileStoredValue(VxPlatformToUtf8(lpString)) : "";

    std::vector<std::string> out;
    bool inSection = false, sectionSeen = false, done = false;
    size_t sectionEnd = 0; // where a new key of the section goes
    for (const auto& line : lines) {
        ProfileLine parsed = ParseProfileLine(line);
        if (parsed.kind == ProfileLine::Kind::Section) {
            inSection = lowerAscii(parsed.name) == wantSection;
            if (inSection) {
                sectionSeen = true;
                if (!lpKeyName)
                    continue; // the section goes, header and keys
            }
            out.push_back(line);
            if (inSection)
                sectionEnd = out.size();
            continue;
        }
        if (inSection) {
            if (!lpKeyName)
                continue;
            // A write replaces the first copy of the key, the one the reader
            // finds; a deletion drops every copy, so none reads back.
            if ((!done || !lpString) && parsed.kind == ProfileLine::Kind::Key &&
                lowerAscii(parsed.name) == wantKey) {
                done = true;
                if (lpString)
                    out.push_back(key + "=" + value);
                sectionEnd = out.size();
                continue;
            }
            out.push_back(line);
            if (!trim(line).empty())
                sectionEnd = out.size();
            continue;
        }
        out.push_back(line);
    }
    if (lpKeyName && lpString && !done) {
        if (sectionSeen) {
            out.insert(out.begin() + static_cast<ptrdiff_t>(sectionEnd), key + "=" + value);
        } else {
            out.push_back("[" + section + "]");
            out.push_back(key + "=" + value);
        }
    }
    std::string text = marked ? "\xEF\xBB\xBF" : "";
    for (const auto& line : out)
        text += line + "\r\n";
    return vxstate::replaceFile(VxPlatformMapPath(lpFileName), text) ? TRUE : FALSE;
}

UINT GetPrivateProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault, LPCWSTR lpFileName) {
    return vxstate::noThrow<UINT>(static_cast<UINT>(nDefault), [&] {
        return GetPrivateProfileIntWImpl(lpAppName, lpKeyName, nDefault, lpFileName);
    });
}

DWORD GetPrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault,
                               LPWSTR lpReturnedString, DWORD nSize, LPCWSTR lpFileName) {
    return vxstate::noThrow<DWORD>(0, [&] {
        return GetPrivateProfileStringWImpl(lpAppName, lpKeyName, lpDefault, lpReturnedString,
                                            nSize, lpFileName);
    });
}

BOOL WritePrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString,
                                LPCWSTR lpFileName) {
    return vxstate::noThrow<BOOL>(FALSE, [&] {
        return WritePrivateProfileStringWImpl(lpAppName, lpKeyName, lpString, lpFileName);
    });
}
