// The registry as a text file under the state home (format in
// vxplatform/state.h). Every call reads the file; every change rewrites it
// through a temporary file and a rename, so a reader never sees half a file.
#include <winreg.h>

#include <vxplatform/state.h>

#include "state_internal.h"

#include <winbase.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <vector>

// What an HKEY from openKey points to. It holds only a path, no values or position, so each call
// looks the key up again in the file and a handle can outlive its key.
struct VxRegKey {
    std::string path; // full path, root name first
};

namespace {

// One value as both the A and W calls share it: string data is wide here whichever call stored it,
// and queryValue narrows it on the way out.
struct Value {
    std::string name;
    DWORD type = REG_NONE;
    std::vector<BYTE> data; // strings as UTF-16LE with their terminator
};

// One section of the file. Keys form a flat list; the tree exists only in the backslashes of the
// paths, so a parent has no link to its children.
struct Key {
    std::string path;
    std::vector<Value> values;
};

// One read-modify-write at a time: the mutex among the process's threads,
// then the lock file among processes (always in this order).
std::mutex g_lock;
constexpr char kLockFile[] = "registry.lock";
// The handles now open. openKey adds to it and RegCloseKey removes from it; basePath finds in it
// the path behind a handle.
vxstate::HandleTable<VxRegKey> g_keys;

std::string registryFile() {
    return VxPlatformHome() + "/registry.txt";
}

// Null for anything but the four predefined roots, so callers also use it as the test for a root.
// Roots are constants, not VxRegKey objects, and must never be dereferenced or deleted.
const char* rootName(HKEY key) {
    if (key == HKEY_CLASSES_ROOT)
        return "HKEY_CLASSES_ROOT";
    if (key == HKEY_CURRENT_USER)
        return "HKEY_CURRENT_USER";
    if (key == HKEY_LOCAL_MACHINE)
        return "HKEY_LOCAL_MACHINE";
    if (key == HKEY_USERS)
        return "HKEY_USERS";
    return nullptr;
}

// Turns a handle into the path the file is searched for. The path is copied inside the callback,
// so callers keep no pointer into a handle that another thread may close. False for null and for a
// handle not in the table.
bool basePath(HKEY key, std::string& path) {
    if (!key)
        return false;
    if (const char* root = rootName(key)) {
        path = root;
        return true;
    }
    return g_keys.with(key, [&](const VxRegKey& open) { path = open.path; });
}

// Joins and normalises: no empty components, no trailing backslash.
std::string joinPath(const std::string& base, const std::string& sub) {
    std::string out = base;
    std::string part;
    for (size_t i = 0; i <= sub.size(); ++i) {
        if (i == sub.size() || sub[i] == '\\') {
            if (!part.empty())
                out += "\\" + part;
            part.clear();
        } else {
            part += sub[i];
        }
    }
    return out;
}

// Reads little-endian pairs as text without the terminator. `exact` is true only when bytesOf
// would rebuild the very same bytes: 41 00 00 00 is "A" and exact, while 41 00 has no terminator
// and is not. save uses the quoted form only for exact data.
std::u16string utf16Of(const std::vector<BYTE>& data, bool& exact) {
    std::u16string text;
    exact = (data.size() % 2 == 0) && data.size() >= 2;
    for (size_t i = 0; i + 1 < data.size(); i += 2)
        text += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    if (exact && text.back() == 0)
        text.pop_back();
    else
        exact = false;
    // A zero unit before the terminator means more than one string or stray data, which goes to
    // the hex form instead.
    if (exact && text.find(u'\0') != std::u16string::npos)
        exact = false;
    return text;
}

// The reverse of utf16Of for exact data: low byte first, then a two-byte terminator, so empty text
// gives two bytes and not none.
std::vector<BYTE> bytesOf(const std::u16string& text) {
    std::vector<BYTE> data;
    for (char16_t c : text) {
        data.push_back(static_cast<BYTE>(c & 0xFF));
        data.push_back(static_cast<BYTE>(c >> 8));
    }
    data.push_back(0);
    data.push_back(0);
    return data;
}

// False when the file exists but cannot be read: nothing may then be saved
// over it. A missing file is an empty registry.
bool load(std::vector<Key>& keys) {
    keys.clear();
    std::string text;
    // Only a file known to be absent counts as success with no keys. Any other failure returns
    // false, and the callers stop before a save could replace the contents with an empty list.
    if (!vxstate::readFile(registryFile(), text))
        return vxstate::fileMissing(registryFile());
    for (const std::string& line : vxstate::splitLines(text)) {
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[' && line.back() == ']') {
            keys.push_back(Key{vxstate::unescapeKeyPath(line.substr(1, line.size() - 2)), {}});
            continue;
        }
        // A value belongs to the last section read, so one before the first section has no owner
        // and is skipped. Skipped lines are not kept in `keys`, so the next save does not write
        // them.
        if (keys.empty() || line[0] != '"')
            continue;
        size_t used = 0;
        Value value;
        value.name = vxstate::unescapeText(line, 1, true, &used);
        // `used` counts characters as written, escapes included. For "a\"b"=... it is 4, so pos is
        // 6, the index of the equals sign. When the closing quote is missing, pos falls past the
        // end and the line is skipped.
        size_t pos = 1 + used + 1; // past the closing quote
        if (pos >= line.size() || line[pos] != '=')
            continue;
        std::string rest = line.substr(pos + 1);
        if (rest.rfind("dword:", 0) == 0) {
            uint32_t v = static_cast<uint32_t>(std::strtoul(rest.c_str() + 6, nullptr, 16));
            value.type = REG_DWORD;
            // Stored low byte first, as callers expect a DWORD in memory: dword:00000102 becomes
            // 02 01 00 00.
            for (int i = 0; i < 4; ++i)
                value.data.push_back(static_cast<BYTE>(v >> (8 * i)));
        } else if (rest.rfind("sz:\"", 0) == 0 || rest.rfind("expand_sz:\"", 0) == 0) {
            value.type = rest[0] == 's' ? REG_SZ : REG_EXPAND_SZ;
            size_t q = rest.find('"') + 1;
            // bytesOf puts back the terminator that utf16Of took off before the text was written.
            value.data = bytesOf(VxPlatformFromUtf8(vxstate::unescapeText(rest, q, true, nullptr)));
        } else if (rest.rfind("hex(", 0) == 0) {
            size_t close = rest.find("):");
            if (close == std::string::npos)
                continue;
            // The type is read as decimal, as save writes it; only the data bytes are hexadecimal.
            value.type = static_cast<DWORD>(std::strtoul(rest.c_str() + 4, nullptr, 10));
            // Each step covers two digits and a comma. In hex(3):01,ff the data starts at index 7
            // and gives 01 and ff. A single digit left at the end is dropped, and empty data runs
            // no step.
            for (size_t i = close + 2; i + 1 < rest.size() + 1; i += 3) {
                if (i + 2 > rest.size())
                    break;
                value.data.push_back(
                    static_cast<BYTE>(std::strtoul(rest.substr(i, 2).c_str(), nullptr, 16)));
            }
        } else {
            continue;
        }
        keys.back().values.push_back(std::move(value));
    }
    return true;
}

