// The "MemSink" transform: the buffer it allocates, its split into tile-sized
// pieces, its checks of a caller's buffer, a request larger than that buffer,
// and a fill that fails.
#include "ZebTransformsTestSupport.h"

#include "ResampleTestSupport.h"
#include "ZebErrorExpect.h"

#include "ZebColorSpaceFamily.h"
#include "ZebImageRenderParmsDesc.h"
#include "ZebInputRgnSinkRenderedItem.h"
#include "ZebRenderContext.h"
#include "ZebXySimpleRegion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

// Holds the ops computing behind it until it is opened, and tells when the
// first one is inside.
struct ProcessGate {
    // Guards both flags. One condition variable serves both directions, so each waiter tests its
    // own flag in a predicate and ignores a wake-up meant for the other.
    std::mutex mutex;
    std::condition_variable changed;
    bool inside = false;
    bool open = false;

    // Marks the arrival, then waits for the gate to open. The wait gives up the mutex, so other
    // ops can enter and the test can look at the flags. Its result is dropped: after five seconds
    // the op goes on computing, so a test that fails to open the gate does not hang here. Once
    // open is set, later calls go straight through.
    void pass() {
        std::unique_lock<std::mutex> hold(mutex);
        inside = true;
        changed.notify_all();
        changed.wait_for(hold, std::chrono::seconds(5), [this] { return open; });
    }
    // Returns the flag as it stands when the wait ends, so false means that no op arrived within
    // five seconds. The flag is not reset, so an op that arrived before this call counts too.
    bool waitInside() {
        std::unique_lock<std::mutex> hold(mutex);
        return changed.wait_for(hold, std::chrono::seconds(5), [this] { return inside; });
    }
    // The flag changes under the mutex, so a waiter cannot miss the notification between testing
    // its predicate and going to sleep. It stays set, which lets the remaining tiles through
    // without another call.
    void release() {
        const std::lock_guard<std::mutex> hold(mutex);
        open = true;
        changed.notify_all();
    }
};

class GatedOp final : public CallerBufferOp<unsigned char> {
public:
    GatedOp(RefImage<unsigned char>& pixels, int32_t tileWidth, int32_t tileHeight,
            ProcessGate& gate)
        : CallerBufferOp<unsigned char>(pixels, ZebLayout::PIXEL_INTERLEAVED, tileWidth,
                                        tileHeight),
          m_gate(gate) {}
    void process(const ZebRectBufferPtr& buffer, int32_t band) override {
        // Waiting before the base class computes means that this op has written nothing to the
        // buffer while it is held.
        m_gate.pass();
        CallerBufferOp<unsigned char>::process(buffer, band);
    }

private:
    // A reference, so the gate has to outlive the op, and with it any render that uses the source.
    ProcessGate& m_gate;
};

// What the ops of a source computed: each rectangle, and whether it was
// computed straight into the memory of `target` (a sink's buffer).
struct ProcessLog {
    std::mutex mutex;
    // Null turns the counting off; the rectangles are still recorded.
    const unsigned char* target = nullptr;
    std::vector<ZebPixelRect> rects;
    int32_t intoTarget = 0;

    // Under the log's lock: the fixture's op counts its calls unguarded.
    template <class Process> void record(const ZebRectBuffer& buffer, Process&& process) {
        // The lock is held through the computation as well as the bookkeeping, so ops on different
        // threads compute one after the other.
        const std::lock_guard<std::mutex> hold(mutex);
        process();
        // The rectangle is the one of the buffer handed to the op, so a tile computed whole is
        // logged whole even if the request needs a corner of it.
        rects.push_back(buffer.rect());
        // Compares the start of the underlying memory, not the address of the piece's first pixel.
        // A piece in the middle of the sink's buffer therefore counts just like the one at its
        // corner.
        if (target && buffer.bufferStart() == target)
            ++intoTarget;
    }
};

class LoggedOp final : public CallerBufferOp<unsigned char> {
public:
    LoggedOp(RefImage<unsigned char>& pixels, int32_t tileWidth, int32_t tileHeight,
             ProcessLog& log)
        : CallerBufferOp<unsigned char>(pixels, ZebLayout::PIXEL_INTERLEAVED, tileWidth,
                                        tileHeight),
          m_log(log) {}
    void process(const ZebRectBufferPtr& buffer, int32_t band) override {
        // The lambda captures by reference, which is sound because record() calls it before
        // returning.
        m_log.record(*buffer, [&] { CallerBufferOp<unsigned char>::process(buffer, band); });
    }

private:
    ProcessLog& m_log;
};

