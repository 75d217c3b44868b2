/*
 * Converts text between narrow and wide in the current C locale, and appends decimal integers.
 */
#include "VxcTextFunctions.h"

#include <cstdio>
#include <vector>

std::u16string vxcToWideString(const std::string& narrow) {
    if (narrow.empty())
        return std::u16string();
    std::vector<WCHAR> buffer(narrow.size() + 1, 0);
    mbstowcs(buffer.data(), narrow.c_str(), narrow.size() + 1);
    return std::u16string(buffer.data());
}

// Yields one char per wide unit: a unit that needs several bytes or cannot be converted becomes
// defaultChar, or, when defaultChar is 0, ends the conversion with the fallback.
std::string VxcWideToNarrow(const std::u16string& wide, char defaultChar, const char* fallback) {
    std::string narrow(wide.size(), defaultChar);
    for (size_t i = 0; i < wide.size(); ++i) {
        char form[8];
        if (wctomb(form, wide[i]) == 1) {
            narrow[i] = form[0];
        } else if (defaultChar == 0) {
            return fallback ? std::string(fallback) : std::string();
        }
    }
    return narrow;
}

void appendInt(std::string& text, int32_t value) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", value);
    text += digits;
}
