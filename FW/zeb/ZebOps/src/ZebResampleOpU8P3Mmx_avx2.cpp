// The AVX2 row kernels of ZebResampleOpU8P3Mmx: four pixels (sixteen 16-bit
// lanes) per register in the vertical step, two output pixels per register in
// the horizontal step. The only file built for AVX2; the op calls it only on
// processors that have it. They give the scalar kernels' bytes.
#include "ZebResampleOpU8P3MmxKernels.h"

#if defined(__AVX2__)

#include <immintrin.h>

#include <cstring>

namespace {

uint32_t load32(const unsigned char* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The four bytes of four pixels from p as sixteen 16-bit lanes: pixels 0 and
// 1 in the low half, 2 and 3 in the high half.
__m256i fourPixels(const unsigned char* p, intptr_t step) {
    const __m128i bytes = _mm_set_epi32(
        static_cast<int>(load32(p + 3 * step)), static_cast<int>(load32(p + 2 * step)),
        static_cast<int>(load32(p + step)), static_cast<int>(load32(p)));
    return _mm256_cvtepu8_epi16(bytes);
}

// The same for pixels of 3 or 4 bytes, from one load of 16 bytes: for 3-byte
// pixels it reads 3 bytes past the fourth pixel's four, which the fetched
// region's spare row holds. `spread` is the byte shuffle of the step.
__m256i fourPixelsPacked(const unsigned char* p, __m128i spread) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return _mm256_cvtepu8_epi16(_mm_shuffle_epi8(bytes, spread));
}

// The shuffle that spreads four pixels of `step` bytes to four bytes each;
// false for other steps.
bool packedSpread(intptr_t step, __m128i& spread) {
    if (step == 3)
        spread = _mm_setr_epi8(0, 1, 2, 3, 3, 4, 5, 6, 6, 7, 8, 9, 9, 10, 11, 12);
    else if (step == 4)
        spread = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    else
        return false;
    return true;
}

// Two pixels as eight 16-bit lanes, for the pairs of columns that reducing
// by 2 or more weights per output column.
__m128i twoPixels(const unsigned char* p, intptr_t step) {
    const __m128i bytes = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(load32(p))),
                                             _mm_cvtsi32_si128(static_cast<int>(load32(p + step))));
    return _mm_cvtepu8_epi16(bytes);
}

__m128i roundShift2(__m128i sums) {
    return _mm_srai_epi32(_mm_add_epi32(sums, _mm_set1_epi32(8192)), 14);
}

__m128i weigh2(__m128i a, __m128i b, __m128i word, bool high) {
    return _mm_madd_epi16(high ? _mm_unpackhi_epi16(a, b) : _mm_unpacklo_epi16(a, b), word);
}

__m256i roundShift(__m256i sums) {
    return _mm256_srai_epi32(_mm256_add_epi32(sums, _mm256_set1_epi32(8192)), 14);
}

// Per 128-bit half: unpacklo takes pixels 0 and 2, unpackhi 1 and 3, and
// packs puts them back in order 0, 1 | 2, 3.
__m256i weighLow(__m256i a, __m256i b, __m256i word) {
    return _mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), word);
}
__m256i weighHigh(__m256i a, __m256i b, __m256i word) {
    return _mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), word);
}

void store4(int16_t* scratch, __m256i lanes) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(scratch), lanes);
}

void bilinearVertical(const unsigned char* upper, intptr_t line, intptr_t step, uint64_t word,
                      bool flat, int16_t* scratch, int32_t count) {
    const __m256i w = _mm256_set1_epi64x(static_cast<long long>(word));
    int32_t c = 0;
    __m128i spread;
    if (packedSpread(step, spread)) {
        for (; c + 4 <= count; c += 4, upper += 4 * step, scratch += 16) {
            const __m256i a = fourPixelsPacked(upper, spread);
            if (flat) {
                store4(scratch, a);
                continue;
            }
            const __m256i b = fourPixelsPacked(upper + line, spread);
            store4(scratch, _mm256_packs_epi32(roundShift(weighLow(a, b, w)),
                                               roundShift(weighHigh(a, b, w))));
        }
    }
    for (; c + 4 <= count; c += 4, upper += 4 * step, scratch += 16) {
        const __m256i a = fourPixels(upper, step);
        if (flat) {
            store4(scratch, a);
            continue;
        }
        const __m256i b = fourPixels(upper + line, step);
        store4(scratch,
               _mm256_packs_epi32(roundShift(weighLow(a, b, w)), roundShift(weighHigh(a, b, w))));
    }
    if (c + 2 <= count) {
        const __m128i a = twoPixels(upper, step);
        __m128i lanes = a;
        if (!flat) {
            const __m128i b = twoPixels(upper + line, step);
            const __m128i w2 = _mm256_castsi256_si128(w);
            lanes = _mm_packs_epi32(roundShift2(weigh2(a, b, w2, false)),
                                    roundShift2(weigh2(a, b, w2, true)));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(scratch), lanes);
        c += 2;
        upper += 2 * step;
        scratch += 8;
    }
    if (c < count)
        zebMmxScalarKernels().bilinearVertical(upper, line, step, word, flat, scratch, count - c);
}