// An 8-bit image served in tiles of the chosen size, its ops held at a gate
// or logged when one is given.
class TiledSource final : public ZebOperation {
public:
    // Gate and log are optional and stay the caller's property. The image is held by reference, so
    // all three have to outlive the source and its clones.
    TiledSource(RefImage<unsigned char>& pixels, int32_t tileWidth, int32_t tileHeight,
                ProcessGate* gate = nullptr, ProcessLog* log = nullptr)
        : ZebOperation(nullptr, "out"), m_pixels(pixels), m_tileWidth(tileWidth),
          m_tileHeight(tileHeight), m_gate(gate), m_log(log) {}
    // The reference count and ZebTransform are virtual bases, so this most derived class has to
    // initialise them itself. The count is default-constructed because a copy begins with its own
    // references; image, gate and log are shared with the original.
    TiledSource(const TiledSource& other)
        : VxcRefCount<VxcMutex>(), ZebTransform(other), ZebOperation(other),
          m_pixels(other.m_pixels), m_tileWidth(other.m_tileWidth),
          m_tileHeight(other.m_tileHeight), m_gate(other.m_gate), m_log(other.m_log) {}

    ZebTransformPtr clone() const override { return ZebTransformPtr(new TiledSource(*this)); }
    // Publishes what a sink below sees: tiles of the chosen size, interleaved unsigned chars, a
    // pixel-based space as large as the image, and values from 0 to 255. The status is set to OK
    // last, once the output is described.
    void setupTransform() override {
        ZebDataOrgPtr org(new ZebSimpleDataOrg(m_tileWidth, m_tileHeight, ZebDataType::UCHAR,
                                               m_pixels.bands, ZebLayout::PIXEL_INTERLEAVED));
        primaryImageOutput()->setAttributes(
            true,
            VxcSmartPtr<ZebXyCoordSpace>(new ZebXyCoordSpace(m_pixels.width, m_pixels.height)),
            ConstVxcSmartPtr<ZebColorSpace>(new ZebGenericColorSpace(m_pixels.bands, 0.0, 255.0)),
            org);
        setStatusOK();
    }
    // Neither argument is used, since one kind of op serves the whole image. The gate is tested
    // first, so a source given both a gate and a log would record nothing.
    ZebImageOpPtr createOp(const ZebTileId&, int32_t) override {
        if (m_gate)
            return ZebImageOpPtr(new GatedOp(m_pixels, m_tileWidth, m_tileHeight, *m_gate));
        if (m_log)
            return ZebImageOpPtr(new LoggedOp(m_pixels, m_tileWidth, m_tileHeight, *m_log));
        return ZebImageOpPtr(new CallerBufferOp<unsigned char>(
            m_pixels, ZebLayout::PIXEL_INTERLEAVED, m_tileWidth, m_tileHeight));
    }

private:
    RefImage<unsigned char>& m_pixels;
    int32_t m_tileWidth;
    int32_t m_tileHeight;
    ProcessGate* m_gate;
    ProcessLog* m_log;
};

// With the default null buffer the sink allocates its own when it renders.
ZebTransformPtr sinkBelow(const ZebTransformPtr& input, const ZebRectBufferPtr& buffer = nullptr) {
    return ZebTransformPtr(new ZebMemorySinkOperation(input, buffer));
}

} // namespace

class ZebMemorySinkOperationTest : public PlatformFlags {};

