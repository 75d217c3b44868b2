// Resolution lists and selection, axis conversions and derived spaces of
// the two-dimensional coordinate space.
#include "ZebXyCoordSpace.h"

#include "ZebErrorExpect.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Resolution = ZebXyCoordSpace::Resolution;
using SpacePtr = VxcSmartPtr<ZebXyCoordSpace>;

// The new space has physical lengths but no resolution entries; tests add those as needed.
SpacePtr worldSpace(double w, double h, int32_t unit) {
    return SpacePtr(new ZebXyCoordSpace(ZebValue(w, unit), ZebValue(h, unit)));
}

// Builds a space from pairs of pixel width and height. A zero stands for an axis that accepts any
// count. The side length of 1 makes dots per unit equal to the sample count.
SpacePtr withEntries(const std::vector<std::pair<uint32_t, uint32_t>>& entries) {
    SpacePtr space = worldSpace(1, 1, ZEB_UNIT_ARBITRARY);
    for (auto [w, h] : entries) {
        // Zeros get in through a Resolution object. The overload that takes two plain counts
        // refuses them with 407 or 408.
        Resolution r(ZebResolution(0, 0, w), ZebResolution(0, 0, h));
        space->addResolution(r);
    }
    return space;
}

TEST(ZebXyCoordSpaceResolutions, MaximumTable) {
    // The rows fit a choice by total pixels: 200x100 has 20000 and beats 300x20 with 6000,
    // although 300 is wider. On a tie, such as 200x100 against 100x200, the first entry stays. An
    // entry with an open axis beats a fully fixed one, and the zero is handed back as it is.
    // Between (90, 0) and (0, 90) the open width is chosen.
    struct Case {
        std::vector<std::pair<uint32_t, uint32_t>> entries;
        uint32_t w, h;
    } cases[] = {
        {{{100, 50}, {200, 100}, {300, 20}}, 200, 100},
        {{{200, 100}, {100, 200}}, 200, 100},
        {{{100, 50}, {0, 80}}, 0, 80},
        {{{100, 50}, {120, 0}}, 120, 0},
        {{{90, 0}, {0, 90}}, 0, 90},
        {{{100, 50}, {0, 0}}, 0, 0},
    };
    for (const Case& c : cases) {
        SpacePtr space = withEntries(c.entries);
        // Starting from 7, a number found in none of the rows, shows that both outputs were
        // written, zeros included.
        uint32_t w = 7, h = 7;
        space->getMaxResolution(w, h);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
    }
    uint32_t w = 7, h = 7;
    EXPECT_ZEB_ERROR(worldSpace(1, 1, ZEB_UNIT_METER)->getMaxResolution(w, h), 410,
                     "Coordinate space contains no resolution info");
}

