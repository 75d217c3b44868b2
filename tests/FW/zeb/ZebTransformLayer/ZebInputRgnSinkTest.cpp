// Image and region sinks over a real two-node graph: the request and its
// checks, the split into tile-sized pieces, the tiles items depend on, the
// item print, and the same pixels from the synchronous, asynchronous and
// threaded renders.
#include "ZebInputRgnSink.h"

#include "ZebImageRenderParmsDesc.h"
#include "ZebInputRgnSinkRenderedItem.h"
#include "ZebNullDataDesc.h"
#include "ZebUnitInfo.h"

#include "ZebGraphTestSupport.h"
#include "ZebImageSinkTestSupport.h"
#include "ZebSinkTestSupport.h"

#include "ZebErrorExpect.h"

#include "VxcThreadRegistry.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <thread>

namespace {

// Holds both nodes for the length of a test, so the source's counters and the sink's pixels can
// still be read after the render.
struct Graph {
    ZebPatternSourcePtr source;
    ZebBufferSinkPtr sink;
};

// The sink gets the same size and band count as the source, because it writes pixels at their
// image coordinates. With the default tile of 128, a 300 x 200 image has 3 x 2 tiles.
Graph makeGraph(int32_t width, int32_t height, int32_t tile = 128, int32_t bands = 3) {
    Graph graph{ZebPatternSourcePtr(new ZebPatternSource(width, height, tile, bands)),
                ZebBufferSinkPtr(new ZebBufferSink(width, height, bands))};
    graph.sink->connectPrimaryInput(graph.source->primaryOutput());
    return graph;
}

// Each call builds a new space, so regions made through separate calls do not share one.
VxcSmartPtr<ZebXyCoordSpace> pixelSpace(uint32_t width, uint32_t height) {
    return VxcSmartPtr<ZebXyCoordSpace>(new ZebXyCoordSpace(width, height));
}

std::string box(const ZebRenderedItem& item) {
    std::ostringstream out;
    item.printBoundingBox(out);
    return out.str();
}

// Writes a rectangle the way an item prints its box in pixels, for example (256,128)44x72, so the
// expectations of both read alike.
std::string rectText(const ZebXyRegion& region) {
    const ZebPixelRect r = region.pixelRect();
    return "(" + std::to_string(r.x) + "," + std::to_string(r.y) + ")" + std::to_string(r.width) +
           "x" + std::to_string(r.height);
}

// A request for the whole input whose copy waits at the meeting: a region
// sink copies the request it is given first of all.
class MeetingParmsDesc final : public ZebImageRenderParmsDesc {
public:
    // The meeting is not owned and has to outlive the descriptor, since each copy made of it calls
    // arrive().
    explicit MeetingParmsDesc(ZebRenderMeeting* meeting) : m_meeting(meeting) {}
    ZebDataDescPtr clone() const override {
        // Arriving comes before the copy is made, so the meeting's count tells how many renders
        // got as far as copying their request. The copy itself comes from the base class and knows
        // nothing of the meeting.
        m_meeting->arrive();
        return ZebImageRenderParmsDesc::clone();
    }

private:
    ZebRenderMeeting* m_meeting;
};

// A descriptor of a kind the region sinks do not take.
class OtherDesc final : public ZebDataDesc {
public:
    // It derives straight from ZebDataDesc, so it cannot pass for a ZebImageRenderParmsDesc;
    // having no state, its copy is simply a new one.
    ZebDataDescPtr clone() const override { return ZebDataDescPtr(new OtherDesc); }
};

// splitRegion is called directly, without a render, so the region can be smaller than the 640 x
// 480 input or empty.
TEST(ZebImageSinkSplitRegion, CutsIntoTilesWithoutReachingOutside) {
    Graph graph = makeGraph(640, 480);
    struct Case {
        const char* name;
        int32_t width, height;
        uint32_t tile;
        std::vector<std::string> pieces;
    };
    // Pieces are cut at multiples of the tile size and the last ones are shortened: 300 = 128 +
    // 128 + 44 across and 200 = 128 + 72 down, six pieces. An empty region and a tile size of 0
    // both yield no pieces and no error.
    const Case cases[] = {
        {"300 x 200",
         300,
         200,
         128,
         {"(0,0)128x128", "(128,0)128x128", "(256,0)44x128", "(0,128)128x72", "(128,128)128x72",
          "(256,128)44x72"}},
        {"100 x 50", 100, 50, 128, {"(0,0)100x50"}},
        {"empty", 0, 0, 128, {}},
        {"tile size 0", 300, 200, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZebXySimpleRegion region(pixelSpace(640, 480), 0, 0, c.width, c.height);
        std::vector<ZebXyRegionPtr> pieces;
        graph.sink->splitRegion(c.tile, c.tile, region, pieces);
        std::vector<std::string> texts;
        for (const ZebXyRegionPtr& piece : pieces)
            texts.push_back(rectText(*piece));
        // The comparison covers the order as well: left to right, then the next row down.
        EXPECT_EQ(texts, c.pieces);
    }
}

TEST(ZebInputRgnSink, WithoutDescriptorRendersTheWholeInputAtItsLargestResolution) {
    Graph graph = makeGraph(640, 480);
    std::vector<std::string> boxes;
    graph.sink->onItem = [&](ZebInputRgnSinkRenderedItem& item) { boxes.push_back(box(item)); };
    ZebTestRenderContextPtr context(new ZebTestRenderContext);
    // The missing descriptor becomes a request for the whole input. splitByTile is off, so the
    // base split makes a single item of it.
    graph.sink->render(ZebDataDescPtr(), context);
    EXPECT_EQ(boxes, (std::vector<std::string>{"(0,0)640x480"}));
    EXPECT_EQ(context->state(), RENDER_DONE);
    EXPECT_EQ(graph.sink->pixels(), zebPatternPixels(640, 480, 3));
    EXPECT_EQ(graph.source->processed(), 20); // 5 x 4 tiles, each once
}

TEST(ZebInputRgnSink, RefusesMissingAndForeignDescriptors) {
    Graph graph = makeGraph(64, 64);
    ZebDataDescPtr none = ZebNullDataDescPtr;
    // Called on its own, prepareRender refuses a missing descriptor with 201, while render turns
    // one into a request for the whole input when the input has a largest resolution.
    EXPECT_ZEB_ERROR(graph.sink->prepareRender(none), 201,
                     "Null data descriptor in ZebBufferSink with label buffer");

    ZebTestRenderContextPtr context(new ZebTestRenderContext);
    // The error reaches the caller and the context alike, and the context is completed once, so
    // anyone waiting on it is released even though nothing was rendered.
    EXPECT_VXC_ERROR(graph.sink->render(ZebDataDescPtr(new OtherDesc), context), 2,
                     "Wrong data descriptor type in ZebBufferSink with label buffer");
    ASSERT_FALSE(context->getErrors().empty());
    EXPECT_EQ(context->getErrors().back().getCode(), 2);
    EXPECT_EQ(context->completions(), 1);
    EXPECT_TRUE(graph.sink->isStatusOK()); // a refused descriptor is not a bad sink

    // Called directly, the check marks the sink bad, which the refusal in render did not do. It
    // therefore comes last, after the expectations that need a good sink.
    EXPECT_ZEB_ERROR(graph.sink->checkRenderParms(ZebDataDescPtr(new OtherDesc)), 2,
                     "Bad ZebImageRenderParmsDesc in ZebBufferSinkwith label buffer");
    EXPECT_FALSE(graph.sink->isStatusOK());
}

// An input of free resolution has no largest region: without a descriptor
// the render goes on without one, and the missing descriptor is recorded
// and the render completed like any other failure of the render.
TEST(ZebInputRgnSink, WithoutDescriptorOverAFreeResolutionReportsTheMissingDescriptor) {
    // The graph source from the shared support is used here because its coordinate space can be
    // replaced; the pattern source has a fixed pixel size.
    VxcSmartPtr<graphtest::Source> source(new graphtest::Source(64, 64, 32));
    source->customSpace =
        new ZebXyCoordSpace(ZebValue(10, ZEB_UNIT_MILLIMETER), ZebValue(5, ZEB_UNIT_MILLIMETER));
    source->customSpace->addResolution(ZebXyCoordSpace::Resolution());
    ZebBufferSinkPtr sink(new ZebBufferSink(64, 64, 1));
    sink->connectPrimaryInput(source->output);
    ZebTestRenderContextPtr context(new ZebTestRenderContext);
    EXPECT_VXC_ERROR(sink->render(ZebDataDescPtr(), context), 201,
                     "Null data descriptor in ZebBufferSink with label buffer");
    // Exactly one entry: the failure must not be recorded again on its way out of the render.
    ASSERT_EQ(context->getErrors().size(), 1u);
    EXPECT_EQ(context->getErrors()[0].getCode(), 201);
    EXPECT_EQ(context->completions(), 1);
    // A failed render has to take back its mark as rendering, or the sink would stay occupied.
    EXPECT_FALSE(sink->isRendering());
}

TEST(ZebInputRgnSink, IncompatibleRequestLeavesTheSinkBadForLaterRenders) {
    Graph graph = makeGraph(64, 64);
    // The region lives in a 32 x 32 space while the input has 64 x 64 pixels, so the request
    // cannot be mapped onto the input.
    ZebXyRegionPtr foreign(new ZebXySimpleRegion(pixelSpace(32, 32)));
    ZebTestRenderContextPtr context(new ZebTestRenderContext);
    EXPECT_VXC_ERROR(
        graph.sink->render(ZebDataDescPtr(new ZebImageRenderParmsDesc(foreign)), context), 13,
        "Incompatible Coordinate spaces.");
    EXPECT_EQ(context->completions(), 1);

    // A fresh context separates the errors of the second render from those of the first.
    ZebTestRenderContextPtr next(new ZebTestRenderContext);
    // This request would be fine on a good sink. It fails with the first render's error because
    // the sink kept that error as its status, unlike after a descriptor of the wrong kind.
    EXPECT_VXC_ERROR(graph.sink->render(ZebDataDescPtr(), next), 13,
                     "Incompatible Coordinate spaces.");
    ASSERT_EQ(next->getErrors().size(), 1u); // refused at the status test
    // Only the first render got as far as preRender; the second was turned away before it.
    EXPECT_EQ(graph.sink->preRenders, 1);
}

TEST(ZebInputRgnSink, ItemsDependOnTheirTilesAndWhenChainedOnThePreviousItem) {
    Graph graph = makeGraph(300, 200);
    graph.sink->splitByTile = true;
    std::vector<size_t> dependencyCounts;
    std::vector<bool> dependsOnPrevious;
    // Kept only to compare addresses with the next item's dependencies; it is never dereferenced.
    ZebRenderedItem* previous = nullptr;
    graph.sink->onItem = [&](ZebInputRgnSinkRenderedItem& item) {
        dependencyCounts.push_back(static_cast<size_t>(item.dependencies().size()));
        bool found = false;
        // The test of previous covers the first item, which has none before it.
        for (int32_t i = 0; i < item.dependencies().size(); ++i)
            found = found || (previous && item.dependencies().item(i).get() == previous);
        dependsOnPrevious.push_back(found);
        previous = &item;
    };
    graph.sink->render(ZebDataDescPtr(), zebDefaultRenderContext);
    // 300 x 200 pixels in tiles of 128 make 3 x 2 pieces, hence six entries, and each piece lies
    // within a single tile.
    EXPECT_EQ(dependencyCounts, (std::vector<size_t>(6, 1))); // one tile each, not chained
    EXPECT_EQ(dependsOnPrevious, (std::vector<bool>(6, false)));

    // The plain region sink chains its one item; a render of a box gets one
    // item over that box, depending on the four tiles it touches.
    Graph whole = makeGraph(300, 200);
    std::vector<std::string> boxes;
    whole.sink->onItem = [&](ZebInputRgnSinkRenderedItem& item) {
        boxes.push_back(box(item));
        dependencyCounts.push_back(static_cast<size_t>(item.dependencies().size()));
    };
    // The second sink's callback appends to the same vector, so the six counts of the first render
    // have to go first.
    dependencyCounts.clear();
    // The box spans x 100 to 160 and y 100 to 150, crossing the tile edge at 128 both ways, so it
    // touches 2 x 2 tiles.
    whole.sink->renderBoxAtResolution(300, 200, ZebPixelRect(100, 100, 60, 50),
                                      zebDefaultRenderContext);
    EXPECT_EQ(boxes, (std::vector<std::string>{"(100,100)60x50"}));
    // Chained or not, the only item of a render has no predecessor, so its dependencies are just
    // the tiles.
    EXPECT_EQ(dependencyCounts, (std::vector<size_t>{4}));
    EXPECT_TRUE(whole.sink->chainItems());
}

TEST(ZebInputRgnSinkRenderedItem, PrintsItsBoxInPixelsOrElseInItsOwnUnit) {
    Graph graph = makeGraph(64, 64);
    // An item may be made without a region; it still has to print something rather than fail. The
    // items here take a plain pointer to the sink, which the graph keeps alive.
    ZebInputRgnSinkRenderedItem none(graph.sink.get(), nullptr);
    EXPECT_EQ(box(none), "<null rgn>");

    ZebInputRgnSinkRenderedItem pixels(graph.sink.get(),
                                       ZebXyRegionPtr(new ZebXySimpleRegion(pixelSpace(640, 480))));
    EXPECT_EQ(box(pixels), "(0,0)640x480");

    // A space in meters has no pixels selected: two decimals in its unit.
    VxcSmartPtr<ZebXyCoordSpace> meters(
        new ZebXyCoordSpace(ZebValue(2.0, ZEB_UNIT_METER), ZebValue(1.5, ZEB_UNIT_METER)));
    ZebInputRgnSinkRenderedItem world(graph.sink.get(),
                                      ZebXyRegionPtr(new ZebXySimpleRegion(meters)));
    std::ostringstream out;
    world.printBoundingBox(out);
    // A region made from the space alone covers all of it, so the size printed is the full 2 by
    // 1.5 meters.
    EXPECT_EQ(out.str(), "(0.00,0.00)2.00x1.50" + ZebGetUnitName(ZEB_UNIT_METER));
    // 6 is a stream's default precision: printing with two decimals must put back what it changed
    // on the caller's stream.
    EXPECT_EQ(out.precision(), 6);
}

TEST(ZebImageRenderParmsDesc, CloneSharesTheRegionsRepresentationAndKeepsEmptyEmpty) {
    ZebXyRegionPtr region(new ZebXySimpleRegion(pixelSpace(64, 32), 1, 2, 3, 4));
    ZebImageRenderParmsDesc desc(region);
    ZebDataDescPtr copy = desc.clone();
    auto* copied = dynamic_cast<ZebImageRenderParmsDesc*>(copy.get());
    ASSERT_NE(copied, nullptr);
    ASSERT_TRUE(copied->getRegion());
    // The copy has a region object of its own, yet both regions hold one representation, which is
    // why two holders are counted below. The descriptor itself adds none, as it keeps the region
    // it was given.
    EXPECT_NE(copied->getRegion().get(), region.get());
    EXPECT_EQ(rectText(*copied->getRegion()), "(1,2)3x4");
    EXPECT_EQ(region->representationHoldersForTesting(), 2);

    ZebImageRenderParmsDesc empty;
    ZebDataDescPtr emptyCopy = empty.clone();
    // Casting to a reference throws if the copy has the wrong type, so a bad copy fails the test
    // instead of passing as one without a region.
    EXPECT_FALSE(dynamic_cast<ZebImageRenderParmsDesc&>(*emptyCopy).getRegion());
    empty.setRegion(region);
    // setRegion keeps the very region it is handed and makes no copy.
    EXPECT_EQ(empty.getRegion().get(), region.get());
}

TEST(ZebInputRgnSink, SynchronousAsynchronousAndThreadedRendersGiveTheSamePixels) {
    const std::vector<uint8_t> expected = zebPatternPixels(300, 200, 3);

    // With tiles of 64 the image has 5 x 4 of them, so the split gives 20 items for the threads to
    // share. This unthreaded render also supplies the tile count the other two are held to.
    Graph sync = makeGraph(300, 200, 64);
    sync.sink->splitByTile = true;
    sync.sink->render(ZebDataDescPtr(), zebDefaultRenderContext);
    EXPECT_EQ(sync.sink->pixels(), expected);

    Graph threaded = makeGraph(300, 200, 64);
    threaded.sink->splitByTile = true;
    threaded.sink->setThreading(true, 2, 0);
    ZebTestRenderContextPtr threadedContext(new ZebTestRenderContext);
    threaded.sink->render(ZebDataDescPtr(), threadedContext);
    EXPECT_EQ(threadedContext->state(), RENDER_DONE);
    EXPECT_EQ(threaded.sink->pixels(), expected);
    // Every tile once, whichever thread asked first.
    EXPECT_EQ(threaded.source->processed(), sync.source->processed());

    Graph async = makeGraph(300, 200, 64);
    async.sink->splitByTile = true;
    async.sink->setThreading(true, 2, 0); // the copy renders threaded as well
    ZebTestRenderContextPtr asyncContext(new ZebTestRenderContext);
    // The render runs on a copy of the graph in another thread. Its pixels and its tile count are
    // still visible here because the copies share the target buffer and the counter with the
    // originals.
    const DWORD id = async.sink->renderAsync(ZebDataDescPtr(), asyncContext);
    ASSERT_TRUE(asyncContext->waitForCompletion());
    // Completion can be signaled before the thread has ended, so the thread itself is waited for
    // before looking at what it lets go. A null handle means there is no thread left to wait for;
    // otherwise the handle is a duplicate and has to be closed here.
    if (HANDLE handle = VxcThreadRegistry::findDuplicate(id)) {
        WaitForSingleObject(handle, INFINITE);
        CloseHandle(handle);
    }
    EXPECT_EQ(asyncContext->state(), RENDER_DONE);
    EXPECT_EQ(async.sink->pixels(), expected);
    EXPECT_EQ(async.source->graphClone(), nullptr); // the cached copies were let go
    EXPECT_EQ(async.source->processed(), sync.source->processed());
}

// Two threads reach the render of a graph not yet set up: the one refused
// has touched nothing, not even its request, while the other sets the graph
// up and renders.
TEST(ZebInputRgnSink, TwoThreadsCallingRenderAtOnceLetOnlyOneIn) {
    Graph graph = makeGraph(300, 200, 64);
    graph.sink->splitByTile = true;
    ZebRenderMeeting meeting;
    // Each call has a context of its own, so an error or a completion can be traced to the call
    // that caused it.
    struct Outcome {
        int32_t code = 0; // 0: rendered
        ZebTestRenderContextPtr context = ZebTestRenderContextPtr(new ZebTestRenderContext);
    } outcomes[2];
    // An exception must not leave the thread function, as that would end the program, so the
    // error's code is stored instead. leave() is reached after success and refusal alike, so that
    // a thread waiting at the meeting is not held up by one that never arrives there.
    auto call = [&](Outcome& outcome) {
        try {
            graph.sink->render(ZebDataDescPtr(new MeetingParmsDesc(&meeting)), outcome.context);
        } catch (const VxcError& error) {
            outcome.code = error.getCode();
        }
        meeting.leave();
    };
    // std::thread copies its arguments; std::ref makes it pass on the outcome in the array.
    std::thread first(call, std::ref(outcomes[0]));
    std::thread second(call, std::ref(outcomes[1]));
    first.join();
    second.join();

    // Either thread may win, so the outcomes are sorted by code. If both had failed, the check for
    // 0 below would catch it; if both had rendered, the check for 1 would.
    const Outcome& rendered = outcomes[0].code == 0 ? outcomes[0] : outcomes[1];
    const Outcome& refused = outcomes[0].code == 0 ? outcomes[1] : outcomes[0];
    EXPECT_EQ(rendered.code, 0);
    EXPECT_EQ(rendered.context->state(), RENDER_DONE);
    EXPECT_EQ(refused.code, 1);
    // A refused call leaves even its own context alone: no completion and no recorded error,
    // unlike a render that fails after it was let in.
    EXPECT_EQ(refused.context->completions(), 0);
    EXPECT_TRUE(refused.context->getErrors().empty());
    // Only the winner copied its request. The loser was refused before that step.
    EXPECT_EQ(meeting.arrived, 1);
    EXPECT_EQ(graph.sink->preRenders, 1);
    EXPECT_EQ(graph.sink->pixels(), zebPatternPixels(300, 200, 3));
}

// The stage in the middle gives the copying of the graph a node that can succeed before the source
// fails.
TEST(ZebInputRgnSink, FailedCopyOfTheGraphLeavesNoCachedCopyBehind) {
    ZebPatternSourcePtr source(new ZebPatternSource(64, 64, 32, 1));
    VxcSmartPtr<ZebPatternStage> pass(new ZebPatternStage);
    ZebBufferSinkPtr sink(new ZebBufferSink(64, 64, 1));
    pass->connectPrimaryInput(source->primaryOutput());
    sink->connectPrimaryInput(pass->primaryOutput());

    source->cloneFails = true;
    ZebTestRenderContextPtr failed(new ZebTestRenderContext);
    // The failure happens in the calling thread, so renderAsync throws it directly, and the
    // context is completed as well.
    EXPECT_VXC_ERROR(sink->renderAsync(ZebDataDescPtr(), failed), 3,
                     "pattern source refuses to be copied");
    EXPECT_EQ(failed->completions(), 1);
    EXPECT_EQ(pass->graphClone(), nullptr); // copied before the failure, let go since
    EXPECT_EQ(sink->graphClone(), nullptr);

    // The next copy starts afresh and renders.
    source->cloneFails = false;
    ZebTestRenderContextPtr context(new ZebTestRenderContext);
    const DWORD id = sink->renderAsync(ZebDataDescPtr(), context);
    ASSERT_TRUE(context->waitForCompletion());
    if (HANDLE handle = VxcThreadRegistry::findDuplicate(id)) {
        WaitForSingleObject(handle, INFINITE);
        CloseHandle(handle);
    }
    EXPECT_EQ(context->state(), RENDER_DONE);
    // The stage draws the same pattern as the source, so the expected pixels do not depend on
    // which of the two drew them.
    EXPECT_EQ(sink->pixels(), zebPatternPixels(64, 64, 1));
}

} // namespace
