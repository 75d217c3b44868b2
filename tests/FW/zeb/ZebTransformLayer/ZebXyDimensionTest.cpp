/*
 * Checks that a dimension's width, sampling density and sample count stay consistent with one
 * another. Width times density gives the samples, so a change to one of the three holds another
 * fixed and recomputes the third. Pixel dimensions are the special case: they start at zero and
 * carry one entry of density 1.0 that follows the width. Refused calls are matched by error code
 * and message, and several are followed by checks that the object kept its earlier state.
 */
#include "ZebXyDimension.h"

#include "ZebErrorExpect.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

ZebValue in(double v) {
    return ZebValue(v, ZEB_UNIT_INCH);
}
ZebValue px(double v) {
    return ZebValue(v, ZEB_UNIT_PIXEL);
}

TEST(ZebResolution, RatesAndFailures) {
    EXPECT_ZEB_ERROR(ZebResolution(-1.0, ZEB_UNIT_INCH), 402, "negative dots per unit");
    EXPECT_ZEB_ERROR(ZebResolution().dotsPerUnit(ZEB_UNIT_INCH), 403,
                     "cannot do unit conversion on arbitrary res object");
    // A sample count without a density gives no rate by itself, as no width is known here.
    // specify() accepts such a resolution because it can divide the count by its width.
    EXPECT_ZEB_ERROR(ZebResolution(0.0, 0, 10).dotsPerUnit(ZEB_UNIT_INCH), 402,
                     "cannot convert resolution object with no dpu info");
    EXPECT_DOUBLE_EQ(ZebResolution(254.0, ZEB_UNIT_INCH).dotsPerUnit(ZEB_UNIT_MILLIMETER), 10.0);
    EXPECT_ZEB_ERROR(ZebResolution(1.0, ZEB_UNIT_INCH).dotsPerUnit(ZEB_UNIT_PIXEL), 306, "");
}

TEST(ZebXyDimension, PixelDimensionsHaveOneResolution) {
    ZebXyDimension x("x", 640u);
    ASSERT_EQ(x.numResolutions(), 1u);
    EXPECT_EQ(x.resolution(0).dpu(), 1.0);
    EXPECT_EQ(x.resolution(0).unit(), ZEB_UNIT_PIXEL);
    EXPECT_EQ(x.resolution(0).samples(), 640u);
    EXPECT_ZEB_ERROR(
        x.clearResolutions(), 312,
        "Cannot clear resolution info from dimension object defined in units of \"pixels\"");
    EXPECT_ZEB_ERROR(x.addResolution(ZebResolution(1.0, ZEB_UNIT_PIXEL)), 312,
                     "Cannot add resolution");
    EXPECT_ZEB_ERROR(x.resolution(1), 7,
                     "index value 1 passed to ZebXyDimension::resolution(), but object has only 1 "
                     "resolution entries");
    x.setWidth(px(800));
    EXPECT_EQ(x.resolution(0).samples(), 800u);
    EXPECT_ZEB_ERROR(ZebXyDimension("x", 0u), 309, "constructed with width equal to zero pixels");
    // A pixel count beyond 32 bits is refused, not wrapped.
    ZebXyDimension big("x", 4000000000u);
    // Doubling asks for 8000000000 samples, above the uint32_t limit of 4294967295, and the old
    // count has to survive the refusal.
    EXPECT_ZEB_ERROR(big.scale(2.0), 405, "too many samples");
    EXPECT_EQ(big.resolution(0).samples(), 4000000000u);

    x.scale(-2.0);
    EXPECT_EQ(x.extent().width().value(), 1600);
    EXPECT_EQ(x.resolution(0).samples(), 1600u);
    // The second value of the range is a width, not an end point. A pixel dimension takes over the
    // width of 10 and drops the start of 5 without an error, whereas setOrigin() and translate()
    // refuse.
    x.setExtent(ZebValueRange(px(5), px(10), true, true, true));
    EXPECT_EQ(x.extent().min().value(), 0);
    EXPECT_EQ(x.extent().width().value(), 10);
    EXPECT_ZEB_ERROR(x.setOrigin(px(1)), 312,
                     "Cannot change origin of dimension defined in units of \"pixels\"");
    EXPECT_ZEB_ERROR(x.translate(px(1)), 312, "Cannot translate origin");
}

