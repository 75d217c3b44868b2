// The SSE2 row kernels of ZebResampleOpU8P3Mmx: two pixels (eight 16-bit
// lanes) per register in the vertical step, one output pixel per multiply-add
// in the horizontal step. They give the scalar kernels' bytes.
#include "ZebResampleOpU8P3MmxKernels.h"

#if defined(__SSE2__)

#include <emmintrin.h>

#include <cstring>

namespace {

// The copy reads four bytes at any alignment, so p needs none.
uint32_t load32(const unsigned char* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The four bytes of the pixels at p and p + step as eight 16-bit lanes.
__m128i twoPixels(const unsigned char* p, intptr_t step) {
    // Two separate four-byte loads touch only the two pixels, whatever the step between them.
    // Interleaving with zero widens each byte to a lane of 0..255, the pixel at p in the low four.
    const __m128i bytes = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(load32(p))),
                                             _mm_cvtsi32_si128(static_cast<int>(load32(p + step))));
    return _mm_unpacklo_epi8(bytes, _mm_setzero_si128());
}

// (a, b) interleaved lane by lane, weighted by the pair word: 32-bit sums.
__m128i weighLow(__m128i a, __m128i b, __m128i word) {
    // Each sum is a * first weight + b * second. Lanes 100 and 200 with weights 12288 and 4096
    // give 2048000, which roundShift turns into 125.
    return _mm_madd_epi16(_mm_unpacklo_epi16(a, b), word);
}
// The same for the upper four lanes, the second pixel. Packing low before high keeps the pixels in
// order.
__m128i weighHigh(__m128i a, __m128i b, __m128i word) {
    return _mm_madd_epi16(_mm_unpackhi_epi16(a, b), word);
}

// Weights have 14 fractional bits, 16384 being one, and 8192 adds the half. The shift is
// arithmetic, so negative sums round too: -24576 (-1.5) gives -1.
__m128i roundShift(__m128i sums) {
    return _mm_srai_epi32(_mm_add_epi32(sums, _mm_set1_epi32(8192)), 14);
}

void store2(int16_t* scratch, __m128i lanes) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(scratch), lanes);
}

// The sums of a pixel use the two halves of word in turn, so both halves must hold the same weight
// pair for its channels to be weighted alike.
void bilinearVertical(const unsigned char* upper, intptr_t line, intptr_t step, uint64_t word,
                      bool flat, int16_t* scratch, int32_t count) {
    const __m128i w = _mm_set1_epi64x(static_cast<long long>(word));
    int32_t c = 0;
    for (; c + 2 <= count; c += 2, upper += 2 * step, scratch += 8) {
        const __m128i a = twoPixels(upper, step);
        // A flat row is only widened, and the row at upper + line is not read.
        if (flat) {
            store2(scratch, a);
            continue;
        }
        const __m128i b = twoPixels(upper + line, step);
        store2(scratch, _mm_packs_epi32(roundShift(weighLow(a, b, w)),
                                        roundShift(weighHigh(a, b, w))));
    }
    // An odd last pixel goes to the scalar kernel. The pointers have moved along with c: for a
    // count of 5 it gets one pixel, at upper + 4 * step.
    if (c < count)
        zebMmxScalarKernels().bilinearVertical(upper, line, step, word, flat, scratch, count - c);
}

// words[0] weights rows 0 and 1, words[1] rows 2 and 3. A flat row copies row 1, the centre tap.
void bicubicVertical(const unsigned char* top, intptr_t line, intptr_t step,
                     const uint64_t* words, bool flat, int16_t* scratch, int32_t count) {
    const __m128i w01 = _mm_set1_epi64x(static_cast<long long>(words[0]));
    const __m128i w23 = _mm_set1_epi64x(static_cast<long long>(words[1]));
    int32_t c = 0;
    for (; c + 2 <= count; c += 2, top += 2 * step, scratch += 8) {
        const __m128i s1 = twoPixels(top + line, step);
        if (flat) {
            store2(scratch, s1);
            continue;
        }
        const __m128i s0 = twoPixels(top, step);
        const __m128i s2 = twoPixels(top + 2 * line, step);
        const __m128i s3 = twoPixels(top + 3 * line, step);
        // The four products are added in 32 bits and rounded once. Results below 0 or above 255
        // stay in the signed scratch lanes for the horizontal step to clamp.
        const __m128i low = _mm_add_epi32(weighLow(s0, s1, w01), weighLow(s2, s3, w23));
        const __m128i high = _mm_add_epi32(weighHigh(s0, s1, w01), weighHigh(s2, s3, w23));
        store2(scratch, _mm_packs_epi32(roundShift(low), roundShift(high)));
    }
    if (c < count)
        zebMmxScalarKernels().bicubicVertical(top, line, step, words, flat, scratch, count - c);
}

