/*
 * Recognises, from the pixel step and band offsets of two organisations, a region that is a plain
 * three-band byte shuffle, and copies it line by line or as one run when its lines are contiguous.
 * All layout tests come before the first write, so a refused pair leaves the destination
 * untouched. Each run goes first to the SSSE3 variant, which reports how many pixels it moved, and
 * a portable loop finishes from there. One process-wide atomic flag chooses whether the variant is
 * tried.
 */
#include "ZebCopyShuffle.h"

#include "ZebCopyShuffleSsse3.h"
#include "ZebSimpleDataOrg.h"

#include <atomic>
#include <cstdlib>

namespace {

bool processorHasSsse3() {
#if defined(__x86_64__) || defined(__i386__)
    return __builtin_cpu_supports("ssse3");
#else
    return false;
#endif
}

std::atomic<bool>& useSimd() {
    // The processor is asked once, when the flag is first used; later calls share the same flag,
    // and initialisation of a local static is thread-safe.
    static std::atomic<bool> use{processorHasSsse3()};
    return use;
}

// Band b's run starts at offset b of the table row; three runs of `length`
// bytes must not overlap, or the order of the writes would matter.
bool runsApart(const int32_t* offsets, int64_t length) {
    // Offsets 0, 100, 200 pass for length 100 and fail for 101. Subtracting in 64 bits keeps
    // distant offsets from overflowing, and the absolute value admits bands stored before band 0.
    for (int a = 0; a < 3; ++a)
        for (int b = a + 1; b < 3; ++b)
            if (std::llabs(int64_t{offsets[b]} - offsets[a]) < length)
                return false;
    return true;
}

bool isInterleaved(const ZebSimpleDataOrg& org) {
    const int32_t* rel = org.bandOffsetDifferences();
    return org.pixelStep() == 3 && rel[1] == 1 && rel[2] == 2;
}

// Pixel step 3, bands 2, 1, 0 bytes into the pixel: the byte order of the
// other side of a 24-bit bitmap.
bool isReversed(const ZebSimpleDataOrg& org) {
    const int32_t* rel = org.bandOffsetDifferences();
    return org.pixelStep() == 3 && rel[1] == -1 && rel[2] == -2;
}

bool isPlanar(const ZebSimpleDataOrg& org, int32_t width) {
    return org.pixelStep() == 1 && runsApart(org.bandOffsetDifferences(), width);
}

} // namespace

void zebDeinterleave3x8(const unsigned char* interleaved, unsigned char* band0,
                        unsigned char* band1, unsigned char* band2, int64_t pixels) {
    // For 37 pixels the variant moves 32 and the loop does the last 5; with the flag off the loop
    // starts at 0.
    int64_t i = useSimd() ? zebDeinterleave3x8Ssse3(interleaved, band0, band1, band2, pixels) : 0;
    for (; i < pixels; ++i) {
        band0[i] = interleaved[3 * i];
        band1[i] = interleaved[3 * i + 1];
        band2[i] = interleaved[3 * i + 2];
    }
}

void zebInterleave3x8(const unsigned char* band0, const unsigned char* band1,
                      const unsigned char* band2, unsigned char* interleaved, int64_t pixels) {
    int64_t i = useSimd() ? zebInterleave3x8Ssse3(band0, band1, band2, interleaved, pixels) : 0;
    for (; i < pixels; ++i) {
        interleaved[3 * i] = band0[i];
        interleaved[3 * i + 1] = band1[i];
        interleaved[3 * i + 2] = band2[i];
    }
}

void zebReverse3x8(const unsigned char* in, unsigned char* out, int64_t pixels) {
    int64_t i = useSimd() ? zebReverse3x8Ssse3(in, out, pixels) : 0;
    for (; i < pixels; ++i) {
        // Byte 0 of the output is written before byte 0 of the input is read, so running in place
        // would turn 1 2 3 into 3 2 3.
        out[3 * i] = in[3 * i + 2];
        out[3 * i + 1] = in[3 * i + 1];
        out[3 * i + 2] = in[3 * i];
    }
}