void bicubicVertical(const unsigned char* top, intptr_t line, intptr_t step, const uint64_t* words,
                     bool flat, int16_t* scratch, int32_t count) {
    const __m256i w01 = _mm256_set1_epi64x(static_cast<long long>(words[0]));
    const __m256i w23 = _mm256_set1_epi64x(static_cast<long long>(words[1]));
    int32_t c = 0;
    for (; c + 4 <= count; c += 4, top += 4 * step, scratch += 16) {
        const __m256i s1 = fourPixels(top + line, step);
        if (flat) {
            store4(scratch, s1);
            continue;
        }
        const __m256i s0 = fourPixels(top, step);
        const __m256i s2 = fourPixels(top + 2 * line, step);
        const __m256i s3 = fourPixels(top + 3 * line, step);
        const __m256i low = _mm256_add_epi32(weighLow(s0, s1, w01), weighLow(s2, s3, w23));
        const __m256i high = _mm256_add_epi32(weighHigh(s0, s1, w01), weighHigh(s2, s3, w23));
        store4(scratch, _mm256_packs_epi32(roundShift(low), roundShift(high)));
    }
    if (c + 2 <= count) {
        const __m128i s1 = twoPixels(top + line, step);
        __m128i lanes = s1;
        if (!flat) {
            const __m128i s0 = twoPixels(top, step);
            const __m128i s2 = twoPixels(top + 2 * line, step);
            const __m128i s3 = twoPixels(top + 3 * line, step);
            const __m128i v01 = _mm256_castsi256_si128(w01);
            const __m128i v23 = _mm256_castsi256_si128(w23);
            const __m128i low =
                _mm_add_epi32(weigh2(s0, s1, v01, false), weigh2(s2, s3, v23, false));
            const __m128i high =
                _mm_add_epi32(weigh2(s0, s1, v01, true), weigh2(s2, s3, v23, true));
            lanes = _mm_packs_epi32(roundShift2(low), roundShift2(high));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(scratch), lanes);
        c += 2;
        top += 2 * step;
        scratch += 8;
    }
    if (c < count)
        zebMmxScalarKernels().bicubicVertical(top, line, step, words, flat, scratch, count - c);
}

// Three bands of 3-byte pixels at offsets 0, 1, 2, or in the reverse order
// (a 24-bit surface fed from a source of the other byte order): four pixels
// go out as 12 bytes. The byte shuffle that gathers the low bytes of bands
// 0..2 of columns 0 and 1 as bytes 0..5 of the low half and those of columns
// 2 and 3 as bytes 6..11 of the high half, zero elsewhere, so that the two
// halves or'ed together are the 12 bytes in store order; null for any other
// output.
const __m256i* denseTriples(const ZebMmxHorizontalRow& row) {
    static const __m256i inOrder =
        _mm256_setr_epi8(0, 2, 4, 8, 10, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                         -1, -1, 0, 2, 4, 8, 10, 12, -1, -1, -1, -1);
    static const __m256i reversed =
        _mm256_setr_epi8(4, 2, 0, 12, 10, 8, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                         -1, -1, 4, 2, 0, 12, 10, 8, -1, -1, -1, -1);
    if (row.storedBands != 3 || row.outPixelStep != 3)
        return nullptr;
    const int32_t* b = row.bandOffsets;
    if (b[0] == 0 && b[1] == 1 && b[2] == 2)
        return &inOrder;
    if (b[0] == 2 && b[1] == 1 && b[2] == 0)
        return &reversed;
    return nullptr;
}

