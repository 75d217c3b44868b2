// The bitmap stretch's graph, MemSource -> Resample -> MemSink, resizing a
// 2048 x 2048 image to 4096 x 5120 by nearest, bilinear and bicubic
// interpolation, for the bridge's two shapes (three 8-bit bands; one 16-bit
// signed band), beside cv::resize of the same data in the same run:
//   Alloc     the sink allocates its buffer (the bridge's road) / a new cv::Mat
//   Prealloc  the sink renders into a buffer made once / a Mat made once
//   Threaded  the sink's items on worker threads on every core / OpenCV on
//             every core
// Without OpenCV only our own figures are measured.
#include "ZebMemorySinkOperation.h"
#include "ZebMemorySourceOperation.h"
#include "ZebResampleOperation.h"

#include "ZebDataType.h"
#include "ZebRectBuffer.h"

#include "VxcMutex.h"

#include <benchmark/benchmark.h>

#if VX_BENCH_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <set>
#include <thread>
#include <vector>

namespace {

constexpr int32_t kInWidth = 2048;
constexpr int32_t kInHeight = 2048;
constexpr int32_t kOutWidth = 4096;
constexpr int32_t kOutHeight = 5120;

enum class Shape { Colour, Packed }; // 3 x 8-bit; 1 x 16-bit signed

int32_t bandsOf(Shape shape) {
    return shape == Shape::Colour ? 3 : 1;
}
ZebDataType typeOf(Shape shape) {
    return shape == Shape::Colour ? ZebDataType::UCHAR : ZebDataType::SHORT;
}
size_t elementSize(Shape shape) {
    return shape == Shape::Colour ? 1 : 2;
}

// The source pixels of a shape, made once.
std::vector<unsigned char>& sourcePixels(Shape shape) {
    static std::vector<unsigned char> pixels[2];
    std::vector<unsigned char>& p = pixels[static_cast<int>(shape)];
    if (p.empty()) {
        p.resize(size_t{kInWidth} * kInHeight * bandsOf(shape) * elementSize(shape));
        std::mt19937 random(7);
        for (unsigned char& v : p)
            v = static_cast<unsigned char>(random());
    }
    return p;
}

unsigned hardwareThreads() {
    const unsigned n = std::thread::hardware_concurrency();
    return n ? n : 1;
}

// A memory sink that adds up the time its items spend filling the buffer
// (on every worker at once in the threaded render) and records the threads
// that fill, under a lock of its own so that the fills themselves still run
// at the same time.
class TimedMemorySink final : public ZebMemorySinkOperation {
public:
    using ZebMemorySinkOperation::ZebMemorySinkOperation;
    void renderItem(ZebSinkRenderedItem& item) override {
        const auto start = std::chrono::steady_clock::now();
        ZebMemorySinkOperation::renderItem(item);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        VxcMutexLock guard(statsLock);
        fillingSeconds += seconds;
        threads.insert(std::this_thread::get_id());
    }
    // Item and dependency generation, on the rendering thread.
    void prepareRender(ZebDataDescPtr& descriptor) override {
        const auto start = std::chrono::steady_clock::now();
        ZebMemorySinkOperation::prepareRender(descriptor);
        preparingSeconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    static VxcMutex statsLock;
    static double fillingSeconds;
    static double preparingSeconds;
    // The threads that rendered items.
    static std::set<std::thread::id> threads;
};
VxcMutex TimedMemorySink::statsLock;
double TimedMemorySink::fillingSeconds = 0;
double TimedMemorySink::preparingSeconds = 0;
std::set<std::thread::id> TimedMemorySink::threads;

// One stretch as the bridge does it: the three-node graph over the caller's
// pixels, rendered synchronously, then released.
void stretch(Shape shape, ZebResamplingType::Enum type, const ZebRectBufferPtr& target,
             bool threaded) {
    ZebRectBufferPtr wrapped(new ZebRectBuffer(kInWidth, kInHeight, bandsOf(shape),
                                               ZebLayout::PIXEL_INTERLEAVED, typeOf(shape),
                                               sourcePixels(shape).data(), false));
    ZebTransformPtr source(new ZebMemorySourceOperation(wrapped));
    VxcSmartPtr<ZebResampleOperation> resample(new ZebResampleOperation(source, 1.0, type));
    resample->setSize(ZebValue(kOutWidth, ZEB_UNIT_PIXEL), ZebValue(kOutHeight, ZEB_UNIT_PIXEL),
                      ZebResamplingMode::SCALEXY);
    VxcSmartPtr<ZebMemorySinkOperation> sink(
        new TimedMemorySink(ZebTransformPtr(resample.get()), target));
    if (threaded)
        sink->setThreading(true, static_cast<int32_t>(hardwareThreads()), THREAD_PRIORITY_NORMAL);
    sink->render(ZebDataDescPtr(), zebDefaultRenderContext);
    benchmark::DoNotOptimize(sink->getBuffer()->data());
}

ZebRectBufferPtr preallocated(Shape shape) {
    ZebRectBufferPtr buffer(new ZebRectBuffer(ZebPixelRect(0, 0, kOutWidth, kOutHeight),
                                              bandsOf(shape), ZebLayout::PIXEL_INTERLEAVED,
                                              typeOf(shape)));
    buffer->allocate();
    return buffer;
}

void setBytes(benchmark::State& state, Shape shape) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kOutWidth * kOutHeight *
                            bandsOf(shape) * static_cast<int64_t>(elementSize(shape)));
}

template <Shape shape, ZebResamplingType::Enum type> void BM_ZebAlloc(benchmark::State& state) {
    for (auto _ : state)
        stretch(shape, type, ZebRectBufferPtr(), false);
    setBytes(state, shape);
}

