// The "Resample" transform: its setup, size, registry entry, input
// resolution and input region, text body and type check.
#include "ZebTransformsTestSupport.h"

#include "ZebErrorExpect.h"

#include "ZebImageInputCP.h"
#include "ZebXySimpleRegion.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// Shorthand for a pixel length, the unit that makes setSize switch to fixed scaling.
ZebValue px(double v) {
    return ZebValue(v, ZEB_UNIT_PIXEL);
}

// A space of 4 x 3 inches with the listed resolutions.
VxcSmartPtr<ZebXyCoordSpace> inchSpace(std::initializer_list<std::pair<uint32_t, uint32_t>> list) {
    VxcSmartPtr<ZebXyCoordSpace> space(
        new ZebXyCoordSpace(ZebValue(4, ZEB_UNIT_INCH), ZebValue(3, ZEB_UNIT_INCH)));
    // Resolutions are added in the order listed, which need not be sorted; an empty list leaves
    // the space without any.
    for (const auto& [w, h] : list)
        space->addResolution(w, h);
    return space;
}

// Reads one axis of the selected output resolution: 0 is x, any other value is y. A double holds
// every 32-bit count exactly, so comparing with integers for equality is sound.
double samplesOf(const ZebTransformPtr& t, int axis) {
    const auto& selected = outputSpace(t)->selectedResolution();
    return axis == 0 ? selected.x.samples() : selected.y.samples();
}

} // namespace

// Requests a box in pixels and checks the output size that each mode makes of it for a given
// input.
TEST(ZebResampleOperationTest, SetupGivesTheRequestedPixelSpace) {
    RefImage<unsigned char> input(100, 50, 3);
    struct Case {
        const char* name;
        double w, h;
        ZebResamplingMode::Enum mode;
        uint32_t outW, outH;
        // Points at one of the two local images, so both must outlive the table.
        RefImage<unsigned char>* image;
    };
    // An input with a 2:1 aspect ratio makes the modes differ on a square box.
    RefImage<unsigned char> wide(200, 100, 1);
    // EXTEND scales by the larger of the two ratios and covers the box; SHRINK takes the smaller
    // one and fits inside. For 200x100 into 100x100 the ratios are 0.5 and 1, giving 200x100 and
    // 100x50. For a box of 100x200 they are 0.5 and 2, giving 400x200 and 100x50. SCALEXY uses
    // each ratio on its own axis.
    const Case cases[] = {
        {"SCALEXY 640 x 480", 640, 480, ZebResamplingMode::SCALEXY, 640, 480, &input},
        {"EXTEND", 100, 100, ZebResamplingMode::EXTEND, 200, 100, &wide},
        {"SHRINK", 100, 100, ZebResamplingMode::SHRINK, 100, 50, &wide},
        {"SCALEXY keeps the box", 100, 100, ZebResamplingMode::SCALEXY, 100, 100, &wide},
        {"EXTEND of a tall box", 100, 200, ZebResamplingMode::EXTEND, 400, 200, &wide},
        {"SHRINK of a tall box", 100, 200, ZebResamplingMode::SHRINK, 100, 50, &wide},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZebTransformPtr resample(
            new ZebResampleOperation(memorySource(*c.image), 1.0, ZebResamplingType::BILINEAR));
        asResample(resample).setSize(px(c.w), px(c.h), c.mode);
        // The setup runs when the status is asked for, so this has to come before the output space
        // is read.
        ASSERT_TRUE(resample->isStatusOK()) << resample->getStatusError().getText();
        EXPECT_TRUE(outputSpace(resample)->isPixelBased());
        EXPECT_EQ(samplesOf(resample, 0), c.outW);
        EXPECT_EQ(samplesOf(resample, 1), c.outH);
    }
}