// Enlarges 100 x 50 pixels to 640 x 480, a factor of 6.4 across and 9.6 down, so swapped or shared
// scale factors would show in the comparison with the reference.
TEST_F(ZebMemorySinkOperationTest, AllocatesTheResampledImageAtTheOrigin) {
    RefImage<unsigned char> pixels = randomImage<unsigned char>(100, 50, 3, 7);
    ZebTransformPtr resample(
        new ZebResampleOperation(memorySource(pixels), 1.0, ZebResamplingType::NEAREST));
    asResample(resample).setSize(ZebValue(640, ZEB_UNIT_PIXEL), ZebValue(480, ZEB_UNIT_PIXEL),
                                 ZebResamplingMode::SCALEXY);
    ZebTransformPtr sink = sinkBelow(resample);
    EXPECT_FALSE(asSink(sink).getBuffer());
    // A null descriptor stands for the whole input, as the rectangle checked below confirms. The
    // sink has no buffer before this call.
    asSink(sink).render(ZebDataDescPtr(), zebDefaultRenderContext);
    ZebRectBufferPtr buffer = asSink(sink).getBuffer();
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer->rect(), ZebPixelRect(0, 0, 640, 480));
    EXPECT_EQ(buffer->dataOrg()->numBands(), 3);
    EXPECT_EQ(buffer->dataOrg()->bandType(0), ZebDataType::UCHAR);
    // The cast is unchecked and relies on the sink having allocated its buffer with a simple
    // organisation.
    const auto& org = static_cast<const ZebSimpleDataOrg&>(*buffer->dataOrg());
    EXPECT_EQ(org.layout(), ZebLayout::PIXEL_INTERLEAVED);
    // 640 pixels of 3 bands give 1920 elements a line, so the lines follow each other without
    // padding.
    EXPECT_EQ(org.lineStep(), 640 * 3);
    const RefImage<unsigned char> got = pixelsOf<unsigned char>(buffer);
    EXPECT_TRUE(got.pixels == ResampleReference::nearest(pixels, 640, 480).pixels);

    // A second render reuses the buffer.
    asSink(sink).render(ZebDataDescPtr(), zebDefaultRenderContext);
    // Compares addresses, not contents: a newly allocated buffer with equal pixels would fail.
    EXPECT_EQ(asSink(sink).getBuffer().get(), buffer.get());
}

// Cuts 640 x 480 pixels by 100 x 50 tiles. That makes 7 columns, the last 40 wide, and 10 rows,
// the last 30 high, hence 70 pieces.
TEST_F(ZebMemorySinkOperationTest, RequestIsCutIntoUnchainedTileSizedPieces) {
    // Tiles below the layer's minimum size.
    const int32_t minWidth = ZebBaseLayerSettings::minTileWidth;
    const int32_t minHeight = ZebBaseLayerSettings::minTileHeight;
    // The settings are global to the layer and have to be lowered before the source describes its
    // tiles.
    ZebBaseLayerSettings::minTileWidth = 1;
    ZebBaseLayerSettings::minTileHeight = 1;
    // A destructor restores the settings, so a failing ASSERT, which returns from the test at
    // once, does not leave the lowered values to the tests that follow.
    struct Restore {
        int32_t w, h;
        ~Restore() {
            ZebBaseLayerSettings::minTileWidth = w;
            ZebBaseLayerSettings::minTileHeight = h;
        }
    } restore{minWidth, minHeight};
    RefImage<unsigned char> pixels = randomImage<unsigned char>(640, 480, 1, 3);
    ZebTransformPtr source(new TiledSource(pixels, 100, 50));
    ZebTransformPtr sink = sinkBelow(source);
    ASSERT_TRUE(sink->isStatusOK()) << sink->getStatusError().getText();
    // Switched on so that the check after the split can show that splitRequest() itself turns
    // chaining off.
    asSink(sink).setChainItems(true);
    VxcSmartPtr<ZebXyRegion> whole(new ZebXySimpleRegion(
        dynamic_cast<ZebOperation&>(*source).primaryImageOutput()->getCoordSpace()));
    std::vector<ZebXyRegionPtr> regions;
    asSink(sink).splitRequest(ZebDataDescPtr(new ZebImageRenderParmsDesc(whole)), regions);
    EXPECT_FALSE(asSink(sink).chainItems());
    ASSERT_EQ(regions.size(), 70u);
    EXPECT_EQ(regions.front()->pixelRect(), ZebPixelRect(0, 0, 100, 50));
    // Index 6 ends the first row, which pins the order of the pieces: left to right, then down.
    EXPECT_EQ(regions[6]->pixelRect(), ZebPixelRect(600, 0, 40, 50));
    EXPECT_EQ(regions.back()->pixelRect(), ZebPixelRect(600, 450, 40, 30));

    // A request smaller than a tile is one piece of its own size.
    regions.clear();
    VxcSmartPtr<ZebXyRegion> small(new ZebXySimpleRegion(whole->getCoordSpace(), 5, 5, 30, 20));
    asSink(sink).splitRequest(ZebDataDescPtr(new ZebImageRenderParmsDesc(small)), regions);
    ASSERT_EQ(regions.size(), 1u);
    EXPECT_EQ(regions[0]->pixelRect(), ZebPixelRect(5, 5, 30, 20));

    // Chaining is now off and the tiles are small, yet a render of the whole image still has to
    // put all the pieces together without gaps.
    asSink(sink).render(ZebDataDescPtr(), zebDefaultRenderContext);
    EXPECT_TRUE(pixelsOf<unsigned char>(asSink(sink).getBuffer()).pixels == pixels.pixels);
}