// Entries e and e + 1 interleaved lane by lane.
__m128i pairAt(const int16_t* e) {
    // Loads sixteen bytes, so entry e + 1 must be readable as well.
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(e));
    return _mm_unpacklo_epi16(v, _mm_srli_si128(v, 8));
}

uint64_t lanesOf(__m128i sums) {
    return static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_packs_epi32(sums, sums)));
}

void bilinearHorizontal(const ZebMmxHorizontalRow& row) {
    const int16_t* e = row.scratch;
    unsigned char* out = row.out;
    for (int32_t x = 0; x < row.count; ++x, out += row.outPixelStep) {
        const uint64_t word = row.words[x];
        uint64_t lanes;
        // Lane 1 weighs the second entry. When it is zero the first entry is copied, and e + 1 is
        // not read.
        if (zebMmxLane(word, 1) == 0) {
            std::memcpy(&lanes, e, sizeof lanes);
        } else {
            const __m128i w = _mm_set1_epi64x(static_cast<long long>(word));
            lanes = lanesOf(roundShift(_mm_madd_epi16(pairAt(e), w)));
        }
        zebMmxStore(row, out, lanes);
        e = zebMmxNextEntry(row, e, x);
    }
}

void bicubicHorizontal(const ZebMmxHorizontalRow& row) {
    const __m128i c0 = _mm_set1_epi64x(static_cast<long long>(row.clamp[0]));
    const __m128i c1 = _mm_set1_epi64x(static_cast<long long>(row.clamp[1]));
    const __m128i c2 = _mm_set1_epi64x(static_cast<long long>(row.clamp[2]));
    const __m128i c3 = _mm_set1_epi64x(static_cast<long long>(row.clamp[3]));
    const int16_t* e = row.scratch;
    unsigned char* out = row.out;
    for (int32_t x = 0; x < row.count; ++x, out += row.outPixelStep) {
        __m128i u;
        // Without the flag the second of the four entries, the centre tap, is taken unweighted. It
        // still goes through the clamp, since the vertical step may have overshot.
        if (!row.flags[x]) {
            u = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(e + 4));
        } else {
            const uint64_t* w = row.words + 2 * static_cast<intptr_t>(x);
            const __m128i sums =
                _mm_add_epi32(_mm_madd_epi16(pairAt(e), _mm_set1_epi64x(static_cast<long long>(w[0]))),
                              _mm_madd_epi16(pairAt(e + 8),
                                             _mm_set1_epi64x(static_cast<long long>(w[1]))));
            const __m128i shifted = roundShift(sums);
            u = _mm_packs_epi32(shifted, shifted);
        }
        // Clamps without comparing: the saturating add pins the top, the saturating subtract the
        // bottom, so the order matters. With constants 32768, 32512, 65280 and 0, for example, 300
        // becomes 255 and -5 becomes 0.
        u = _mm_add_epi16(u, c0);
        u = _mm_adds_epu16(u, c1);
        u = _mm_subs_epu16(u, c2);
        u = _mm_add_epi16(u, c3);
        zebMmxStore(row, out, static_cast<uint64_t>(_mm_cvtsi128_si64(u)));
        e = zebMmxNextEntry(row, e, x);
    }
}

} // namespace

// The table is static, so the caller must not free it.
const ZebMmxRowKernels* zebMmxSse2Kernels() {
    static const ZebMmxRowKernels kernels = {bilinearVertical, bicubicVertical, bilinearHorizontal,
                                             bicubicHorizontal};
    return &kernels;
}

#else

// Without SSE2 there is no table, so callers must test for null.
const ZebMmxRowKernels* zebMmxSse2Kernels() {
    return nullptr;
}

#endif
