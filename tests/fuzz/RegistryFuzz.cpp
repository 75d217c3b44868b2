// A registry file of any bytes and a key path of any text: after a key is
// made and given a value, opening the key by the same path finds the value,
// whatever characters its name holds, and a second save of the file reads
// back the same.
// Input: key path NUL file bytes.
#include "FuzzTarget.h"

#include <windows.h>

#include <vxplatform/state.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// One state home for the process, made at the first input.
const std::string& registryPath() {
    static const std::string path = [] {
        char pattern[] = "/tmp/vxfuzz-registry-XXXXXX";
        FuzzCheck(mkdtemp(pattern) != nullptr);
        setenv("VXDICOM_HOME", pattern, 1);
        return std::string(pattern) + "/registry.txt";
    }();
    return path;
}

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t n = 0;
    while (n < size && data[n] != 0)
        ++n;
    std::u16string path = VxPlatformFromUtf8(std::string(reinterpret_cast<const char*>(data), n));
    path.resize(std::u16string(path.c_str()).size());
    const size_t used = n < size ? n + 1 : n;
    {
        std::ofstream file(registryPath(), std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data + used),
                   static_cast<std::streamsize>(size - used));
    }
    HKEY key = nullptr;
    if (RegCreateKeyW(HKEY_LOCAL_MACHINE, path.c_str(), &key) != ERROR_SUCCESS)
        return 0;
    const DWORD written = 0x2A17;
    const LSTATUS set = RegSetValueExW(key, u"Fuzz", 0, REG_DWORD,
                                       reinterpret_cast<const BYTE*>(&written), sizeof written);
    RegCloseKey(key);
    FuzzCheck(set == ERROR_SUCCESS);
    FuzzCheck(RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, 0, &key) == ERROR_SUCCESS);
    DWORD read = 0, type = 0, bytes = sizeof read;
    FuzzCheck(RegQueryValueExW(key, u"Fuzz", nullptr, &type, reinterpret_cast<BYTE*>(&read),
                               &bytes) == ERROR_SUCCESS);
    FuzzCheck(type == REG_DWORD && read == written);
    // Saved again unchanged, the file is the same: what it holds reads back
    // as it was written.
    const std::string before = contents(registryPath());
    FuzzCheck(RegSetValueExW(key, u"Fuzz", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&written),
                             sizeof written) == ERROR_SUCCESS);
    RegCloseKey(key);
    FuzzCheck(contents(registryPath()) == before);
    return 0;
}
