// Version information: the "version" block of a file's ".vxrsrc" section
// (vxplatform/version.h), handed to the caller as a block of its own form
// that VerQueryValueW reads, and the writer of such files for tests.
#include <winver.h>

#include "../state_internal.h"

#include <vxplatform/state.h>
#include <vxplatform/ui.h>
#include <vxplatform/version.h>

#include <elf.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

// The block GetFileVersionInfoW hands out: a header of four words (magic,
// size, translation bytes or kAbsent, value count), the translation words,
// then per value its key length and text length in characters (each with
// the terminator) as two words, the key "LLLLCCCC\Name" and the text.
constexpr DWORD kMagic = 'V' | ('X' << 8) | ('V' << 16) | ('I' << 24);
// Marks a file with no translation table at all. Zero cannot do this, because an empty table also
// takes zero bytes.
constexpr DWORD kAbsent = 0xFFFFFFFF;
// Four words of four bytes. GetFileVersionInfoW refuses a smaller buffer, since the size word it
// patches and the counts behind it must all be there.
constexpr size_t kHeaderSize = 16;

// Names are compared in this form on both sides of a query, the caller's path and the key stored
// in the block, so both have to pass through here.
std::string lowered(const std::u16string& text) {
    return vxstate::lowerAscii(VxPlatformToUtf8(text));
}

// Where a name is read: a path as it stands, a bare name in the home's
// system folder.
std::string resolvePath(LPCWSTR fileName) {
    std::u16string name(fileName);
    if (name.find_first_of(u"\\/:") != std::u16string::npos)
        return VxPlatformMapPath(fileName);
    return VxPlatformHome() + "/system/" + VxPlatformToUtf8(name);
}

// Takes the text only if strtoul consumes it to the end and the result fits 16 bits: "04B0" gives
// 1200, while "10000" and "4G" fail. On failure value is left untouched.
bool hexWord(const std::string& text, WORD& value) {
    if (text.empty())
        return false;
    char* end = nullptr;
    unsigned long v = std::strtoul(text.c_str(), &end, 16);
    if (*end || v > 0xFFFF)
        return false;
    value = static_cast<WORD>(v);
    return true;
}

// Any unknown or malformed line rejects the whole entry. Values read before the bad line stay in
// info, so the caller must drop it when this returns false.
bool parseBlock(const VxResourceEntry& entry, VxVersionInfo& info) {
    for (const auto& line : entry.lines) {
        if (line[0] == "translation") {
            // The keyword plus whole pairs makes an odd count: 1 for an empty table, 3 for one
            // pair. An even count means half a pair, and the loop below would read past the line.
            if (line.size() % 2 == 0)
                return false;
            std::vector<std::pair<WORD, WORD>> table;
            for (size_t i = 1; i < line.size(); i += 2) {
                WORD language, codePage;
                if (!hexWord(line[i], language) || !hexWord(line[i + 1], codePage))
                    return false;
                table.emplace_back(language, codePage);
            }
            // Set only once each pair has parsed. A line with no pairs still sets it, which keeps
            // an empty table apart from a missing one, and a later translation line replaces an
            // earlier one.
            info.translations = std::move(table);
        } else if (line[0] == "value" && line.size() == 5) {
            VxVersionValue value;
            if (!hexWord(line[1], value.language) || !hexWord(line[2], value.codePage))
                return false;
            value.name = line[3];
            value.text = line[4];
            info.values.push_back(std::move(value));
        } else {
            return false;
        }
    }
    return true;
}

// Writes the bytes in the machine's own order. word32 and word16 read them back the same way, so
// the two sides must change together.
void put32(std::string& out, DWORD value) {
    out.append(reinterpret_cast<const char*>(&value), 4);
}
void put16(std::string& out, WORD value) {
    out.append(reinterpret_cast<const char*>(&value), 2);
}
// Adds one character beyond the text, the terminator, because VerQueryValueW hands out pointers
// straight into the block and callers read them as terminated strings.
void putText(std::string& out, const std::u16string& text) {
    out.append(reinterpret_cast<const char*>(text.c_str()), (text.size() + 1) * 2);
}

// Builds the body first, since the header needs its final size and the number of values really
// written. A key "040904B0\Name" (13 characters) with text "1.0" is stored with lengths 14 and 4
// and takes 4 + 18 * 2 = 40 bytes.
std::string serialise(const VxVersionInfo& info) {
    std::string body;
    DWORD translationBytes = kAbsent;
    if (info.translations) {
        translationBytes = static_cast<DWORD>(info.translations->size() * 4);
        for (const auto& [language, codePage] : *info.translations) {
            put16(body, language);
            put16(body, codePage);
        }
    }
    DWORD count = 0;
    for (const VxVersionValue& v : info.values) {
        char tag[16];
        std::snprintf(tag, sizeof tag, "%04X%04X\\", v.language, v.codePage);
        std::u16string key = VxPlatformFromUtf8(tag + v.name);
        std::u16string text = VxPlatformFromUtf8(v.text);
        // The lengths are stored with the terminator in 16 bits, so 65534 characters is the most
        // that fits. A longer value is left out and not counted, which keeps count in step with
        // the records.
        if (key.size() >= 0xFFFF || text.size() >= 0xFFFF)
            continue;
        put16(body, static_cast<WORD>(key.size() + 1));
        put16(body, static_cast<WORD>(text.size() + 1));
        putText(body, key);
        putText(body, text);
        ++count;
    }
    std::string out;
    put32(out, kMagic);
    put32(out, static_cast<DWORD>(kHeaderSize + body.size()));
    put32(out, translationBytes);
    put32(out, count);
    return out + body;
}