// The lanes of four columns, 0 and 1 in the low half, 2 and 3 in the high
// half; stored as zebMmxStore does. `overlap`: the two pixels after the four
// are this row's too and are written later, so the 12 bytes may go out as
// one store of 16.
void storeFour(const ZebMmxHorizontalRow& row, const __m256i* dense, unsigned char* out,
               __m256i lanes, bool overlap) {
    if (dense) {
        const __m256i bands = _mm256_shuffle_epi8(lanes, *dense);
        const __m128i twelve =
            _mm_or_si128(_mm256_castsi256_si128(bands), _mm256_extracti128_si256(bands, 1));
        if (overlap) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), twelve);
            return;
        }
        const auto first = static_cast<uint64_t>(_mm_cvtsi128_si64(twelve));
        const auto second = static_cast<uint32_t>(_mm_extract_epi32(twelve, 2));
        std::memcpy(out, &first, sizeof first);
        std::memcpy(out + 8, &second, sizeof second);
        return;
    }
    const intptr_t step = row.outPixelStep;
    zebMmxStore(row, out, static_cast<uint64_t>(_mm256_extract_epi64(lanes, 0)));
    zebMmxStore(row, out + step, static_cast<uint64_t>(_mm256_extract_epi64(lanes, 1)));
    zebMmxStore(row, out + 2 * step, static_cast<uint64_t>(_mm256_extract_epi64(lanes, 2)));
    zebMmxStore(row, out + 3 * step, static_cast<uint64_t>(_mm256_extract_epi64(lanes, 3)));
}

// Entries e (eight lanes from it) of two columns: the first in the low half.
__m256i entriesAt(const int16_t* first, const int16_t* second) {
    return _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(second),
                               reinterpret_cast<const __m128i*>(first));
}

__m256i pairsOf(__m256i entries) {
    return _mm256_unpacklo_epi16(entries, _mm256_srli_si256(entries, 8));
}

// The entry pointer of column x + 1 from that of column x: by the step
// table, or a fixed advance (Stepped false).
template <bool Stepped>
const int16_t* nextEntry(const ZebMmxHorizontalRow& row, const int16_t* entry, int32_t x) {
    if constexpr (Stepped)
        return reinterpret_cast<const int16_t*>(reinterpret_cast<const unsigned char*>(entry) +
                                                row.steps[x + 1]);
    else
        return entry + 4 * row.entriesPerColumn;
}

// The eight lanes of an entry pair L, R (per 128-bit half) as the pairs
// (L_b, R_b) that a multiply-add weighs.
__m256i lanePairs(__m256i entries) {
    const __m256i order = _mm256_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15, 0,
                                           1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15);
    return _mm256_shuffle_epi8(entries, order);
}

// The row, with the column walk and the store chosen once (the tests of
// zebMmxNextEntry and storeFour out of the loop).
template <bool Stepped> void bilinearColumns(const ZebMmxHorizontalRow& row, const __m256i* dense) {
    const int16_t* e = row.scratch;
    unsigned char* out = row.out;
    int32_t x = 0;
    for (; x + 4 <= row.count; x += 4) {
        const int16_t* e1 = nextEntry<Stepped>(row, e, x);
        const int16_t* e2 = nextEntry<Stepped>(row, e1, x + 1);
        const int16_t* e3 = nextEntry<Stepped>(row, e2, x + 2);
        // Columns 0 and 2 weighted in one register, 1 and 3 in the other:
        // packs puts them back in order, 0, 1 | 2, 3.
        const __m256i words = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row.words + x));
        // Words 0, 0 | 2, 2 and 1, 1 | 3, 3, without crossing the halves.
        const __m256i sumsA = roundShift(
            _mm256_madd_epi16(lanePairs(entriesAt(e, e2)), _mm256_unpacklo_epi64(words, words)));
        const __m256i sumsB = roundShift(
            _mm256_madd_epi16(lanePairs(entriesAt(e1, e3)), _mm256_unpackhi_epi64(words, words)));
        // A zero right weight gives the left entry through the same sum: the
        // entries lie in 0..255, and (L * 16384 + 8192) >> 14 is L.
        storeFour(row, dense, out, _mm256_packs_epi32(sumsA, sumsB), x + 6 <= row.count);
        out += 4 * row.outPixelStep;
        e = nextEntry<Stepped>(row, e3, x + 3);
    }
    if (x < row.count) {
        ZebMmxHorizontalRow rest = row;
        rest.scratch = e;
        rest.steps = row.steps ? row.steps + x : nullptr;
        rest.words = row.words + x;
        rest.out = out;
        rest.count = row.count - x;
        zebMmxScalarKernels().bilinearHorizontal(rest);
    }
}