TEST(ZebXyCoordSpaceResolutions, SelectionAndSupport) {
    // The single open entry accepts any nonzero size. Selecting one fills in the density too: 640
    // samples over a length of 1 is 640 dots per unit.
    SpacePtr any = withEntries({{0, 0}});
    EXPECT_TRUE(any->supportsArbitraryResolution());
    EXPECT_TRUE(any->supportsResolution(640, 480));
    any->selectResolution(640, 480);
    EXPECT_EQ(any->selectedResolution().x.samples(), 640u);
    EXPECT_DOUBLE_EQ(any->selectedResolution().x.dpu(), 640);
    EXPECT_DOUBLE_EQ(any->selectedResolution().y.dpu(), 480);

    // A space built from pixel counts supports exactly its own size, which the 409 message lists
    // as (100,50).
    SpacePtr pixels(new ZebXyCoordSpace(100u, 50u));
    EXPECT_ZEB_ERROR(pixels->selectResolution(100, 0), 407,
                     "request to select zero pixel-high resolution of coordinate space");
    EXPECT_ZEB_ERROR(
        pixels->selectResolution(64, 64), 409,
        "requested resolution, 64x64 pixels, is not supported by coordinate space\n    [(100,50)]");
    // Asking about a zero width is answered with false, whereas selecting a zero size raises an
    // error.
    EXPECT_FALSE(pixels->supportsResolution(0, 50));
    EXPECT_FALSE(worldSpace(1, 1, ZEB_UNIT_METER)->supportsResolution(1, 1));
    EXPECT_ZEB_ERROR(pixels->addResolution(0, 10), 407, "specify a width in pixels of zero");
    EXPECT_ZEB_ERROR(pixels->addResolution(10, 0), 408, "specify a height in pixels of zero");
    EXPECT_ZEB_ERROR(SpacePtr(new ZebXyCoordSpace(ZEB_UNIT_NORMALIZED))->addResolution(10, 10), 312,
                     "Cannot modify resolution information for coordinate space whose unit of "
                     "measure is \"normalized unit\"");
    // In a pixel space the resolution and the size are the same thing. Adding 300x200 therefore
    // replaces the 100x50 entry, resizes the axes and moves the selection; index 1 does not exist
    // afterwards.
    pixels->addResolution(300, 200);
    EXPECT_EQ(pixels->xDimension().extent().width().value(), 300);
    EXPECT_EQ(pixels->selectedResolution().y.samples(), 200u);
    uint32_t w = 0, h = 0;
    pixels->resolutionPixels(0, w, h);
    EXPECT_EQ(w, 300u);
    EXPECT_EQ(h, 200u);
    EXPECT_ZEB_ERROR(pixels->resolution(1), 7, "index value 1");
}

TEST(ZebXyCoordSpaceResolutions, ScalingAndCompatibility) {
    SpacePtr inches = worldSpace(2, 1, ZEB_UNIT_INCH);
    inches->addResolution(300, 200);
    inches->selectResolution(300, 200);
    // A negative second factor means that the first is used for both axes, so 300x200 becomes
    // 150x100. The selection is scaled along with the entry.
    inches->scaleResolution(0.5, -1);
    EXPECT_EQ(inches->resolution(0).x.samples(), 150u);
    EXPECT_EQ(inches->selectedResolution().y.samples(), 100u);

    // Halves round up: 50.5 becomes 51 and 25.5 becomes 26. In a pixel space the selection follows
    // the new size.
    SpacePtr odd(new ZebXyCoordSpace(101u, 51u));
    odd->scaleResolution(0.5);
    EXPECT_EQ(odd->selectedResolution().x.samples(), 51u);
    EXPECT_EQ(odd->selectedResolution().y.samples(), 26u);

    // A factor that gives no pixels fails and keeps every entry.
    EXPECT_ZEB_ERROR(inches->scaleResolution(0.001), 405, "results in zero pixels");
    EXPECT_EQ(inches->resolution(0).x.samples(), 150u);

    // A selection that cannot be reselected after scaling fails with 402
    // and leaves the entries unscaled.
    SpacePtr mixed = withEntries({{0, 0}, {10, 10}});
    mixed->selectResolution(1, 1);
    EXPECT_ZEB_ERROR(
        mixed->scaleResolution(0.5), 402,
        "Could not reselect resolution after scaling coordinate space resolution information");
    EXPECT_EQ(mixed->resolution(1).x.samples(), 10u);
    EXPECT_EQ(mixed->selectedResolution().x.samples(), 1u);

    // Two separate spaces of equal length and resolution, 1000 dots per meter, count as compatible
    // just as a clone does. Sameness is judged by content, not by identity.
    SpacePtr a = worldSpace(0.1, 0.1, ZEB_UNIT_METER);
    SpacePtr b = worldSpace(0.1, 0.1, ZEB_UNIT_METER);
    for (const SpacePtr& s : {a, b}) {
        s->addResolution(100, 100);
        s->selectResolution(100, 100);
    }
    EXPECT_TRUE(a->isPixelCompatible(*a->cloneXy()));
    EXPECT_TRUE(a->isPixelCompatible(*b));
    // Lengthening one axis by a single millimeter, one pixel at this density, is enough to break
    // compatibility. A space with no resolution is not compatible either.
    a->setAxisLength(0, ZebValue(0.101, ZEB_UNIT_METER), false);
    EXPECT_FALSE(a->isPixelCompatible(*b));
    EXPECT_FALSE(a->isPixelCompatible(*worldSpace(0.1, 0.1, ZEB_UNIT_METER)));
    // Completes a resolution given as a sample count alone, using the y length: 50 / 0.1 m = 500
    // dots per meter. The change above touched axis 0, so y is still 0.1 m.
    EXPECT_DOUBLE_EQ(a->specifyYResolution(ZebResolution(0, 0, 50)).dpu(), 500);
}

