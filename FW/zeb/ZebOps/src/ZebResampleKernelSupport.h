// Small pieces the resampling ops share: the output description, the element
// check of their buffers, the rounding of double results and the fixed-point
// arithmetic.
#pragma once

#include "ZebDataType.h"
#include "ZebOp.h"
#include "ZebRectBuffer.h"
#include "ZebSimpleDataOrg.h"

#include <cstdint>
#include <type_traits>

// An op's output described from its input's description in `info`: the
// output size, with the origin moved to (0, 0) only when the size changes.
void zebDescribeResampledOutput(ZebOpInfo& info, int32_t outWidth, int32_t outHeight);

// The buffer's simple organisation, after checking that every band holds
// `type`: ZebError 119 otherwise (a kernel would read or write elements of the
// wrong size), 2 for an organisation that is not simple.
const ZebSimpleDataOrg& zebResampleElements(const ZebRectBufferPtr& buffer, ZebDataType type);

// The input band that output band b reads: the bands an output has beyond
// its input's repeat the input's last band, in every op.
inline int32_t zebSourceBand(int32_t b, int32_t inputBands) {
    return b < inputBands ? b : inputBands - 1;
}

// The bands of `out` from `inputBands` on become copies of band
// inputBands - 1 over its whole rectangle, for a kernel or copy that wrote
// only the input's bands. Nothing happens when `out` has no more bands.
void zebRepeatLastBand(const ZebRectBufferPtr& out, int32_t inputBands);

// Asks for the cache lines of `bytes` bytes from `first` for writing. An
// output tile's rows lie a whole image line apart, too far apart for the
// processor's own prefetch, so every store of a row would otherwise wait for
// its line; asking for the next row while this one is computed hides that.
inline void zebPrefetchForWriting(const unsigned char* first, intptr_t bytes) {
    for (intptr_t at = 0; at < bytes; at += 64)
        __builtin_prefetch(first + at, 1, 3);
}

// A double result as T: for integer T rounded half away from zero (+0.5 or
// -0.5, then truncated toward zero); for float the double converted. The
// caller keeps v within T's range.
template <class T> inline T zebRoundResult(double v) {
    if constexpr (std::is_floating_point_v<T>) {
        return static_cast<T>(v);
    } else {
        return static_cast<T>(static_cast<int32_t>(v >= 0.0 ? v + 0.5 : v - 0.5));
    }
}

// Signed 32-bit fixed-point arithmetic that wraps instead of overflowing:
// inside the data range the scale is chosen so that nothing wraps, and data
// outside it must not make the kernel undefined.
inline int32_t zebWrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t zebWrapSub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t zebWrapMul(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