// Writes the whole list, so `keys` must come from a load made under the same locks; otherwise
// another writer's change is lost. On failure the last error is set, which openKey returns to its
// caller.
bool save(const std::vector<Key>& keys) {
    std::string text = "; VXdicom stand-in registry\n";
    for (const auto& key : keys) {
        text += "[" + vxstate::escapeKeyPath(key.path) + "]\n";
        for (const auto& value : key.values) {
            text += "\"" + vxstate::escapeText(value.name) + "\"=";
            // Stays false for types other than the two string types, which sends them to the hex
            // form.
            bool exact = false;
            std::u16string str;
            if (value.type == REG_SZ || value.type == REG_EXPAND_SZ)
                str = utf16Of(value.data, exact);
            char buf[16];
            // A REG_DWORD of any size but four bytes keeps its exact bytes through the hex form
            // below.
            if (value.type == REG_DWORD && value.data.size() == 4) {
                // The top byte is widened to unsigned before the shift, since shifting it as an
                // int could reach the sign bit.
                uint32_t v = value.data[0] | (value.data[1] << 8) | (value.data[2] << 16) |
                             (static_cast<uint32_t>(value.data[3]) << 24);
                std::snprintf(buf, sizeof buf, "%08x", v);
                text += std::string("dword:") + buf;
            } else if (exact) {
                text += std::string(value.type == REG_SZ ? "sz:\"" : "expand_sz:\"") +
                        vxstate::escapeText(VxPlatformToUtf8(str)) + "\"";
            } else {
                text += "hex(" + std::to_string(value.type) + "):";
                for (size_t i = 0; i < value.data.size(); ++i) {
                    std::snprintf(buf, sizeof buf, i ? ",%02x" : "%02x", value.data[i]);
                    text += buf;
                }
            }
            text += "\n";
        }
    }
    std::string home = VxPlatformHome();
    // replaceFile creates its temporary file beside registry.txt, so the folder has to exist
    // first; on a first run it does not.
    if (!vxstate::makeDirectories(home)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    return vxstate::replaceFile(registryFile(), text);
}

// Compares without regard to ASCII case, while the file keeps the spelling first stored. The first
// match wins. The pointer goes into the vector and is void once a key is added.
Key* findKey(std::vector<Key>& keys, const std::string& path) {
    std::string want = vxstate::lowerAscii(path);
    for (auto& key : keys)
        if (vxstate::lowerAscii(key.path) == want)
            return &key;
    return nullptr;
}

// Same matching as findKey, within one key. The empty name is an ordinary name here: it is what
// the A and W calls pass for a null value name.
Value* findValue(Key& key, const std::string& name) {
    std::string want = vxstate::lowerAscii(name);
    for (auto& value : key.values)
        if (vxstate::lowerAscii(value.name) == want)
            return &value;
    return nullptr;
}

// Shared by create and open. The result is cleared before anything else can fail, so a caller
// never sees a stale handle. Creating a key that exists just opens it and writes nothing.
LSTATUS openKey(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult, bool create) {
    if (!phkResult)
        return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    std::string base;
    if (!basePath(hKey, base))
        return ERROR_INVALID_HANDLE;
    std::string path = joinPath(base, lpSubKey ? VxPlatformToUtf8(lpSubKey) : "");
    // A key line of the file holds the whole path: a line break in a name
    // would split it and garble every key after it.
    if (path.find_first_of("\r\n") != std::string::npos)
        return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> guard(g_lock);
    // Only a create changes the file, so only a create waits for other processes. A plain open
    // sees either the old or the new file, because the replacement is a rename.
    std::optional<vxstate::StateFileLock> fileLock;
    if (create)
        fileLock.emplace(kLockFile);
    std::vector<Key> keys;
    if (!load(keys))
        return ERROR_CANTREAD;
    if (!findKey(keys, path)) {
        if (!create)
            return ERROR_FILE_NOT_FOUND;
        // Parents below the root come first, as a tree would hold them.
        for (size_t pos = path.find('\\'); pos != std::string::npos;
             pos = path.find('\\', pos + 1)) {
            // For HKEY_CURRENT_USER\A\B the loop yields HKEY_CURRENT_USER, which has no backslash
            // and is passed over, then HKEY_CURRENT_USER\A, which is added if absent. The full
            // path follows after the loop.
            std::string parent = path.substr(0, pos);
            if (parent.find('\\') != std::string::npos && !findKey(keys, parent))
                keys.push_back(Key{parent, {}});
        }
        keys.push_back(Key{path, {}});
        if (!save(keys))
            return static_cast<LSTATUS>(GetLastError());
    }
    // Made only after a successful save, so a handle is never given out for a key that failed to
    // reach the file. The path keeps the caller's spelling, which findKey tolerates.
    auto* key = new (std::nothrow) VxRegKey{path};
    if (!key || !g_keys.add(key)) {
        delete key;
        return ERROR_OUTOFMEMORY;
    }
    *phkResult = key;
    return ERROR_SUCCESS;
}

// Reads a value by the usual two-step protocol: a null lpData asks for the size, a second call
// fetches the bytes. `narrow` is set for the A call and turns wide strings into single bytes
// first, so the size reported is that of the narrow form.
LSTATUS queryValue(HKEY hKey, const std::string& name, LPDWORD lpType, LPBYTE lpData,
                   LPDWORD lpcbData, bool narrow) {
    std::string path;
    if (!basePath(hKey, path))
        return ERROR_INVALID_HANDLE;
    if (lpData && !lpcbData)
        return ERROR_INVALID_PARAMETER;
    std::vector<BYTE> data;
    DWORD type = REG_NONE;
    {
        // Type and data are copied out in this block, because the pointers from findKey and
        // findValue die with `keys`. The lock is not needed for the copying to the caller.
        std::lock_guard<std::mutex> guard(g_lock);
        std::vector<Key> keys;
        if (!load(keys))
            return ERROR_CANTREAD;
        Key* key = findKey(keys, path);
        if (!key)
            return ERROR_FILE_NOT_FOUND;
        Value* value = findValue(*key, name);
        if (!value)
            return ERROR_FILE_NOT_FOUND;
        type = value->type;
        data = value->data;
    }
    if (narrow && (type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ)) {
        std::vector<BYTE> bytes;
        for (size_t i = 0; i + 1 < data.size(); i += 2) {
            char16_t c = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
            // Units up to FF keep their low byte and others become a question mark, so a surrogate
            // pair gives two. "AB" with its terminator shrinks from 6 bytes to 3.
            bytes.push_back(c > 0xFF ? '?' : static_cast<BYTE>(c));
        }
        data = bytes;
    }
    if (lpType)
        *lpType = type;
    if (!lpcbData)
        return ERROR_SUCCESS;
    // The capacity has to be saved before the same variable is overwritten with the size needed.
    // That size is reported even with ERROR_MORE_DATA, when no data is copied, so the caller can
    // retry with enough room.
    DWORD room = *lpcbData;
    *lpcbData = static_cast<DWORD>(data.size());
    if (!lpData)
        return ERROR_SUCCESS;
    if (room < data.size())
        return ERROR_MORE_DATA;
    if (!data.empty())
        std::memcpy(lpData, data.data(), data.size());
    return ERROR_SUCCESS;
}

// Adds or replaces one value. A predefined root is refused: values go only under a key opened
// through openKey. An existing value keeps the spelling of its name but takes the new type.
LSTATUS setValue(HKEY hKey, const std::string& name, DWORD type, std::vector<BYTE> data) {
    std::string path;
    if (!basePath(hKey, path) || rootName(hKey))
        return ERROR_INVALID_HANDLE;
    std::lock_guard<std::mutex> guard(g_lock);
    vxstate::StateFileLock fileLock(kLockFile);
    std::vector<Key> keys;
    // Loaded after both locks are held, so the list includes the latest change of any other thread
    // or process that takes them.
    if (!load(keys))
        return ERROR_CANTREAD;
    Key* key = findKey(keys, path);
    if (!key)
        return ERROR_BADKEY; // deleted behind the open handle
    Value* value = findValue(*key, name);
    if (!value) {
        key->values.push_back(Value{name, type, {}});
        // Taken after the push, which may move the vector's elements.
        value = &key->values.back();
    }
    value->type = type;
    value->data = std::move(data);
    return save(keys) ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

} // namespace

static LSTATUS RegCreateKeyWImpl(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult) {
    return openKey(hKey, lpSubKey, phkResult, true);
}

// The options and access rights are ignored: each handle can both read and write.
static LSTATUS RegOpenKeyExWImpl(HKEY hKey, LPCWSTR lpSubKey, DWORD, DWORD, PHKEY phkResult) {
    return openKey(hKey, lpSubKey, phkResult, false);
}

LSTATUS RegCloseKey(HKEY hKey) {
    if (!hKey)
        return ERROR_INVALID_HANDLE;
    if (rootName(hKey))
        return ERROR_SUCCESS;
    // Removal comes before the delete, so of two closes of one handle only the one that removed it
    // frees the object.
    if (!g_keys.remove(hKey))
        return ERROR_INVALID_HANDLE; // not open, or closed already
    delete hKey;
    return ERROR_SUCCESS;
}

static LSTATUS RegQueryValueExAImpl(HKEY hKey, LPCSTR lpValueName, LPDWORD, LPDWORD lpType,
                                    LPBYTE lpData, LPDWORD lpcbData) {
    return queryValue(hKey, lpValueName ? lpValueName : "", lpType, lpData, lpcbData, true);
}

static LSTATUS RegQueryValueExWImpl(HKEY hKey, LPCWSTR lpValueName, LPDWORD, LPDWORD lpType,
                                    LPBYTE lpData, LPDWORD lpcbData) {
    return queryValue(hKey, lpValueName ? VxPlatformToUtf8(lpValueName) : "", lpType, lpData,
                      lpcbData, false);
}

static LSTATUS RegSetValueExAImpl(HKEY hKey, LPCSTR lpValueName, DWORD, DWORD dwType,
                                  const BYTE* lpData, DWORD cbData) {
    if (!lpData && cbData)
        return ERROR_INVALID_PARAMETER;
    // Null data with a zero count passes the check above and gives an empty value.
    std::vector<BYTE> data(lpData, lpData + cbData);
    if (dwType == REG_SZ || dwType == REG_EXPAND_SZ || dwType == REG_MULTI_SZ) {
        std::vector<BYTE> wide;
        for (BYTE b : data) {
            // Each byte becomes one UTF-16 unit with a zero high byte, the form queryValue narrows
            // again: 41 00 is stored as 41 00 00 00.
            wide.push_back(b);
            wide.push_back(0);
        }
        data = wide;
    }
    return setValue(hKey, lpValueName ? lpValueName : "", dwType, std::move(data));
}

// The bytes are stored as given, since string data is already wide. No terminator is added; a
// string without one is kept in the hex form.
static LSTATUS RegSetValueExWImpl(HKEY hKey, LPCWSTR lpValueName, DWORD, DWORD dwType,
                                  const BYTE* lpData, DWORD cbData) {
    if (!lpData && cbData)
        return ERROR_INVALID_PARAMETER;
    return setValue(hKey, lpValueName ? VxPlatformToUtf8(lpValueName) : "", dwType,
                    std::vector<BYTE>(lpData, lpData + cbData));
}

// The work builds strings and vectors, which can throw, so it runs inside noThrow with
// ERROR_OUTOFMEMORY as the result to give then. The entry points below follow the same pattern.
LSTATUS RegCreateKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult) {
    return vxstate::noThrow<LSTATUS>(ERROR_OUTOFMEMORY,
                                     [&] { return RegCreateKeyWImpl(hKey, lpSubKey, phkResult); });
}