// The input is unsigned char in each case while the buffer differs in type, band count or both.
// The mismatch has to show in the status before any render, and a render has to throw the same
// code.
TEST_F(ZebMemorySinkOperationTest, CallerBuffersMustMatchTheInput) {
    struct Case {
        const char* name;
        ZebDataType bufferType;
        int32_t inputBands, bufferBands;
        const char* message;
    };
    const Case cases[] = {
        {"element type", ZebDataType::SHORT, 3, 3,
         "The data types do not match in ZebMemorySinkOperation sink: input is unsigned char vs. "
         "buffer is short"},
        {"band count", ZebDataType::UCHAR, 1, 3,
         "The numbers of bands do not match in ZebMemorySinkOperation sink: input is 1 vs. "
         "buffer is 3"},
        {"both: the band count replaces", ZebDataType::FLOAT, 3, 1,
         "The numbers of bands do not match in ZebMemorySinkOperation sink: input is 3 vs. "
         "buffer is 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RefImage<unsigned char> pixels(8, 8, c.inputBands);
        ZebRectBufferPtr buffer(new ZebRectBuffer(ZebPixelRect(0, 0, 8, 8), c.bufferBands,
                                                  ZebLayout::PIXEL_INTERLEAVED, c.bufferType));
        ZebTransformPtr sink = sinkBelow(memorySource(pixels), buffer);
        // The expected messages contain this label, so it has to be set before the status is asked
        // for.
        sink->setLabel("sink");
        EXPECT_FALSE(sink->isStatusOK());
        const VxcError error = sink->getStatusError();
        EXPECT_EQ(error.getCode(), 600);
        EXPECT_NE(std::string(error.getText()).find(c.message), std::string::npos)
            << error.getText();
        // A refused buffer is kept, not dropped or replaced by one that would fit.
        EXPECT_EQ(asSink(sink).getBuffer().get(), buffer.get());
        try {
            asSink(sink).render(ZebDataDescPtr(), zebDefaultRenderContext);
            // Reached when render() does not throw. It records a failure without leaving the loop,
            // so the remaining cases still run.
            ADD_FAILURE() << "render of a bad sink";
        } catch (const VxcError& e) {
            EXPECT_EQ(e.getCode(), 600);
        }
    }
}

// The sink has to notice the null organisation before it compares types and band counts, because
// those comparisons would have to read from it.
TEST_F(ZebMemorySinkOperationTest, CallerBufferWithoutOrganisationIsRefused) {
    RefImage<unsigned char> pixels(8, 8, 1);
    ZebRectBufferPtr buffer(new ZebRectBuffer(ZebDataOrgPtr(), ZebPixelRect(0, 0, 8, 8)));
    ZebTransformPtr sink = sinkBelow(memorySource(pixels), buffer);
    sink->setLabel("sink");
    EXPECT_FALSE(sink->isStatusOK());
    EXPECT_EQ(sink->getStatusError().getCode(), 600);
    EXPECT_NE(std::string(sink->getStatusError().getText())
                  .find("The buffer of ZebMemorySinkOperation sink has no data organisation"),
              std::string::npos);
}

// Asks for 800 x 600 pixels at (10, 20) with a buffer of 640 x 480. The origin comes from the
// request and the size from the buffer.
TEST_F(ZebMemorySinkOperationTest, LargerRequestsAreCutToTheCallersBuffer) {
    RefImage<unsigned char> pixels = randomImage<unsigned char>(1000, 700, 1, 11);
    ZebTransformPtr source = memorySource(pixels);
    ZebRectBufferPtr buffer(new ZebRectBuffer(ZebPixelRect(0, 0, 640, 480), 1,
                                              ZebLayout::PIXEL_INTERLEAVED, ZebDataType::UCHAR));
    // Clears the buffer so that a pixel left unwritten shows as a mismatch wherever the image is
    // not zero.
    std::memset(buffer->data(), 0, 640 * 480);
    ZebTransformPtr sink = sinkBelow(source, buffer);
    ASSERT_TRUE(source->isStatusOK());
    // The request ends at (810, 620), inside the 1000 x 700 image, so the buffer alone does the
    // cutting.
    VxcSmartPtr<ZebXyRegion> request(new ZebXySimpleRegion(
        dynamic_cast<ZebOperation&>(*source).primaryImageOutput()->getCoordSpace(), 10, 20, 800,
        600));
    asSink(sink).render(ZebDataDescPtr(new ZebImageRenderParmsDesc(request)),
                        zebDefaultRenderContext);
    // The caller's buffer object is moved in place from (0, 0) to the origin of the request.
    EXPECT_EQ(buffer->rect(), ZebPixelRect(10, 20, 640, 480));
    int mismatches = 0;
    // The buffer is indexed from its own corner and the image from (10, 20), so buffer pixel (0,
    // 0) is compared with image pixel (10, 20).
    for (int32_t y = 0; y < 480; ++y)
        for (int32_t x = 0; x < 640; ++x)
            mismatches += buffer->data()[y * 640 + x] != pixels(10 + x, 20 + y, 0);
    EXPECT_EQ(mismatches, 0);
}

// Holds a first render inside an op, tries a second on the same sink, then lets the first finish.
// The second has to fail with code 1 and leave both the buffer's rectangle and the pixels of the
// first alone.
TEST_F(ZebMemorySinkOperationTest, ASecondRenderWhileOneIsInProgressIsRefusedAndChangesNothing) {
    RefImage<unsigned char> pixels = randomImage<unsigned char>(64, 64, 1, 5);
    ProcessGate gate;
    ZebTransformPtr source(new TiledSource(pixels, 32, 32, &gate));
    ZebRectBufferPtr buffer(new ZebRectBuffer(ZebPixelRect(0, 0, 64, 64), 1,
                                              ZebLayout::PIXEL_INTERLEAVED, ZebDataType::UCHAR));
    ZebTransformPtr sink = sinkBelow(source, buffer);
    ASSERT_TRUE(sink->isStatusOK());
    // Builds a fresh region and descriptor on each call, so the two renders share no request
    // object.
    const auto requestOf = [&](int32_t x, int32_t y, int32_t width, int32_t height) {
        VxcSmartPtr<ZebXyRegion> region(new ZebXySimpleRegion(
            dynamic_cast<ZebOperation&>(*source).primaryImageOutput()->getCoordSpace(), x, y, width,
            height));
        return ZebDataDescPtr(new ZebImageRenderParmsDesc(region));
    };
    std::thread first(
        [&] { asSink(sink).render(requestOf(0, 0, 64, 64), zebDefaultRenderContext); });
    // Without this wait the second render could start before the first and be accepted.
    ASSERT_TRUE(gate.waitInside());
    int32_t code = 0;
    try {
        // Position and size both differ from the first request, so a buffer moved before the
        // refusal would be noticed.
        asSink(sink).render(requestOf(10, 20, 30, 30), zebDefaultRenderContext);
    } catch (const VxcError& error) {
        code = error.getCode();
    }
    // Has to be read before the gate opens: it is the state during the first render that matters
    // here.
    const ZebPixelRect rectWhileRendering = buffer->rect();
    // Opening the gate has to come before the join, or the join would wait until the held ops time
    // out.
    gate.release();
    first.join();
    EXPECT_EQ(code, 1);
    EXPECT_EQ(rectWhileRendering, ZebPixelRect(0, 0, 64, 64));
    int mismatches = 0;
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x)
            mismatches += buffer->data()[y * 64 + x] != pixels(x, y, 0);
    // The first render covers the whole image, so a full match shows that it ran to its end
    // undisturbed.
    EXPECT_EQ(mismatches, 0);
}

