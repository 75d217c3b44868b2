// How the Resample transform fits a requested box to the input's aspect
// ratio, with its names.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

struct ZebResamplingMode {
    // SCALEXY scales x and y independently to the box; EXTEND enlarges one
    // side of the box to the input's aspect ratio; SHRINK reduces one side.
    enum Enum : int32_t { SCALEXY = 0, EXTEND = 1, SHRINK = 2 };
    static constexpr int32_t count = 3;
    // "SCALEXY", "EXTEND", "SHRINK".
    static const char* const names[count];

    // The name of 0..2, "??" for every other value.
    static const char* name(int32_t value);
    static std::string toString(Enum value) { return name(value); }
};

// Writes the name, or "??" for a value outside 0..2.
std::ostream& operator<<(std::ostream& out, ZebResamplingMode::Enum value);
// Reads one word delimited by white space and compares it, case-sensitively,
// with the names. No match: the stream is set bad, the value is unchanged and
// ZebError 13 "Unknown ZebResamplingMode" is thrown.
std::istream& operator>>(std::istream& in, ZebResamplingMode::Enum& value);