TEST(ZebResampleOperationTest, ScaleFactorsApplyToPixelExtentsAndSizeScalesDoNot) {
    RefImage<unsigned char> input(100, 50, 1);
    // Checks only that construction without an input works; the object is replaced right away and
    // its status is not asked for.
    ZebTransformPtr resample(new ZebResampleOperation(ZebTransformPtr()));
    resample = ZebTransformPtr(
        new ZebResampleOperation(memorySource(input), 1.0, ZebResamplingType::NEAREST));
    // From the 100x50 input these two factors give 100 x 2 = 200 and 50 x 0.5 = 25 pixels.
    ZebSimpleAttribute<double>::find(*resample, "scaleX")->set(2.0);
    ZebSimpleAttribute<double>::find(*resample, "scaleY")->set(0.5);
    // If these were applied to a pixel-based extent, the result would be 1400x75 instead of
    // 200x25.
    ZebSimpleAttribute<double>::find(*resample, "sizeScaleX")->set(7.0);
    ZebSimpleAttribute<double>::find(*resample, "sizeScaleY")->set(3.0);
    ASSERT_TRUE(resample->isStatusOK()) << resample->getStatusError().getText();
    EXPECT_EQ(samplesOf(resample, 0), 200u);
    EXPECT_EQ(samplesOf(resample, 1), 25u);

    // A changed attribute invalidates the set-up transform.
    ZebSimpleAttribute<double>::find(*resample, "scaleX")->set(1.0);
    // Has to be checked before the next status call, since that call sets the transform up again.
    EXPECT_FALSE(resample->isUpToDate());
    ASSERT_TRUE(resample->isStatusOK());
    // Only scaleX went back to 1, and the new setup starts from the input's 100 pixels, not from
    // the earlier 200.
    EXPECT_EQ(samplesOf(resample, 0), 100u);
}

TEST(ZebResampleOperationTest, WorldSizesScaleResolutionsOrAllowAny) {
    // Size scales apply to world extents; fixed scaling scales the resolutions.
    ZebTransformPtr source(new SpaceSource(inchSpace({{400, 300}})));
    // The constructor with a factor turns fixed scaling on, so 0.5 halves the 400x300 resolution
    // to 200x150.
    ZebTransformPtr fixed(new ZebResampleOperation(source, 0.5, ZebResamplingType::BILINEAR));
    // Doubles the width in inches without touching the pixel count.
    ZebSimpleAttribute<double>::find(*fixed, "sizeScaleX")->set(2.0);
    ASSERT_TRUE(fixed->isStatusOK()) << fixed->getStatusError().getText();
    VxcSmartPtr<ZebXyCoordSpace> space = outputSpace(fixed);
    // The width becomes 4 x 2 = 8 inches and the height stays at 3. The 200 pixels now span 8
    // inches, so the horizontal density drops to 25 per inch.
    EXPECT_DOUBLE_EQ(space->xDimension().extent().width().value(), 8.0);
    EXPECT_DOUBLE_EQ(space->yDimension().extent().width().value(), 3.0);
    ASSERT_EQ(space->numResolutions(), 1u);
    // Both are output parameters of resolutionPixels; the zeros make a call that writes nothing
    // show up as a failure.
    uint32_t w = 0, h = 0;
    space->resolutionPixels(0, w, h);
    EXPECT_EQ(w, 200u);
    EXPECT_EQ(h, 150u);
    EXPECT_FALSE(space->supportsArbitraryResolution());

    // Pixels without fixed scaling are proportions: any resolution will do.
    ZebTransformPtr loose(new ZebResampleOperation(source));
    ZebSimpleAttribute<bool>::find(*loose, "fixedScaling")->set(false);
    // Neither length is in pixels, so this call does not turn fixedScaling back on.
    asResample(loose).setSize(ZebValue(2, ZEB_UNIT_MILLIMETER), ZebValue(1, ZEB_UNIT_MILLIMETER),
                              ZebResamplingMode::SCALEXY);
    ASSERT_TRUE(loose->isStatusOK()) << loose->getStatusError().getText();
    EXPECT_TRUE(outputSpace(loose)->supportsArbitraryResolution());
}

