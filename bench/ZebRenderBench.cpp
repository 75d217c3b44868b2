// The synchronous sink render of a 4096 x 4096 three-band 8-bit image of
// 128 x 128 tiles into a buffer, with one item and with one item per tile
// (1,024 items), and the same per tile with the sink's threading on every
// core, beside memcpy of the same 48 MiB in the same run. Then 64 tiles whose
// op only sleeps 5 ms, rendered on one thread and on 8 workers: what the
// threaded render gains when the tiles of one image are computed at once.
//
// The source's tiles adopt blocks of memory filled beforehand, the way the
// memory source's tiles adopt views of the caller's bitmap, so what the
// figures add to memcpy is the render itself: items, dependencies, tile
// creation and lookup, and the sink's copy out of the tiles.
#include "ZebImageSinkTestSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int32_t kSide = 4096;
constexpr int32_t kTile = 128;
constexpr int32_t kBands = 3;
constexpr size_t kBytes = static_cast<size_t>(kSide) * kSide * kBands;

// One block of tile memory per tile, filled with one byte per tile.
using TileBlocks = std::vector<std::vector<uint8_t>>;

constexpr int32_t kTilesAcross = kSide / kTile;

std::shared_ptr<TileBlocks> makeBlocks() {
    auto blocks = std::make_shared<TileBlocks>();
    for (int32_t i = 0; i < kTilesAcross * kTilesAcross; ++i)
        blocks->emplace_back(static_cast<size_t>(kTile) * kTile * kBands,
                             static_cast<uint8_t>(i / kTilesAcross + i % kTilesAcross));
    return blocks;
}

class AdoptingOp final : public ZebImageOp {
public:
    AdoptingOp(const ZebDataOrgPtr& org, std::shared_ptr<TileBlocks> blocks)
        : m_org(org), m_blocks(std::move(blocks)) {}
    bool outputInfo(ZebOpInfo& info, int32_t) override {
        info.setWidth(kSide);
        info.setHeight(kSide);
        info.setDataOrg(ZebDataOrgPtr(m_org->clone()));
        return true;
    }
    void process(const ZebRectBufferPtr& buffer, int32_t) override {
        const ZebPixelRect rect = buffer->rect();
        const size_t index = static_cast<size_t>(rect.y / kTile) * kTilesAcross + rect.x / kTile;
        buffer->adoptBuffer((*m_blocks)[index].data(), false);
    }

private:
    ZebDataOrgPtr m_org;
    std::shared_ptr<TileBlocks> m_blocks;
};

class BlockSource final : public ZebOperation {
public:
    BlockSource() : ZebOperation(nullptr, "out"), m_blocks(makeBlocks()) {}
    BlockSource(const BlockSource& other)
        : VxcRefCount<VxcMutex>(), ZebTransform(other), ZebOperation(other),
          m_blocks(other.m_blocks) {}
    ZebTransformPtr clone() const override { return ZebTransformPtr(new BlockSource(*this)); }
    void setupTransform() override {
        primaryImageOutput()->setAttributes(
            true, VxcSmartPtr<ZebXyCoordSpace>(new ZebXyCoordSpace(kSide, kSide)),
            ConstVxcSmartPtr<ZebColorSpace>(), organisation());
        setStatusOK();
    }
    ZebImageOpPtr createOp(const ZebTileId&, int32_t) override {
        return ZebImageOpPtr(new AdoptingOp(organisation(), m_blocks));
    }

private:
    static ZebDataOrgPtr organisation() {
        return ZebDataOrgPtr(new ZebSimpleDataOrg(kTile, kTile, ZebDataType::UCHAR, kBands,
                                                  ZebLayout::PIXEL_INTERLEAVED));
    }

    std::shared_ptr<TileBlocks> m_blocks;
};

void BM_Memcpy48MiB(benchmark::State& state) {
    std::vector<uint8_t> from(kBytes, 1), to(kBytes, 0);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), kBytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBytes);
}

int32_t hardwareThreads() {
    const unsigned n = std::thread::hardware_concurrency();
    return n ? static_cast<int32_t>(n) : 1;
}

