// The default tile pipeline of a transform: bad status, computed tiles,
// fillRect into caller memory, regions, the matching inputs, the
// organisation test and the transform that could only recurse.
#include "ZebGraphTestSupport.h"

#include "ZebErrorExpect.h"

#include <gtest/gtest.h>

using namespace graphtest;

namespace {

class ZebTransformTilePipelineTest : public GraphTest {
protected:
    // A request for `rect` of the source's output at its full size.
    ZebImageRequestDescPtr requestFor(Source& source, const ZebPixelRect& rect) {
        // The region gets its own copy of the output's coordinate space, while the rectangle
        // counts in pixels of that space. The request names the output as the place the pixels are
        // to come from.
        VxcSmartPtr<ZebXyRegion> region(
            new ZebXySimpleRegion(source.output->getCoordSpace()->cloneXy(), rect));
        return ZebImageRequestDescPtr(new ZebImageRequestDesc(region, source.output));
    }
};

// Builds a space measured in millimeters, where an image size follows from the chosen resolution.
// The entries keep the order given, which the error texts show when they list them.
VxcSmartPtr<ZebXyCoordSpace> metricSpace(std::vector<ZebXyCoordSpace::Resolution> entries) {
    VxcSmartPtr<ZebXyCoordSpace> space(
        new ZebXyCoordSpace(ZebValue(10, ZEB_UNIT_MILLIMETER), ZebValue(5, ZEB_UNIT_MILLIMETER)));
    for (const auto& entry : entries)
        space->addResolution(entry);
    return space;
}

// A resolution of w x h samples over the 10 x 5 mm space (0: arbitrary).
ZebXyCoordSpace::Resolution pixels(uint32_t w, uint32_t h) {
    // The density is the count divided by the length: 100 samples over 10 mm and 50 over 5 mm both
    // give 10 per millimeter. A count of 0 must not become a density of 0, so it gives a default
    // ZebResolution, which stands for arbitrary.
    auto axis = [](uint32_t n, double millimetres) {
        return n ? ZebResolution(n / millimetres, ZEB_UNIT_MILLIMETER, n) : ZebResolution();
    };
    return ZebXyCoordSpace::Resolution(axis(w, 10.0), axis(h, 5.0));
}

} // namespace

TEST_F(ZebTransformTilePipelineTest, BadStatusAnswersNothingFalseOrThrows) {
    VxcSmartPtr<Source> source(new Source(12, 8, 4));
    source->setLabel("src");
    ZebImageRequestDescPtr request = requestFor(*source, ZebPixelRect(0, 0, 4, 4));
    source->failure = "broken";
    // The source reads its failure text during set-up, so the status has to be invalidated for the
    // next call to run the set-up again and fail.
    source->invalidate(true);
    ZebTilePtr tile(new ZebTile(simpleOrg(4, 4), ZebTileId(0, 0, 12, 8), nullptr));
    // The same bad status is reported in three ways: getTile returns an empty pointer, fillRect
    // prints a line and returns false, and genRect, which is called here for its effect alone,
    // throws code 3. Callers of the first two have to check the result.
    EXPECT_FALSE(source->getTile(tile, request));
    ZebRectBufferPtr buffer(new ZebRectBuffer(simpleOrg(4, 4), ZebPixelRect(0, 0, 4, 4)));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(source->fillRect(buffer, source->output, request, true));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Bad status found when calling fillRect in src:graphtest::Source\n");
    EXPECT_ZEB_ERROR(source->genRect(buffer, request), 3,
                     "Bad status found when calling genRect in src:graphtest::Source");
}

TEST_F(ZebTransformTilePipelineTest, ComputedTileIsReturnedAsItIs) {
    VxcSmartPtr<Source> source(new Source(12, 8, 4));
    ZebImageRequestDescPtr request = requestFor(*source, ZebPixelRect(0, 0, 4, 4));
    ZebTilePtr tile(new ZebTile(simpleOrg(4, 4), ZebTileId(0, 0, 12, 8), nullptr));
    // The flag is what getTile goes by. No pixels were put into this tile, yet it comes back as
    // the same object, with no op created and nothing processed.
    tile->setComputed(true);
    EXPECT_EQ(source->getTile(tile, request), tile);
    EXPECT_EQ(source->createOpCalls, 0);
    EXPECT_EQ(source->processCalls, 0);
}