// Goes through the unit combinations of setSize while watching one attribute, then checks that a
// new size makes an earlier setup stale.
TEST(ZebResampleOperationTest, SetSizeSetsFixedScalingOnlyForPixels) {
    RefImage<unsigned char> input(10, 10, 1);
    ZebTransformPtr resample(new ZebResampleOperation(memorySource(input)));
    // The attribute handle is fetched once and read after each call, so it shows the transform's
    // current value.
    auto fixed = ZebSimpleAttribute<bool>::find(*resample, "fixedScaling");
    // The constructor that takes only an input starts with fixed scaling off, unlike the one that
    // also takes a factor and a type.
    EXPECT_FALSE(fixed->get());
    asResample(resample).setSize(ZebValue(20, ZEB_UNIT_MILLIMETER),
                                 ZebValue(10, ZEB_UNIT_MILLIMETER), ZebResamplingMode::EXTEND);
    EXPECT_FALSE(fixed->get());
    EXPECT_EQ(ZebSimpleAttribute<ZebValue>::find(*resample, "width")->get().unit(),
              ZEB_UNIT_MILLIMETER);
    EXPECT_EQ(ZebSimpleAttribute<ZebResamplingMode::Enum>::find(*resample, "mode")->get(),
              ZebResamplingMode::EXTEND);
    // One pixel length is enough: the width is in pixels and the height in inches.
    asResample(resample).setSize(px(20), ZebValue(1, ZEB_UNIT_INCH), ZebResamplingMode::SCALEXY);
    EXPECT_TRUE(fixed->get());
    // The mirrored case, with only the height in pixels. The flag is already on from the call
    // before, so this checks that it stays on.
    asResample(resample).setSize(ZebValue(20, ZEB_UNIT_MILLIMETER), px(5),
                                 ZebResamplingMode::SCALEXY);
    EXPECT_TRUE(fixed->get());

    // A size change invalidates the set-up transform.
    asResample(resample).setSize(px(30), px(15), ZebResamplingMode::SCALEXY);
    // Brings the transform up to date first; otherwise the stale state checked below could be left
    // over from earlier.
    ASSERT_TRUE(resample->isStatusOK());
    asResample(resample).setSize(px(40), px(15), ZebResamplingMode::SCALEXY);
    // Must precede the next status call, which would run the setup and hide the stale state.
    EXPECT_FALSE(resample->isUpToDate());
    ASSERT_TRUE(resample->isStatusOK());
    EXPECT_EQ(samplesOf(resample, 0), 40u);
}

// Pins the order, names, defaults and text form of the attributes. Adding, renaming or moving one
// changes both the list and the written body, and therefore this test.
TEST(ZebResampleOperationTest, AttributesInCreationOrderWithTheirDefaults) {
    RefImage<unsigned char> input(10, 10, 1);
    ZebTransformPtr scaled(
        new ZebResampleOperation(memorySource(input), 1.0, ZebResamplingType::BICUBIC));
    // The position in this array is the attribute's index, so the order matters as much as the
    // spelling.
    const char* const names[] = {"width",         "height",           "mode",
                                 "sizeScaleX",    "sizeScaleY",       "scaleX",
                                 "scaleY",        "fixedScaling",     "optimized8bit",
                                 "integerMath",   "interpolationFcn", "interpolationSize",
                                 "forceResample", "resamplingType"};
    // Asserted before the loop, so that the indices 0 to 13 are valid for getAttribute.
    ASSERT_EQ(scaled->numAttributes(), 14);
    for (int32_t i = 0; i < 14; ++i)
        EXPECT_EQ(scaled->getAttribute(i)->name(), names[i]);
    std::ostringstream body;
    ASSERT_TRUE(scaled->writeBody(nullptr, body, 1));
    // The label is read from the object rather than spelled out. fixedScaling = 1 and
    // resamplingType = BICUBIC come from the constructor used above, not from general defaults.
    // integerMath = 1 holds only while the "IntegerKernel" flag is on when the transform is
    // constructed.
    EXPECT_EQ(body.str(), "label = \"" + scaled->label() +
                              "\"\n\twidth = 0 arbitrary units ;\n\theight = 0 arbitrary units ;\n"
                              "\tmode = SCALEXY ;\n\tsizeScaleX = 1 ;\n\tsizeScaleY = 1 ;\n"
                              "\tscaleX = 1 ;\n\tscaleY = 1 ;\n\tfixedScaling = 1 ;\n"
                              "\toptimized8bit = 1 ;\n\tintegerMath = 1 ;\n"
                              "\tinterpolationFcn = 0 ;\n\tinterpolationSize = 0 ;\n"
                              "\tforceResample = 0 ;\n\tresamplingType = BICUBIC ;\n}\n");
}

// Only the address of this kernel matters in the tests of this file; no image is resampled with
// it.
double tent(double x) {
    return x < 0 ? (x > -1 ? 1 + x : 0) : (x < 1 ? 1 - x : 0);
}

