// An INI file of any bytes and a section, key and value of any text: after
// a write that succeeds, reading the key gives the value written, and after
// its deletion the default.
// Input: section NUL key NUL value NUL file bytes.
#include "FuzzTarget.h"

#include <windows.h>

#include <vxplatform/state.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// One state home for the process, made at the first input.
const std::string& iniPath() {
    static const std::string path = [] {
        char pattern[] = "/tmp/vxfuzz-profile-XXXXXX";
        FuzzCheck(mkdtemp(pattern) != nullptr);
        setenv("VXDICOM_HOME", pattern, 1);
        return std::string(pattern) + "/f.ini";
    }();
    return path;
}

// The next NUL-ended field of the input; the rest when there is no NUL.
std::string field(const uint8_t*& data, size_t& size) {
    size_t n = 0;
    while (n < size && data[n] != 0)
        ++n;
    std::string text(reinterpret_cast<const char*>(data), n);
    size_t used = n < size ? n + 1 : n;
    data += used;
    size -= used;
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::u16string section = VxPlatformFromUtf8(field(data, size));
    std::u16string key = VxPlatformFromUtf8(field(data, size));
    std::u16string value = VxPlatformFromUtf8(field(data, size));
    // Texts of the stand-in end at their first NUL, as LPCWSTR do.
    for (auto* text : {&section, &key, &value})
        text->resize(std::u16string(text->c_str()).size());
    {
        std::ofstream file(iniPath(), std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::u16string path = VxPlatformFromUtf8(iniPath());
    if (!WritePrivateProfileStringW(section.c_str(), key.c_str(), value.c_str(), path.c_str()))
        return 0;
    std::vector<WCHAR> back(value.size() + 2, 0xBEEF);
    DWORD n = GetPrivateProfileStringW(section.c_str(), key.c_str(),
                                       u"\x1F"
                                       "default",
                                       back.data(), static_cast<DWORD>(back.size()), path.c_str());
    FuzzCheck(std::u16string(back.data(), n) == value);
    // The file is the reader's as much as the writer's: a second write of
    // the same key leaves it as the first made it.
    std::ifstream first(iniPath(), std::ios::binary);
    std::string before((std::istreambuf_iterator<char>(first)), {});
    FuzzCheck(
        WritePrivateProfileStringW(section.c_str(), key.c_str(), value.c_str(), path.c_str()));
    std::ifstream second(iniPath(), std::ios::binary);
    std::string after((std::istreambuf_iterator<char>(second)), {});
    FuzzCheck(before == after);
    // Deleting the key leaves no copy of it to read: the default comes back.
    FuzzCheck(WritePrivateProfileStringW(section.c_str(), key.c_str(), nullptr, path.c_str()));
    WCHAR gone[16] = {};
    n = GetPrivateProfileStringW(section.c_str(), key.c_str(), u"gone", gone, 16, path.c_str());
    FuzzCheck(std::u16string(gone, n) == u"gone");
    return 0;
}
