/*
 * Reads a stored devmode under strict size limits and lays it over a current one. ReadSavedDevmode
 * leaves `bytes` empty on each failure, and on success holds exactly what the file held.
 * OverlaySavedDevmode takes that result and never changes the length of its target.
 */
#include "SavedDevmode.h"

#include <printoem.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

bool ReadSavedDevmode(const std::string& path, size_t devmodeSize, std::vector<BYTE>& bytes,
                      std::string& error) {
    bytes.clear();
    const std::string named = "the devmode " + path;
    // Non-blocking, so that opening a pipe with no writer returns at once.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return error = "cannot read " + named + ": " + std::strerror(errno), false;
    struct stat st {};
    bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (!regular) {
        // `st` starts zeroed, so a failed fstat falls to the "not a regular file" wording.
        bool folder = S_ISDIR(st.st_mode);
        close(fd);
        return error = named + (folder ? " is a folder, not a devmode file"
                                       : " is not a devmode file (not a regular file)"),
               false;
    }
    // One byte more than a devmode tells a larger file from one of the size.
    bytes.resize(devmodeSize + 1);
    size_t got = 0;
    while (got < bytes.size()) {
        ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            int cause = errno;
            close(fd);
            bytes.clear();
            return error = "cannot read " + named + ": " + std::strerror(cause), false;
        }
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    close(fd);
    bytes.resize(got);
    // Only a larger file can fill the extra byte.
    if (got > devmodeSize) {
        bytes.clear();
        return error = named + " is not a devmode file (more than " + std::to_string(devmodeSize) +
                       " bytes)",
               false;
    }
    // Anything shorter has no complete header to say what it is.
    if (got < sizeof(OEM_DMEXTRAHEADER)) {
        bytes.clear();
        return error = named + " is too short", false;
    }
    return true;
}

void OverlaySavedDevmode(const std::vector<BYTE>& saved, std::vector<BYTE>& devmode) {
    std::memcpy(devmode.data(), saved.data(), std::min(saved.size(), devmode.size()));
    // With 100 saved bytes over a devmode of 140, the last 40 keep their present values and the
    // leading DWORD becomes 100. At equal sizes the saved header stands as it is.
    if (saved.size() < devmode.size() && devmode.size() >= sizeof(DWORD)) {
        DWORD size = static_cast<DWORD>(saved.size());
        std::memcpy(devmode.data(), &size, sizeof size);
    }
}
