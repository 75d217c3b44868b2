// A module file of any bytes: the resource reader takes its ".vxrsrc"
// section (or refuses the file) without reading past what it holds, and
// the section text parses into entries of the shapes the format promises.
// Input: the file's bytes; they are also parsed as a section text alone.
#include "FuzzTarget.h"

#include <vxplatform/ui.h>

#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// One file for the process, made at the first input.
const std::string& filePath() {
    static const std::string path = [] {
        char pattern[] = "/tmp/vxfuzz-rsrc-XXXXXX";
        FuzzCheck(mkdtemp(pattern) != nullptr);
        return std::string(pattern) + "/module.so";
    }();
    return path;
}

void checkShapes(const std::vector<VxResourceEntry>& entries) {
    for (const VxResourceEntry& e : entries) {
        FuzzCheck(!e.kind.empty());
        if (e.kind == "string")
            FuzzCheck(e.fields.size() == 1 && e.lines.empty());
        if (e.kind == "dialog")
            FuzzCheck(e.fields.size() == 8);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    std::vector<VxResourceEntry> entries;
    std::string error;
    if (VxParseResources(bytes, entries, &error))
        checkShapes(entries);
    else
        FuzzCheck(entries.empty() && error.rfind("line ", 0) == 0);

    {
        std::ofstream file(filePath(), std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    if (VxReadResourcesFromFile(filePath(), entries))
        checkShapes(entries);
    else
        FuzzCheck(entries.empty());
    return 0;
}
