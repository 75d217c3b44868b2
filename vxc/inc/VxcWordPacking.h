// Packs 16-bit values into 64-bit words for the MMX resampling kernels; lane 0
// is the low 16 bits of the word.
#pragma once

#include <cstdint>

// Lanes a, b, a, b (each cut to its low 16 bits), lane 0 first.
inline uint64_t vxcPackWords64(int32_t a, int32_t b) {
    uint64_t lo = static_cast<uint16_t>(a);
    uint64_t hi = static_cast<uint16_t>(b);
    uint64_t pair = lo | (hi << 16);
    return pair | (pair << 32);
}

// Four lanes, each the low 16 bits of a.
inline uint64_t vxcSplatWord64(int32_t a) {
    return vxcPackWords64(a, a);
}
