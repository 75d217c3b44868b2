// Helpers shared by the persistent services of the stand-in (registry, event
// log, profile files): whole-file reads, atomic replacement, text escaping.
#pragma once

#include <windef.h>

#include <string>
#include <vector>

namespace vxstate {

// Reads the whole file; false when it cannot be opened.
bool readFile(const std::string& path, std::string& contents);
// True when nothing exists at the path. A file that exists but cannot be
// read is not missing: a service must not replace it as if it were empty.
bool fileMissing(const std::string& path);
// Writes the contents to a temporary file beside the target and renames it
// over the target. Sets the last error and returns false on failure.
bool replaceFile(const std::string& path, const std::string& contents);
// Appends one line (a newline is added); false on failure. A file that
// ends mid-line (a crash or a full disk cut its last write) first gets the
// newline it lacks, so the line never joins the broken one. A link at the
// path is refused, never followed. Call it under the file's StateFileLock.
bool appendLine(const std::string& path, const std::string& line);
// Creates the folder and its parents; false when it cannot.
bool makeDirectories(const std::string& path);

// A registry key path as its key line holds it: as it is, but a control
// character as "\\xHH" (two backslashes). No component of a path is empty,
// so two backslashes never stand for a separator and old files read the same.
std::string escapeKeyPath(const std::string& path);
std::string unescapeKeyPath(const std::string& line);

// Escapes \\, ", control characters (\n, \r, \t, \xHH).
std::string escapeText(const std::string& text);
// Reverses escapeText; stops at an unescaped quote when `stopAtQuote`, and
// reports how many input characters were used.
std::string unescapeText(const std::string& text, size_t start, bool stopAtQuote, size_t* used);

// The lines of a text file, without their "\n" or "\r\n" ends.
std::vector<std::string> splitLines(const std::string& text);

std::string lowerAscii(std::string text);
std::string trim(const std::string& text);

} // namespace vxstate

#include <winbase.h>

#include <mutex>
#include <set>

namespace vxstate {

// Holds an exclusive lock across processes on "<home>/locks/<name>" (made when
// missing) for one read-modify-write of a state file, so that concurrent
// jobs never drop each other's change. Threads of one process exclude one
// another too (each lock is an open file of its own). A home where the lock
// file cannot be made (read-only) goes on unlocked, as it did before.
class StateFileLock final {
public:
    explicit StateFileLock(const char* name) noexcept;
    ~StateFileLock();
    StateFileLock(const StateFileLock&) = delete;
    StateFileLock& operator=(const StateFileLock&) = delete;

private:
    int m_fd = -1;
};

// The handles of one kind that a service gave out and has not yet closed. A
// handle not in the table (never given out, or already closed) is refused
// instead of followed, as the system refuses a stale handle.
template <typename T> class HandleTable final {
public:
    // False when the table cannot grow (the caller then frees the object).
    bool add(T* handle) noexcept {
        try {
            std::lock_guard<std::mutex> guard(m_lock);
            return m_live.insert(handle).second;
        } catch (...) {
            return false;
        }
    }
    // True when the handle was live; it is no longer.
    bool remove(T* handle) noexcept {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_live.erase(handle) != 0;
    }
    // Runs use(object) under the table's lock when the handle is live.
    template <typename Use> bool with(const void* handle, Use&& use) {
        std::lock_guard<std::mutex> guard(m_lock);
        auto it = m_live.find(static_cast<T*>(const_cast<void*>(handle)));
        if (it == m_live.end())
            return false;
        use(**it);
        return true;
    }

private:
    std::mutex m_lock;
    std::set<T*> m_live;
};

// The stand-in never throws: an exception inside a service (only memory can
// run out) becomes the service's failure value with ERROR_NOT_ENOUGH_MEMORY.
template <typename R, typename Body> R noThrow(R failure, Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return failure;
    }
}

} // namespace vxstate