// 0.2 x 0.1 m with 1000 dots per meter selected.
SpacePtr meterSpace() {
    // The sides differ in length but share one density, so a mix-up of the axes shows in relative
    // units while meters to pixels is a factor of 1000 on both.
    SpacePtr space = worldSpace(0.2, 0.1, ZEB_UNIT_METER);
    space->addResolution(200, 100);
    space->selectResolution(200, 100);
    return space;
}

TEST(ZebXyCoordSpaceConversions, SpanTable) {
    SpacePtr space = meterSpace();
    // Relative units refer to the side they name, whichever axis is being converted: half the
    // width is 0.1 m or 100 pixels, half the height is 0.05 m or 50 pixels. A quarter of the
    // width, 0.05 m, is therefore half the height. Normalized units refer to the axis being
    // converted, so 0.5 vertically is 50 pixels. With floorPixels, 50.5 pixels become 50.
    struct Case {
        const char* name;
        bool vertical;
        ZebValue value;
        int32_t unit;
        bool floorPixels;
        double expected;
    } cases[] = {
        {"meters to pixels", false, ZebValue(0.05, ZEB_UNIT_METER), ZEB_UNIT_PIXEL, false, 50},
        {"fraction of a pixel", false, ZebValue(0.0505, ZEB_UNIT_METER), ZEB_UNIT_PIXEL, false,
         50.5},
        {"floored", false, ZebValue(0.0505, ZEB_UNIT_METER), ZEB_UNIT_PIXEL, true, 50},
        {"width relative to pixels", false, ZebValue(0.5, ZEB_UNIT_WIDTH_RELATIVE), ZEB_UNIT_PIXEL,
         false, 100},
        {"height relative to pixels", false, ZebValue(0.5, ZEB_UNIT_HEIGHT_RELATIVE),
         ZEB_UNIT_PIXEL, false, 50},
        {"pixels to meters", false, ZebValue(150, ZEB_UNIT_PIXEL), ZEB_UNIT_METER, false, 0.15},
        {"pixels to millimeters", true, ZebValue(50, ZEB_UNIT_PIXEL), ZEB_UNIT_MILLIMETER, false,
         50},
        {"width to height relative", false, ZebValue(0.25, ZEB_UNIT_WIDTH_RELATIVE),
         ZEB_UNIT_HEIGHT_RELATIVE, false, 0.5},
        {"normalized to width relative", false, ZebValue(0.5, ZEB_UNIT_NORMALIZED),
         ZEB_UNIT_WIDTH_RELATIVE, false, 0.5},
        {"vertical normalized to pixels", true, ZebValue(0.5, ZEB_UNIT_NORMALIZED), ZEB_UNIT_PIXEL,
         false, 50},
        {"vertical width relative to height", true, ZebValue(0.25, ZEB_UNIT_WIDTH_RELATIVE),
         ZEB_UNIT_HEIGHT_RELATIVE, false, 0.5},
        {"vertical meters to width relative", true, ZebValue(0.1, ZEB_UNIT_METER),
         ZEB_UNIT_WIDTH_RELATIVE, false, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZebValue result = c.vertical ? space->convertVertical(c.value, c.unit, c.floorPixels)
                                     : space->convertHorizontal(c.value, c.unit, c.floorPixels);
        EXPECT_EQ(result.unit(), c.unit);
        EXPECT_NEAR(result.value(), c.expected, 1e-9);
    }

    // Between two absolute units the space's own unit plays no part, not
    // even in a pixel or an arbitrary-unit space.
    SpacePtr others[] = {SpacePtr(new ZebXyCoordSpace(640u, 480u)),
                         worldSpace(3, 2, ZEB_UNIT_ARBITRARY)};
    for (const SpacePtr& other : others) {
        SCOPED_TRACE(other->unit());
        const ZebValue inch(1, ZEB_UNIT_INCH);
        EXPECT_NEAR(other->convertHorizontal(inch, ZEB_UNIT_MILLIMETER, false).value(), 25.4, 1e-9);
        EXPECT_NEAR(other->convertVertical(inch, ZEB_UNIT_MILLIMETER, false).value(), 25.4, 1e-9);
    }

    // With nothing selected, a sole fixed entry supplies the density: 100 pixels over 0.2 m is 500
    // per meter, so 0.1 m is 50 pixels. A second entry makes the choice ambiguous and the same
    // call fails with 410.
    SpacePtr single = worldSpace(0.2, 0.1, ZEB_UNIT_METER);
    single->addResolution(100, 50);
    EXPECT_DOUBLE_EQ(
        single->convertHorizontal(ZebValue(0.1, ZEB_UNIT_METER), ZEB_UNIT_PIXEL, false).value(),
        50);
    single->addResolution(200, 100);
    EXPECT_ZEB_ERROR(
        single->convertHorizontal(ZebValue(0.1, ZEB_UNIT_METER), ZEB_UNIT_PIXEL, false), 410,
        "ZebXyCoordSpace cannot convert horizontal span to pixels, when there is no selected "
        "resolution and the coord space is not single-res");
    // A default Resolution is an open entry. It is the sole one, but it fixes no density, so the
    // conversion fails with 403 instead of 410.
    SpacePtr arbitraryOnly = worldSpace(0.2, 0.1, ZEB_UNIT_METER);
    arbitraryOnly->addResolution(Resolution());
    EXPECT_ZEB_ERROR(
        arbitraryOnly->convertVertical(ZebValue(3, ZEB_UNIT_PIXEL), ZEB_UNIT_METER, false), 403,
        "ZebXyCoordSpace cannot convert vertical span in pixels to another unit, when there is no "
        "selected resolution and coord space supports only arbitrary res");

    // A space measured in width relative units has no known height to relate to, so the ratio
    // between the sides cannot be formed; the vertical case below is the mirror image. The first
    // message says "position" and the second "span", and the tests hold both wordings.
    ZebXyCoordSpace widthRelative(ZEB_UNIT_WIDTH_RELATIVE);
    EXPECT_ZEB_ERROR(widthRelative.convertHorizontal(ZebValue(0.5, ZEB_UNIT_WIDTH_RELATIVE),
                                                     ZEB_UNIT_HEIGHT_RELATIVE, false),
                     306,
                     "Cannot convert horizontal position to unit \"height relative unit\" when the "
                     "underlying coord space is in unit \"width relative unit\"");
    ZebXyCoordSpace heightRelative(ZEB_UNIT_HEIGHT_RELATIVE);
    EXPECT_ZEB_ERROR(heightRelative.convertVertical(ZebValue(0.5, ZEB_UNIT_HEIGHT_RELATIVE),
                                                    ZEB_UNIT_WIDTH_RELATIVE, false),
                     306,
                     "Cannot convert vertical span to unit \"width relative unit\" when the "
                     "underlying coord space is in unit \"height relative unit\"");
}

TEST(ZebXyCoordSpaceConversions, RangeTable) {
    SpacePtr space = meterSpace();
    auto meters = [](double o, double w) {
        return ZebValueRange(ZebValue(o, ZEB_UNIT_METER), ZebValue(w, ZEB_UNIT_METER), false, true,
                             true);
    };
    auto pixels = [](double o, double w) {
        return ZebValueRange(ZebValue(o, ZEB_UNIT_PIXEL), ZebValue(w, ZEB_UNIT_PIXEL), true, true,
                             true);
    };
    // With the last argument true, a pixel belongs to the range when its centre does. The range is
    // 0.4 to 2.6 in pixels and holds the centres 0.5, 1.5 and 2.5, so the result is pixels 0 to 2
    // as a discrete range of width 3.
    ZebValueRange centres =
        space->convertHorizontalRange(meters(0.0004, 0.0022), ZEB_UNIT_PIXEL, true);
    EXPECT_EQ(centres.min().value(), 0);
    EXPECT_EQ(centres.width().value(), 3);
    EXPECT_TRUE(centres.discrete());
    // Without the centre rule the ends are just scaled, and the result stays continuous with its
    // fractions.
    ZebValueRange plain =
        space->convertHorizontalRange(meters(0.0004, 0.0022), ZEB_UNIT_PIXEL, false);
    EXPECT_NEAR(plain.min().value(), 0.4, 1e-9);
    EXPECT_NEAR(plain.width().value(), 2.2, 1e-9);
    EXPECT_FALSE(plain.discrete());

    // Going back, the range starts at the centre of pixel 10, 10.5 / 1000 = 0.0105 m. Adding the
    // full 190 pixels would end at 0.2005 m, past the edge of the space, so the width is cut to
    // end at 0.2 m.
    ZebValueRange toEnd = space->convertHorizontalRange(pixels(10, 190), ZEB_UNIT_METER, true);
    EXPECT_NEAR(toEnd.min().value(), 0.0105, 1e-12);
    EXPECT_NEAR(toEnd.width().value(), 0.2 - 0.0105, 1e-12);
    // Twenty pixels from the same start end at 0.0305 m, well inside, so the width stays 0.02 m.
    ZebValueRange inside = space->convertHorizontalRange(pixels(10, 20), ZEB_UNIT_METER, true);
    EXPECT_NEAR(inside.width().value(), 0.02, 1e-12);
    // No pixels are involved here, so the centre rule shifts nothing: 0.05 m of a 0.1 m height is
    // exactly 0.5.
    ZebValueRange vertical =
        space->convertVerticalRange(meters(0.05, 0.05), ZEB_UNIT_HEIGHT_RELATIVE, true);
    EXPECT_NEAR(vertical.min().value(), 0.5, 1e-12);
    EXPECT_NEAR(vertical.width().value(), 0.5, 1e-12);

    // Source and target unit are equal, so the range comes back unchanged, with its empty width
    // and open minimum. The space has no resolution at all, which shows that this path does not
    // need one.
    ZebValueRange odd(ZebValue(1, ZEB_UNIT_PIXEL), ZebValue(0, ZEB_UNIT_PIXEL), true, false, true);
    ZebValueRange same =
        worldSpace(1, 1, ZEB_UNIT_METER)->convertHorizontalRange(odd, ZEB_UNIT_PIXEL, true);
    EXPECT_FALSE(same.minInclusive());
    EXPECT_EQ(same.min().value(), 1);
}

TEST(ZebXyCoordSpaceDerived, ResampledAndResized) {
    SpacePtr vga(new ZebXyCoordSpace(640u, 480u));
    // The extra time dimension tells the two operations apart: in these cases resizing carries it
    // over, 3 dimensions, while resampling the pixel space yields just x and y, 2 dimensions.
    vga->appendDimension(std::make_unique<ZebDimension>("t", ZebValue(1, ZEB_UNIT_SECOND)));
    SpacePtr fresh =
        vga->createResampled(ZebValue(300, ZEB_UNIT_PIXEL), ZebValue(200, ZEB_UNIT_PIXEL));
    EXPECT_EQ(fresh->numDimensions(), 2u);
    EXPECT_EQ(fresh->selectedResolution().x.samples(), 300u);
    SpacePtr same =
        vga->createResized(ZebValue(640, ZEB_UNIT_PIXEL), ZebValue(480, ZEB_UNIT_PIXEL));
    EXPECT_EQ(same->numDimensions(), 3u);
    EXPECT_EQ(same->selectedResolution().y.samples(), 480u);
    EXPECT_ZEB_ERROR(
        vga->createResized(ZebValue(641, ZEB_UNIT_PIXEL), ZebValue(480, ZEB_UNIT_PIXEL)), 128,
        "It is illegal to create a new ZEB_UNIT_PIXEL coordinate space from an old ZEB_UNIT_PIXEL "
        "coord space that has a different number of pixels: (641,480) vs. (640,480)");
    // Within tolerance of the old size is the old size, rounded, not truncated.
    SpacePtr nearly =
        vga->createResized(ZebValue(639.9999995, ZEB_UNIT_PIXEL), ZebValue(480, ZEB_UNIT_PIXEL));
    EXPECT_EQ(nearly->xDimension().extent().width().value(), 640);
    EXPECT_EQ(nearly->selectedResolution().x.samples(), 640u);
    // Giving a pixel space a physical size keeps its pixel count and derives the density: 640 /
    // 0.2 m and 480 / 0.15 m are both 3200 dots per meter.
    SpacePtr printed =
        vga->createResized(ZebValue(0.2, ZEB_UNIT_METER), ZebValue(0.15, ZEB_UNIT_METER));
    EXPECT_EQ(printed->numResolutions(), 1u);
    EXPECT_DOUBLE_EQ(printed->selectedResolution().x.dpu(), 3200);
    EXPECT_EQ(printed->selectedResolution().y.samples(), 480u);
    // Resampling to the same physical size fails, as no samples result; resizing could fall back
    // on the old pixel count.
    EXPECT_ZEB_ERROR(
        vga->createResampled(ZebValue(0.2, ZEB_UNIT_METER), ZebValue(0.15, ZEB_UNIT_METER)), 405,
        "no samples");

    // Two entries with the first selected, so the test can follow both the whole list and the
    // selection through each operation.
    SpacePtr meters = worldSpace(0.2, 0.1, ZEB_UNIT_METER);
    meters->addResolution(200, 100);
    meters->addResolution(400, 200);
    meters->selectResolution(200, 100);
    meters->appendDimension(std::make_unique<ZebDimension>("t", ZebValue(1, ZEB_UNIT_SECOND)));
    // Resizing keeps sample counts and lets the density change: 200 samples over 0.4 m instead of
    // 0.2 m drop from 1000 to 500 dots per meter.
    SpacePtr resized =
        meters->createResized(ZebValue(0.4, ZEB_UNIT_METER), ZebValue(0.2, ZEB_UNIT_METER));
    ASSERT_EQ(resized->numResolutions(), 2u);
    EXPECT_EQ(resized->resolution(1).x.samples(), 400u);
    EXPECT_DOUBLE_EQ(resized->resolution(0).x.dpu(), 500);
    EXPECT_EQ(resized->selectedResolution().x.samples(), 200u);
    EXPECT_EQ(resized->numDimensions(), 3u);
    // Resampling keeps the density and lets the counts change: 1000 per meter over 0.4 m is 400
    // samples, and the second entry's 2000 per meter over the 0.2 m height is also 400.
    SpacePtr resampled =
        meters->createResampled(ZebValue(0.4, ZEB_UNIT_METER), ZebValue(0.2, ZEB_UNIT_METER));
    ASSERT_EQ(resampled->numResolutions(), 2u);
    EXPECT_EQ(resampled->resolution(0).x.samples(), 400u);
    EXPECT_EQ(resampled->resolution(1).y.samples(), 400u);
    EXPECT_EQ(resampled->selectedResolution().x.samples(), 400u);
    // Both operations return a new space; the source keeps its length.
    EXPECT_EQ(meters->xDimension().extent().width().value(), 0.2);

    // At 10 dots per meter, 0.01 m holds a tenth of a sample. The entry is dropped rather than
    // kept with zero samples, and since nothing can be selected, the result has an incomplete
    // selection. No error is raised in this case.
    SpacePtr coarse = worldSpace(1, 1, ZEB_UNIT_METER);
    coarse->addResolution(
        Resolution(ZebResolution(10, ZEB_UNIT_METER), ZebResolution(10, ZEB_UNIT_METER)));
    coarse->selectDefaultResolution();
    SpacePtr tiny =
        coarse->createResampled(ZebValue(0.01, ZEB_UNIT_METER), ZebValue(0.01, ZEB_UNIT_METER));
    EXPECT_EQ(tiny->numResolutions(), 0u);
    EXPECT_FALSE(tiny->selectedResolution().isComplete());

    // One size in pixels and one in meters can be mixed. The meters are turned into pixels with
    // the selected density, 0.1 m times 1000 per meter being 100 samples.
    SpacePtr dense = worldSpace(1, 1, ZEB_UNIT_METER);
    dense->addResolution(1000, 1000);
    dense->selectResolution(1000, 1000);
    SpacePtr mixed =
        dense->createResized(ZebValue(50, ZEB_UNIT_PIXEL), ZebValue(0.1, ZEB_UNIT_METER));
    EXPECT_EQ(mixed->selectedResolution().y.samples(), 100u);

    // A pixel size for a space that is not in pixels is truncated, not
    // rounded; only a count within tolerance of the next one goes up.
    struct Size {
        // The inputs are fractional pixel sizes: 640.6 gives 640, while 639.9999995 is within 1e-6
        // of 640 and counts as that.
        double w, h;
        uint32_t expectedW, expectedH;
    } sizes[] = {{640.6, 480.7, 640, 480}, {639.9999995, 479.9999995, 640, 480}};
    for (const Size& size : sizes) {
        SCOPED_TRACE(size.w);
        SpacePtr cut = dense->createResized(ZebValue(size.w, ZEB_UNIT_PIXEL),
                                            ZebValue(size.h, ZEB_UNIT_PIXEL));
        EXPECT_EQ(cut->selectedResolution().x.samples(), size.expectedW);
        EXPECT_EQ(cut->selectedResolution().y.samples(), size.expectedH);
    }
    // Sizes that no 32-bit count holds are refused instead of wrapping, and
    // the refusal of a pixel space's new size prints them held to the int
    // range.
    EXPECT_ZEB_ERROR(
        dense->createResized(ZebValue(-3, ZEB_UNIT_PIXEL), ZebValue(10, ZEB_UNIT_PIXEL)), 411,
        "illegal pixel count");
    EXPECT_ZEB_ERROR(
        dense->createResized(ZebValue(1e10, ZEB_UNIT_PIXEL), ZebValue(10, ZEB_UNIT_PIXEL)), 411,
        "illegal pixel count");
    // 4000000000 fits an unsigned 32-bit count but exceeds the largest int. Both widths print as
    // 2147483647, so the message shows equal figures even though the sizes compared, 1e12 and 4e9,
    // differ.
    SpacePtr huge(new ZebXyCoordSpace(4000000000u, 10u));
    EXPECT_ZEB_ERROR(
        huge->createResized(ZebValue(1e12, ZEB_UNIT_PIXEL), ZebValue(10, ZEB_UNIT_PIXEL)), 128,
        "(2147483647,10) vs. (2147483647,10)");
}

} // namespace
