// The state home of the stand-in, path mapping, UTF conversions and the file
// helpers that the registry, event log and profile files share.
#include <vxplatform/state.h>

#include "state_internal.h"

#include <winbase.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// VXDICOM_HOME wins when set and not empty; otherwise a folder below HOME, or below /tmp without
// one. The environment is read on each call, so a change takes effect at once.
std::string VxPlatformHome() {
    const char* home = std::getenv("VXDICOM_HOME");
    std::string path;
    if (home && *home) {
        path = home;
    } else {
        const char* user = std::getenv("HOME");
        path = std::string(user && *user ? user : "/tmp") + "/.local/state/vxdicom";
    }
    // Callers append "/name", so trailing slashes go: /data// becomes /data. A lone / is kept.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string VxPlatformToUtf8(const std::u16string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        // A high surrogate followed by a low one is a single character: D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600. A surrogate without its partner falls through to the
        // three-byte form, so it is not lost.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Never fails: a byte that does not start a complete sequence becomes the character of the same
// number. Text in a single-byte encoding therefore still gives something readable.
std::u16string VxPlatformFromUtf8(const std::string& text) {
    std::u16string out;
    size_t i = 0;
    while (i < text.size()) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        uint32_t c = b;
        size_t extra = 0;
        if (b >= 0xF0 && b < 0xF8) {
            c = b & 0x07, extra = 3;
        } else if (b >= 0xE0) {
            c = b & 0x0F, extra = 2;
        } else if (b >= 0xC0) {
            c = b & 0x1F, extra = 1;
        } else if (b >= 0x80) {
            extra = 0; // a stray continuation byte stands for itself
        }
        // The sequence would run past the end of the text, so its lead byte is taken alone.
        if (extra > 0 && i + extra >= text.size()) {
            extra = 0;
            c = b;
        }
        bool valid = true;
        for (size_t k = 1; k <= extra; ++k) {
            unsigned char n = static_cast<unsigned char>(text[i + k]);
            if ((n & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            c = (c << 6) | (n & 0x3F);
        }
        // Only the lead byte is used up, so the bytes after it are decoded afresh: E9 61 62 gives
        // U+00E9, then "ab".
        if (!valid) {
            c = b, extra = 0;
        }
        i += extra + 1;
        if (c >= 0x10000) {
            // Splits the character into a surrogate pair: 0x1F600 less 0x10000 is 0xF600, giving
            // D83D and DE00.
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

// Changes only the separators; a drive letter and the case of names stay as they are. Null gives
// an empty path.
std::string VxPlatformMapPath(const WCHAR* path) {
    if (!path)
        return std::string();
    std::u16string text(path);
    for (auto& c : text)
        if (c == u'\\')
            c = u'/';
    return VxPlatformToUtf8(text);
}

namespace {

// A write may take only part of the text, so it goes on from where the last one stopped. A signal
// before any byte is written is retried; a result of zero counts as failure, or the loop might
// never end.
bool writeAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

namespace vxstate {

bool readFile(const std::string& path, std::string& contents) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream buffer;
    // An empty file sets the fail state of `buffer` only, so it still counts as read, with empty
    // contents.
    buffer << in.rdbuf();
    contents = buffer.str();
    return true;
}

// ENOTDIR means that a part of the path is not a folder, so the file cannot exist either. Other
// errors, such as a denied search, do not prove it absent and give false.
bool fileMissing(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

bool replaceFile(const std::string& path, const std::string& contents) {
    // A temporary name of its own per call: two threads of one process that
    // replace the same file must never write into one temporary file.
    static std::atomic<unsigned long> serial{0};
    // Placed beside the target, since a rename replaces a file in one step only within one file
    // system. Process id and serial keep names apart between processes and threads.
    std::string temp = path + ".tmp." + std::to_string(getpid()) + "." +
                       std::to_string(serial.fetch_add(1, std::memory_order_relaxed));
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED);
        return false;
    }
    bool ok = writeAll(fd, contents);
    // The close comes first in the expression so that it happens even after a failed write; it can
    // itself report a write error.
    ok = (close(fd) == 0) && ok;
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        // The target has not been touched at this point, so the old contents remain.
        std::remove(temp.c_str());
        SetLastError(ERROR_WRITE_FAULT);
        return false;
    }
    return true;
}

bool appendLine(const std::string& path, const std::string& line) {
    // One write on an appending descriptor, so lines of concurrent reports
    // never interleave.
    int fd = open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    std::string text = line + "\n";
    char last = '\n';
    // If the last line has no line end, one is written first so that the new line does not join
    // it. In an empty file the seek fails and `last` keeps its initial value. Reading does not
    // affect where the text goes: O_APPEND always writes at the end.
    if (lseek(fd, -1, SEEK_END) >= 0 && read(fd, &last, 1) == 1 && last != '\n')
        text.insert(0, 1, '\n');
    bool ok = writeAll(fd, text);
    return (close(fd) == 0) && ok;
}

// Waits until no other holder has the named lock file. Being noexcept, it reports no failure: if
// the file cannot be opened or locked, the object holds no lock.
StateFileLock::StateFileLock(const char* name) noexcept {
    try {
        const std::string folder = VxPlatformHome() + "/locks";
        if (!makeDirectories(folder))
            return;
        m_fd = open((folder + "/" + name).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    } catch (...) {
        m_fd = -1;
    }
    if (m_fd < 0)
        return;
    // flock waits without a time limit, and a signal can interrupt it, so EINTR starts the wait
    // again.
    while (flock(m_fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            close(m_fd);
            m_fd = -1;
            return;
        }
    }
}

StateFileLock::~StateFileLock() {
    if (m_fd >= 0)
        close(m_fd); // releases the lock
}

bool makeDirectories(const std::string& path) {
    if (path.empty())
        return false;
    // Starts at 1 so that a leading slash is not taken for an empty name. For /a/b it makes /a,
    // then /a/b; a folder already there is accepted.
    for (size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos != path.size() && path[pos] != '/')
            continue;
        std::string part = path.substr(0, pos);
        if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
    }
    struct stat info;
    // EEXIST is also what mkdir gives for a plain file, so the end of the path is checked to be a
    // folder.
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Backslashes separate keys and stay as they are; only control characters are escaped, a tab as
// \\x09. joinPath drops empty components, so the doubled backslash that marks an escape does not
// arise from joining names.
std::string escapeKeyPath(const std::string& path) {
    std::string out;
    for (char ch : path) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\\\x%02x", c);
            out += hex;
        } else {
            out += ch;
        }
    }
    return out;
}

std::string unescapeKeyPath(const std::string& line) {
    auto isHex = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    };
    std::string out;
    for (size_t i = 0; i < line.size(); ++i) {
        // Both digits must be there and be hexadecimal; otherwise the characters are kept as plain
        // text.
        if (line.compare(i, 3, "\\\\x") == 0 && i + 4 < line.size() && isHex(line[i + 3]) &&
            isHex(line[i + 4])) {
            out += static_cast<char>(std::strtoul(line.substr(i + 3, 2).c_str(), nullptr, 16));
            i += 4;
            continue;
        }
        out += line[i];
    }
    return out;
}

// Makes text fit between quotes on one line. Bytes from 0x80 up pass through, so UTF-8 stays
// readable in the file.
std::string escapeText(const std::string& text) {
    std::string out;
    for (char ch : text) {
        unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20 || c == 0x7F) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02x", c);
                out += hex;
            } else {
                out += ch;
            }
        }
    }
    return out;
}