void renderThroughRegionSink(benchmark::State& state, bool itemPerTile, int32_t workers = 0) {
    VxcSmartPtr<BlockSource> source(new BlockSource);
    ZebBufferSinkPtr sink(new ZebBufferSink(kSide, kSide, kBands));
    sink->splitByTile = itemPerTile;
    if (workers > 0)
        sink->setThreading(true, workers, 0);
    sink->connectPrimaryInput(source->primaryOutput());
    sink->render(ZebDataDescPtr(), zebDefaultRenderContext); // first touch of the buffer
    for (auto _ : state) {
        sink->render(ZebDataDescPtr(), zebDefaultRenderContext);
        benchmark::DoNotOptimize(sink->pixels().data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBytes);
    if (sink->pixels()[kBytes - 1] != ((kSide / kTile - 1) * 2 & 0xFF))
        state.SkipWithError("wrong pixels");
}

void BM_RenderOneItem(benchmark::State& state) {
    renderThroughRegionSink(state, false);
}

void BM_RenderItemPerTile(benchmark::State& state) {
    renderThroughRegionSink(state, true);
}

void BM_RenderItemPerTileThreaded(benchmark::State& state) {
    renderThroughRegionSink(state, true, hardwareThreads());
}

// 8 x 8 tiles of 128 x 128 pixels, one band, whose op sleeps 5 ms a tile.
constexpr int32_t kSleepingSide = 1024;
constexpr auto kSleep = std::chrono::milliseconds(5);

class SleepingOp final : public ZebImageOp {
public:
    explicit SleepingOp(const ZebDataOrgPtr& org) : m_org(org) {}
    bool outputInfo(ZebOpInfo& info, int32_t) override {
        info.setWidth(kSleepingSide);
        info.setHeight(kSleepingSide);
        info.setDataOrg(ZebDataOrgPtr(m_org->clone()));
        return true;
    }
    void process(const ZebRectBufferPtr& buffer, int32_t) override {
        std::this_thread::sleep_for(kSleep);
        buffer->data();
    }

private:
    ZebDataOrgPtr m_org;
};

class SleepingSource final : public ZebOperation {
public:
    SleepingSource() : ZebOperation(nullptr, "out") {}
    SleepingSource(const SleepingSource& other)
        : VxcRefCount<VxcMutex>(), ZebTransform(other), ZebOperation(other) {}
    ZebTransformPtr clone() const override { return ZebTransformPtr(new SleepingSource(*this)); }
    void setupTransform() override {
        primaryImageOutput()->setAttributes(
            true, VxcSmartPtr<ZebXyCoordSpace>(new ZebXyCoordSpace(kSleepingSide, kSleepingSide)),
            ConstVxcSmartPtr<ZebColorSpace>(), organisation());
        setStatusOK();
    }
    ZebImageOpPtr createOp(const ZebTileId&, int32_t) override {
        return ZebImageOpPtr(new SleepingOp(organisation()));
    }

private:
    static ZebDataOrgPtr organisation() {
        return ZebDataOrgPtr(
            new ZebSimpleDataOrg(kTile, kTile, ZebDataType::UCHAR, 1, ZebLayout::PIXEL_INTERLEAVED));
    }
};

// One item per tile; every render computes the 64 tiles again.
void renderSleepingTiles(benchmark::State& state, int32_t workers) {
    VxcSmartPtr<SleepingSource> source(new SleepingSource);
    ZebBufferSinkPtr sink(new ZebBufferSink(kSleepingSide, kSleepingSide, 1));
    sink->splitByTile = true;
    if (workers > 0)
        sink->setThreading(true, workers, 0);
    sink->connectPrimaryInput(source->primaryOutput());
    for (auto _ : state) {
        sink->render(ZebDataDescPtr(), zebDefaultRenderContext);
        benchmark::ClobberMemory();
    }
}

void BM_SleepingTilesOneThread(benchmark::State& state) {
    renderSleepingTiles(state, 0);
}

void BM_SleepingTilesEightWorkers(benchmark::State& state) {
    renderSleepingTiles(state, 8);
}

} // namespace

BENCHMARK(BM_Memcpy48MiB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderOneItem)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderItemPerTile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderItemPerTileThreaded)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SleepingTilesOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SleepingTilesEightWorkers)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
