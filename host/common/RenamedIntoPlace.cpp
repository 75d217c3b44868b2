/*
 * Replaces a file in one step, by filling a temporary one in the same folder and renaming it. Both
 * public functions start with createBeside and finish with renameOver; they differ in whether a
 * callback or writeAll supplies the content. Each failure after the temporary file exists unlinks
 * it.
 */
#include "RenamedIntoPlace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

// The mode open(O_CREAT, 0666) would give, where mkstemp gives 0600.
mode_t newFileMode() {
    // umask can be read only by setting it, so the old value goes back at once. A mask of 022
    // gives mode 0644.
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Writes all of the bytes; false with errno set.
bool writeAll(int fd, const char* bytes, size_t size) {
    while (size) {
        ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A return of zero sets no errno, so the caller's message needs one supplied.
            if (n == 0)
                errno = EIO;
            return false;
        }
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// A new temporary file beside `path`: its descriptor, or -1 with the reason.
int createBeside(const std::string& path, std::string& temporary, std::string& error) {
    const std::filesystem::path target(path);
    std::filesystem::path folder = target.parent_path();
    // The same folder keeps the rename within one file system. "out/a.png" gives
    // "out/.a.png.XXXXXX", whose last six characters mkostemp overwrites in place.
    temporary = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return -1;
    }
    fchmod(fd, newFileMode());
    return fd;
}

bool renameOver(const std::string& temporary, const std::string& path, std::string& error) {
    if (std::rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    error = "cannot write " + path + ": " + std::strerror(errno);
    unlink(temporary.c_str());
    return false;
}

} // namespace

bool WriteRenamedIntoPlace(
    const std::string& path,
    const std::function<bool(const std::string& temporary, std::string& error)>& write,
    std::string& error) {
    std::string temporary;
    int fd = createBeside(path, temporary, error);
    if (fd < 0)
        return false;
    // The callback opens the file by its path, so this descriptor is not needed.
    close(fd);
    if (!write(temporary, error)) {
        unlink(temporary.c_str());
        return false;
    }
    return renameOver(temporary, path, error);
}

bool WriteBytesRenamedIntoPlace(const std::string& path, const void* bytes, size_t size,
                                std::string& error) {
    std::string temporary;
    int fd = createBeside(path, temporary, error);
    if (fd < 0)
        return false;
    bool written = writeAll(fd, static_cast<const char*>(bytes), size);
    // Kept because close and unlink may change errno. close itself can report a delayed write
    // error, which counts only if no earlier one did.
    int cause = errno;
    if (close(fd) != 0 && written) {
        written = false;
        cause = errno;
    }
    if (!written) {
        unlink(temporary.c_str());
        return error = "cannot write " + path + ": " + std::strerror(cause), false;
    }
    return renameOver(temporary, path, error);
}
