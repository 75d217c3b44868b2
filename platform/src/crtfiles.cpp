// The runtime's path splitting, temporary names, file status, removal and
// renaming over the mapped paths of the stand-in (Linux).
#include <crtfiles.h>

#include <crt16.h>

#include <vxplatform/state.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

static_assert(_S_IFMT == S_IFMT && _S_IFDIR == S_IFDIR && _S_IFREG == S_IFREG);

namespace {

// The native path of a wide Windows-form path; false (errno ENOMEM or EINVAL)
// when there is none, so the runtime functions never throw.
bool mapWide(const WCHAR* path, std::string& mapped) {
    if (!path) {
        errno = EINVAL;
        return false;
    }
    try {
        mapped = VxPlatformMapPath(path);
        return true;
    } catch (...) {
        errno = ENOMEM;
        return false;
    }
}

// The narrow path as the runtime's multibyte text, then mapped.
bool mapNarrow(const char* path, std::string& mapped) {
    if (!path) {
        errno = EINVAL;
        return false;
    }
    try {
        std::u16string wide;
        for (const char* p = path; *p; ++p)
            wide += static_cast<WCHAR>(static_cast<unsigned char>(*p));
        return mapWide(wide.c_str(), mapped);
    } catch (...) {
        errno = ENOMEM;
        return false;
    }
}

bool randomBytes(unsigned char* out, size_t n) {
    size_t done = 0;
    while (done < n) {
        const ssize_t got = getrandom(out + done, n - done, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += static_cast<size_t>(got);
    }
    return true;
}

} // namespace

void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext) {
    // Narrow paths are one-byte text whose bytes are the code units 0-255, so
    // the wide split serves unchanged.
    std::u16string wide;
    for (const char* p = path ? path : ""; *p; ++p)
        wide += static_cast<WCHAR>(static_cast<unsigned char>(*p));
    WCHAR parts[4][_MAX_DIR]; // the largest part; each is cut to its own size
    _wsplitpath(wide.c_str(), parts[0], parts[1], parts[2], parts[3]);
    char* const outputs[4] = {drive, dir, fname, ext};
    for (int i = 0; i < 4; ++i) {
        if (!outputs[i])
            continue;
        size_t n = 0;
        for (; parts[i][n]; ++n)
            outputs[i][n] = static_cast<char>(parts[i][n]);
        outputs[i][n] = 0;
    }
}

int tmpnam_s(char* buffer, size_t size) {
    static const char kDigits[] = "abcdefghijklmnopqrstuvwxyz012345"; // 32
    constexpr size_t kLetters = 16;
    if (!buffer)
        return EINVAL;
    if (size < L_tmpnam_s) {
        buffer[0] = 0;
        return ERANGE;
    }
    unsigned char bytes[kLetters];
    if (!randomBytes(bytes, sizeof bytes)) {
        buffer[0] = 0;
        return EIO;
    }
    size_t n = 0;
    buffer[n++] = '\\';
    buffer[n++] = 's';
    for (unsigned char byte : bytes)
        buffer[n++] = kDigits[byte % 32];
    buffer[n++] = '.';
    buffer[n] = 0;
    return 0;
}

namespace {

// The status of a path already mapped to this system's form.
int statMapped(const std::string& mapped, struct _stat* buffer) {
    struct stat info;
    if (stat(mapped.c_str(), &info) != 0)
        return -1;
    buffer->st_mode = info.st_mode;
    buffer->st_size = info.st_size;
    return 0;
}

} // namespace

int _stat(const char* path, struct _stat* buffer) {
    if (!buffer) {
        errno = EINVAL;
        return -1;
    }
    std::string mapped;
    return mapNarrow(path, mapped) ? statMapped(mapped, buffer) : -1;
}

int _wstat(const WCHAR* path, struct _stat* buffer) {
    if (!buffer) {
        errno = EINVAL;
        return -1;
    }
    std::string mapped;
    return mapWide(path, mapped) ? statMapped(mapped, buffer) : -1;
}

int _wremove(const WCHAR* path) {
    std::string mapped;
    if (!mapWide(path, mapped))
        return -1;
    return std::remove(mapped.c_str());
}

int _wrename(const WCHAR* from, const WCHAR* to) {
    std::string mappedFrom;
    std::string mappedTo;
    if (!mapWide(from, mappedFrom) || !mapWide(to, mappedTo))
        return -1;
    return std::rename(mappedFrom.c_str(), mappedTo.c_str());
}