LSTATUS RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, DWORD samDesired,
                      PHKEY phkResult) {
    return vxstate::noThrow<LSTATUS>(ERROR_OUTOFMEMORY, [&] {
        return RegOpenKeyExWImpl(hKey, lpSubKey, ulOptions, samDesired, phkResult);
    });
}

LSTATUS RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                         LPBYTE lpData, LPDWORD lpcbData) {
    return vxstate::noThrow<LSTATUS>(ERROR_OUTOFMEMORY, [&] {
        return RegQueryValueExAImpl(hKey, lpValueName, lpReserved, lpType, lpData, lpcbData);
    });
}

LSTATUS RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                         LPBYTE lpData, LPDWORD lpcbData) {
    return vxstate::noThrow<LSTATUS>(ERROR_OUTOFMEMORY, [&] {
        return RegQueryValueExWImpl(hKey, lpValueName, lpReserved, lpType, lpData, lpcbData);
    });
}

LSTATUS RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType,
                       const BYTE* lpData, DWORD cbData) {
    return vxstate::noThrow<LSTATUS>(ERROR_OUTOFMEMORY, [&] {
        return RegSetValueExAImpl(hKey, lpValueName, Reserved, dwType, lpData, cbData);
    });
}

LSTATUS RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType,
                       const BYTE* lpData, DWORD cbData) {
    return vxstate::noThrow<LSTATUS>(ERROR_OUTOFMEMORY, [&] {
        return RegSetValueExWImpl(hKey, lpValueName, Reserved, dwType, lpData, cbData);
    });
}
