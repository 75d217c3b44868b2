#include "SpoolFile.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>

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

void guardPartialFile(const std::string& path) {
    std::snprintf(g_partialPath, sizeof g_partialPath, "%s", path.c_str());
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

} // namespace

SpoolFile::~SpoolFile() {
    discard();
}

bool SpoolFile::open(const std::string& output, std::string& error) {
    m_output = output;
    m_partial = output + ".part-" + std::to_string(getpid());
    if (m_partial.size() > PATH_MAX)
        return error = output + ": path too long", false;
    m_buffer.reset(new BYTE[kBufferBytes]);
    setWindow(m_buffer.get(), m_buffer.get()); // no room until the file is open
    guardPartialFile(m_partial);               // before the file exists
    m_guarded = true;
    m_fd = ::open(m_partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (m_fd < 0)
        return error = output + ": " + std::strerror(errno), false;
    setWindow(m_buffer.get(), m_buffer.get() + kBufferBytes);
    return true;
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
    int closing = ::close(m_fd);
    m_fd = -1;
    if (closing != 0)
        fail(std::strerror(errno));
    if (failed()) {
        error = m_failure;
        discard();
        return false;
    }
    if (std::rename(m_partial.c_str(), m_output.c_str()) != 0) {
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
    if (m_guarded)
        unguardPartialFile();
    m_guarded = false;
}