TEST(ZebXyDimension, SpecifyTable) {
    // A request gives either a density or a bare sample count, and specify() derives the other
    // from the width. 50.8 mm at 300 / 25.4 dots per mm gives 600 samples, while 600 samples over
    // 2 in give 300 dots per inch. Fractions round to the nearest count: 2 times 1.25 is 2.5 and
    // becomes 3, 2 times 1.2 is 2.4 and becomes 2.
    struct Case {
        const char* name;
        ZebValue width;
        ZebResolution request;
        double dpu;
        uint32_t samples;
    } cases[] = {
        {"300 dpi over 2 in", in(2), ZebResolution(300, ZEB_UNIT_INCH), 300, 600},
        {"300 dpi over 50.8 mm", ZebValue(50.8, ZEB_UNIT_MILLIMETER),
         ZebResolution(300, ZEB_UNIT_INCH), 300 / 25.4, 600},
        {"600 samples over 2 in", in(2), ZebResolution(0, 0, 600), 300, 600},
        {"2.5 rounds up", ZebValue(2, ZEB_UNIT_ARBITRARY), ZebResolution(1.25, ZEB_UNIT_ARBITRARY),
         1.25, 3},
        {"2.4 rounds down", ZebValue(2, ZEB_UNIT_ARBITRARY), ZebResolution(1.2, ZEB_UNIT_ARBITRARY),
         1.2, 2},
        {"arbitrary stays", in(2), ZebResolution(), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZebXyDimension d("x", ZebValue(0, c.width.unit()), c.width, false);
        ZebResolution r = d.specify(c.request);
        // The density is not adjusted after rounding: 1.25 stays 1.25, although 3 samples over a
        // width of 2 would be 1.5.
        EXPECT_NEAR(r.dpu(), c.dpu, 1e-9);
        EXPECT_EQ(r.samples(), c.samples);
    }
    ZebXyDimension two("x", in(0), in(2), false);
    EXPECT_ZEB_ERROR(
        two.specify(ZebResolution(0.1, ZEB_UNIT_INCH)), 405,
        "Specified sampling rate is too low given image extent information -- no samples\n"
        "Dimension width =2.000000inch\nInput res=0.100000Dots Per inch\n"
        "Converted Res=0.100000Dots Per inch\nComputed Samples=0");
    // A count beyond 32 bits is refused instead of wrapping to a small one.
    EXPECT_ZEB_ERROR(two.specify(ZebResolution(3e9, ZEB_UNIT_INCH)), 405, "too many samples");
    ZebXyDimension flat("y", ZebValue(1.0, ZEB_UNIT_WIDTH_RELATIVE));
    EXPECT_ZEB_ERROR(flat.specify(ZebResolution(1, ZEB_UNIT_WIDTH_RELATIVE)), 312,
                     "Cannot call ZebXyDimension::specify( ) for dimension y where unit of measure "
                     "is \"width relative unit\"");
}

TEST(ZebXyDimension, ScalingKeepsSamplesOrDensity) {
    auto make = [] {
        ZebXyDimension d("x", in(0), in(2), false);
        d.addResolution(ZebResolution(300, ZEB_UNIT_INCH));
        d.addResolution(ZebResolution(100, ZEB_UNIT_INCH));
        return d;
    };
    ZebXyDimension samples = make();
    // Without the flag the counts stay and the density gives way, so 600 samples over 4 in are 150
    // per inch. With true, as below, 300 per inch stays and the count grows to 1200.
    samples.scale(2.0);
    EXPECT_EQ(samples.resolution(0).samples(), 600u);
    EXPECT_DOUBLE_EQ(samples.resolution(0).dpu(), 150);
    EXPECT_EQ(samples.resolution(1).samples(), 200u);
    EXPECT_DOUBLE_EQ(samples.resolution(1).dpu(), 50);

    ZebXyDimension density = make();
    density.scale(2.0, true);
    EXPECT_EQ(density.resolution(0).samples(), 1200u);
    EXPECT_DOUBLE_EQ(density.resolution(0).dpu(), 300);
    EXPECT_EQ(density.resolution(1).samples(), 400u);

    ZebXyDimension wide = make();
    wide.setWidth(in(4), true);
    EXPECT_EQ(wide.resolution(1).samples(), 400u);
    wide.setExtent(ZebValueRange(in(1), in(1), false, true, true), false);
    EXPECT_EQ(wide.extent().min().value(), 1);
    EXPECT_EQ(wide.resolution(1).samples(), 400u);
    EXPECT_DOUBLE_EQ(wide.resolution(1).dpu(), 400);

    ZebXyDimension inches("x", in(1), in(2), false);
    // Both ends are multiplied, so 1 to 3 in becomes -2 to -6 in. Putting the ends in order makes
    // -6 the minimum and keeps the width positive at 4.
    inches.scale(-2.0);
    EXPECT_DOUBLE_EQ(inches.extent().min().value(), -6);
    EXPECT_DOUBLE_EQ(inches.extent().width().value(), 4);
}

TEST(ZebXyDimension, FailedChangesLeaveTheDimensionAsItWas) {
    ZebXyDimension d("x", in(0), in(2), false);
    d.addResolution(ZebResolution(300, ZEB_UNIT_INCH));
    // This coarse entry of 2 samples makes the later calls fail on the second entry, not the
    // first. At 0.1 in the first would still have 30 samples, this one 0.1, which is none.
    d.addResolution(ZebResolution(1, ZEB_UNIT_INCH));
    // Shrinking with the density kept gives entry 1 no sample: nothing changes.
    EXPECT_ZEB_ERROR(d.setWidth(in(0.1), true), 405, "no samples");
    EXPECT_DOUBLE_EQ(d.extent().width().value(), 2);
    EXPECT_EQ(d.resolution(0).samples(), 600u);
    // scaleSamples fails on the second entry: the first keeps its count and
    // no entry is left with a count but no density.
    EXPECT_ZEB_ERROR(d.scaleSamples(0.4), 405,
                     "scaling pixel value 2 by scale factor 0.4 results in zero pixels");
    // 2 times 0.4 is 0.8 and counts as zero, so scaleSamples() cuts off the fraction where
    // specify() rounds. The first entry could have become 240; its unchanged 600 shows that no
    // partial update remains.
    EXPECT_EQ(d.resolution(0).samples(), 600u);
    EXPECT_EQ(d.resolution(1).samples(), 2u);
    EXPECT_DOUBLE_EQ(d.resolution(1).dpu(), 1);
    EXPECT_ZEB_ERROR(d.scaleSamples(0.0), 310, "Cannot scale number of pixels by 0");
    // The width stays 2 in, so halving the count to 300 halves the density to 150. The second
    // entry lands on 1, the smallest count accepted.
    d.scaleSamples(0.5);
    EXPECT_EQ(d.resolution(0).samples(), 300u);
    EXPECT_DOUBLE_EQ(d.resolution(0).dpu(), 150);
    EXPECT_EQ(d.resolution(1).samples(), 1u);
}

TEST(ZebXyDimension, RelativeAndConversionRules) {
    // The axis name matters: in width relative units a dimension named y gets width 0.0 although
    // 1.0 was passed, while x keeps 1.0. Normalized units keep 1.0 on both.
    EXPECT_EQ(ZebXyDimension("y", ZebValue(1.0, ZEB_UNIT_WIDTH_RELATIVE)).extent().width().value(),
              0.0);
    EXPECT_EQ(ZebXyDimension("x", ZebValue(1.0, ZEB_UNIT_WIDTH_RELATIVE)).extent().width().value(),
              1.0);
    EXPECT_EQ(ZebXyDimension("y", ZebValue(1.0, ZEB_UNIT_NORMALIZED)).extent().width().value(),
              1.0);
    EXPECT_EQ(ZebXyDimension("x", ZebValue(1.0, ZEB_UNIT_NORMALIZED)).extent().width().value(),
              1.0);

    // The lambdas delay construction until the checking macro runs them, so an error from a
    // constructor is met there, under its row's name. Widths of 1e-7 m and 1e-9 in are positive
    // yet refused as <= 0.0, so very small values count as zero.
    struct Refusal {
        const char* name;
        std::function<void()> make;
        int32_t code;
        const char* text;
    } refusals[] = {
        {"pixel continuous", [] { ZebDimension("x", px(0), px(5), false); }, 411,
         "pixel based dimension object must use discrete coordinates"},
        {"pixel origin", [] { ZebDimension("x", px(1), px(5), true); }, 411,
         "pixel based dimension object must have origin at zero"},
        {"relative discrete", [] { ZebDimension("x", ZebValue(0, 2), ZebValue(1, 2), true); }, 411,
         "must use continuous coordinates"},
        {"relative origin", [] { ZebDimension("x", ZebValue(0.5, 2), ZebValue(1, 2), false); }, 411,
         "must have origin at zero"},
        {"relative width", [] { ZebDimension("x", ZebValue(0.5, 2)); }, 411,
         "must have a width of 0.0 or 1.0"},
        {"tiny width", [] { ZebDimension("x", ZebValue(1e-7, ZEB_UNIT_METER)); }, 309,
         "Dimension object constructed with width <= 0.0"},
        {"pixel resolution",
         [] { ZebXyDimension("x", px(0), px(10), ZebResolution(2.0, ZEB_UNIT_PIXEL), true); }, 312,
         "pixel based coords and resolution != 1.0 dpu"},
        {"relative resolution",
         [] { ZebXyDimension("x", ZebValue(0, 2), ZebValue(1, 2), ZebResolution(2.0, 2), false); },
         312, "relative unit of measure AND define resolution"},
        {"relative width change",
         [] { ZebDimension("x", ZebValue(1, 4)).setWidth(ZebValue(1, 4)); }, 312,
         "Cannot change width of dimension defined in units of \"normalized units\""},
        {"relative scale", [] { ZebDimension("x", ZebValue(1, 4)).scale(2); }, 312,
         "Cannot scale dimension defined in units of \"normalized units\""},
        {"inch to pixels", [] { ZebXyDimension("x", in(2)).convert(ZEB_UNIT_PIXEL); }, 306,
         "Cannot convert dimension object from unit \"inch\" to unit \"pixel\""},
        {"width to zero", [] { ZebDimension("x", in(2)).setWidth(in(1e-9)); }, 309,
         "attempt to set width of dimension object to a values which is <= 0.0"},
        {"pixels scaled to zero", [] { ZebDimension("x", 3u).scale(0.1); }, 309,
         "scale( ) of dimension object resulted in dimension where width is <= 0.0"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        EXPECT_ZEB_ERROR(r.make(), r.code, r.text);
    }

    // Arbitrary units may turn into pixels, unlike the inches in the table above. The conversion
    // makes the extent discrete, drops the fraction of 3.4 and creates the single pixel entry.
    ZebXyDimension arbitrary("x", ZebValue(3.4, ZEB_UNIT_ARBITRARY));
    arbitrary.convert(ZEB_UNIT_PIXEL);
    EXPECT_TRUE(arbitrary.extent().discrete());
    EXPECT_EQ(arbitrary.extent().width().value(), 3);
    ASSERT_EQ(arbitrary.numResolutions(), 1u);
    EXPECT_EQ(arbitrary.resolution(0).samples(), 3u);

    ZebXyDimension inches("x", in(0), in(2), ZebResolution(300, ZEB_UNIT_INCH), false);
    // Conversion keeps the sample count and recomputes the density: 2 in is 50.8 mm, so 600
    // samples become about 11.81 per mm.
    inches.convert(ZEB_UNIT_MILLIMETER);
    EXPECT_DOUBLE_EQ(inches.extent().width().value(), 50.8);
    EXPECT_EQ(inches.resolution(0).samples(), 600u);
    EXPECT_DOUBLE_EQ(inches.resolution(0).dpu(), 600 / 50.8);
    // clone() returns the base type; the cast proves that the copy is still a ZebXyDimension with
    // its resolution entry.
    std::unique_ptr<ZebDimension> copy = inches.clone();
    auto* xy = dynamic_cast<ZebXyDimension*>(copy.get());
    ASSERT_NE(xy, nullptr);
    EXPECT_EQ(xy->numResolutions(), 1u);
}

} // namespace
