#include "SpoolFile.h"

#include <vxplatform/files.h>

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <random>
#include <utility>

namespace {

// The temporary file's path for the signal handler, which may only call
// async-signal-safe functions: a fixed buffer, empty when there is none.
char g_partialPath[PATH_MAX + 1];
// SIGPIPE: the progress or warnings on stderr going into a pipe whose
// reader has gone (vxprint ... 2>&1 | head).
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
struct sigaction g_previousActions[std::size(kEndingSignals)];
struct sigaction g_previousFileSizeAction;

// A job ended by the user leaves no partial spool behind; the signal then
// ends the process as it would have.
extern "C" void removePartialSpoolAndEnd(int signal) {
    if (g_partialPath[0])
        unlink(g_partialPath);
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigaction(signal, &plain, nullptr);
    raise(signal);
}

// A signal the process was started with ignored (nohup, a background job)
// stays ignored: the job carries on through it, as it would without us.
bool g_guarded[std::size(kEndingSignals)];

// The name the handler removes; empty while the file has none. The ending
// signals wait while it changes, so the handler never reads half a name.
void setPartialPath(const std::string& path) {
    sigset_t ending, previous;
    sigemptyset(&ending);
    for (int signal : kEndingSignals)
        sigaddset(&ending, signal);
    pthread_sigmask(SIG_BLOCK, &ending, &previous);
    std::snprintf(g_partialPath, sizeof g_partialPath, "%s", path.c_str());
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

void guardPartialFile() {
    g_partialPath[0] = 0;
    struct sigaction action {};
    action.sa_handler = removePartialSpoolAndEnd;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(kEndingSignals); ++i) {
        sigaction(kEndingSignals[i], nullptr, &g_previousActions[i]);
        g_guarded[i] = g_previousActions[i].sa_handler != SIG_IGN;
        if (g_guarded[i])
            sigaction(kEndingSignals[i], &action, nullptr);
    }
    // Past a file-size limit the write fails with EFBIG and the job with it.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &g_previousFileSizeAction);
}

void unguardPartialFile() {
    for (size_t i = 0; i < std::size(kEndingSignals); ++i)
        if (g_guarded[i])
            sigaction(kEndingSignals[i], &g_previousActions[i], nullptr);
    sigaction(SIGXFSZ, &g_previousFileSizeAction, nullptr);
    g_partialPath[0] = 0;
}

std::atomic<bool> g_unnamedFiles{true};

// A temporary spool file's name: "." + the output's name + ".part-" and
// twelve letters and digits from the system's random source.
constexpr char kPartMark[] = ".part-";
constexpr size_t kPartLetters = 12;

std::string randomLetters() {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::string text;
    for (size_t i = 0; i < kPartLetters; ++i)
        text += kLetters[random() % (sizeof kLetters - 1)];
    return text;
}

bool isPartName(const char* name) {
    if (name[0] != '.')
        return false;
    // The output's own name may hold the mark too: the last one counts.
    const char* letters = nullptr;
    for (const char* mark = name; (mark = std::strstr(mark, kPartMark)); ++mark)
        letters = mark + sizeof kPartMark - 1;
    if (!letters || std::strlen(letters) != kPartLetters)
        return false;
    for (const char* c = letters; *c; ++c)
        if (!((*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9')))
            return false;
    return true;
}

// Removes the named spool files that killed jobs of this user left in the
// folder: a live job holds a lock on its own, so one that can be locked has
// no job any more.
void removeLeftovers(const std::string& folder) {
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent* entry = readdir(dir)) {
        if (!isPartName(entry->d_name))
            continue;
        const std::string path = folder + "/" + entry->d_name;
        int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened, named;
        if (fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == geteuid() &&
            flock(fd, LOCK_EX | LOCK_NB) == 0 && lstat(path.c_str(), &named) == 0 &&
            named.st_ino == opened.st_ino && named.st_dev == opened.st_dev)
            unlink(path.c_str());
        ::close(fd);
    }
    closedir(dir);
}

// The folder of a path ("." when it names none) and its last name.
std::pair<std::string, std::string> folderAndName(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {".", path};
    return {path.substr(0, slash ? slash : 1), path.substr(slash + 1)};
}

// The file that `output` names and the commit replaces: the output itself,
// or the regular file a link there leads to. False when the link leads to
// anything else, or nowhere.
bool resolveOutput(const std::string& output, std::string& target, std::string& error) {
    struct stat info;
    if (lstat(output.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
        target = output;
        return true;
    }
    // Followed by the kernel's own walk, so its rule against following
    // another user's link in a sticky folder holds here too.
    const int at = ::open(output.c_str(), O_PATH | O_CLOEXEC);
    bool regular = at >= 0 && fstat(at, &info) == 0 && S_ISREG(info.st_mode);
    if (regular) {
        char resolved[PATH_MAX];
        const std::string self = "/proc/self/fd/" + std::to_string(at);
        const ssize_t length = readlink(self.c_str(), resolved, sizeof resolved - 1);
        regular = length > 0;
        if (regular)
            target.assign(resolved, static_cast<size_t>(length));
    }
    if (at >= 0)
        close(at);
    if (!regular)
        error = "-o names " + output + ", a link to something that is not a regular file";
    return regular;
}

} // namespace

void SpoolFile::SetUnnamedFilesForTesting(bool allowed) {
    g_unnamedFiles = allowed;
}

SpoolFile::~SpoolFile() {
    discard();
}

bool SpoolFile::open(const std::string& output, std::string& error) {
    m_output = output;
    if (!resolveOutput(output, m_target, error))
        return false;
    const auto [folder, base] = folderAndName(m_target);
    if (m_target.size() + 2 + sizeof kPartMark + kPartLetters > PATH_MAX)
        return error = output + ": path too long", false;
    removeLeftovers(folder);
    m_buffer.reset(new BYTE[kBufferBytes]);
    setWindow(m_buffer.get(), m_buffer.get()); // no room until the file is open
    guardPartialFile();                        // before the file exists
    m_guarded = true;
    if (!openUnnamed(folder) && !openNamed(folder, base, error))
        return false;
    setWindow(m_buffer.get(), m_buffer.get() + kBufferBytes);
    return true;
}

bool SpoolFile::openUnnamed(const std::string& folder) {
    if (!g_unnamedFiles)
        return false;
    m_fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    m_unnamed = m_fd >= 0;
    // Locked as a named one is: once the commit names it, the next job
    // into the folder must not take it for a leftover.
    if (m_unnamed)
        flock(m_fd, LOCK_EX);
    return m_unnamed;
}

bool SpoolFile::openNamed(const std::string& folder, const std::string& base, std::string& error) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = folder + "/." + base + kPartMark + randomLetters();
        m_fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (m_fd < 0) {
            if (errno == EEXIST)
                continue;
            return error = m_output + ": " + std::strerror(errno), false;
        }
        m_partial = name;
        setPartialPath(m_partial);
        // The lock tells the next job that this one lives. Another job may
        // have taken the file for a leftover before it was locked: then it
        // is gone from its name and another is made.
        struct stat opened, named;
        if (flock(m_fd, LOCK_EX) == 0 && fstat(m_fd, &opened) == 0 &&
            lstat(name.c_str(), &named) == 0 && named.st_ino == opened.st_ino &&
            named.st_dev == opened.st_dev)
            return true;
        ::close(m_fd);
        m_fd = -1;
        m_partial.clear();
        setPartialPath("");
    }
    return error = m_output + ": no temporary file could be made beside it", false;
}

// Gives the unnamed file a name beside the output, from which the commit's
// rename takes it to the output: linkat cannot replace a file.
bool SpoolFile::nameUnnamed(std::string& error) {
    const auto [folder, base] = folderAndName(m_target);
    const std::string self = "/proc/self/fd/" + std::to_string(m_fd);
    int failure = EEXIST;
    for (int attempt = 0; attempt < 100 && failure == EEXIST; ++attempt) {
        const std::string name = folder + "/." + base + kPartMark + randomLetters();
        setPartialPath(name);
        if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
            linkat(m_fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) {
            m_partial = name;
            return true;
        }
        failure = errno;
        setPartialPath("");
    }
    error = m_output + ": " + std::strerror(failure);
    return false;
}

DWORD SpoolFile::write(const void* bytes, DWORD size) {
    if (m_fd < 0 || !m_failure.empty())
        return 0;
    if (append(bytes, size))
        return size;
    if (!flush())
        return 0;
    if (size >= kBufferBytes) {
        if (!writeOut(static_cast<const BYTE*>(bytes), size))
            return 0;
        m_written += size;
        return size;
    }
    append(bytes, size);
    return size;
}

bool SpoolFile::flush() {
    BYTE* start = m_buffer.get();
    const size_t used = static_cast<size_t>(cursor() - start);
    if (!used)
        return true;
    if (!writeOut(start, used))
        return false;
    m_written += used;
    setWindow(start, start + kBufferBytes);
    return true;
}

bool SpoolFile::writeOut(const BYTE* bytes, size_t size) {
    if (m_head.size() < kHeadBytes)
        m_head.insert(m_head.end(), bytes, bytes + std::min(size, kHeadBytes - m_head.size()));
    while (size) {
        ssize_t n = ::write(m_fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            fail(n < 0 ? std::strerror(errno) : "nothing written");
            return false;
        }
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

void SpoolFile::fail(const std::string& why) {
    setWindow(nullptr, nullptr); // every further write comes to write() and is refused
    if (m_failure.empty())
        m_failure = m_output + ": write failed: " + why;
}

bool SpoolFile::commit(std::string& error) {
    if (m_fd < 0)
        return error = m_output + ": the spool file is not open", false;
    if (flush() && fsync(m_fd) != 0)
        fail(std::strerror(errno));
    if (!failed() && VxPlatformGiveDescriptorAccessOf(m_fd, m_target.c_str()) != 0)
        fail(std::strerror(errno));
    std::string naming;
    if (!failed() && m_unnamed && !nameUnnamed(naming)) {
        error = naming;
        discard();
        return false;
    }
    // A second descriptor keeps the file locked from the close to the
    // rename, so that no other job takes it for a leftover in between.
    const int lockHolder = dup(m_fd);
    int closing = ::close(m_fd);
    m_fd = lockHolder;
    if (closing != 0)
        fail(std::strerror(errno));
    if (failed()) {
        error = m_failure;
        discard();
        return false;
    }
    if (std::rename(m_partial.c_str(), m_target.c_str()) != 0) {
        error = m_output + ": " + std::strerror(errno);
        discard();
        return false;
    }
    m_partial.clear();
    discard();
    return true;
}

void SpoolFile::discard() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    setWindow(nullptr, nullptr);
    if (!m_partial.empty())
        unlink(m_partial.c_str());
    m_partial.clear();
    m_unnamed = false;
    if (m_guarded)
        unguardPartialFile();
    m_guarded = false;
}