// Reverses escapeText from `start`. `used` receives the number of characters read as written,
// without the closing quote, so the caller can find what follows it.
std::string unescapeText(const std::string& text, size_t start, bool stopAtQuote, size_t* used) {
    std::string out;
    size_t i = start;
    for (; i < text.size(); ++i) {
        char c = text[i];
        // Tested before the backslash: an escaped quote has been consumed together with its
        // backslash and never gets here.
        if (stopAtQuote && c == '"')
            break;
        if (c != '\\' || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        char n = text[++i];
        switch (n) {
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'x':
            if (i + 2 < text.size()) {
                std::string hex = text.substr(i + 1, 2);
                out += static_cast<char>(std::strtoul(hex.c_str(), nullptr, 16));
                i += 2;
            }
            break;
        default:
            out += n;
            break;
        }
    }
    if (used)
        *used = i - start;
    return out;
}

// Blank lines are kept, but a line end at the end of the text adds no empty line: "a\r\n\nb\n"
// gives "a", "" and "b".
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// Touches only A to Z, so the bytes of UTF-8 characters are unharmed; names that differ in the
// case of an accented letter stay distinct.
std::string lowerAscii(std::string text) {
    for (auto& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return text;
}

std::string trim(const std::string& text) {
    size_t b = 0, e = text.size();
    while (b < e && (text[b] == ' ' || text[b] == '\t' || text[b] == '\r' || text[b] == '\n'))
        ++b;
    // Stops at `b`, so text of blanks alone gives an empty string.
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t' || text[e - 1] == '\r' ||
                     text[e - 1] == '\n'))
        --e;
    return text.substr(b, e - b);
}

} // namespace vxstate
