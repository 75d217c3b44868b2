// The AVX2 horizontal step of the 16-bit fixed-point ops: eight output
// columns per register. Compiled for AVX2 alone; the ops call it only on
// processors that have it.
#include "ZebIntResampleRows.h"

#if defined(__AVX2__)

#include <immintrin.h>

namespace {

// The first entry of the eight columns from i.
__m256i entriesOf(const ZebIntHorizontalRow& row, int32_t i) {
    if (row.columns)
        return _mm256_add_epi32(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row.columns + i)),
            _mm256_set1_epi32(row.columnOffset));
    // (No vector constant at namespace scope: its initialiser would run on
    // every processor.)
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    return _mm256_mullo_epi32(_mm256_add_epi32(_mm256_set1_epi32(i), lanes),
                              _mm256_set1_epi32(row.entriesPerColumn));
}

// (sums + half) >> shift, arithmetically, with a wrap-around add.
__m256i scaleDown(__m256i sums, const ZebIntHorizontalRow& row) {
    return _mm256_sra_epi32(_mm256_add_epi32(sums, _mm256_set1_epi32(row.half)),
                            _mm_cvtsi32_si128(row.shift));
}

// The low 16 bits of the eight values into out: a byte shuffle gathers them
// in each half, a permute joins the halves.
void storeLow16(unsigned char* out, __m256i v) {
    const __m256i low = _mm256_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1,
                                         0, 1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_shuffle_epi8(v, low), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(packed));
}

int32_t bilinear16(const ZebIntHorizontalRow& given) {
    // A copy the output stores cannot alias, kept in registers.
    const ZebIntHorizontalRow row = given;
    int32_t i = 0;
    for (; i + 8 <= row.count; i += 8) {
        const __m256i at = entriesOf(row, i);
        const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row.weights + i));
        // Enlarging, eight columns read at most eight entries from the first:
        // one load and two permutes instead of gathers.
        const int32_t first = _mm256_cvtsi256_si32(at);
        const int32_t span =
            row.columns ? row.columns[i + 7] - row.columns[i] : _mm256_extract_epi32(at, 7) - first;
        if (span <= 6 && first + 8 <= row.readable) {
            const __m256i entries =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row.scratch + first));
            const __m256i near = _mm256_sub_epi32(at, _mm256_set1_epi32(first));
            const __m256i left = _mm256_permutevar8x32_epi32(entries, near);
            const __m256i right = _mm256_permutevar8x32_epi32(
                entries, _mm256_add_epi32(near, _mm256_set1_epi32(1)));
            const __m256i v = _mm256_add_epi32(
                left, scaleDown(_mm256_mullo_epi32(_mm256_sub_epi32(right, left), w), row));
            storeLow16(row.out + 2 * static_cast<intptr_t>(i), v);
            continue;
        }
        // Each column's two entries as one 64-bit element.
        const auto* base = reinterpret_cast<const long long*>(row.scratch);
        const __m256i pairs0 = _mm256_i32gather_epi64(base, _mm256_castsi256_si128(at), 4);
        const __m256i pairs1 = _mm256_i32gather_epi64(base, _mm256_extracti128_si256(at, 1), 4);
        // Lefts and rights of columns 0, 1, 4, 5 | 2, 3, 6, 7, then in order.
        const __m256i left = _mm256_permute4x64_epi64(
            _mm256_castps_si256(_mm256_shuffle_ps(_mm256_castsi256_ps(pairs0),
                                                  _mm256_castsi256_ps(pairs1), 0x88)),
            0xD8);
        const __m256i right = _mm256_permute4x64_epi64(
            _mm256_castps_si256(_mm256_shuffle_ps(_mm256_castsi256_ps(pairs0),
                                                  _mm256_castsi256_ps(pairs1), 0xDD)),
            0xD8);
        const __m256i v = _mm256_add_epi32(
            left, scaleDown(_mm256_mullo_epi32(_mm256_sub_epi32(right, left), w), row));
        storeLow16(row.out + 2 * static_cast<intptr_t>(i), v);
    }
    return i;
}

// Eight 16-bit elements from p, sign-extended.
__m256i eight(const unsigned char* p, int32_t k) {
    return _mm256_cvtepi16_epi32(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2 * static_cast<intptr_t>(k))));
}

void store8(int32_t* scratch, int32_t k, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(scratch + k), v);
}

