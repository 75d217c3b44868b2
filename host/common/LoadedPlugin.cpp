/*
 * Checks a plug-in module on disk, maps it, looks up its exports and makes objects through its
 * class factory. Constructing a LoadedPlugin first runs CheckModuleFile, which compares the ELF
 * program headers with the file's size, and only then calls dlopen. The outcome is kept in
 * m_error, while m_handle decides what the destructor has to undo. attach() comes after
 * construction. Objects from createObject run code inside the module, so they must be released
 * before the LoadedPlugin is destroyed.
 */
#include "LoadedPlugin.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

constexpr DWORD kProcessDetach = 0;
constexpr DWORD kProcessAttach = 1;

// Null when the module lacks the name, so each caller tests the pointer before calling through it.
template <typename Fn> Fn symbol(void* handle, const char* name) {
    return reinterpret_cast<Fn>(dlsym(handle, name));
}

// pread may deliver fewer bytes than asked, so the loop goes on from where it stopped. Reaching
// the end of the file first counts as failure.
bool readAt(int fd, void* into, size_t size, uint64_t offset) {
    auto* bytes = static_cast<char*>(into);
    while (size) {
        ssize_t n = pread(fd, bytes, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<size_t>(n);
        offset += static_cast<uint64_t>(n);
    }
    return true;
}

// The header and program headers of one ELF class against the file's size.
template <typename Ehdr, typename Phdr>
bool checkSegments(int fd, uint64_t fileSize, const std::string& path, std::string& error) {
    const std::string cut = path + " is cut short: ";
    Ehdr header;
    if (fileSize < sizeof header || !readAt(fd, &header, sizeof header, 0))
        return error = cut + "the file ends inside its ELF header", false;
    // With no program headers there is no segment to measure, and the file is left to dlopen.
    if (header.e_phnum == 0)
        return true;
    // The table is read straight into an array of Phdr, so entries of another size would be
    // misread from the second one on.
    if (header.e_phentsize != sizeof(Phdr))
        return error = path + " has program headers of an unknown size", false;
    const uint64_t tableBytes = uint64_t(header.e_phnum) * sizeof(Phdr);
    // Subtracting from fileSize, after the first test has shown that this cannot go below zero,
    // avoids a sum that a huge e_phoff could wrap. In a file of 1000 bytes, a table of 112 bytes
    // at offset 900 is refused, since only 100 remain.
    if (header.e_phoff > fileSize || tableBytes > fileSize - header.e_phoff)
        return error = cut + "its program headers end past the file's " + std::to_string(fileSize) +
                       " bytes",
               false;
    std::vector<Phdr> table(header.e_phnum);
    if (!readAt(fd, table.data(), tableBytes, header.e_phoff))
        return error = "cannot read " + path + ": " + std::strerror(errno), false;
    for (const Phdr& segment : table) {
        // A segment without file bytes, such as one of zeroed data only, takes nothing from the
        // file, so its offset does not matter.
        if (segment.p_filesz == 0)
            continue;
        // Offset 4096 with 1000 bytes in a file of 5000 is refused: 904 bytes remain, and the
        // message names byte 5096.
        if (segment.p_offset > fileSize || segment.p_filesz > fileSize - segment.p_offset)
            return error = cut + "a segment ends at byte " +
                           std::to_string(uint64_t(segment.p_offset) + segment.p_filesz) +
                           " of a file of " + std::to_string(fileSize) + " bytes",
                   false;
    }
    return true;
}

// The open module file: a regular file, and for ELF, its segments inside it.
bool checkOpenModule(int fd, const std::string& path, std::string& error) {
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return error = path + " is not a regular file", false;
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    unsigned char ident[EI_NIDENT] = {};
    if (size < EI_NIDENT || !readAt(fd, ident, sizeof ident, 0) ||
        std::memcmp(ident, ELFMAG, SELFMAG) != 0)
        return true; // not ELF: dlopen says so
    // The class byte chooses the 32- or 64-bit layout of both header structures; with any other
    // value the file passes on to dlopen.
    if (ident[EI_CLASS] == ELFCLASS64)
        return checkSegments<Elf64_Ehdr, Elf64_Phdr>(fd, size, path, error);
    if (ident[EI_CLASS] == ELFCLASS32)
        return checkSegments<Elf32_Ehdr, Elf32_Phdr>(fd, size, path, error);
    return true;
}

} // namespace

bool CheckModuleFile(const std::string& path, std::string& error) {
    // A bare name is looked up by dlopen along the library path, and a file
    // that cannot be opened is dlopen's to report.
    if (path.find('/') == std::string::npos)
        return true;
    // Non-blocking, so that a pipe named as the module is refused, not waited on.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return true;
    const bool ok = checkOpenModule(fd, path, error);
    close(fd);
    return ok;
}

LoadedPlugin::LoadedPlugin(const std::string& path) {
    if (!CheckModuleFile(path, m_error))
        return;
    // RTLD_NOW makes an unresolved symbol fail here instead of at a later call; RTLD_LOCAL keeps
    // the module's symbols from resolving those of libraries loaded after it.
    m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        // dlerror may return null, which a std::string cannot be assigned from.
        const char* why = dlerror();
        m_error = why ? why : "cannot load";
        return;
    }
    dllMain = symbol<DllMainFn>(m_handle, "DllMain");
    getClassObject = symbol<DllGetClassObjectFn>(m_handle, "DllGetClassObject");
    canUnloadNow = symbol<DllCanUnloadNowFn>(m_handle, "DllCanUnloadNow");
    // DllMain may be missing: attach() then does nothing. After this error the module stays open
    // until the destructor closes it.
    if (!getClassObject || !canUnloadNow)
        m_error = "the module does not export DllGetClassObject and DllCanUnloadNow";
}

LoadedPlugin::~LoadedPlugin() {
    if (!m_handle)
        return;
    // Detach runs module code, so it has to come before dlclose.
    if (m_attached && dllMain)
        dllMain(m_handle, kProcessDetach, nullptr);
    dlclose(m_handle);
}

void LoadedPlugin::attach() {
    // A second call does not send another process attach.
    if (m_handle && dllMain && !m_attached)
        dllMain(m_handle, kProcessAttach, nullptr);
    m_attached = m_handle && dllMain;
}

// The caller owns the reference on the returned object and must release it. Only S_OK counts as
// success, so another success code such as S_FALSE also yields null.
IPrintOemUni* LoadedPlugin::createObject(REFCLSID clsid) const {
    IClassFactory* factory = nullptr;
    if (!getClassObject ||
        getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)) != S_OK ||
        !factory)
        return nullptr;
    IPrintOemUni* object = nullptr;
    if (factory->CreateInstance(nullptr, IID_IPrintOemUni, reinterpret_cast<void**>(&object)) !=
        S_OK)
        object = nullptr;
    // Released whether or not the object was made; a created object does not need the factory's
    // reference.
    factory->Release();
    return object;
}