// A function pointer means nothing outside the running process. The last argument of writeBody
// selects how it is treated: 0 refuses to write one that is set, 1 writes 0 in its place, and 2
// writes the actual address.
TEST(ZebResampleOperationTest, InterpolationFunctionIsNotPersistent) {
    RefImage<unsigned char> input(10, 10, 1);
    ZebTransformPtr resample(
        new ZebResampleOperation(memorySource(input), 1.0, ZebResamplingType::NEAREST));
    std::ostringstream persistent;
    // With no function set, level 0 succeeds and leaves the attribute out entirely, not even
    // writing a 0.
    ASSERT_TRUE(resample->writeBody(nullptr, persistent, 0));
    EXPECT_EQ(persistent.str().find("interpolationFcn"), std::string::npos);

    ZebSimpleAttribute<ZebInterpolationFcn>::find(*resample, "interpolationFcn")->set(&tent);
    std::ostringstream refused;
    // Once a function is set, the same level raises error 23 rather than dropping it silently.
    EXPECT_ZEB_ERROR(resample->writeBody(nullptr, refused, 0), 23,
                     "Error attempting to write non-persistent attribute interpolationFcn of "
                     "ZebResampleOperation");
    // Level 1 does not fail, but the text shows 0 although a function is set, so the output cannot
    // restore it.
    std::ostringstream other;
    resample->writeBody(nullptr, other, 1);
    EXPECT_NE(other.str().find("\tinterpolationFcn = 0 ;\n"), std::string::npos);
    std::ostringstream full;
    resample->writeBody(nullptr, full, 2);
    // The address is written as a decimal number, which is why the expected text converts the
    // pointer to an integer first.
    EXPECT_NE(full.str().find("\tinterpolationFcn = " +
                              std::to_string(reinterpret_cast<uintptr_t>(&tent)) + " ;\n"),
              std::string::npos);
}

// Each transform can be constructed, and the trouble shows only in its status: the setup turns
// errors into a code and a text instead of letting them reach the caller.
TEST(ZebResampleOperationTest, BadInputsEndAsBadStatus) {
    // Registry-made: no input.
    ZebTransformPtr made = createRegistered("Resample", "ZebResampleOperation", 2, 6);
    // The registry does return an object; the missing input is noticed only when the status is
    // asked for.
    ASSERT_TRUE(made);
    EXPECT_FALSE(made->isStatusOK());
    EXPECT_NE(std::string(made->getStatusError().getText()).find("has invalid inputs"),
              std::string::npos);

    // A relative input space has no resolutions.
    ZebTransformPtr relative(
        new ZebResampleOperation(ZebTransformPtr(new SpaceSource(VxcSmartPtr<ZebXyCoordSpace>(
                                     new ZebXyCoordSpace(ZEB_UNIT_NORMALIZED)))),
                                 1.0, ZebResamplingType::NEAREST));
    // The space is given in normalized units and has no pixel counts to scale, so the setup stops
    // with code 600.
    EXPECT_FALSE(relative->isStatusOK());
    EXPECT_EQ(relative->getStatusError().getCode(), 600);
    EXPECT_NE(std::string(relative->getStatusError().getText())
                  .find("There are no available resolutions in ZebResampleOperation"),
              std::string::npos);

    // 16-bit unsigned data is no run-time type of the ops.
    ZebTransformPtr unsignedShort(new ZebResampleOperation(
        ZebTransformPtr(new SpaceSource(VxcSmartPtr<ZebXyCoordSpace>(new ZebXyCoordSpace(8, 8)),
                                        ZebDataType::of<uint16_t>())),
        1.0, ZebResamplingType::NEAREST));
    // An 8x8 pixel space is valid in itself, so the refusal with code 603 is due to the data type
    // alone, which the message names.
    EXPECT_FALSE(unsignedShort->isStatusOK());
    EXPECT_EQ(unsignedShort->getStatusError().getCode(), 603);
    EXPECT_NE(std::string(unsignedShort->getStatusError().getText()).find("unsigned short"),
              std::string::npos);

    // A coordinate-space failure: a pixel size of 0.
    RefImage<unsigned char> input(10, 10, 1);
    // A factor of 0 would make the 10x10 input 0 pixels wide. The error comes from the coordinate
    // space and keeps its own code, 125.
    ZebTransformPtr zero(
        new ZebResampleOperation(memorySource(input), 0.0, ZebResamplingType::NEAREST));
    EXPECT_FALSE(zero->isStatusOK());
    EXPECT_EQ(zero->getStatusError().getCode(), 125);
}