int32_t bilinearVertical16(const ZebIntVerticalRow& row) {
    const __m256i w = _mm256_set1_epi32(row.weights[0]);
    const __m256i half = _mm256_set1_epi32(row.half);
    const __m128i shift = _mm_cvtsi32_si128(row.shift);
    int32_t k = 0;
    for (; k + 8 <= row.count; k += 8) {
        const __m256i a = eight(row.rows[0], k);
        const __m256i d = _mm256_sub_epi32(eight(row.rows[1], k), a);
        store8(row.scratch, k,
               _mm256_add_epi32(
                   a, _mm256_sra_epi32(_mm256_add_epi32(_mm256_mullo_epi32(d, w), half), shift)));
    }
    return k;
}

int32_t bicubicVertical16(const ZebIntVerticalRow& row) {
    const __m256i w0 = _mm256_set1_epi32(row.weights[0]);
    const __m256i w1 = _mm256_set1_epi32(row.weights[1]);
    const __m256i w2 = _mm256_set1_epi32(row.weights[2]);
    const __m256i w3 = _mm256_set1_epi32(row.weights[3]);
    const __m256i half = _mm256_set1_epi32(row.half);
    const __m128i shift = _mm_cvtsi32_si128(row.shift);
    int32_t k = 0;
    for (; k + 8 <= row.count; k += 8) {
        __m256i sum = _mm256_add_epi32(half, _mm256_mullo_epi32(eight(row.rows[0], k), w0));
        sum = _mm256_add_epi32(sum, _mm256_mullo_epi32(eight(row.rows[1], k), w1));
        sum = _mm256_add_epi32(sum, _mm256_mullo_epi32(eight(row.rows[2], k), w2));
        sum = _mm256_add_epi32(sum, _mm256_mullo_epi32(eight(row.rows[3], k), w3));
        store8(row.scratch, k, _mm256_sra_epi32(sum, shift));
    }
    return k;
}

// The four entries of columns a and b weighted: the products of a in the low
// half, of b in the high half.
__m256i products(const int32_t* scratch, int32_t a, int32_t b, const int32_t* weights) {
    const __m256i taps =
        _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(scratch + b),
                            reinterpret_cast<const __m128i*>(scratch + a));
    return _mm256_mullo_epi32(taps, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights)));
}

int32_t bicubic16(const ZebIntHorizontalRow& given) {
    const ZebIntHorizontalRow row = given;
    const __m256i low = _mm256_set1_epi32(row.low);
    const __m256i high = _mm256_set1_epi32(row.high);
    // hadd leaves the sums of columns 0, 2, 4, 6 in the low half and 1, 3,
    // 5, 7 in the high half.
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    int32_t i = 0;
    alignas(32) int32_t at[8];
    for (; i + 8 <= row.count; i += 8) {
        const __m256i entries = entriesOf(row, i);
        _mm256_store_si256(reinterpret_cast<__m256i*>(at), entries);
        const int32_t* w = row.weights + 4 * static_cast<intptr_t>(i);
        // Sums modulo 2^32 do not depend on their order.
        const __m256i p01 = products(row.scratch, at[0], at[1], w);
        const __m256i p23 = products(row.scratch, at[2], at[3], w + 8);
        const __m256i p45 = products(row.scratch, at[4], at[5], w + 16);
        const __m256i p67 = products(row.scratch, at[6], at[7], w + 24);
        const __m256i sums = _mm256_permutevar8x32_epi32(
            _mm256_hadd_epi32(_mm256_hadd_epi32(p01, p23), _mm256_hadd_epi32(p45, p67)), order);
        __m256i v = scaleDown(sums, row);
        const __m128i flags = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row.fractions + i));
        const __m256i whole = _mm256_cmpeq_epi32(_mm256_cvtepu8_epi32(flags), _mm256_setzero_si256());
        if (!_mm256_testz_si256(whole, whole)) {
            const __m256i second = _mm256_i32gather_epi32(
                reinterpret_cast<const int*>(row.scratch + 1), entries, 4);
            v = _mm256_blendv_epi8(v, second, whole);
        }
        // Below low: low; else above high: high (as the scalar test order).
        v = _mm256_blendv_epi8(_mm256_min_epi32(v, high), low, _mm256_cmpgt_epi32(low, v));
        storeLow16(row.out + 2 * static_cast<intptr_t>(i), v);
    }
    return i;
}

} // namespace

const ZebIntRowKernels* zebIntAvx2RowKernels() {
    static const ZebIntRowKernels kernels = {bilinear16, bicubic16, bilinearVertical16,
                                             bicubicVertical16};
    return &kernels;
}

#else

const ZebIntRowKernels* zebIntAvx2RowKernels() {
    return nullptr;
}

#endif
