// The interpolation a resampling op applies, with its names. The resampling
// ops name the type in their errors; the Resample transform's attribute of
// this type reads and writes the same names.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

struct ZebResamplingType {
    enum Enum : int32_t { NEAREST = 0, BILINEAR = 1, BICUBIC = 2 };
    static constexpr int32_t count = 3;
    // "NEAREST", "BILINEAR", "BICUBIC".
    static const char* const names[count];

    // The name of 0..2, "??" for every other value.
    static const char* name(int32_t value);
    static std::string toString(Enum value) { return name(value); }
};

// Writes the name, or "??" for a value outside 0..2.
std::ostream& operator<<(std::ostream& out, ZebResamplingType::Enum value);
