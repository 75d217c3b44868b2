// A plug-in module file of any bytes: the check before dlopen passes it or
// refuses it with a reason, reading no more than the file holds, and never
// passes an ELF file whose program headers name bytes past its end.
// Input: the file's bytes.
#include "FuzzTarget.h"
#include "LoadedPlugin.h"

#include <elf.h>

#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// One file for the process, made at the first input.
const std::string& filePath() {
    static const std::string path = [] {
        char pattern[] = "/tmp/vxfuzz-module-XXXXXX";
        FuzzCheck(mkdtemp(pattern) != nullptr);
        return std::string(pattern) + "/module.so";
    }();
    return path;
}

// Whether a 64-bit ELF file's program headers all lie inside it, read here
// the plain way.
bool segmentsInside(const uint8_t* data, size_t size) {
    Elf64_Ehdr header;
    if (size < sizeof header)
        return false;
    std::memcpy(&header, data, sizeof header);
    if (header.e_phnum == 0)
        return true;
    if (header.e_phentsize != sizeof(Elf64_Phdr) || header.e_phoff > size ||
        header.e_phnum * sizeof(Elf64_Phdr) > size - header.e_phoff)
        return false;
    for (size_t i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment;
        std::memcpy(&segment, data + header.e_phoff + i * sizeof segment, sizeof segment);
        if (segment.p_filesz &&
            (segment.p_offset > size || segment.p_filesz > size - segment.p_offset))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        std::ofstream out(filePath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        FuzzCheck(out.good());
    }
    std::string error;
    const bool passed = CheckModuleFile(filePath(), error);
    FuzzCheck(passed == error.empty());
    const bool elf64 = size >= EI_NIDENT && std::memcmp(data, ELFMAG, SELFMAG) == 0 &&
                       data[EI_CLASS] == ELFCLASS64;
    if (elf64)
        FuzzCheck(passed == segmentsInside(data, size));
    return 0;
}