template <Shape shape, ZebResamplingType::Enum type> void BM_ZebPrealloc(benchmark::State& state) {
    ZebRectBufferPtr target = preallocated(shape);
    for (auto _ : state)
        stretch(shape, type, target, false);
    setBytes(state, shape);
}

template <Shape shape, ZebResamplingType::Enum type> void BM_ZebThreaded(benchmark::State& state) {
    ZebRectBufferPtr target = preallocated(shape);
    TimedMemorySink::fillingSeconds = 0;
    TimedMemorySink::preparingSeconds = 0;
    size_t itemThreads = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        TimedMemorySink::threads.clear();
        stretch(shape, type, target, true);
        itemThreads += TimedMemorySink::threads.size();
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The items' filling time, added over the workers, over the wall time
    // (above 1 when items fill at once).
    state.counters["fill_share"] = TimedMemorySink::fillingSeconds / seconds;
    // The share spent generating the items and their dependencies first.
    state.counters["prepare_share"] = TimedMemorySink::preparingSeconds / seconds;
    // Workers that rendered items, per render: a worker that finds no ready
    // item ends at once.
    state.counters["item_threads"] =
        static_cast<double>(itemThreads) / static_cast<double>(state.iterations());
    setBytes(state, shape);
}

#if VX_BENCH_HAVE_OPENCV
int cvTypeOf(Shape shape) {
    return shape == Shape::Colour ? CV_8UC3 : CV_16SC1;
}

int cvInterpolation(ZebResamplingType::Enum type) {
    return type == ZebResamplingType::NEAREST    ? cv::INTER_NEAREST
           : type == ZebResamplingType::BILINEAR ? cv::INTER_LINEAR
                                                 : cv::INTER_CUBIC;
}

cv::Mat cvSource(Shape shape) {
    return cv::Mat(kInHeight, kInWidth, cvTypeOf(shape), sourcePixels(shape).data());
}

template <Shape shape, ZebResamplingType::Enum type> void BM_CvAlloc(benchmark::State& state) {
    cv::setNumThreads(1);
    const cv::Mat src = cvSource(shape);
    for (auto _ : state) {
        cv::Mat dst;
        cv::resize(src, dst, cv::Size(kOutWidth, kOutHeight), 0, 0, cvInterpolation(type));
        benchmark::DoNotOptimize(dst.data);
    }
    setBytes(state, shape);
}

template <Shape shape, ZebResamplingType::Enum type> void BM_CvPrealloc(benchmark::State& state) {
    cv::setNumThreads(1);
    const cv::Mat src = cvSource(shape);
    cv::Mat dst(kOutHeight, kOutWidth, cvTypeOf(shape));
    for (auto _ : state) {
        cv::resize(src, dst, cv::Size(kOutWidth, kOutHeight), 0, 0, cvInterpolation(type));
        benchmark::DoNotOptimize(dst.data);
    }
    setBytes(state, shape);
}

template <Shape shape, ZebResamplingType::Enum type> void BM_CvThreaded(benchmark::State& state) {
    cv::setNumThreads(static_cast<int>(hardwareThreads()));
    const cv::Mat src = cvSource(shape);
    cv::Mat dst(kOutHeight, kOutWidth, cvTypeOf(shape));
    for (auto _ : state) {
        cv::resize(src, dst, cv::Size(kOutWidth, kOutHeight), 0, 0, cvInterpolation(type));
        benchmark::DoNotOptimize(dst.data);
    }
    cv::setNumThreads(1);
    setBytes(state, shape);
}
#endif

constexpr auto C = Shape::Colour;
constexpr auto P = Shape::Packed;
constexpr auto N = ZebResamplingType::NEAREST;
constexpr auto L = ZebResamplingType::BILINEAR;
constexpr auto Q = ZebResamplingType::BICUBIC;

// Each of our figures beside its OpenCV peer, in the same run.
#if VX_BENCH_HAVE_OPENCV
#define VX_PEERS(shape, type)                                                                      \
    BENCHMARK(BM_ZebAlloc<shape, type>)->Unit(benchmark::kMillisecond)->UseRealTime();             \
    BENCHMARK(BM_CvAlloc<shape, type>)->Unit(benchmark::kMillisecond)->UseRealTime();              \
    BENCHMARK(BM_ZebPrealloc<shape, type>)->Unit(benchmark::kMillisecond)->UseRealTime();          \
    BENCHMARK(BM_CvPrealloc<shape, type>)->Unit(benchmark::kMillisecond)->UseRealTime();           \
    BENCHMARK(BM_ZebThreaded<shape, type>)->Unit(benchmark::kMillisecond)->UseRealTime();          \
    BENCHMARK(BM_CvThreaded<shape, type>)->Unit(benchmark::kMillisecond)->UseRealTime()
#else
#define VX_PEERS(shape, type)                                                                      \
    BENCHMARK(BM_ZebAlloc<shape, type>)->Unit(benchmark::kMillisecond)->UseRealTime();             \
    BENCHMARK(BM_ZebPrealloc<shape, type>)->Unit(benchmark::kMillisecond)->UseRealTime();          \
    BENCHMARK(BM_ZebThreaded<shape, type>)->Unit(benchmark::kMillisecond)->UseRealTime()
#endif

VX_PEERS(C, N);
VX_PEERS(C, L);
VX_PEERS(C, Q);
VX_PEERS(P, N);
VX_PEERS(P, L);
VX_PEERS(P, Q);

} // namespace

BENCHMARK_MAIN();
