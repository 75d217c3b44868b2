// Small text functions shared by the libraries: narrow/wide conversion and
// appending a number.
#pragma once

#include <windows.h>

#include <string>

// Converts through the runtime's multibyte-to-wide conversion; the result
// ends at the first NUL.
std::u16string vxcToWideString(const std::string& narrow);

// One byte per character: a character without a one-byte form becomes
// `defaultChar`, or, when `defaultChar` is 0, the whole result is `fallback`
// (empty when null). The result has the length of the input otherwise.
std::string VxcWideToNarrow(const std::u16string& wide, char defaultChar, const char* fallback);

// Appends the number in signed decimal.
void appendInt(std::string& text, int32_t value);