// Sets different sizes on an original and its clone and checks that neither affects the other.
TEST(ZebResampleOperationTest, CopiesKeepTheirOwnAttributes) {
    RefImage<unsigned char> input(100, 50, 1);
    ZebTransformPtr resample(
        new ZebResampleOperation(memorySource(input), 1.0, ZebResamplingType::BILINEAR));
    asResample(resample).setSize(px(30), px(20), ZebResamplingMode::SCALEXY);
    ZebTransformPtr copy = resample->clone();
    // The copy's own attributes drive its setup.
    asResample(copy).setSize(px(60), px(40), ZebResamplingMode::SCALEXY);
    // Connects the clone to the source that feeds the original, so both read the same image and
    // differ only in their attributes.
    copy->getInputCP(0)->connect(resample->getInputCP(0)->getUpstreamCP(false));
    ASSERT_TRUE(copy->isStatusOK()) << copy->getStatusError().getText();
    ASSERT_TRUE(resample->isStatusOK());
    // 60 against 30 proves that the sizes are held separately. The resampling type, which was not
    // set on the clone, shows that the other attributes were copied.
    EXPECT_EQ(samplesOf(copy, 0), 60u);
    EXPECT_EQ(samplesOf(resample, 0), 30u);
    EXPECT_EQ(ZebSimpleAttribute<ZebResamplingType::Enum>::find(*copy, "resamplingType")->get(),
              ZebResamplingType::BILINEAR);
}

// The resolutions are listed unsorted on purpose of the choice: it must go by size, not by
// position in the list.
TEST(ZebResampleOperationTest, ChoosesTheSmallestCoveringInputResolution) {
    ZebTransformPtr resample(new ZebResampleOperation(
        ZebTransformPtr(
            new SpaceSource(inchSpace({{400, 300}, {320, 240}, {1000, 1000}, {250, 250}}))),
        1.0, ZebResamplingType::BILINEAR));
    ASSERT_TRUE(resample->isStatusOK()) << resample->getStatusError().getText();
    struct Case {
        uint32_t w, h, wantW, wantH;
        // Whether the returned resolution carries a rate. It is expected where a listed resolution
        // covers the request and not where the request exceeds them all.
        bool densities;
    };
    // A resolution must reach the request on both axes. For 300x200, 250x250 is too narrow and
    // 320x240 is the smallest left. Asking for 321x240 rules that out by one pixel and moves on to
    // 400x300. For 200x250 the height excludes 320x240, so 250x250 wins. If nothing covers the
    // request, as for 1001x1, the largest one, 1000x1000, is returned.
    const Case cases[] = {{300, 200, 320, 240, true},  {320, 240, 320, 240, true},
                          {321, 240, 400, 300, true},  {200, 250, 250, 250, true},
                          {500, 10, 1000, 1000, true}, {2000, 2000, 1000, 1000, false},
                          {1001, 1, 1000, 1000, false}};
    for (const Case& c : cases) {
        // The requested size identifies the failing row, since the rows have no names.
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const ZebXyCoordSpace::Resolution r = asResample(resample).chooseInputResolution(c.w, c.h);
        EXPECT_EQ(r.x.samples(), c.wantW);
        EXPECT_EQ(r.y.samples(), c.wantH);
        EXPECT_EQ(r.x.hasRate(), c.densities);
    }
}

