/*
 * Converts resampling modes to text and back through one name table whose index is the enumeration
 * value.
 */
#include "ZebResamplingMode.h"

#include "ZebError.h"

#include <istream>
#include <ostream>

// The order must follow the enumeration: name() indexes by value and the reader casts the matching
// index back.
const char* const ZebResamplingMode::names[ZebResamplingMode::count] = {"SCALEXY", "EXTEND",
                                                                        "SHRINK"};

const char* ZebResamplingMode::name(int32_t value) {
    return value >= 0 && value < count ? names[value] : "??";
}

std::ostream& operator<<(std::ostream& out, ZebResamplingMode::Enum value) {
    return out << ZebResamplingMode::name(value);
}

std::istream& operator>>(std::istream& in, ZebResamplingMode::Enum& value) {
    std::string word;
    in >> word;
    // A failed extraction leaves the word empty, which matches no name; "SHRINK;" fails too.
    for (int32_t i = 0; i < ZebResamplingMode::count; ++i) {
        if (word == ZebResamplingMode::names[i]) {
            value = static_cast<ZebResamplingMode::Enum>(i);
            return in;
        }
    }
    in.setstate(std::ios::badbit);
    ZEB_THROW(13, "Unknown ZebResamplingMode");
}