void bilinearHorizontal(const ZebMmxHorizontalRow& given) {
    // A copy the output stores cannot alias, kept in registers.
    const ZebMmxHorizontalRow row = given;
    const __m256i* const dense = denseTriples(row);
    if (row.steps)
        bilinearColumns<true>(row, dense);
    else
        bilinearColumns<false>(row, dense);
}

__m256i load256(const void* p) {
    return _mm256_loadu_si256(static_cast<const __m256i*>(p));
}

// The weighted sums of two columns over their four entries: `low` holds
// entries 0 and 1 of both (the first column in the low half), `high` entries
// 2 and 3; `words` the columns' two weight words each, as the table has them.
__m256i bicubicPair(__m256i low, __m256i high, __m256i words) {
    return roundShift(
        _mm256_add_epi32(_mm256_madd_epi16(pairsOf(low), _mm256_unpacklo_epi64(words, words)),
                         _mm256_madd_epi16(pairsOf(high), _mm256_unpackhi_epi64(words, words))));
}

void bicubicHorizontal(const ZebMmxHorizontalRow& given) {
    const ZebMmxHorizontalRow row = given;
    const __m256i* const dense = denseTriples(row);
    const __m256i c0 = _mm256_set1_epi64x(static_cast<long long>(row.clamp[0]));
    const __m256i c1 = _mm256_set1_epi64x(static_cast<long long>(row.clamp[1]));
    const __m256i c2 = _mm256_set1_epi64x(static_cast<long long>(row.clamp[2]));
    const __m256i c3 = _mm256_set1_epi64x(static_cast<long long>(row.clamp[3]));
    const int16_t* e = row.scratch;
    unsigned char* out = row.out;
    int32_t x = 0;
    for (; x + 4 <= row.count; x += 4) {
        const int16_t* e1 = zebMmxNextEntry(row, e, x);
        const int16_t* e2 = zebMmxNextEntry(row, e1, x + 1);
        const int16_t* e3 = zebMmxNextEntry(row, e2, x + 2);
        // Columns 0 and 2 are weighted in one register, 1 and 3 in the
        // other: packs puts them back in order, 0, 1 | 2, 3.
        const __m256i col0 = load256(e), col1 = load256(e1), col2 = load256(e2), col3 = load256(e3);
        const __m256i low02 = _mm256_permute2x128_si256(col0, col2, 0x20);
        const __m256i high02 = _mm256_permute2x128_si256(col0, col2, 0x31);
        const __m256i low13 = _mm256_permute2x128_si256(col1, col3, 0x20);
        const __m256i high13 = _mm256_permute2x128_si256(col1, col3, 0x31);
        const uint64_t* w = row.words + 2 * static_cast<intptr_t>(x);
        const __m256i w01 = load256(w), w23 = load256(w + 4);
        const __m256i weighted = _mm256_packs_epi32(
            bicubicPair(low02, high02, _mm256_permute2x128_si256(w01, w23, 0x20)),
            bicubicPair(low13, high13, _mm256_permute2x128_si256(w01, w23, 0x31)));
        // A column without a fraction takes its second entry as it is.
        const __m256i whole = _mm256_cmpeq_epi64(
            _mm256_cvtepu8_epi64(_mm_cvtsi32_si128(static_cast<int>(load32(row.flags + x)))),
            _mm256_setzero_si256());
        const __m256i seconds = _mm256_unpackhi_epi64(low02, low13);
        __m256i u = _mm256_blendv_epi8(weighted, seconds, whole);
        u = _mm256_add_epi16(u, c0);
        u = _mm256_adds_epu16(u, c1);
        u = _mm256_subs_epu16(u, c2);
        u = _mm256_add_epi16(u, c3);
        storeFour(row, dense, out, u, x + 6 <= row.count);
        out += 4 * row.outPixelStep;
        e = zebMmxNextEntry(row, e3, x + 3);
    }
    if (x < row.count) {
        ZebMmxHorizontalRow rest = row;
        rest.scratch = e;
        rest.steps = row.steps ? row.steps + x : nullptr;
        rest.words = row.words + 2 * static_cast<intptr_t>(x);
        rest.flags = row.flags + x;
        rest.out = out;
        rest.count = row.count - x;
        zebMmxScalarKernels().bicubicHorizontal(rest);
    }
}

} // namespace

const ZebMmxRowKernels* zebMmxAvx2Kernels() {
    static const ZebMmxRowKernels kernels = {bilinearVertical, bicubicVertical, bilinearHorizontal,
                                             bicubicHorizontal};
    return &kernels;
}

#else

const ZebMmxRowKernels* zebMmxAvx2Kernels() {
    return nullptr;
}

#endif
