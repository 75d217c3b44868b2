// The per-tile copy of every render: a 4096 x 4096 three-band 8-bit buffer
// copied between layouts and element types, beside a plain memcpy of the same
// bytes.
#include "ZebRectBuffer.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr int32_t kSide = 4096;
constexpr int32_t kBands = 3;
// The cast on the first factor makes the whole product 64-bit. It comes to 50,331,648 elements, or
// 48 MiB at one byte each.
constexpr int64_t kElements = int64_t{kSide} * kSide * kBands;

// The memset writes the whole buffer before timing starts, so first-touch page faults stay out of
// the measured loop. The fill is bytewise: a UCHAR element reads 90, while a FLOAT one reads about
// 1.5e16.
ZebRectBufferPtr makeBuffer(ZebLayout layout, ZebDataType type) {
    ZebRectBufferPtr buffer(
        new ZebRectBuffer(ZebPixelRect(0, 0, kSide, kSide), kBands, layout, type));
    std::memset(buffer->data(), 0x5A, static_cast<size_t>(buffer->dataBuffer()->size()));
    return buffer;
}

// Both buffers are built once and reused by every iteration, so only the copy is timed, not
// allocation or filling.
void copyBetween(benchmark::State& state, ZebLayout fromLayout, ZebDataType fromType,
                 ZebLayout toLayout, ZebDataType toType) {
    ZebRectBufferPtr source = makeBuffer(fromLayout, fromType);
    ZebRectBufferPtr dest = makeBuffer(toLayout, toType);
    const ZebPixelRect all(0, 0, kSide, kSide);
    for (auto _ : state) {
        dest->copyFrom(*source, all);
        // Nothing reads the destination afterwards. Exposing its pointer and clobbering memory
        // make the compiler treat the writes as observed, so it can't drop the copy.
        benchmark::DoNotOptimize(dest->data());
        benchmark::ClobberMemory();
    }
    // Bytes are counted at the source's element size, whatever the destination writes: UCHAR to
    // FLOAT counts 48 MiB a pass, FLOAT to UCHAR 192 MiB. Compare conversions by items per second,
    // which is independent of type.
    state.SetBytesProcessed(state.iterations() * kElements * fromType.size());
    state.SetItemsProcessed(state.iterations() * kElements);
}

void BM_Memcpy(benchmark::State& state) {
    std::vector<unsigned char> source(static_cast<size_t>(kElements), 0x5A);
    // Value-initialisation zeroes this vector, so its pages are also touched before the loop.
    std::vector<unsigned char> dest(static_cast<size_t>(kElements));
    for (auto _ : state) {
        std::memcpy(dest.data(), source.data(), source.size());
        benchmark::DoNotOptimize(dest.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kElements);
    state.SetItemsProcessed(state.iterations() * kElements);
}

void BM_SameLayoutInterleaved(benchmark::State& state) {
    copyBetween(state, ZebLayout::PIXEL_INTERLEAVED, ZebDataType::UCHAR,
                ZebLayout::PIXEL_INTERLEAVED, ZebDataType::UCHAR);
}

void BM_InterleavedToBandSequential(benchmark::State& state) {
    copyBetween(state, ZebLayout::PIXEL_INTERLEAVED, ZebDataType::UCHAR, ZebLayout::BAND_SEQUENTIAL,
                ZebDataType::UCHAR);
}

void BM_BandSequentialToInterleaved(benchmark::State& state) {
    copyBetween(state, ZebLayout::BAND_SEQUENTIAL, ZebDataType::UCHAR, ZebLayout::PIXEL_INTERLEAVED,
                ZebDataType::UCHAR);
}

void BM_UcharToShortInterleaved(benchmark::State& state) {
    copyBetween(state, ZebLayout::PIXEL_INTERLEAVED, ZebDataType::UCHAR,
                ZebLayout::PIXEL_INTERLEAVED, ZebDataType::SHORT);
}

// Layout and element type both change here; BM_InterleavedToBandSequential gives the same layout
// change without the conversion.
void BM_UcharToFloatBandSequential(benchmark::State& state) {
    copyBetween(state, ZebLayout::PIXEL_INTERLEAVED, ZebDataType::UCHAR, ZebLayout::BAND_SEQUENTIAL,
                ZebDataType::FLOAT);
}

void BM_FloatToUcharInterleaved(benchmark::State& state) {
    copyBetween(state, ZebLayout::PIXEL_INTERLEAVED, ZebDataType::FLOAT,
                ZebLayout::PIXEL_INTERLEAVED, ZebDataType::UCHAR);
}

} // namespace

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SameLayoutInterleaved)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InterleavedToBandSequential)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BandSequentialToInterleaved)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UcharToShortInterleaved)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UcharToFloatBandSequential)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloatToUcharInterleaved)->Unit(benchmark::kMillisecond);
