// SSSE3 byte shuffles for three 8-bit bands: 16 pixels (48 interleaved bytes)
// per step, each output vector gathered from the three input vectors with
// one pshufb each. Compiled for SSSE3 on this file only; the caller checks
// the processor first.
#include "ZebCopyShuffleSsse3.h"

#if defined(__x86_64__) || defined(__i386__)

#include <tmmintrin.h>

#include <array>
#include <cstdint>

namespace {

using Mask = std::array<unsigned char, 16>;
constexpr unsigned char kZero = 0x80; // pshufb writes 0 for a set high bit

// Lane i of band `band` comes from interleaved byte 3 i + band; the mask for
// input vector `vector` picks the lanes that lie in it.
constexpr Mask gatherMask(int band, int vector) {
    Mask mask{};
    for (int i = 0; i < 16; ++i) {
        const int position = 3 * i + band;
        mask[i] = position / 16 == vector ? static_cast<unsigned char>(position % 16) : kZero;
    }
    return mask;
}

// Byte j of interleaved output vector `vector` is band (16 vector + j) mod 3
// of pixel (16 vector + j) / 3; the mask for band `band` picks those bytes.
constexpr Mask scatterMask(int band, int vector) {
    Mask mask{};
    for (int j = 0; j < 16; ++j) {
        const int position = 16 * vector + j;
        mask[j] = position % 3 == band ? static_cast<unsigned char>(position / 3) : kZero;
    }
    return mask;
}

// Byte j of output vector `vector` is byte 2 - c of the same pixel, where c
// is its own place in the pixel; the mask for input vector `input` picks the
// bytes that lie in it.
constexpr Mask reverseMask(int vector, int input) {
    Mask mask{};
    for (int j = 0; j < 16; ++j) {
        const int position = 16 * vector + j;
        const int from = position - position % 3 + (2 - position % 3);
        mask[j] = from / 16 == input ? static_cast<unsigned char>(from % 16) : kZero;
    }
    return mask;
}

template <Mask (*Make)(int, int)> struct MaskTable {
    static constexpr std::array<std::array<Mask, 3>, 3> make() {
        std::array<std::array<Mask, 3>, 3> table{};
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b)
                table[a][b] = Make(a, b);
        return table;
    }
    static constexpr std::array<std::array<Mask, 3>, 3> kMasks = make();
};

__attribute__((target("ssse3"))) inline __m128i load(const Mask& mask) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask.data()));
}

__attribute__((target("ssse3"))) inline __m128i loadBytes(const unsigned char* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

__attribute__((target("ssse3"))) inline void storeBytes(unsigned char* at, __m128i value) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), value);
}

} // namespace

__attribute__((target("ssse3"))) int64_t
zebDeinterleave3x8Ssse3(const unsigned char* interleaved, unsigned char* band0,
                        unsigned char* band1, unsigned char* band2, int64_t pixels) {
    const auto& m = MaskTable<gatherMask>::kMasks;
    __m128i mask[3][3];
    for (int b = 0; b < 3; ++b)
        for (int v = 0; v < 3; ++v)
            mask[b][v] = load(m[b][v]);
    unsigned char* bands[3] = {band0, band1, band2};
    const int64_t whole = pixels - pixels % 16;
    for (int64_t i = 0; i < whole; i += 16) {
        const unsigned char* in = interleaved + 3 * i;
        const __m128i v0 = loadBytes(in);
        const __m128i v1 = loadBytes(in + 16);
        const __m128i v2 = loadBytes(in + 32);
        for (int b = 0; b < 3; ++b) {
            const __m128i lanes = _mm_or_si128(
                _mm_or_si128(_mm_shuffle_epi8(v0, mask[b][0]), _mm_shuffle_epi8(v1, mask[b][1])),
                _mm_shuffle_epi8(v2, mask[b][2]));
            storeBytes(bands[b] + i, lanes);
        }
    }
    return whole;
}

__attribute__((target("ssse3"))) int64_t
zebInterleave3x8Ssse3(const unsigned char* band0, const unsigned char* band1,
                      const unsigned char* band2, unsigned char* interleaved, int64_t pixels) {
    const auto& m = MaskTable<scatterMask>::kMasks;
    __m128i mask[3][3];
    for (int b = 0; b < 3; ++b)
        for (int v = 0; v < 3; ++v)
            mask[b][v] = load(m[b][v]);
    const int64_t whole = pixels - pixels % 16;
    for (int64_t i = 0; i < whole; i += 16) {
        const __m128i in[3] = {loadBytes(band0 + i), loadBytes(band1 + i), loadBytes(band2 + i)};
        unsigned char* out = interleaved + 3 * i;
        for (int v = 0; v < 3; ++v) {
            const __m128i bytes = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(in[0], mask[0][v]),
                                                            _mm_shuffle_epi8(in[1], mask[1][v])),
                                               _mm_shuffle_epi8(in[2], mask[2][v]));
            storeBytes(out + 16 * v, bytes);
        }
    }
    return whole;
}

__attribute__((target("ssse3"))) int64_t zebReverse3x8Ssse3(const unsigned char* in,
                                                            unsigned char* out, int64_t pixels) {
    const auto& m = MaskTable<reverseMask>::kMasks;
    __m128i mask[3][3];
    for (int v = 0; v < 3; ++v)
        for (int u = 0; u < 3; ++u)
            mask[v][u] = load(m[v][u]);
    const int64_t whole = pixels - pixels % 16;
    for (int64_t i = 0; i < whole; i += 16) {
        const unsigned char* from = in + 3 * i;
        const __m128i v[3] = {loadBytes(from), loadBytes(from + 16), loadBytes(from + 32)};
        unsigned char* to = out + 3 * i;
        for (int o = 0; o < 3; ++o) {
            const __m128i bytes = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(v[0], mask[o][0]),
                                                            _mm_shuffle_epi8(v[1], mask[o][1])),
                                               _mm_shuffle_epi8(v[2], mask[o][2]));
            storeBytes(to + 16 * o, bytes);
        }
    }
    return whole;
}

#else

int64_t zebDeinterleave3x8Ssse3(const unsigned char*, unsigned char*, unsigned char*,
                                unsigned char*, int64_t) {
    return 0;
}
int64_t zebInterleave3x8Ssse3(const unsigned char*, const unsigned char*, const unsigned char*,
                              unsigned char*, int64_t) {
    return 0;
}

int64_t zebReverse3x8Ssse3(const unsigned char*, unsigned char*, int64_t) {
    return 0;
}

#endif
