// The copier's fast path for the layout change of every colour render: three
// 8-bit bands moved between pixel-interleaved lines (B0 B1 B2 B0 B1 B2 ...)
// and three separate runs, one per band (band-sequential or line-interleaved
// memory), or lines of the reverse byte order (B2 B1 B0 ...). A portable
// loop and an SSSE3 byte-shuffle variant give the same bytes; the variant is
// taken when the processor has SSSE3.
#pragma once

#include <cstdint>

class ZebSimpleDataOrg;

// Copies a width x height region when both organisations have three bands of
// one 8-bit type, one side pixel-interleaved (pixel step 3, bands 1 byte
// apart) and the other either with pixel step 1 and band runs that do not
// overlap within a line, or with pixel step 3 and the bands in the reverse
// order (band 0 at byte 2 of the pixel, as a 24-bit surface fed from a
// bitmap of the other byte order). Addresses are those of band 0 of the
// region's first pixel, which must lie inside their buffers with the whole
// region. Returns false, having written nothing, for any other pair of
// organisations.
bool zebShuffleCopy3x8(const ZebSimpleDataOrg& destOrg, unsigned char* dest,
                       const ZebSimpleDataOrg& sourceOrg, const unsigned char* source,
                       int32_t width, int32_t height);

// One run of `pixels` pixels each way; the planes and the interleaved run
// must not overlap.
void zebDeinterleave3x8(const unsigned char* interleaved, unsigned char* band0,
                        unsigned char* band1, unsigned char* band2, int64_t pixels);
void zebInterleave3x8(const unsigned char* band0, const unsigned char* band1,
                      const unsigned char* band2, unsigned char* interleaved, int64_t pixels);
// `pixels` 3-byte pixels with their bytes reversed; in and out must not
// overlap.
void zebReverse3x8(const unsigned char* in, unsigned char* out, int64_t pixels);

// Turns the SSSE3 variant off (false) or back on where the processor has it,
// so tests can compare it with the portable loop; returns the previous
// setting.
bool zebUseShuffleSimdForTesting(bool use);
