// Small services of the framework's base layer: the process-wide class-name
// cache, the integer base-2 logarithm and the MMX rounding constants.
#pragma once

#include <cstddef>
#include <cstdint>

// Size of the work area in which a raw type name is cleaned.
constexpr size_t kZebCleanNameArea = 10000;

// The readable class name of a raw platform type name ("class ZebXyBox" gives
// "ZebXyBox"), cleaned once and cached for the life of the process; the text
// stays valid and unchanged until unload. Thread-safe. A null name is taken as
// empty. A VxcError on the way leaves with "\nFailed to demangle <raw>"
// appended to its text.
const char* ZebDemangledName(const char* rawName);

// Writes the cleaned form of `source` into `dest` (at most destSize - 1
// characters and a terminating NUL; a longer cleaned name is cut). Removes
// "class ", "struct ", "enum ", "__cdecl" and "std::", replaces allocator
// arguments by "A" and separates ">>" into "> >". Nothing is written when
// destSize is 0.
void ZebCleanTypeName(const char* source, char* dest, size_t destSize);

// The number of times n can be halved while it is above 1: floor(log2 n) for
// n >= 2, 0 for 1, 0 and negative numbers.
int32_t ZebLog2(int32_t n);

// Fills out[0..3] with four 16-bit lanes each of 0x8000, 0x7FFF - b, a - b - 1
// and a (each modulo 2^16).
void ZebMakeMmxRoundingConstants(int32_t a, int32_t b, uint64_t out[4]);
