// The row kernels of ZebResampleOpU8P3Mmx. Every variant computes the same
// 16-bit lanes: one entry of four lanes per pixel (the pixel's four bytes,
// for 3 bands the fourth being the next pixel's first), weights with 14
// fractional bits, 32-bit sums plus 8192 shifted right arithmetically by 14.
// The scalar variant is the definition; the vector variants give its bytes.
#pragma once

#include <cstdint>

// One output row of the horizontal step.
struct ZebMmxHorizontalRow {
    const int16_t* scratch;     // the entry L (bilinear) or c0 (bicubic) of the first column
    const int32_t* steps;       // bytes from column x to x + 1 at steps[x + 1]; null: fixed
    int32_t entriesPerColumn;   // the fixed advance when steps is null (2 or 4 entries)
    const uint64_t* words;      // the first column's weight word(s)
    const unsigned char* flags; // bicubic: the first column's fraction flag
    const uint64_t* clamp;      // bicubic: the four clamp words
    unsigned char* out;         // band 0 of the first output pixel
    const int32_t* bandOffsets; // of the output buffer
    intptr_t outPixelStep;
    int32_t storedBands; // 1 to 4: the output bands the input has
    int32_t count;       // output columns
};

struct ZebMmxRowKernels {
    // `count` input columns from `upper` (pixel step `step`), weighted with
    // the row below (`line` bytes on) by the pair word; `flat`: copied.
    void (*bilinearVertical)(const unsigned char* upper, intptr_t line, intptr_t step,
                             uint64_t word, bool flat, int16_t* scratch, int32_t count);
    // The same over the four rows from `top` with the pair words (V0, V1),
    // (V2, V3), saturated to 16 bits; `flat`: the second row copied.
    void (*bicubicVertical)(const unsigned char* top, intptr_t line, intptr_t step,
                            const uint64_t* words, bool flat, int16_t* scratch, int32_t count);
    void (*bilinearHorizontal)(const ZebMmxHorizontalRow& row);
    void (*bicubicHorizontal)(const ZebMmxHorizontalRow& row);
};

const ZebMmxRowKernels& zebMmxScalarKernels();
// Null where the build lacks the instructions. Every function of the AVX2
// file, this one included, is compiled for AVX2: call it only when
// zebMmxProcessorHasAvx2() says so.
const ZebMmxRowKernels* zebMmxSse2Kernels();
const ZebMmxRowKernels* zebMmxAvx2Kernels();
bool zebMmxProcessorHasAvx2();

// The helpers below have internal linkage: the AVX2 file compiles them with
// AVX2 instructions, and one shared out-of-line copy, which the linker may
// take from any file, would bring those instructions into the SSE2 and scalar
// kernels of a processor without AVX2.

// The low 16 bits of a lane word, as the signed weight they hold.
static inline int32_t zebMmxLane(uint64_t word, int lane) {
    return static_cast<int16_t>(static_cast<uint16_t>(word >> (16 * lane)));
}

// The low bytes of the four lanes in `lanes` into the stored bands.
static inline void zebMmxStore(const ZebMmxHorizontalRow& row, unsigned char* pixel,
                               uint64_t lanes) {
    for (int32_t b = 0; b < row.storedBands; ++b)
        pixel[row.bandOffsets[b]] = static_cast<unsigned char>(lanes >> (16 * b));
}

// The entry pointer of the next output column.
static inline const int16_t* zebMmxNextEntry(const ZebMmxHorizontalRow& row, const int16_t* entry,
                                             int32_t column) {
    if (!row.steps)
        return entry + 4 * row.entriesPerColumn;
    return reinterpret_cast<const int16_t*>(reinterpret_cast<const unsigned char*>(entry) +
                                            row.steps[column + 1]);
}