TEST_F(ZebMemorySinkOperationTest, AnUnfilledBufferFailsTheItem) {
    // An item without a region asks for the input at its largest resolution,
    // which an input of any resolution does not have: nothing is filled.
    VxcSmartPtr<ZebXyCoordSpace> space(
        new ZebXyCoordSpace(ZebValue(4, ZEB_UNIT_INCH), ZebValue(3, ZEB_UNIT_INCH)));
    // A default-constructed resolution is what makes the input one of any resolution, with no
    // largest one to pick.
    space->addResolution(ZebXyCoordSpace::Resolution());
    ZebRectBufferPtr buffer(new ZebRectBuffer(ZebPixelRect(0, 0, 4, 3), 1,
                                              ZebLayout::PIXEL_INTERLEAVED, ZebDataType::UCHAR));
    ZebTransformPtr sink = sinkBelow(ZebTransformPtr(new SpaceSource(space)), buffer);
    sink->setLabel("sink");
    // The sink is sound at setup, so the error expected below can come from the rendering alone.
    ASSERT_TRUE(sink->isStatusOK()) << sink->getStatusError().getText();
    VxcSmartPtr<ZebInputRgnSinkRenderedItem> item(
        new ZebInputRgnSinkRenderedItem(&asSink(sink), nullptr));
    // renderItem() is called directly, without render(), so the item reaches the sink with its
    // null region.
    EXPECT_ZEB_ERROR(asSink(sink).renderItem(*item), 3,
                     "The input of ZebMemorySinkOperation sink did not fill the buffer");
}

