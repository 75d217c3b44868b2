/*
 * Resamples 8-bit images with 14-bit fixed-point weights, up to four bands of a pixel at a time,
 * through a set of row kernels picked for the processor. The constructor chooses the kernels and
 * builds the tables, so process only reads them. For the interpolating types, resample fetches the
 * input region with a scratch row in front of it. For each output row a vertical kernel blends
 * source rows into scratch entries of four 16-bit lanes, and a horizontal kernel blends those
 * entries into output pixels. The portable kernels at the end spell out the arithmetic lane by
 * lane.
 */
#include "ZebResampleOpU8P3Mmx.h"

#include "ZebResampleKernelSupport.h"
#include "ZebResampleNearest.h"

#include "VxcEnv.h"
#include "ZebError.h"
#include "ZebSimpleDataOrg.h"

#include <algorithm>
#include <cstring>

ZebResampleOpU8P3Mmx::ZebResampleOpU8P3Mmx(const Zeb2DImagePtr& image_, int32_t outWidth_,
                                           int32_t outHeight_, ZebResamplingType::Enum type_,
                                           int32_t minimum, int32_t maximum)
    : ZebResampleOpBase(image_, outWidth_, outHeight_, type_),
      minValue(static_cast<uint16_t>(std::max(minimum, 0))),
      maxValue(static_cast<uint16_t>(std::min(maximum, 255))), m_kernels(nullptr),
      m_kernel(Kernel::SCALAR) {
    // SCALAR cannot fail, so m_kernels is set before the NEAREST return below.
    if (!setKernelForTesting(Kernel::AVX2) && !setKernelForTesting(Kernel::SSE2))
        setKernelForTesting(Kernel::SCALAR);
    if (type == ZebResamplingType::NEAREST)
        return;
    // The BILINEAR and BICUBIC tables step over the input's interleaved pixels.
    const int32_t bands = image && image->dataOrg() ? image->dataOrg()->numBands() : 0;
    tableKey.publish(keyWidth(), keyHeight(), bands);
    // deferTables is not called, so firstTapIndex stays true and the bicubic index names the first
    // tap, floor(x) - 1, unlike in ZebResampleOpT. The bicubic kernels count their taps upward
    // from there.
    if (type == ZebResamplingType::BILINEAR)
        buildMmxBilinearTables(0, 255);
    else if (type == ZebResamplingType::BICUBIC)
        buildMmxBicubicTables(0, 255);
}

ZebResampleOpU8P3Mmx::~ZebResampleOpU8P3Mmx() = default;

// On failure the current kernels stay in place. resample takes the pointer once per call, so a
// switch acts from the next call on.
bool ZebResampleOpU8P3Mmx::setKernelForTesting(Kernel kernel) {
    const ZebMmxRowKernels* chosen = nullptr;
    switch (kernel) {
    case Kernel::SCALAR:
        chosen = &zebMmxScalarKernels();
        break;
    case Kernel::SSE2:
        chosen = zebMmxSse2Kernels();
        break;
    case Kernel::AVX2:
        chosen = zebMmxProcessorHasAvx2() ? zebMmxAvx2Kernels() : nullptr;
        break;
    }
    if (!chosen)
        return false;
    m_kernels = chosen;
    m_kernel = kernel;
    return true;
}

bool ZebResampleOpU8P3Mmx::outputInfo(ZebOpInfo& info, int32_t) {
    if (!outputInfoFrom2DImage(image.get(), info))
        return false;
    if (!vxcMmxAvailable()) {
        info.setError(ZebError(16, "MMX not detected and is required for using ZebResampleOpU8P3Mmx",
                               "ZebResampleOpU8p3Mmx.cpp", 918));
        return false;
    }
    if (!(info.precision() == ZebDataType::UCHAR)) {
        info.setError(ZebError(603, "input datatype must be u8_t", "ZebResampleOpU8p3Mmx.cpp", 924));
        return false;
    }
    if (type == ZebResamplingType::BICUBIC && minValue > maxValue) {
        info.setError(ZebError(
            13, "Min value must not be greater than Max value when using BICUBIC resampling",
            "ZebResampleOpU8p3Mmx.cpp", 932));
        return false;
    }
    if (outWidth < 1 || outHeight < 1) {
        info.setError(ZebError(13, "output width, height, or both cannot be < 1",
                               "ZebResampleOpU8p3Mmx.cpp", __LINE__));
        return false;
    }
    zebDescribeResampledOutput(info, outWidth, outHeight);
    return true;
}