namespace {

// Between pixel-interleaved bands and the reversed order (either way), from
// the addresses of band 0: each pixel's three bytes reversed.
void reverseCopy(const ZebSimpleDataOrg& destOrg, unsigned char* dest,
                 const ZebSimpleDataOrg& sourceOrg, const unsigned char* source, int64_t width,
                 int64_t height) {
    // Band 0 lies at byte 2 of a reversed pixel.
    const unsigned char* in = isReversed(sourceOrg) ? source - 2 : source;
    // Exactly one side is reversed here, so only one pointer moves back to its pixel's lowest
    // byte, and the same loop serves both directions.
    unsigned char* out = isReversed(destOrg) ? dest - 2 : dest;
    int64_t sourceLine = sourceOrg.lineStep();
    int64_t destLine = destOrg.lineStep();
    int64_t lines = height;
    int64_t run = width;
    // At width 100 and line step 300 on both sides, 50 lines become one run of 5000 pixels. Padded
    // or negative line steps keep the line loop.
    if (height > 1 && sourceLine == 3 * width && destLine == 3 * width) {
        run = width * height;
        lines = 1;
    }
    for (int64_t j = 0; j < lines; ++j, in += sourceLine, out += destLine)
        zebReverse3x8(in, out, run);
}

} // namespace

bool zebShuffleCopy3x8(const ZebSimpleDataOrg& destOrg, unsigned char* dest,
                       const ZebSimpleDataOrg& sourceOrg, const unsigned char* source,
                       int32_t width, int32_t height) {
    // The band count is settled first because the layout tests read band offsets 1 and 2.
    if (destOrg.numBands() != 3 || sourceOrg.numBands() != 3 || width <= 0 || height <= 0)
        return false;
    const ZebDataType type = sourceOrg.bandType(0);
    if (!(type == destOrg.bandType(0)) || type.size() != 1 || !sourceOrg.isUniform() ||
        !destOrg.isUniform())
        return false;
    // Two sides of the same order match neither this test nor the planar ones, so they end in
    // false.
    if ((isInterleaved(sourceOrg) && isReversed(destOrg)) ||
        (isReversed(sourceOrg) && isInterleaved(destOrg))) {
        reverseCopy(destOrg, dest, sourceOrg, source, width, height);
        return true;
    }
    const bool toPlanes = isInterleaved(sourceOrg) && isPlanar(destOrg, width);
    const bool fromPlanes = isPlanar(sourceOrg, width) && isInterleaved(destOrg);
    if (!toPlanes && !fromPlanes)
        return false;
    const int64_t w = width;
    int64_t sourceLine = sourceOrg.lineStep();
    int64_t destLine = destOrg.lineStep();
    int64_t lines = height;
    int64_t run = w;
    // Lines that follow each other on both sides make one run.
    const ZebSimpleDataOrg& planar = toPlanes ? destOrg : sourceOrg;
    // Runs that are apart within one line may still collide over the whole region, so the test is
    // repeated with the merged length: 100 x 50 needs bands at least 5000 bytes apart.
    if (height > 1 && sourceLine == w * sourceOrg.pixelStep() &&
        destLine == w * destOrg.pixelStep() &&
        runsApart(planar.bandOffsetDifferences(), w * height)) {
        run = w * height;
        lines = 1;
    }
    if (toPlanes) {
        const int32_t* rel = destOrg.bandOffsetDifferences();
        for (int64_t j = 0; j < lines; ++j, source += sourceLine, dest += destLine)
            zebDeinterleave3x8(source, dest, dest + rel[1], dest + rel[2], run);
    } else {
        const int32_t* rel = sourceOrg.bandOffsetDifferences();
        for (int64_t j = 0; j < lines; ++j, source += sourceLine, dest += destLine)
            zebInterleave3x8(source, source + rel[1], source + rel[2], dest, run);
    }
    return true;
}

bool zebUseShuffleSimdForTesting(bool use) {
    // The processor check keeps a request for true from enabling instructions the processor lacks.
    return useSimd().exchange(use && processorHasSsse3());
}