// A sink made through the registry has neither input nor buffer and is therefore not OK. A clone
// keeps the caller's buffer.
TEST_F(ZebMemorySinkOperationTest, RegistryAndCopies) {
    ZebTransformPtr made = createRegistered("MemSink", "ZebMemorySinkOperation", 1, 3);
    ASSERT_TRUE(made);
    EXPECT_FALSE(asSink(made).getBuffer());
    EXPECT_FALSE(made->isStatusOK());

    ZebRectBufferPtr buffer(new ZebRectBuffer(ZebPixelRect(0, 0, 2, 2), 1,
                                              ZebLayout::PIXEL_INTERLEAVED, ZebDataType::UCHAR));
    ZebTransformPtr sink(new ZebMemorySinkOperation(buffer));
    ZebTransformPtr copy = sink->clone();
    // Compares addresses: the clone shares the buffer object, so both sinks would render into the
    // same memory.
    EXPECT_EQ(asSink(copy).getBuffer().get(), buffer.get());
    // The input slot exists although nothing is connected to it.
    EXPECT_EQ(copy->numInputs(), 1);
}

// Checks which grid the pieces follow. The source's 600 x 500 tile would cut the 1000 x 700 output
// into 2 x 2 = 4 pieces, while 12 pieces mean 4 columns and 3 rows.
TEST_F(ZebMemorySinkOperationTest, PiecesOverAResampleAreItsOwnTilesNotTheSources) {
    // The source is one 600 x 500 tile; the resample output's tiles are cut
    // to the layer's maximum, and so are the sink's pieces.
    RefImage<unsigned char> pixels = randomImage<unsigned char>(600, 500, 3, 3);
    ZebTransformPtr resample(
        new ZebResampleOperation(memorySource(pixels), 1.0, ZebResamplingType::BILINEAR));
    asResample(resample).setSize(ZebValue(1000, ZEB_UNIT_PIXEL), ZebValue(700, ZEB_UNIT_PIXEL),
                                 ZebResamplingMode::SCALEXY);
    ZebTransformPtr sink = sinkBelow(resample);
    ASSERT_TRUE(sink->isStatusOK()) << sink->getStatusError().getText();
    VxcSmartPtr<ZebXyRegion> whole(new ZebXySimpleRegion(outputSpace(resample)->cloneXy()));
    std::vector<ZebXyRegionPtr> regions;
    asSink(sink).splitRequest(ZebDataDescPtr(new ZebImageRenderParmsDesc(whole)), regions);
    // One value serves both directions, so the expected rectangles rely on the maximum width and
    // height being equal. With 256, for example, the last piece would start at (768, 512) and
    // measure 232 x 188.
    const int32_t tile = ZebBaseLayerSettings::maxTileWidth;
    ASSERT_EQ(regions.size(), 12u);
    EXPECT_EQ(regions.front()->pixelRect(), ZebPixelRect(0, 0, tile, tile));
    EXPECT_EQ(regions.back()->pixelRect(),
              ZebPixelRect(3 * tile, 2 * tile, 1000 - 3 * tile, 700 - 2 * tile));
}

namespace {

// Tiles below the layer's minimum size, for the life of the scope.
struct AnyTileSize {
    // Members are initialised before the constructor's body runs, so the old sizes are saved
    // before they are overwritten.
    const int32_t width = ZebBaseLayerSettings::minTileWidth;
    const int32_t height = ZebBaseLayerSettings::minTileHeight;
    AnyTileSize() { ZebBaseLayerSettings::minTileWidth = ZebBaseLayerSettings::minTileHeight = 1; }
    // Runs on an early return from an ASSERT too, so the settings do not leak into other tests.
    ~AnyTileSize() {
        ZebBaseLayerSettings::minTileWidth = width;
        ZebBaseLayerSettings::minTileHeight = height;
    }
};

} // namespace

