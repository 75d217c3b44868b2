// Module resources: the ".vxrsrc" section of a module's file (format in
// vxplatform/ui.h), the module's file name through the loader's link map,
// and the string table.
#include <vxplatform/ui.h>

#include "../state_internal.h"

#include <vxplatform/state.h>
#include <winbase.h>

#include <elf.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <map>
#include <mutex>

namespace {

// Finds a module's resources by turning the module handle into a file path, reading the named
// section from that ELF file and parsing its text into entries. VxFindResource goes this way
// through VxModulePath and resourcesOf, which caches the parsed entries by path; LoadStringW
// copies one string entry from it. The pointers VxFindResource returns point into the cache, so a
// stored list must not be changed or freed.
constexpr const char* kSectionName = ".vxrsrc";

// Splits one line into fields; quoted fields are unescaped. False on an
// unterminated quote.
bool splitFields(const std::string& line, std::vector<std::string>& fields) {
    fields.clear();
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        if (i >= line.size())
            break;
        if (line[i] == '"') {
            size_t used = 0;
            std::string text = vxstate::unescapeText(line, i + 1, true, &used);
            // used counts up to the closing quote, so reaching the end of the line means there was
            // none. In the 7-character line a "b c" the opening quote is at 2 and used is 3, so
            // the closing one is at 2 + 1 + 3 = 6, and i moves on to 7.
            if (i + 1 + used >= line.size())
                return false;
            fields.push_back(text);
            i += used + 2;
        } else {
            size_t end = line.find_first_of(" \t", i);
            if (end == std::string::npos)
                end = line.size();
            fields.push_back(line.substr(i, end - i));
            i = end;
        }
    }
    return true;
}

bool parseNumber(const std::string& text, int base, int& value) {
    if (text.empty())
        return false;
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, base);
    // The range spans signed and unsigned 32 bits, so the hex text FFFFFFFF is accepted and stored
    // as -1. A number too long for strtoll comes back clamped to its limit and is refused here as
    // well; *end refuses trailing characters, as in 12x.
    if (*end || v < INT32_MIN || v > static_cast<long long>(UINT32_MAX))
        return false;
    value = static_cast<int>(v);
    return true;
}

// The section's bytes, read from the file's section headers.
bool readSection(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    Elf64_Ehdr header;
    // Only 64-bit ELF files go on. The last test also refuses a file with no section headers,
    // since 0 >= 0, and keeps the name table's index inside the vector.
    if (!in.read(reinterpret_cast<char*>(&header), sizeof header) ||
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_shentsize != sizeof(Elf64_Shdr) ||
        header.e_shstrndx >= header.e_shnum)
        return false;
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    in.seekg(static_cast<std::streamoff>(header.e_shoff));
    if (!in.read(reinterpret_cast<char*>(sections.data()),
                 static_cast<std::streamsize>(sections.size() * sizeof(Elf64_Shdr))))
        return false;
    auto readBytes = [&](const Elf64_Shdr& s, std::string& out) {
        // A SHT_NOBITS section takes no bytes in the file. The cap, 64 << 20 = 67108864 bytes, is
        // checked before the resize so a broken header cannot ask for huge memory.
        if (s.sh_type == SHT_NOBITS || s.sh_size > (64u << 20))
            return false;
        out.resize(s.sh_size);
        in.seekg(static_cast<std::streamoff>(s.sh_offset));
        return static_cast<bool>(in.read(out.data(), static_cast<std::streamsize>(s.sh_size)));
    };
    std::string names;
    if (!readBytes(sections[header.e_shstrndx], names))
        return false;
    for (const Elf64_Shdr& s : sections) {
        // sh_name is an offset into the name table. One past its end is skipped, and c_str() ends
        // the last name even when the table lacks a final zero.
        if (s.sh_name >= names.size() || std::strcmp(names.c_str() + s.sh_name, kSectionName) != 0)
            continue;
        if (!readBytes(s, text))
            return false;
        // The text ends at the first zero byte, if there is one, so padding is not parsed.
        size_t zero = text.find('\0');
        if (zero != std::string::npos)
            text.resize(zero);
        return true;
    }
    return false;
}

struct CachedFile {
    time_t modified = 0;
    off_t size = 0;
    std::vector<VxResourceEntry> entries;
};

std::mutex g_cacheLock;
// Entries stay where they are for the process's life: a changed file gets a
// new cache slot, the old one is kept because callers may hold its entries.
std::map<std::string, std::vector<std::unique_ptr<CachedFile>>> g_cache;

const std::vector<VxResourceEntry>* resourcesOf(const std::string& path) {
    struct stat info;
    if (path.empty() || stat(path.c_str(), &info) != 0)
        return nullptr;
    std::lock_guard<std::mutex> guard(g_cacheLock);
    auto& slots = g_cache[path];
    // Only the newest slot can match; older ones just keep their entries alive.
    if (!slots.empty() && slots.back()->modified == info.st_mtime &&
        slots.back()->size == info.st_size)
        return &slots.back()->entries;
    auto file = std::make_unique<CachedFile>();
    file->modified = info.st_mtime;
    file->size = info.st_size;
    // A file without a readable section is cached as an empty list, so it is not read again until
    // it changes.
    if (!VxReadResourcesFromFile(path, file->entries))
        file->entries.clear();
    slots.push_back(std::move(file));
    return &slots.back()->entries;
}

} // namespace

