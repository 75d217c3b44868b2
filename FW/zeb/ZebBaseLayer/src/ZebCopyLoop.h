// The element copy and conversion loops of the rectangle-buffer copier: one
// loop body over a source and a destination element type, with the loop
// nest chosen once per call. Used only by ZebRectBufferCopier.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

// One axis of a copy: positions, signed byte steps on each side, and the
// ordering key (the magnitude of the source step).
struct CopyAxis {
    int32_t count;
    int32_t sourceStep;
    int32_t destStep;
    int32_t key;
};

// What is added after a completed inner (or middle) loop to reach the first
// element of the next position of the enclosing axis.
struct CopySkips {
    int32_t sourceInner;
    int32_t sourceOuter;
    int32_t destInner;
    int32_t destOuter;
};

// Bit set: 1 source inner skip, 2 source outer skip, 4 destination inner
// skip, 8 destination outer skip (each set when that skip is not 0).
using CopyLoopShape = int32_t;

// Reorders x, y, z in place (x innermost, z outermost; axes of count 1 go
// outermost) and returns the shape, filling `skips`.
CopyLoopShape classifyLoops(CopyAxis& x, CopyAxis& y, CopyAxis& z, CopySkips& skips);

namespace zebcopy {

// Floating-point values go to integers truncated toward zero to 64 bits and
// then keep their low bits. NaN and values outside the 64-bit range give
// 0x8000000000000000 (the processor's "integer indefinite" value), so every
// 8-, 16- and 32-bit destination receives 0 for them.
template <class F> inline int64_t truncateToInt64(F value) {
    const double v = static_cast<double>(value);
    if (!(v >= -9223372036854775808.0 && v < 9223372036854775808.0))
        return INT64_MIN;
    return static_cast<int64_t>(v);
}

// One element of S as D: integers narrow to their low bits and widen by the
// source's signedness; integers go to floating point rounded to nearest;
// floating point goes to integers through truncateToInt64. Never clamps.
template <class D, class S> inline D convertElement(S value) {
    if constexpr (std::is_floating_point_v<S> && std::is_integral_v<D>)
        return static_cast<D>(truncateToInt64(value));
    else
        return static_cast<D>(value);
}

// `count` elements, the source advancing by `sourceStep` bytes, the
// destination by `destStep`. Elements are moved through memcpy so that
// buffers at any byte offset are read without misaligned access.
template <class S, class D>
inline void copyRun(unsigned char*& dest, const unsigned char*& source, int64_t count,
                    int32_t sourceStep, int32_t destStep) {
    if (sourceStep == static_cast<int32_t>(sizeof(S)) &&
        destStep == static_cast<int32_t>(sizeof(D))) {
        // Contiguous on both sides: fixed steps the compiler can vectorise.
        for (int64_t i = 0; i < count; ++i) {
            S s;
            std::memcpy(&s, source + i * static_cast<int64_t>(sizeof(S)), sizeof(S));
            const D d = convertElement<D>(s);
            std::memcpy(dest + i * static_cast<int64_t>(sizeof(D)), &d, sizeof(D));
        }
        source += count * static_cast<int64_t>(sizeof(S));
        dest += count * static_cast<int64_t>(sizeof(D));
        return;
    }
    for (int64_t i = 0; i < count; ++i) {
        S s;
        std::memcpy(&s, source, sizeof(S));
        const D d = convertElement<D>(s);
        std::memcpy(dest, &d, sizeof(D));
        source += sourceStep;
        dest += destStep;
    }
}

} // namespace zebcopy

// Copies the region the three axes describe (given as pixels, lines, bands;
// reordered in place), converting each element from S to D. Raises nothing;
// the caller guarantees that every address lies inside its buffer.
template <class S, class D>
void copyLoop(CopyAxis& pixels, CopyAxis& lines, CopyAxis& bands, unsigned char* dest,
              const unsigned char* source) {
    CopySkips skips{};
    const CopyLoopShape shape = classifyLoops(pixels, lines, bands, skips);
    const CopyAxis& x = pixels;
    const int64_t nx = x.count;
    const int64_t ny = lines.count;
    const int64_t nz = bands.count;
    if (nx <= 0 || ny <= 0 || nz <= 0)
        return;
    const bool innerMerged = (shape & (1 | 4)) == 0;
    const bool outerMerged = (shape & (2 | 8)) == 0;
    if (innerMerged && outerMerged) {
        zebcopy::copyRun<S, D>(dest, source, nx * ny * nz, x.sourceStep, x.destStep);
    } else if (innerMerged) {
        for (int64_t k = 0; k < nz; ++k) {
            zebcopy::copyRun<S, D>(dest, source, nx * ny, x.sourceStep, x.destStep);
            source += skips.sourceOuter;
            dest += skips.destOuter;
        }
    } else if (outerMerged) {
        for (int64_t j = 0; j < ny * nz; ++j) {
            zebcopy::copyRun<S, D>(dest, source, nx, x.sourceStep, x.destStep);
            source += skips.sourceInner;
            dest += skips.destInner;
        }
    } else {
        for (int64_t k = 0; k < nz; ++k) {
            for (int64_t j = 0; j < ny; ++j) {
                zebcopy::copyRun<S, D>(dest, source, nx, x.sourceStep, x.destStep);
                source += skips.sourceInner;
                dest += skips.destInner;
            }
            source += skips.sourceOuter;
            dest += skips.destOuter;
        }
    }
}