TEST_F(ZebMemorySinkOperationTest, ThreadedPiecesOfWholeTilesAreComputedStraightIntoTheBuffer) {
    // Declared first so that it is in force when the sources are built and is undone after they
    // are gone.
    const AnyTileSize anyTileSize;
    // A piece that is exactly one tile (the pieces start on the grid) is
    // computed into its place in the buffer; the others come from tiles
    // computed whole first. Either way every tile the request covers is
    // computed once.
    struct Case {
        const char* name;
        int32_t tileWidth, tileHeight;
        ZebPixelRect request;              // in the 90 x 70 image
        int32_t bufferWidth, bufferHeight; // the caller's buffer
    };
    // Three of the cases in numbers. Tiles of 30 x 35 give 3 x 2 = 6 tiles, all whole pieces. The
    // request at (5, 3) meets 5 x 4 = 20 tiles of 16 x 16, none of them a piece. The 50 x 41
    // buffer meets 4 x 3 = 12 tiles, of which 3 x 2 = 6 fit whole.
    const Case cases[] = {
        {"tiles dividing the image", 30, 35, {0, 0, 90, 70}, 90, 70},
        {"tiles not dividing it", 32, 24, {0, 0, 90, 70}, 90, 70},
        {"one tile", 90, 70, {0, 0, 90, 70}, 90, 70},
        {"one-pixel tiles", 1, 1, {0, 0, 12, 9}, 12, 9},
        {"tiles larger than the image", 128, 128, {0, 0, 90, 70}, 90, 70},
        {"offset on the grid", 16, 16, {32, 16, 58, 54}, 58, 54},
        {"offset off the grid", 16, 16, {5, 3, 60, 50}, 60, 50},
        {"request smaller than a tile", 64, 64, {10, 10, 30, 20}, 30, 20},
        {"buffer cutting the request on the grid", 16, 16, {0, 0, 90, 70}, 48, 32},
        {"buffer cutting the request off the grid", 16, 16, {0, 0, 90, 70}, 50, 41},
        {"buffer larger than the request", 20, 20, {20, 40, 40, 30}, 64, 48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RefImage<unsigned char> pixels = randomImage<unsigned char>(90, 70, 1, 17);
        // A fresh log for each case, declared before the source because the source's ops keep a
        // reference to it.
        ProcessLog log;
        ZebTransformPtr source(new TiledSource(pixels, c.tileWidth, c.tileHeight, nullptr, &log));
        ZebRectBufferPtr buffer(new ZebRectBuffer(ZebPixelRect(0, 0, c.bufferWidth, c.bufferHeight),
                                                  1, ZebLayout::PIXEL_INTERLEAVED,
                                                  ZebDataType::UCHAR));
        // Fills the whole buffer with a known byte, so a pixel that no piece writes shows as a
        // mismatch unless the image happens to hold that value.
        std::memset(buffer->data(), 0xA5, static_cast<size_t>(c.bufferWidth) * c.bufferHeight);
        // Set after data() was called, so the memory exists, and before the render that compares
        // against it.
        log.target = buffer->bufferStart();
        ZebTransformPtr sink = sinkBelow(source, buffer);
        ASSERT_TRUE(sink->isStatusOK()) << sink->getStatusError().getText();
        asSink(sink).setThreading(true, 4, 0);
        VxcSmartPtr<ZebXyRegion> region(new ZebXySimpleRegion(
            outputSpace(source), c.request.x, c.request.y, c.request.width, c.request.height));
        asSink(sink).render(ZebDataDescPtr(new ZebImageRenderParmsDesc(region)),
                            zebDefaultRenderContext);

        // The pixels of the request, cut to the buffer.
        const ZebPixelRect cut(c.request.x, c.request.y, std::min(c.request.width, c.bufferWidth),
                               std::min(c.request.height, c.bufferHeight));
        // Stops the test on a mismatch, since the loops below take the buffer's position and
        // extent from this rectangle.
        ASSERT_EQ(buffer->rect(), cut);
        int mismatches = 0;
        // Lines are stepped by the buffer's width, not the request's: in the last case a line of
        // 40 requested pixels starts every 64 bytes.
        for (int32_t y = 0; y < cut.height; ++y)
            for (int32_t x = 0; x < cut.width; ++x)
                mismatches +=
                    buffer->data()[y * c.bufferWidth + x] != pixels(cut.x + x, cut.y + y, 0);
        EXPECT_EQ(mismatches, 0);

        // Every tile the cut request meets, once; the pieces that are whole
        // tiles, straight into the buffer.
        std::vector<ZebPixelRect> want;
        int32_t wholeTiles = 0;
        // Walks the source's grid over the whole 90 x 70 image and works out the expected tiles
        // without asking the sink.
        for (int32_t ty = 0; ty < 70; ty += c.tileHeight)
            for (int32_t tx = 0; tx < 90; tx += c.tileWidth) {
                // Tiles end at the image's edge: with a width of 32 the third column starts at 64
                // and is 26 wide.
                const ZebPixelRect tile(tx, ty, std::min(c.tileWidth, 90 - tx),
                                        std::min(c.tileHeight, 70 - ty));
                ZebPixelRect meet;
                cut.intersect(tile, meet);
                if (meet.width <= 0 || meet.height <= 0)
                    continue;
                // The full tile is expected, not the part that the request meets, because a tile
                // is computed whole even when a part of it is copied.
                want.push_back(tile);
                // Pieces start at the corner of the cut request and step by the tile size, so a
                // tile can be a piece when its distance from that corner is a multiple of that
                // size. For a request at x = 5 and tiles of 16, the tile at 16 is 11 away and does
                // not qualify.
                const bool onGrid =
                    (tx - cut.x) % c.tileWidth == 0 && (ty - cut.y) % c.tileHeight == 0;
                // Being on the grid is not enough. With a 50-wide buffer the tile at x = 48 has
                // two columns inside, so it is computed elsewhere and copied.
                if (onGrid && meet == tile)
                    ++wholeTiles;
            }
        // Threads finish in no fixed order, so both lists are sorted before they are compared.
        const auto order = [](const ZebPixelRect& a, const ZebPixelRect& b) {
            return std::tie(a.y, a.x, a.width, a.height) < std::tie(b.y, b.x, b.width, b.height);
        };
        std::vector<ZebPixelRect> got = log.rects;
        std::sort(got.begin(), got.end(), order);
        std::sort(want.begin(), want.end(), order);
        // The lists keep duplicates, so a tile computed twice fails here just as a missing one
        // does.
        EXPECT_EQ(got, want);
        EXPECT_EQ(log.intoTarget, wholeTiles);
    }
}

TEST_F(ZebMemorySinkOperationTest, ATileAnotherSinkAlsoNeedsIsComputedOnceForBoth) {
    // The threaded sink would compute its whole-tile pieces into its own
    // buffer; another sink of the same render, or the same sink given twice,
    // needs the same tiles, so they are computed once, into their own memory,
    // and copied.
    struct Case {
        const char* name;
        bool sameSinkTwice;
    };
    const Case cases[] = {{"another sink", false}, {"the same sink twice", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AnyTileSize anyTileSize;
        RefImage<unsigned char> pixels = randomImage<unsigned char>(64, 48, 1, 23);
        // The target stays null: this test counts computed tiles and not where they were written.
        ProcessLog log;
        ZebTransformPtr source(new TiledSource(pixels, 32, 16, nullptr, &log));
        std::vector<ZebSinkPtr> sinks;
        std::vector<ZebRectBufferPtr> buffers;
        for (int i = 0; i < 2; ++i) {
            // The second entry is the same sink, so there is one buffer to check in this case.
            if (c.sameSinkTwice && i == 1) {
                sinks.push_back(sinks.front());
                break;
            }
            buffers.emplace_back(new ZebRectBuffer(
                ZebPixelRect(0, 0, 64, 48), 1, ZebLayout::PIXEL_INTERLEAVED, ZebDataType::UCHAR));
            buffers.back()->allocate();
            ZebTransformPtr sink = sinkBelow(source, buffers.back());
            ASSERT_TRUE(sink->isStatusOK()) << sink->getStatusError().getText();
            // The reference count lives in the object, so a smart pointer made from its address
            // shares ownership and keeps the sink alive after the local one goes.
            sinks.emplace_back(&asSink(sink));
        }
        // Threading is set on the first sink alone. In the other case both entries are that sink.
        sinks[0]->setThreading(true, 3, 0);
        VxcSmartPtr<ZebXyRegion> whole(new ZebXySimpleRegion(outputSpace(source), 0, 0, 64, 48));
        // Both entries point to one descriptor, and each sink is given the one at its own index.
        const std::vector<ZebDataDescPtr> descriptors(
            2, ZebDataDescPtr(new ZebImageRenderParmsDesc(whole)));
        ZebSink::renderMultiple(sinks, descriptors, ZebRenderContextPtr());
        for (const ZebRectBufferPtr& buffer : buffers)
            EXPECT_TRUE(pixelsOf<unsigned char>(buffer).pixels == pixels.pixels);
        // Tiles of 32 x 16 cut the 64 x 48 image into 2 x 3 = 6. Computing them separately for
        // each entry would log 12.
        EXPECT_EQ(log.rects.size(), 6u);
    }
}
