// The runtime's path splitting, temporary names, file status, removal and
// renaming over the mapped paths of the stand-in (Linux).
#include <crtfiles.h>

#include <crt16.h>

#include <vxplatform/state.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void copyPart(char* out, size_t capacity, const char* begin, const char* end) {
    if (!out)
        return;
    const size_t n = std::min<size_t>(static_cast<size_t>(end - begin), capacity - 1);
    std::copy(begin, begin + n, out);
    out[n] = 0;
}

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
    if (!path)
        path = "";
    const char* end = path + std::strlen(path);
    const char* p = path;
    if (end - p >= 2 && p[1] == ':') {
        copyPart(drive, _MAX_DRIVE, p, p + 2);
        p += 2;
    } else {
        copyPart(drive, _MAX_DRIVE, p, p);
    }
    const char* lastSlash = nullptr;
    for (const char* q = p; q < end; ++q)
        if (*q == '\\' || *q == '/')
            lastSlash = q;
    const char* name = lastSlash ? lastSlash + 1 : p;
    copyPart(dir, _MAX_DIR, p, name);
    const char* dot = nullptr;
    for (const char* q = name; q < end; ++q)
        if (*q == '.')
            dot = q;
    const char* nameEnd = dot ? dot : end;
    copyPart(fname, _MAX_FNAME, name, nameEnd);
    copyPart(ext, _MAX_EXT, nameEnd, end);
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

int _stat(const char* path, struct _stat* buffer) {
    if (!buffer) {
        errno = EINVAL;
        return -1;
    }
    std::string mapped;
    if (!mapNarrow(path, mapped))
        return -1;
    struct stat info;
    if (stat(mapped.c_str(), &info) != 0)
        return -1;
    buffer->st_mode = info.st_mode;
    buffer->st_size = info.st_size;
    return 0;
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
