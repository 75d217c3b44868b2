// Library-internal: the SSSE3 variants of the three-band shuffles of
// ZebCopyShuffle.h and of the reversal of each pixel's three bytes. Each
// handles whole groups of 16 pixels and returns how many pixels it moved;
// the caller finishes the rest with the portable loop. Call only when the
// processor has SSSE3.
#pragma once

#include <cstdint>

int64_t zebDeinterleave3x8Ssse3(const unsigned char* interleaved, unsigned char* band0,
                                unsigned char* band1, unsigned char* band2, int64_t pixels);
int64_t zebInterleave3x8Ssse3(const unsigned char* band0, const unsigned char* band1,
                              const unsigned char* band2, unsigned char* interleaved,
                              int64_t pixels);
int64_t zebReverse3x8Ssse3(const unsigned char* in, unsigned char* out, int64_t pixels);