// The file's information as the block; false with the error to report.
bool readInfo(LPCWSTR fileName, std::string& block, DWORD& error) {
    // The error codes tell two cases apart: no such file, and a file without a usable version
    // entry.
    if (!fileName || !*fileName) {
        error = ERROR_FILE_NOT_FOUND;
        return false;
    }
    std::string path = resolvePath(fileName);
    std::error_code ec;
    // The error_code form reports a failed lookup as false instead of throwing.
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = ERROR_FILE_NOT_FOUND;
        return false;
    }
    std::vector<VxResourceEntry> entries;
    VxReadResourcesFromFile(path, entries);
    for (const VxResourceEntry& entry : entries) {
        if (entry.kind != "version")
            continue;
        VxVersionInfo info;
        // Only the first version entry is considered. If it does not parse, the search stops and
        // the file counts as having no version information.
        if (!parseBlock(entry, info))
            break;
        block = serialise(info);
        return true;
    }
    error = ERROR_RESOURCE_TYPE_NOT_FOUND;
    return false;
}

// Copies through memcpy because the caller's buffer need not be aligned for a DWORD.
DWORD word32(const BYTE* p) {
    DWORD v;
    std::memcpy(&v, p, 4);
    return v;
}
WORD word16(const BYTE* p) {
    WORD v;
    std::memcpy(&v, p, 2);
    return v;
}

} // namespace

// Builds the complete block just to measure it. GetFileVersionInfoW reads the file again, so
// nothing is kept between the two calls and the handle is merely set to zero.
DWORD GetFileVersionInfoSizeW(LPCWSTR fileName, LPDWORD handle) {
    return vxstate::noThrow<DWORD>(0, [&]() -> DWORD {
        if (handle)
            *handle = 0;
        std::string block;
        DWORD error = 0;
        if (!readInfo(fileName, block, error)) {
            SetLastError(error);
            return 0;
        }
        return static_cast<DWORD>(block.size());
    });
}

BOOL GetFileVersionInfoW(LPCWSTR fileName, DWORD, DWORD size, LPVOID data) {
    return vxstate::noThrow<BOOL>(FALSE, [&]() -> BOOL {
        std::string block;
        DWORD error = 0;
        if (!readInfo(fileName, block, error)) {
            SetLastError(error);
            return FALSE;
        }
        if (!data || size < kHeaderSize) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        // A short buffer keeps the start; its header then says how much.
        DWORD kept = static_cast<DWORD>(std::min<size_t>(size, block.size()));
        // Overwrites the size word at offset 4 with the bytes really copied. VerQueryValueW takes
        // its bounds from that word, so after a short copy it stops inside the caller's buffer
        // although count still names all the values.
        std::memcpy(block.data() + 4, &kept, 4);
        std::memcpy(data, block.data(), kept);
        return TRUE;
    });
}

// Answers two kinds of query, the translation table and a single string. The result points into
// the caller's block, so it lives only as long as that buffer. Other paths, the root "\" among
// them, give FALSE.
BOOL VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* buffer, PUINT length) {
    return vxstate::noThrow<BOOL>(FALSE, [&]() -> BOOL {
        if (!block || !subBlock || !buffer || !length)
            return FALSE;
        const BYTE* base = static_cast<const BYTE*>(block);
        if (word32(base) != kMagic)
            return FALSE;
        size_t size = word32(base + 4);
        DWORD translationBytes = word32(base + 8);
        DWORD count = word32(base + 12);
        if (size < kHeaderSize)
            return FALSE;
        // From here on at never passes size. The subtractions size - at below are unsigned and
        // rely on this.
        size_t at = kHeaderSize;
        size_t tableAt = at;
        if (translationBytes != kAbsent) {
            if (translationBytes > size - at)
                return FALSE;
            at += translationBytes;
        }
        std::string wanted = lowered(subBlock);
        if (wanted == "\\varfileinfo\\translation") {
            if (translationBytes == kAbsent)
                return FALSE;
            *buffer = const_cast<BYTE*>(base + tableAt);
            *length = translationBytes;
            // The length of the table is in bytes, four per pair, whereas a string's length
            // further down is in characters with the terminator.
            return TRUE;
        }
        const std::string prefix = "\\stringfileinfo\\";
        if (wanted.compare(0, prefix.size(), prefix) != 0)
            return FALSE;
        // Leaves the form the keys have: "\StringFileInfo\040904B0\ProductName" becomes
        // "040904b0\productname".
        wanted.erase(0, prefix.size());
        for (DWORD i = 0; i < count; ++i) {
            if (size - at < 4)
                return FALSE;
            size_t keyChars = word16(base + at);
            size_t textChars = word16(base + at + 2);
            at += 4;
            // Both lengths include a terminator, so zero can only mean a damaged record. The
            // second test catches a record cut off by a short buffer, before its key is read.
            if (keyChars == 0 || textChars == 0 || (keyChars + textChars) * 2 > size - at)
                return FALSE;
            std::u16string key(keyChars - 1, u'\0');
            std::memcpy(key.data(), base + at, (keyChars - 1) * 2);
            if (lowered(key) == wanted) {
                *buffer = const_cast<BYTE*>(base + at + keyChars * 2);
                *length = static_cast<UINT>(textChars);
                return TRUE;
            }
            at += (keyChars + textChars) * 2;
        }
        return FALSE;
    });
}

