// The MMX resampling op's row kernels (portable scalar, SSE2, AVX2) on a
// 24-bit image, beside memcpy of the output's bytes in the same run.
#include "ZebResampleOpU8P3Mmx.h"

#include "Zeb2DImage.h"
#include "ZebOp.h"
#include "ZebRectBuffer.h"
#include "ZebSimpleDataOrg.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

// Times whole-image resampling, one process() call per iteration, with plain memcpy as the
// yardstick. MemoryOp supplies the source pixels, inputImage() wraps it in one image that the
// resampling runs share, and kernels() lays out their arguments. Both benchmarks count output
// pixels as items, so their rates compare directly at equal widths.
constexpr int32_t kInWidth = 2048;
constexpr int32_t kInHeight = 1536;
constexpr int32_t kBands = 3;

// Serves a fixed random image from memory.
class MemoryOp : public ZebImageOp {
public:
    MemoryOp() : m_pixels(static_cast<size_t>(kInWidth) * kInHeight * kBands) {
        // The constant seed gives the same pixels in each run, so timings stay comparable.
        std::mt19937 random(1);
        for (unsigned char& p : m_pixels)
            p = static_cast<unsigned char>(random());
        m_org = new ZebSimpleDataOrg(kInWidth, kInHeight, ZebDataType::UCHAR, kBands,
                                     ZebLayout::PIXEL_INTERLEAVED);
        // The buffer is handed m_pixels' own storage; the vector has its full size by now and must
        // not be resized later.
        m_buffer = new ZebRectBuffer(kInWidth, kInHeight, kBands, ZebLayout::PIXEL_INTERLEAVED,
                                     ZebDataType::UCHAR, m_pixels.data(), false);
    }
    bool outputInfo(ZebOpInfo& info, int32_t) override {
        info.setWidth(kInWidth);
        info.setHeight(kInHeight);
        info.setDataOrg(m_org);
        return true;
    }
    void process(const ZebRectBufferPtr& buffer, int32_t) override {
        buffer->copyFrom(*m_buffer, buffer->rect());
    }

private:
    std::vector<unsigned char> m_pixels;
    ZebDataOrgPtr m_org;
    ZebRectBufferPtr m_buffer;
};

Zeb2DImagePtr inputImage() {
    // Built on the first call only; the tile request below thus happens before a timed loop
    // starts.
    static Zeb2DImagePtr image = [] {
        Zeb2DImagePtr made(new Zeb2DImage(ZebTileId(0, 0, kInWidth, kInHeight),
                                          ZebImageOpPtr(new MemoryOp), nullptr));
        made->setHoldAllTiles(true);
        made->getTile(0, 0);
        return made;
    }();
    return image;
}

// range(0): kernel, range(1): type, range(2): output width (height in
// proportion).
void BM_MmxResample(benchmark::State& state) {
    const auto kernel = static_cast<ZebResampleOpU8P3Mmx::Kernel>(state.range(0));
    const auto type = static_cast<ZebResamplingType::Enum>(state.range(1));
    const auto width = static_cast<int32_t>(state.range(2));
    // Multiplying first matters: 1024 * 1536 / 2048 is 768, while 1024 / 2048 would truncate to 0.
    const int32_t height = width * kInHeight / kInWidth;
    VxcSmartPtr<ZebResampleOpU8P3Mmx> op(
        new ZebResampleOpU8P3Mmx(inputImage(), width, height, type, 0, 255));
    // A refused kernel ends this run before its loop; the other argument sets still run.
    if (!op->setKernelForTesting(kernel)) {
        state.SkipWithError("kernel not available on this processor");
        return;
    }
    // Allocated once, outside the loop, so that its cost is not timed.
    ZebRectBufferPtr out(new ZebRectBuffer(ZebPixelRect(0, 0, width, height), kBands,
                                           ZebLayout::PIXEL_INTERLEAVED, ZebDataType::UCHAR));
    for (auto _ : state) {
        op->process(out, 0);
        benchmark::DoNotOptimize(out->data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t{width} * height);
}

// memcpy of the same output bytes.
void BM_Memcpy(benchmark::State& state) {
    const auto width = static_cast<int32_t>(state.range(0));
    // Must follow the same height formula as BM_MmxResample: width 1024 gives 1024 * 768 * 3 =
    // 2359296 bytes.
    const size_t bytes = static_cast<size_t>(width) * (width * kInHeight / kInWidth) * kBands;
    std::vector<unsigned char> from(bytes, 1), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t{width} * (width * kInHeight / kInWidth));
}

void kernels(benchmark::internal::Benchmark* b) {
    b->ArgNames({"kernel", "type", "width"});
    // Twelve runs: one width halves the input, the other enlarges it 1.5 times. The kernel varies
    // fastest, which lists rival kernels side by side.
    for (int64_t width : {1024, 3072})
        for (int64_t type : {1, 2})
            for (int64_t kernel : {0, 1, 2})
                b->Args({kernel, type, width});
}

} // namespace

// Keep these widths equal to those in kernels(), or a resampling row loses its memcpy counterpart.
BENCHMARK(BM_Memcpy)->Arg(1024)->Arg(3072)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MmxResample)->Apply(kernels)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