TEST(ZebResampleOperationTest, ArbitraryInputsAreReadAtTheOutputSizeOrDensity) {
    VxcSmartPtr<ZebXyCoordSpace> space = inchSpace({});
    // A default-constructed resolution stands for any resolution, so the space has an entry but no
    // fixed pixel counts.
    space->addResolution(ZebXyCoordSpace::Resolution());
    ZebTransformPtr resample(new ZebResampleOperation(ZebTransformPtr(new SpaceSource(space)), 1.0,
                                                      ZebResamplingType::BILINEAR));
    // Makes the output 8 inches wide over an input of 4 inches, so that size and density lead to
    // different answers on the x axis.
    ZebSimpleAttribute<double>::find(*resample, "sizeScaleX")->set(2.0);
    ASSERT_TRUE(resample->isStatusOK()) << resample->getStatusError().getText();
    // Without forcing, the input is read at exactly the requested pixel counts, although it covers
    // half the width in inches.
    ZebXyCoordSpace::Resolution r = asResample(resample).chooseInputResolution(300, 200);
    EXPECT_EQ(r.x.samples(), 300u);
    EXPECT_EQ(r.y.samples(), 200u);

    // Forced: the input at the output's density; the output is 8 inches wide.
    ZebSimpleAttribute<bool>::find(*resample, "forceResample")->set(true);
    // Setting the attribute made the setup stale, so it is run again before the next question.
    ASSERT_TRUE(resample->isStatusOK());
    r = asResample(resample).chooseInputResolution(300, 200);
    EXPECT_EQ(r.x.samples(), 150u);
    // 300 pixels over 8 inches are 37.5 per inch, and 4 inches at that density are 150 pixels. The
    // height is 3 inches on both sides, so y stays at 200.
    EXPECT_DOUBLE_EQ(r.x.dpu(), 37.5);
    EXPECT_EQ(r.y.samples(), 200u);
}

// Asks for the input rectangle behind one output rectangle. If it were too small, the kernel would
// lack samples at the edges of a tile.
TEST(ZebResampleOperationTest, InputRegionCoversTheTapsOfTheOutputRegion) {
    RefImage<unsigned char> input(100, 50, 1);
    ZebTransformPtr resample(
        new ZebResampleOperation(memorySource(input), 1.0, ZebResamplingType::BICUBIC));
    asResample(resample).setSize(px(200), px(100), ZebResamplingMode::SCALEXY);
    ASSERT_TRUE(resample->isStatusOK());
    // The arguments are x, y, width and height, in pixels of the 200x100 output.
    VxcSmartPtr<ZebRegion> out(new ZebXySimpleRegion(outputSpace(resample), 20, 10, 40, 30));
    // A kernel and the input rectangle it needs, as x, y, width and height.
    struct Case {
        ZebResamplingType::Enum type;
        ZebPixelRect want;
    };
    // Output x 20..59 samples input x 9.75..29.25, y 10..39 samples 4.75..19.25.
    const Case cases[] = {{ZebResamplingType::NEAREST, ZebPixelRect(10, 5, 20, 15)},
                          {ZebResamplingType::BILINEAR, ZebPixelRect(9, 4, 22, 17)},
                          {ZebResamplingType::BICUBIC, ZebPixelRect(8, 3, 24, 19)}};
    // Positions follow (out + 0.5) / 2 - 0.5, so 20 maps to 9.75 and 59 to 29.25. NEAREST rounds
    // to 10..29, a width of 20. BILINEAR takes the samples on either side, 9..30, a width of 22.
    // BICUBIC adds one more at each end, 8..31, a width of 24. In y the spans are 5..19, 4..20 and
    // 3..21.
    for (const Case& c : cases) {
        SCOPED_TRACE(ZebResamplingType::toString(c.type));
        ZebSimpleAttribute<ZebResamplingType::Enum>::find(*resample, "resamplingType")->set(c.type);
        // The changed type needs a new setup before the region is asked for; the output size, and
        // with it the output region, stays the same.
        ASSERT_TRUE(resample->isStatusOK());
        VxcSmartPtr<ZebRegion> in = resample->getInputRegion(out, 0, 0);
        // Casting to a reference throws if the region is of another kind, so a wrong type fails
        // the test instead of being dereferenced.
        auto& xy = dynamic_cast<ZebXyRegion&>(*in);
        const ZebPixelRect r = xy.pixelRect();
        EXPECT_EQ(r.x, c.want.x);
        EXPECT_EQ(r.y, c.want.y);
        EXPECT_EQ(r.width, c.want.width);
        EXPECT_EQ(r.height, c.want.height);
        // The rectangle is meaningful only at the input's own resolution, 100 pixels wide, not at
        // the output's 200.
        EXPECT_EQ(xy.getCoordSpace()->selectedResolution().x.samples(), 100u);
    }
    ZebSimpleAttribute<ZebResamplingType::Enum>::find(*resample, "resamplingType")
        ->set(static_cast<ZebResamplingType::Enum>(5));
    // The setup does not look at the value of the type, so 5 passes here and is first refused,
    // with code 9, when the number of taps is needed.
    ASSERT_TRUE(resample->isStatusOK());
    EXPECT_ZEB_ERROR(resample->getInputRegion(out, 0, 0), 9, "");
}
