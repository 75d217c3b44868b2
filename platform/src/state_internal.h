// Helpers shared by the persistent services of the stand-in (registry, event
// log, profile files): whole-file reads, atomic replacement, text escaping.
#pragma once

#include <windef.h>

#include <string>

namespace vxstate {

// Reads the whole file; false when it cannot be opened.
bool readFile(const std::string& path, std::string& contents);
// Writes the contents to a temporary file beside the target and renames it
// over the target. Sets the last error and returns false on failure.
bool replaceFile(const std::string& path, const std::string& contents);
// Appends one line (a newline is added); false on failure.
bool appendLine(const std::string& path, const std::string& line);
// Creates the folder and its parents; false when it cannot.
bool makeDirectories(const std::string& path);

// Escapes \\, ", control characters (\n, \r, \t, \xHH).
std::string escapeText(const std::string& text);
// Reverses escapeText; stops at an unescaped quote when `stopAtQuote`, and
// reports how many input characters were used.
std::string unescapeText(const std::string& text, size_t start, bool stopAtQuote, size_t* used);

std::string lowerAscii(std::string text);
std::string trim(const std::string& text);

} // namespace vxstate

#include <winbase.h>

namespace vxstate {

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