void ZebResampleOpU8P3Mmx::process(const ZebRectBufferPtr& out, int32_t) {
    const ZebRectBufferPtr target = resampleTarget<unsigned char>(out);
    if (!target)
        return;
    // No table exists for any other type.
    if (type < 0 || type >= ZebResamplingType::count)
        throw ZebError(13, "Unrecognized Resample Type", "ZebResampleOpU8p3Mmx.cpp", __LINE__);
    if (type == ZebResamplingType::NEAREST)
        ZebResampleNearest<unsigned char>(image.get(), target, xIndex.get(), yIndex.get(),
                                          xStep.get());
    else
        resample(target, type == ZebResamplingType::BICUBIC);
}

void ZebResampleOpU8P3Mmx::resample(const ZebRectBufferPtr& out, bool bicubic) {
    const ZebSimpleDataOrg& outOrg = zebResampleElements(out, ZebDataType::UCHAR);
    const ZebPixelRect o = out->rect();
    ZebRectBufferPtr in = fetchInput(out, ZebDataType::UCHAR, 8, ZebLayout::PIXEL_INTERLEAVED);
    replicateEdges<unsigned char>(in);
    const ZebSimpleDataOrg& inOrg = zebResampleElements(in, ZebDataType::UCHAR);
    const ZebPixelRect r = in->rect();
    const int32_t taps = bicubic ? 4 : 2;
    // When the reduction is at least the tap count, only the needed source columns are blended,
    // taps entries per output column side by side; otherwise the whole region width is. The limits
    // 2 and 4 must match the table builders, which make xStep count 8-byte scratch entries only
    // below them. Halving 100 columns with BILINEAR takes 2 * 50 = 100 of the 102 entries.
    const bool sparse = widthRatio >= taps;
    // The scratch row holds r.width + 2 entries of four lanes.
    if (sparse && int64_t{taps} * o.width > int64_t{r.width} + 2)
        throw ZebError(3, "The scratch row of the MMX resample is too small",
                       "ZebResampleOpU8p3Mmx.cpp", __LINE__);

    auto* scratch = reinterpret_cast<int16_t*>(in->bufferStart());
    // The entries one past the region, read at zero weight by whole positions.
    std::memset(scratch + 4 * static_cast<intptr_t>(r.width), 0, 16);
    const unsigned char* pixels = in->data();
    const intptr_t line = inOrg.lineStep();
    const intptr_t step = inOrg.pixelStep();
    // Skips the table header: the rounding word, and for BICUBIC also the four clamp words that
    // row.clamp points to.
    const uint64_t* columnWords = xWeights.as<uint64_t>() + (bicubic ? 5 : 1);
    const uint64_t* rowWords = yWeights.as<uint64_t>();
    const ZebMmxRowKernels& k = *m_kernels;

    ZebMmxHorizontalRow row{};
    row.steps = sparse ? nullptr : xStep.get() + o.x;
    row.entriesPerColumn = taps;
    row.words = columnWords + (bicubic ? 2 : 1) * static_cast<intptr_t>(o.x);
    row.flags = bicubic ? xFraction.get() + o.x : nullptr;
    row.clamp = bicubic ? xWeights.as<uint64_t>() + 1 : nullptr;
    row.bandOffsets = outOrg.bandOffsets();
    row.outPixelStep = outOrg.pixelStep();
    // Lanes past the input's bands hold the next pixel's bytes: the output's
    // further bands repeat the input's last one instead.
    const int32_t inBands = inputBands();
    row.storedBands = std::min({outOrg.numBands(), inBands, 4});
    row.count = o.width;
    row.scratch = scratch + (sparse ? 0 : 4 * static_cast<intptr_t>(xIndex[o.x] - r.x));

    for (int32_t j = o.y; j < o.y + o.height; ++j) {
        const unsigned char* first = pixels + (yIndex[j] - r.y) * line;
        if (!bicubic) {
            const uint64_t word = rowWords[j];
            // A fraction below 1/32768 rounds to weight 0. Taking the upper row alone changes
            // nothing then, since (a * 16384 + 8192) >> 14 is a.
            const bool flat = zebMmxLane(word, 1) == 0;
            if (!sparse) {
                k.bilinearVertical(first, line, step, word, flat, scratch, r.width);
            } else {
                // Two entries of four lanes fill 8 values, hence the spacing; the four bicubic
                // entries below fill 16.
                for (int32_t x = o.x; x < o.x + o.width; ++x)
                    k.bilinearVertical(first + (xIndex[x] - r.x) * step, line, step, word, flat,
                                       scratch + 8 * static_cast<intptr_t>(x - o.x), 2);
            }
        } else {
            const uint64_t* words = rowWords + 2 * static_cast<intptr_t>(j);
            const bool flat = yFraction[j] == 0;
            if (!sparse) {
                k.bicubicVertical(first, line, step, words, flat, scratch, r.width);
            } else {
                for (int32_t x = o.x; x < o.x + o.width; ++x)
                    k.bicubicVertical(first + (xIndex[x] - r.x) * step, line, step, words, flat,
                                      scratch + 16 * static_cast<intptr_t>(x - o.x), 4);
            }
        }
        row.out = out->data() + (j - o.y) * outOrg.lineStep();
        if (j + 1 < o.y + o.height)
            zebPrefetchForWriting(row.out + outOrg.lineStep(), o.width * row.outPixelStep);
        if (bicubic)
            k.bicubicHorizontal(row);
        else
            k.bilinearHorizontal(row);
    }
    // This copies a finished band, so it has to follow the loop that stores it.
    zebRepeatLastBand(out, row.storedBands);
}

