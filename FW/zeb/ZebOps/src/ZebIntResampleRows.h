// The horizontal step of the fixed-point ops on 16-bit rows, as vector
// kernels: from the scratch row of 32-bit vertical results into a row of
// dense 16-bit output elements, with the scalar kernels' arithmetic
// (wrap-around 32-bit sums, the low 16 bits stored).
#pragma once

#include <cstdint>

struct ZebIntHorizontalRow {
    const int32_t* scratch;
    // The first entry of output column i: scratch[columns[i] + columnOffset],
    // or scratch[i * entriesPerColumn] when columns is null.
    const int32_t* columns;
    int32_t columnOffset;
    int32_t entriesPerColumn;
    int32_t readable; // scratch entries that may be read (their values may be unused)
    const int32_t* weights;         // bilinear: weights[i]; bicubic: weights[4 i .. 4 i + 3]
    const unsigned char* fractions; // bicubic: 0 takes the second entry as it is
    int32_t half;
    int32_t shift;
    int32_t low; // bicubic: the clamp
    int32_t high;
    unsigned char* out; // output column 0
    int32_t count;
};

// The vertical step over contiguous 16-bit columns: scratch[k] from the
// element k of each tap row.
struct ZebIntVerticalRow {
    const unsigned char* rows[4]; // bilinear: the upper and lower rows; bicubic: the four taps
    const int32_t* weights;       // bilinear: weights[0]; bicubic: weights[0 .. 3]
    int32_t half;
    int32_t shift;
    int32_t* scratch;
    int32_t count;
};

struct ZebIntRowKernels {
    // Each computes the first columns of the row, a whole number of vector
    // widths, and returns how many; the caller does the rest.
    int32_t (*bilinear16)(const ZebIntHorizontalRow& row);
    int32_t (*bicubic16)(const ZebIntHorizontalRow& row);
    int32_t (*bilinearVertical16)(const ZebIntVerticalRow& row);
    int32_t (*bicubicVertical16)(const ZebIntVerticalRow& row);
};

// Null where the build lacks AVX2. Compiled for AVX2: call it only when
// zebMmxProcessorHasAvx2() says so.
const ZebIntRowKernels* zebIntAvx2RowKernels();