// Writes the text form that parseBlock accepts once it is split into fields. An empty table still
// gets its bare "translation" line, so the difference from no table survives the round trip.
std::string VxVersionBlockText(const VxVersionInfo& info) {
    std::string out = "version 1 0\n";
    if (info.translations) {
        out += "translation";
        for (const auto& [language, codePage] : *info.translations) {
            char pair[16];
            std::snprintf(pair, sizeof pair, " %04X %04X", language, codePage);
            out += pair;
        }
        out += "\n";
    }
    for (const VxVersionValue& v : info.values) {
        char head[24];
        std::snprintf(head, sizeof head, "value %04X %04X ", v.language, v.codePage);
        out += head + ("\"" + vxstate::escapeText(v.name) + "\" \"" + vxstate::escapeText(v.text) +
                       "\"\n");
    }
    return out + "end\n";
}

bool VxWriteVersionFile(const std::string& path, const VxVersionInfo& info) {
    return vxstate::noThrow<bool>(
        false, [&] { return VxWriteSectionFile(path, "vxrsrc 1\n" + VxVersionBlockText(info)); });
}

// Lays out a minimal ELF file: header, section text, section names, padding, then the section
// table. There are no program headers, so it can be read for its section but not loaded.
bool VxWriteSectionFile(const std::string& path, const std::string& sectionText) {
    return vxstate::noThrow<bool>(false, [&] {
        std::string section = sectionText;
        section.push_back('\0');
        // The offsets into this string are used as sh_name below: 1 is ".vxrsrc" and 9 is
        // ".shstrtab". Changing a name means recounting them.
        const char names[] = "\0.vxrsrc\0.shstrtab";
        Elf64_Ehdr header{};
        std::memcpy(header.e_ident, ELFMAG, SELFMAG);
        header.e_ident[EI_CLASS] = ELFCLASS64;
        header.e_ident[EI_DATA] = ELFDATA2LSB;
        header.e_ident[EI_VERSION] = EV_CURRENT;
        header.e_type = ET_DYN;
        header.e_machine = EM_X86_64;
        header.e_version = EV_CURRENT;
        header.e_ehsize = sizeof(Elf64_Ehdr);
        header.e_shentsize = sizeof(Elf64_Shdr);
        header.e_shnum = 3;
        header.e_shstrndx = 2;
        size_t sectionAt = sizeof header;
        size_t namesAt = sectionAt + section.size();
        // Rounds up to a multiple of 8 for the section table. With 100 bytes of section text the
        // names start at 164 and end at 183, and the table goes to 184.
        header.e_shoff = (namesAt + sizeof names + 7) & ~size_t(7);
        // Entry 0 stays all zero, as ELF reserves the first section header. This is why three
        // entries describe two sections.
        Elf64_Shdr sections[3]{};
        sections[1].sh_name = 1;
        sections[1].sh_type = SHT_PROGBITS;
        sections[1].sh_flags = SHF_ALLOC;
        sections[1].sh_offset = sectionAt;
        sections[1].sh_size = section.size();
        sections[1].sh_addralign = 1;
        sections[2].sh_name = 9;
        sections[2].sh_type = SHT_STRTAB;
        sections[2].sh_offset = namesAt;
        sections[2].sh_size = sizeof names;
        sections[2].sh_addralign = 1;
        std::string file(reinterpret_cast<const char*>(&header), sizeof header);
        file += section;
        file.append(names, sizeof names);
        // Fills the gap up to e_shoff, so that the table lands exactly where the header says.
        file.resize(header.e_shoff, '\0');
        file.append(reinterpret_cast<const char*>(sections), sizeof sections);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(file.data(), static_cast<std::streamsize>(file.size()));
        return static_cast<bool>(out);
    });
}