// Over three tiles with one computed: the computed one is copied, the other
// two are computed straight into the caller's buffer and stay uncomputed in
// the cache; without copying every tile is computed into the buffer.
TEST_F(ZebTransformTilePipelineTest, FillRectComputesIntoTheCallersBuffer) {
    for (bool copyFromTiles : {true, false}) {
        SCOPED_TRACE(copyFromTiles ? "copying from tiles" : "never copying");
        VxcSmartPtr<Source> source(new Source(12, 4, 4));
        source->output->imageStreamData()->addUser(true); // tiles stay to be looked at
        // Twelve pixels in tiles of four make three columns; this computes the one covering x 4 to
        // 7 and accounts for the first process call.
        ZebTilePtr middle = source->output->getTile(ZebTileId(1, 0, 12, 4));
        ASSERT_EQ(source->processCalls, 1);
        ZebRectBufferPtr buffer(new ZebRectBuffer(simpleOrg(12, 4), ZebPixelRect(0, 0, 12, 4)));
        ASSERT_TRUE(source->fillRect(
            buffer, source->output, requestFor(*source, ZebPixelRect(0, 0, 12, 4)), copyFromTiles));
        EXPECT_TRUE(holdsPattern(buffer, ZebPixelRect(0, 0, 12, 4)));
        // When copying, the two missing tiles add 2 to the 1 call made before, giving 3. Without
        // copying, the computed tile is ignored and all three are processed again, giving 4.
        EXPECT_EQ(source->processCalls, copyFromTiles ? 3 : 4);
        for (int32_t column : {0, 2}) {
            // findTile looks a tile up without computing it, so the check does not change what it
            // tests. The tiles exist because fillRect created them, but their pixels went into the
            // buffer; marking them computed would hand out empty tiles later.
            ZebTilePtr created = source->output->findTile(ZebTileId(column, 0, 12, 4));
            ASSERT_TRUE(created);
            EXPECT_FALSE(created->testFlags(ZebRenderedItem::COMPUTED));
        }
        // Balances the addUser(true) above.
        source->output->imageStreamData()->addUser(false);
    }
}

TEST_F(ZebTransformTilePipelineTest, GenRectWithAnOpFillsOnlyTheRequest) {
    VxcSmartPtr<Source> source(new Source(12, 8, 4));
    ZebRectBufferPtr buffer(new ZebRectBuffer(simpleOrg(12, 8), ZebPixelRect(0, 0, 12, 8)));
    // 12 x 8 gives 96 samples, all set to a marker first, so a write outside the request can be
    // noticed.
    std::fill(buffer->data(), buffer->data() + 96, 0xEE);
    source->genRect(buffer, requestFor(*source, ZebPixelRect(2, 2, 5, 3)));
    EXPECT_TRUE(holdsPattern(buffer, ZebPixelRect(2, 2, 5, 3)));
    // The request covers x 2 to 6 and y 2 to 4. The two samples checked are the first and the last
    // of the buffer, index 7 * 12 + 11 = 95, and both have to keep the marker.
    EXPECT_EQ(buffer->data()[0], 0xEE);
    EXPECT_EQ(buffer->data()[7 * 12 + 11], 0xEE);
}

// Without an op and without its own genTile and genRect, a tile could only
// be asked of itself: the transform says so instead of recursing.
TEST_F(ZebTransformTilePipelineTest, TransformWithoutAnyWayToComputeSaysSo) {
    // The two false arguments leave the source without an op and without its own genTile and
    // genRect.
    VxcSmartPtr<Source> source(new Source(12, 8, 4, false, false));
    source->setLabel("src");
    EXPECT_VXC_ERROR(source->output->getTile(ZebTileId(0, 0, 12, 8)), 3,
                     "Transform src(graphtest::Source) has no op and does not override genTile "
                     "and genRect");
}

TEST_F(ZebTransformTilePipelineTest, InputRegionIsTheWholeInputAtTheRequestedResolution) {
    VxcSmartPtr<Source> source(new Source(16, 8, 4));
    VxcSmartPtr<Operation> operation(new Operation);
    operation->connectPrimaryInput(source->output);
    VxcSmartPtr<ZebRegion> request(
        new ZebXySimpleRegion(operation->getCoordSpace(0), ZebPixelRect(4, 4, 2, 2)));
    // The request is 2 x 2 pixels, but the default region does not narrow the input to it: it
    // answers with all 16 x 8 pixels. An operation that needs less has to override this.
    VxcSmartPtr<ZebRegion> needed = operation->getInputRegion(request, 0, 0);
    auto* region = dynamic_cast<ZebXyRegion*>(needed.get());
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region->pixelRect(), ZebPixelRect(0, 0, 16, 8));
    // The opposite direction is equally broad: a change in a small part of the input is taken to
    // touch the whole output.
    EXPECT_EQ(
        dynamic_cast<ZebXyRegion*>(operation->getOutputRegion(request, 0, 0).get())->pixelRect(),
        ZebPixelRect(0, 0, 16, 8));
    operation->primaryInput()->disconnect();
}