// ---- The portable row kernels: the lane arithmetic as defined, one lane at a time ----

namespace {

// Half of the weight scale 16384. Added before >> 14 it rounds to nearest with halves going up:
// 0.5 becomes 1, -0.5 becomes 0.
constexpr int32_t kHalf = 8192;

// Bicubic sums leave the byte range, such as 287 for samples 0, 255, 255, 0 at fraction 0.5, so
// lanes stay signed 16-bit between the passes.
int16_t saturate16(int32_t v) {
    return static_cast<int16_t>(std::clamp<int32_t>(v, -32768, 32767));
}

// The clamp in bicubicHorizontal relies on the wrap, because negative lanes reach it as large
// unsigned values: -5 arrives as 65531.
uint16_t addWrap(uint16_t a, uint16_t b) {
    return static_cast<uint16_t>(a + b);
}
uint16_t addSaturate(uint16_t a, uint16_t b) {
    return static_cast<uint16_t>(std::min<uint32_t>(uint32_t{a} + b, 0xFFFF));
}
uint16_t subSaturate(uint16_t a, uint16_t b) {
    return a > b ? static_cast<uint16_t>(a - b) : 0;
}

// Samples 10 and 12 at fraction 0.25 have weights 12288 and 4096, and (122880 + 49152 + 8192) >>
// 14 = 11, the rounded 10.5. Four bytes are read per pixel whatever the band count, so the last
// pixel of the region can need the spare bytes behind it.
void bilinearVertical(const unsigned char* upper, intptr_t line, intptr_t step, uint64_t word,
                      bool flat, int16_t* scratch, int32_t count) {
    const int32_t w0 = zebMmxLane(word, 0);
    const int32_t w1 = zebMmxLane(word, 1);
    for (int32_t c = 0; c < count; ++c, upper += step, scratch += 4) {
        for (int b = 0; b < 4; ++b) {
            const int32_t a = upper[b];
            scratch[b] = flat ? static_cast<int16_t>(a)
                              : static_cast<int16_t>((a * w0 + upper[line + b] * w1 + kHalf) >> 14);
        }
    }
}

void bicubicVertical(const unsigned char* top, intptr_t line, intptr_t step,
                     const uint64_t* words, bool flat, int16_t* scratch, int32_t count) {
    const int32_t v[4] = {zebMmxLane(words[0], 0), zebMmxLane(words[0], 1),
                          zebMmxLane(words[1], 0), zebMmxLane(words[1], 1)};
    for (int32_t c = 0; c < count; ++c, top += step, scratch += 4) {
        for (int b = 0; b < 4; ++b) {
            const unsigned char* s = top + b;
            // top is the first of the four tap rows, so at a whole position the sample itself lies
            // one line further down.
            if (flat) {
                scratch[b] = s[line];
                continue;
            }
            const int32_t sum =
                s[0] * v[0] + s[line] * v[1] + kHalf + s[2 * line] * v[2] + s[3 * line] * v[3];
            scratch[b] = saturate16(sum >> 14);
        }
    }
}

// The cast to uint16_t cuts off the sign bits of a negative lane, which would otherwise be ORed
// into the higher lanes.
uint64_t packLanes(const int32_t (&lanes)[4]) {
    uint64_t packed = 0;
    for (int b = 0; b < 4; ++b)
        packed |= uint64_t{static_cast<uint16_t>(lanes[b])} << (16 * b);
    return packed;
}

void bilinearHorizontal(const ZebMmxHorizontalRow& row) {
    const int16_t* e = row.scratch;
    unsigned char* out = row.out;
    for (int32_t x = 0; x < row.count; ++x, out += row.outPixelStep) {
        const int32_t w0 = zebMmxLane(row.words[x], 0);
        const int32_t w1 = zebMmxLane(row.words[x], 1);
        int32_t lanes[4];
        // The two weights add up to 16384 and the entries lie within 0 to 255, so the result does
        // too and needs no clamp.
        for (int b = 0; b < 4; ++b)
            lanes[b] = w1 == 0 ? e[b] : (e[b] * w0 + e[4 + b] * w1 + kHalf) >> 14;
        zebMmxStore(row, out, packLanes(lanes));
        e = zebMmxNextEntry(row, e, x);
    }
}

void bicubicHorizontal(const ZebMmxHorizontalRow& row) {
    const int16_t* e = row.scratch;
    unsigned char* out = row.out;
    uint16_t clamp[4];
    for (int k = 0; k < 4; ++k)
        clamp[k] = static_cast<uint16_t>(row.clamp[k]);
    for (int32_t x = 0; x < row.count; ++x, out += row.outPixelStep) {
        const uint64_t* w = row.words + 2 * static_cast<intptr_t>(x);
        const int32_t wk[4] = {zebMmxLane(w[0], 0), zebMmxLane(w[0], 1), zebMmxLane(w[1], 0),
                               zebMmxLane(w[1], 1)};
        int32_t lanes[4];
        for (int b = 0; b < 4; ++b) {
            // At a whole position the second tap is the sample. It still passes the clamp, because
            // the vertical pass may have left it outside the byte range.
            int16_t u = e[4 + b];
            if (row.flags[x]) {
                const int32_t sum =
                    e[b] * wk[0] + e[4 + b] * wk[1] + kHalf + e[8 + b] * wk[2] + e[12 + b] * wk[3];
                u = saturate16(sum >> 14);
            }
            // Clamps without branching. After the shift by clamp[0], the saturating add holds
            // large values at 65535, the saturating subtraction holds small ones at 0, and the
            // last add moves the range back. The result starts at clamp[3] and spans at most 65535
            // - clamp[2], so the four steps only work in this order.
            uint16_t v = addWrap(static_cast<uint16_t>(u), clamp[0]);
            v = addSaturate(v, clamp[1]);
            v = subSaturate(v, clamp[2]);
            lanes[b] = addWrap(v, clamp[3]);
        }
        zebMmxStore(row, out, packLanes(lanes));
        e = zebMmxNextEntry(row, e, x);
    }
}

} // namespace

bool zebMmxProcessorHasAvx2() {
#if defined(__x86_64__) || defined(__i386__)
    // Safe before static constructors have run, too.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

// The two horizontal kernels share one signature, so swapping them in this list would still
// compile. The static lasts until the program ends, which matters because m_kernels keeps its
// address.
const ZebMmxRowKernels& zebMmxScalarKernels() {
    static const ZebMmxRowKernels kernels = {bilinearVertical, bicubicVertical, bilinearHorizontal,
                                             bicubicHorizontal};
    return kernels;
}