bool VxParseResources(const std::string& text, std::vector<VxResourceEntry>& entries,
                      std::string* error) {
    entries.clear();
    auto fail = [&](size_t line, const std::string& what) {
        if (error)
            *error = "line " + std::to_string(line) + ": " + what;
        // A failure empties the list, so the caller is not left with half a section.
        entries.clear();
        return false;
    };
    std::vector<std::string> lines = vxstate::splitLines(text);
    bool sawHeader = false;
    VxResourceEntry* open = nullptr;
    std::vector<std::string> fields;
    for (size_t n = 0; n < lines.size(); ++n) {
        if (!splitFields(lines[n], fields))
            return fail(n + 1, "unterminated quote");
        if (fields.empty() || fields[0][0] == '#')
            continue;
        if (!sawHeader) {
            if (fields.size() != 2 || fields[0] != "vxrsrc" || fields[1] != "1")
                return fail(n + 1, "not a vxrsrc 1 section");
            sawHeader = true;
            continue;
        }
        if (open) {
            if (fields.size() == 1 && fields[0] == "end")
                open = nullptr;
            else
                open->lines.push_back(fields);
            continue;
        }
        VxResourceEntry entry;
        if (fields.size() < 3 || !parseNumber(fields[1], 10, entry.id) ||
            !parseNumber(fields[2], 16, entry.language))
            return fail(n + 1, "expected KIND ID LANG");
        entry.kind = fields[0];
        entry.fields.assign(fields.begin() + 3, fields.end());
        if (entry.kind == "string" && entry.fields.size() != 1)
            return fail(n + 1, "a string takes one text");
        if (entry.kind == "dialog" && entry.fields.size() != 8)
            return fail(n + 1, "a dialog takes X Y CX CY STYLE FONT POINTS TITLE");
        entries.push_back(std::move(entry));
        // Any kind but string opens a block that runs to its end line. The pointer stays valid
        // because lines inside the block go to open->lines and nothing is added to entries until
        // it closes.
        if (entries.back().kind != "string")
            open = &entries.back();
    }
    if (!sawHeader)
        return fail(lines.size(), "empty section");
    if (open)
        return fail(lines.size(), "block without end");
    return true;
}

bool VxReadResourcesFromFile(const std::string& path, std::vector<VxResourceEntry>& entries) {
    return vxstate::noThrow<bool>(false, [&] {
        entries.clear();
        std::string text;
        return readSection(path, text) && VxParseResources(text, entries, nullptr);
    });
}

std::string VxModulePath(HMODULE module) {
    return vxstate::noThrow<std::string>(std::string(), [&]() -> std::string {
        if (!module) {
            char self[4096];
            ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
            return n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string();
        }
        // A dlopen handle is the module's entry in the loader's link map; an
        // unknown value is looked for there, never followed.
        for (link_map* map = _r_debug.r_map; map; map = map->l_next) {
            // The main program's entry has an empty name in the link map, so its path comes from
            // /proc/self/exe through the call with null.
            if (static_cast<void*>(map) == module && map->l_name)
                return *map->l_name ? std::string(map->l_name) : VxModulePath(nullptr);
        }
        return std::string();
    });
}

const VxResourceEntry* VxFindResource(HMODULE module, const std::string& kind, int id) {
    return vxstate::noThrow<const VxResourceEntry*>(nullptr, [&]() -> const VxResourceEntry* {
        const std::vector<VxResourceEntry>* entries = resourcesOf(VxModulePath(module));
        if (!entries)
            return nullptr;
        // The first entry with the kind and id wins; the language is not compared.
        for (const VxResourceEntry& e : *entries)
            if (e.kind == kind && e.id == id)
                return &e;
        return nullptr;
    });
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size) {
    return vxstate::noThrow<DWORD>(0, [&]() -> DWORD {
        std::string path = VxModulePath(module);
        if (path.empty()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return 0;
        }
        if (!fileName || size == 0) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        std::u16string wide = VxPlatformFromUtf8(path);
        // One place is kept for the zero: a path of 6 units in a buffer of 4 gives 3 units, the
        // zero at index 3, the answer 3 and ERROR_INSUFFICIENT_BUFFER.
        DWORD n = static_cast<DWORD>(std::min<size_t>(wide.size(), size - 1));
        std::memcpy(fileName, wide.data(), n * sizeof(WCHAR));
        fileName[n] = 0;
        if (n < wide.size())
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return n;
    });
}

int LoadStringW(HINSTANCE module, UINT id, LPWSTR buffer, int size) {
    return vxstate::noThrow<int>(0, [&]() -> int {
        if (!buffer || size <= 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        buffer[0] = 0;
        // Entries keep their ids as int, so an id above 0x7FFFFFFF is not looked up; the cast
        // would make it negative.
        const VxResourceEntry* entry =
            id <= 0x7FFFFFFF ? VxFindResource(module, "string", static_cast<int>(id)) : nullptr;
        if (!entry) {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return 0;
        }
        // fields[0] exists because VxParseResources refuses a string entry without exactly one
        // text.
        std::u16string text = VxPlatformFromUtf8(entry->fields[0]);
        // A text too long for the buffer is cut without an error: Hello with a size of 4 stores
        // Hel and returns 3.
        int n = static_cast<int>(std::min<size_t>(text.size(), static_cast<size_t>(size - 1)));
        std::memcpy(buffer, text.data(), static_cast<size_t>(n) * sizeof(WCHAR));
        buffer[n] = 0;
        return n;
    });
}
