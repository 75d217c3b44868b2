// A module's ".vxrsrc" section of any text: the version functions find its
// version block or refuse the file, and every value they answer, from the
// whole information or from a buffer cut short, lies within the buffer and
// is terminated within its length.
// Input: the section's text.
#include "FuzzTarget.h"

#include <vxplatform/state.h>
#include <vxplatform/version.h>
#include <winver.h>

#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const std::string& filePath() {
    static const std::string path = [] {
        char pattern[] = "/tmp/vxfuzz-version-XXXXXX";
        FuzzCheck(mkdtemp(pattern) != nullptr);
        return std::string(pattern) + "/module.so";
    }();
    return path;
}

bool within(const std::vector<BYTE>& block, const void* p, size_t bytes) {
    const BYTE* b = static_cast<const BYTE*>(p);
    return b >= block.data() && bytes <= block.size() &&
           static_cast<size_t>(b - block.data()) <= block.size() - bytes;
}

// Queries the table and, under each of its entries, two values.
void query(const std::vector<BYTE>& block) {
    void* table = nullptr;
    UINT bytes = 0;
    if (!VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &table, &bytes))
        return;
    FuzzCheck(within(block, table, bytes));
    for (UINT i = 0; i + 4 <= bytes && i < 64; i += 4) {
        WORD entry[2];
        std::memcpy(entry, static_cast<BYTE*>(table) + i, 4);
        for (const char* name : {"FileVersion", "ProductVersion"}) {
            char sub[64];
            std::snprintf(sub, sizeof sub, "\\StringFileInfo\\%04X%04X\\%s", entry[0], entry[1],
                          name);
            void* text = nullptr;
            UINT length = 0;
            if (!VerQueryValueW(block.data(), VxPlatformFromUtf8(sub).c_str(), &text, &length))
                continue;
            FuzzCheck(length > 0 && within(block, text, length * sizeof(WCHAR)));
            WCHAR last;
            std::memcpy(&last, static_cast<BYTE*>(text) + (length - 1) * sizeof(WCHAR), 2);
            FuzzCheck(last == 0);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    FuzzCheck(VxWriteSectionFile(filePath(), text));
    std::u16string name = VxPlatformFromUtf8(filePath());
    DWORD needed = GetFileVersionInfoSizeW(name.c_str(), nullptr);
    if (needed == 0)
        return 0;
    for (DWORD bufferSize : {needed, needed / 2, DWORD(16)}) {
        std::vector<BYTE> block(bufferSize);
        if (GetFileVersionInfoW(name.c_str(), 0, bufferSize, block.data()))
            query(block);
    }
    return 0;
}