// The resolution rule: exact counts first, then an entry arbitrary along
// one axis, then one arbitrary along both, else 127 listing the entries.
TEST_F(ZebTransformTilePipelineTest, MatchingInputFollowsTheResolutionRule) {
    struct Case {
        const char* name;
        std::vector<ZebXyCoordSpace::Resolution> entries;
        ZebRequestedPixels requested;
        int32_t width, height; // of the image found; 0: 127
    };
    // The first case lists the arbitrary entry before the exact one to show that the kind of match
    // decides and not the position. In the second, (0,20) matches because its y count is 20, and x
    // takes the requested 30. In the last, neither (100,50) nor (50,25) fits and no entry is
    // arbitrary, so the call fails and the nearest size is not used instead.
    const Case cases[] = {
        {"exact beats arbitrary", {pixels(0, 0), pixels(100, 50)}, {100, 50}, 100, 50},
        {"x arbitrary", {pixels(100, 50), pixels(0, 20)}, {30, 20}, 30, 20},
        {"y arbitrary", {pixels(100, 50), pixels(30, 0)}, {30, 20}, 30, 20},
        {"both arbitrary", {pixels(100, 50), pixels(0, 0)}, {30, 20}, 30, 20},
        {"none", {pixels(100, 50), pixels(50, 25)}, {30, 20}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VxcSmartPtr<Source> source(new Source(100, 50, 4));
        // Replaces the plain pixel space of the 100 x 50 source, so that the entries of the case
        // decide which sizes it offers.
        source->customSpace = metricSpace(c.entries);
        VxcSmartPtr<Operation> operation(new Operation);
        operation->connectPrimaryInput(source->output);
        if (c.width == 0) {
            // The numbers in the expected text belong to the one failing case; another case with a
            // width of 0 would need its own text.
            EXPECT_ZEB_ERROR(operation->getMatchingPixelInput(c.requested, 0, -1), 127,
                             "Could not find pixel resolution 30,20 in input: (100,50) (50,25)");
        } else {
            Zeb2DImagePtr image = operation->getMatchingPixelInput(c.requested, 0, -1);
            ASSERT_TRUE(image);
            EXPECT_EQ(image->width(), c.width);
            EXPECT_EQ(image->height(), c.height);
        }
        operation->primaryInput()->disconnect();
    }
}

// An output in pixels takes the input's own pixel size; otherwise the
// output's resolution is found by the pixel rule and the input must have
// one of the same densities.
TEST_F(ZebTransformTilePipelineTest, MatchingResolutionInputByPixelsOrDensities) {
    struct Case {
        const char* name;
        std::vector<ZebXyCoordSpace::Resolution> entries; // empty: a 16 x 8 pixel source
        bool pixelOutput;
        ZebRequestedPixels requested;
        int32_t width, height; // 0: 127 with the text
        const char* text;
    };
    // In the first case the requested 5 x 5 has no influence, since an input in pixels has a
    // single size, 16 x 8. The second fails because an arbitrary input has no size of its own to
    // take. In the third, 100 x 50 over 10 x 5 mm is 10 per millimeter on both sides. In the last,
    // 30 x 20 is not among the output's resolutions, so no density is known and the text shows
    // [0,0].
    const Case cases[] = {
        {"pixel input", {}, true, {5, 5}, 16, 8, ""},
        {"arbitrary input",
         {pixels(0, 0)},
         true,
         {5, 5},
         0,
         0,
         "Cannot select an input resolution for an output specified in pixels, because the input "
         "suppports arbitrary resolution"},
        {"same densities", {pixels(100, 50)}, false, {100, 50}, 100, 50, ""},
        {"no such resolution",
         {pixels(100, 50)},
         false,
         {30, 20},
         0,
         0,
         "Could not find dpu resolution 30,20[0,0] in input: (100,50)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VxcSmartPtr<Source> source(new Source(16, 8, 4));
        if (!c.entries.empty())
            source->customSpace = metricSpace(c.entries);
        VxcSmartPtr<Operation> operation(new Operation);
        operation->connectPrimaryInput(source->output);
        // Runs the set-up before the output's space is replaced below, so that the matching call
        // works with the replacement.
        ASSERT_TRUE(operation->isStatusOK());
        // This applies to the arbitrary case alone. The case without entries has a source in
        // pixels, so its output is in pixels already.
        if (c.pixelOutput && !c.entries.empty())
            operation->primaryImageOutput()->setCoordSpace(new ZebXyCoordSpace(30u, 20u));
        if (c.width == 0) {
            EXPECT_ZEB_ERROR(operation->getMatchingResolutionInput(c.requested, 0, 0), 127, c.text);
        } else {
            Zeb2DImagePtr image = operation->getMatchingResolutionInput(c.requested, 0, 0);
            ASSERT_TRUE(image);
            EXPECT_EQ(image->width(), c.width);
            EXPECT_EQ(image->height(), c.height);
        }
        operation->primaryInput()->disconnect();
    }
}

TEST_F(ZebTransformTilePipelineTest, IndexAndKindChecks) {
    VxcSmartPtr<Node> node(new Node({}, {}));
    node->setLabel("n");
    // These two points take index 0 among the outputs and index 0 among the inputs, and neither is
    // an image point. The checks below rely on that order.
    node->addConnectionPoint(new OtherOutput("other"));
    node->addConnectionPoint(new OtherInput("otherIn"));
    // The expected text stops after "type " because the name that follows depends on the
    // platform's type_info.
    EXPECT_ZEB_ERROR(node->getCoordSpace(0), 105,
                     "Requested the CoordSpace of output connection point with index 0 of "
                     "transform n(graphtest::Node) which is not an image connection point; it has "
                     "type ");
    // There is no second output yet, so index 1 is refused as missing and not as the wrong kind.
    EXPECT_ZEB_ERROR(node->getCoordSpace(1), 51, "does not have an output CP with index 1");
    EXPECT_ZEB_ERROR(node->getMatchingPixelInput({1, 1}, 0, 0), 122,
                     "Bad outputCP in getMatchingPixelInput");
    EXPECT_ZEB_ERROR(node->getMatchingResolutionInput({1, 1}, 0, 0), 122,
                     "Bad outputCP in getMatchingResolutionInput");
    // The image output gets index 1, behind "other". Passing 1 as the output index therefore gets
    // past the 122 seen above, and both calls stop at the next check with code 7, as the node has
    // no image input to offer.
    node->addConnectionPoint(static_cast<ZebOutputConnectionPoint*>(new ZebImageOutputCP("img")));
    EXPECT_ZEB_ERROR(node->getMatchingPixelInput({1, 1}, 1, 0), 7,
                     "Bad index in getMatchingPixelInput");
    EXPECT_ZEB_ERROR(node->getMatchingResolutionInput({1, 1}, 1, -1), 7,
                     "Bad index in getMatchingResolutionInput");
}

TEST_F(ZebTransformTilePipelineTest, DependenciesOfAnImageItemMustBeTiles) {
    VxcSmartPtr<Source> source(new Source(16, 8, 4));
    VxcSmartPtr<Operation> operation(new Operation);
    operation->connectPrimaryInput(source->output);
    ZebImageOutputCP* output = operation->primaryImageOutput();
    ASSERT_EQ(output->numBands(), 1);
    ZebRectBufferPtr buffer(new ZebRectBuffer(simpleOrg(4, 4), ZebPixelRect(0, 0, 4, 4)));
    // With the output's tile container as its owner the buffer is taken for an item of the image
    // output, so the call gets as far as the check for a tile. The owner is removed again once the
    // call has failed.
    buffer->setOwner(output->getTileContainer());
    ZebSmartRenderedItemVector dependencies;
    EXPECT_ZEB_ERROR(
        operation->generateDependencies(ZebRenderedItemPtr(buffer.get()), dependencies), 122,
        "The rendered item for an output image was not a tile");
    buffer->setOwner(nullptr);
    // A tile needs the whole input (the default input region).
    ZebTilePtr tile = output->createTile(ZebTileId(1, 1, 16, 8));
    // The same vector is used again, so the exact count also shows that the failed call added
    // nothing. The whole 16 x 8 input in tiles of 4 gives 4 x 2 = 8 dependencies, although the
    // tile asked about is a single one.
    operation->generateDependencies(ZebRenderedItemPtr(tile.get()), dependencies);
    EXPECT_EQ(dependencies.size(), 8);
    operation->primaryInput()->disconnect();
}

TEST_F(ZebTransformTilePipelineTest, DataOrgCompatibilityWantsTheElementTypeAndARegularLayout) {
    VxcSmartPtr<Source> source(new Source(16, 8, 4));
    // A 7 x 3 layout differs from the source's 4 x 4 tiles and is still accepted, so the size
    // plays no part; the next check changes the element type alone and is refused.
    EXPECT_TRUE(source->isDataOrgCompatible(simpleOrg(7, 3), source->output));
    EXPECT_FALSE(
        source->isDataOrgCompatible(simpleOrg(7, 3, 1, ZebDataType::SHORT), source->output));
    ZebRectBufferPtr buffer(new ZebRectBuffer(simpleOrg(4, 4, 3), ZebPixelRect(0, 0, 4, 4)));
    EXPECT_TRUE(source->isDataOrgCompatible(buffer, source->output));
}

TEST_F(ZebTransformTilePipelineTest, NullArgumentsAreRefusedWithFourNamingTheFunction) {
    VxcSmartPtr<Source> source(new Source(12, 8, 4));
    ZebImageOutputCP* output = source->output;
    ZebImageRequestDescPtr request = requestFor(*source, ZebPixelRect(0, 0, 4, 4));
    ZebTilePtr tile(new ZebTile(simpleOrg(4, 4), ZebTileId(0, 0, 12, 8), nullptr));
    ZebRectBufferPtr buffer(new ZebRectBuffer(simpleOrg(4, 4), ZebPixelRect(0, 0, 4, 4)));
    ZebSmartRenderedItemVector dependencies;
    ZebImageStreamData* data = output->imageStreamData();
    VxcSmartPtr<ZebXyRegion> region = request->getRegion();
    ZebImageOpPtr op = source->createOp(ZebTileId(0, 0, 12, 8), 0);
    // Named empty pointers give the calls an argument of the right type, where a bare nullptr
    // could leave the choice between overloads open.
    const ZebTilePtr noTile;
    const ZebRectBufferPtr noBuffer;
    const ZebImageRequestDescPtr noRequest;
    struct Case {
        const char* function;
        // The calls are stored and run later inside the loop. They capture the locals by
        // reference, which works because those live until the end of the test.
        std::function<void()> call;
    };
    // Apart from the null under test the arguments are valid objects, so the error can be traced
    // to that one argument. Functions with several pointers appear once for each pointer tested.
    // The casts on nullptr pick the overload that is meant.
    const Case cases[] = {
        {"ZebTransform::getTile", [&] { source->getTile(noTile, request); }},
        {"ZebTransform::getTile", [&] { source->getTile(tile, noRequest); }},
        {"ZebTransform::fillRect", [&] { source->fillRect(noBuffer, output, request, true); }},
        {"ZebTransform::fillRect", [&] { source->fillRect(buffer, nullptr, request, true); }},
        {"ZebTransform::fillRect", [&] { source->fillRect(buffer, output, noRequest, true); }},
        {"ZebTransform::genRect", [&] { source->genRect(buffer, noRequest); }},
        {"ZebTransform::generateDependencies",
         [&] { source->generateDependencies(ZebRenderedItemPtr(), dependencies); }},
        {"ZebTransform::isDataOrgCompatible",
         [&] { source->isDataOrgCompatible(noBuffer, output); }},
        {"ZebImageOutputCP::fillRWBuffer", [&] { output->fillRWBuffer(noBuffer, request, true); }},
        {"ZebStreamData::generateDependencies",
         [&] { data->generateDependencies(static_cast<ZebRenderedItem*>(nullptr)); }},
        {"ZebStreamData::generateDependencies",
         [&] { data->generateDependencies(nullptr, ZebDataDescPtr(request.get())); }},
        {"ZebImageStreamData::generateDependencies",
         [&] { data->generateDependencies(static_cast<ZebRenderedItemContainer*>(nullptr)); }},
        {"ZebImageStreamData::generateDependencies",
         [&] { data->generateDependencies(*region, nullptr); }},
        {"ZebImageOp::getTile", [&] { op->getTile(noTile, 0); }},
        {"ZebVectorTileContainer::computeTile",
         [&] { data->getTileContainer()->computeTile(noTile); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        // The text names the function that was called, for example "NULL pointer passed to
        // ZebTransform::getTile". Code 4 is thrown even by getTile and fillRect, which answer a
        // bad status without throwing.
        EXPECT_ZEB_ERROR(c.call(), 4, std::string("NULL pointer passed to ") + c.function);
    }
}
