// The runtime's low-level file functions over mapped wide paths (Linux).
#include <io.h>

#include <vxplatform/files.h>
#include <vxplatform/state.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The mapped path; false (errno ENOMEM) when memory runs out, so that the
// runtime functions below never throw.
bool mapPath(const WCHAR* path, std::string& mapped) {
    try {
        mapped = VxPlatformMapPath(path);
        return true;
    } catch (...) {
        errno = ENOMEM;
        return false;
    }
}

// The process's file-creation mask, read without changing it: umask() would
// leave it 0 for a moment, in which another thread's files would be made
// open to all.
mode_t currentUmask() {
    if (FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[128];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status))
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(status);
        if (found)
            return static_cast<mode_t>(mask);
    }
    const mode_t mask = umask(022);
    umask(mask);
    return mask;
}

} // namespace

int VxPlatformGiveDescriptorAccessOf(int fd, const char* model) {
    if (fd < 0 || !model) {
        errno = EINVAL;
        return -1;
    }
    struct stat target;
    if (stat(model, &target) == 0) {
        // The permission bits only: a replacement is never made a set-id
        // program because the file it replaces was one.
        if (fchown(fd, target.st_uid, target.st_gid) != 0)
            (void)!fchown(fd, static_cast<uid_t>(-1), target.st_gid); // a group of ours, at least
        return fchmod(fd, target.st_mode & 0777);
    }
    if (errno == ENOENT)
        return fchmod(fd, 0666 & ~currentUmask());
    return -1;
}

int VxPlatformGiveAccessOf(const WCHAR* file, const WCHAR* model) {
    if (!file || !model) {
        errno = EINVAL;
        return -1;
    }
    std::string mappedFile, mappedModel;
    if (!mapPath(file, mappedFile) || !mapPath(model, mappedModel))
        return -1;
    const int fd = open(mappedFile.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    const int result = VxPlatformGiveDescriptorAccessOf(fd, mappedModel.c_str());
    const int error = errno;
    close(fd);
    errno = error;
    return result;
}

int _waccess(const WCHAR* path, int mode) {
    if (!path) {
        errno = EINVAL;
        return -1;
    }
    int how = F_OK;
    if (mode & 2)
        how |= W_OK;
    if (mode & 4)
        how |= R_OK;
    std::string mapped;
    if (!mapPath(path, mapped))
        return -1;
    return access(mapped.c_str(), how) == 0 ? 0 : -1;
}

int _wopen(const WCHAR* path, int flags, int pmode) {
    if (!path) {
        errno = EINVAL;
        return -1;
    }
    int how = O_RDONLY;
    if ((flags & 3) == _O_WRONLY)
        how = O_WRONLY;
    else if ((flags & 3) == _O_RDWR)
        how = O_RDWR;
    if (flags & _O_CREAT)
        how |= O_CREAT;
    if (flags & _O_EXCL)
        how |= O_EXCL;
    if (flags & _O_TRUNC)
        how |= O_TRUNC;
    const mode_t mode = (pmode & _S_IWRITE) ? 0600 : 0400;
    std::string mapped;
    if (!mapPath(path, mapped))
        return -1;
    return open(mapped.c_str(), how | O_CLOEXEC, mode);
}

int _read(int fd, void* buffer, unsigned int count) {
    if (count > static_cast<unsigned>(INT_MAX))
        count = INT_MAX;
    ssize_t n = read(fd, buffer, count);
    return n < 0 ? -1 : static_cast<int>(n);
}

int _close(int fd) {
    return close(fd);
}

int _fstat32(int fd, struct _stat32* buffer) {
    if (!buffer) {
        errno = EINVAL;
        return -1;
    }
    struct stat info;
    if (fstat(fd, &info) != 0)
        return -1;
    if (info.st_size > INT32_MAX) {
        errno = EOVERFLOW;
        return -1;
    }
    buffer->st_mode = info.st_mode;
    buffer->st_size = static_cast<int32_t>(info.st_size);
    return 0;
}
