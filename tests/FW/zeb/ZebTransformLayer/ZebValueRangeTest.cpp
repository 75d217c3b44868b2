/*
 * Exercises one-dimensional ranges built from an origin, a width, a discrete flag and two
 * inclusive flags, and at the end a vector of equal values. The stored facts are origin, width and
 * flags; the maximum follows from them, so the tests change one part and look at what the others
 * become. Discrete ranges count whole samples, continuous ones measure length. Small builders make
 * pixel and unitless values, and a shared helper compares minimum, width and maximum in one go.
 * Refused input raises a numbered error with a message.
 */
#include "ZebValueRange.h"

#include "ZebErrorExpect.h"
#include "ZebValueVector.h"

#include <gtest/gtest.h>

namespace {

ZebValue px(double v) {
    return ZebValue(v, ZEB_UNIT_PIXEL);
}
ZebValue arb(double v) {
    return ZebValue(v, ZEB_UNIT_ARBITRARY);
}

// Takes the numbers without units or flags, so tests that care about those assert them separately.
// The maximum is passed in instead of being computed here, because its link to the width differs
// between discrete and continuous ranges.
void expectRange(const ZebValueRange& r, double min, double width, double max) {
    EXPECT_DOUBLE_EQ(r.min().value(), min);
    EXPECT_DOUBLE_EQ(r.width().value(), width);
    EXPECT_DOUBLE_EQ(r.max().value(), max);
}

TEST(ZebValueRange, DiscreteRangesRoundAndCountSamples) {
    struct Case {
        bool minInclusive, maxInclusive;
        double max;
    } cases[] = {{true, true, 5}, {true, false, 6}, {false, true, 6}, {false, false, 7}};
    // Origin 2.4 rounds to 2 and width 3.6 to 4 samples. With both ends inclusive the samples are
    // 2 to 5, so max is 2 + 4 - 1 = 5. An exclusive end lies one step outside the samples and adds
    // one to max: 3 to 6 with an open minimum, and an open interval from 2 to 7 when both are
    // open.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.minInclusive) + std::to_string(c.maxInclusive));
        ZebValueRange r(px(2.4), px(3.6), true, c.minInclusive, c.maxInclusive);
        expectRange(r, 2, 4, c.max);
    }
    // With no samples the two ends coincide, and the maximum's flag gives way to the minimum's:
    // asked for as inclusive, it reads back as exclusive.
    ZebValueRange zero(px(3), px(0), true, false, true);
    expectRange(zero, 3, 0, 3);
    EXPECT_FALSE(zero.maxInclusive());
    EXPECT_ZEB_ERROR(ZebValueRange(px(0), px(-1), true, true, true), 309, "Negative width value");
    // The width is converted into the origin's unit.
    ZebValueRange mixed(ZebValue(1.0, ZEB_UNIT_INCH), ZebValue(25.4, ZEB_UNIT_MILLIMETER), false,
                        true, true);
    EXPECT_EQ(mixed.width().unit(), ZEB_UNIT_INCH);
    EXPECT_DOUBLE_EQ(mixed.max().value(), 2.0);
}

TEST(ZebValueRange, SetMaxDerivesWidth) {
    // For a discrete range the width is max - min + 1 when both ends are inclusive, so moving the
    // maximum from 5 down to 2 leaves one sample.
    ZebValueRange r(px(2), px(4), true, true, true);
    r.setMax(px(2));
    expectRange(r, 2, 1, 2);
    // The open minimum takes sample 2 out, so the same maximum leaves width 0, and the maximum
    // becomes exclusive like the minimum.
    ZebValueRange open(px(2), px(4), true, false, true);
    open.setMax(px(2));
    EXPECT_DOUBLE_EQ(open.width().value(), 0);
    EXPECT_FALSE(open.maxInclusive());
    // The opposite flag change: at width 0 the maximum ends up inclusive because the minimum is.
    ZebValueRange empty(px(2), px(0), true, true, false);
    empty.setMax(px(2));
    expectRange(empty, 2, 0, 2);
    EXPECT_TRUE(empty.maxInclusive());

    // A maximum below the minimum is refused before anything is stored, so the range still runs
    // from 1 to 3 afterwards.
    ZebValueRange c(arb(1), arb(2), false, true, true);
    EXPECT_ZEB_ERROR(c.setMax(arb(0.5)), 308,
                     "Range with min value of 1 and max value of 0.5 (unit identifier = 0)");
    expectRange(c, 1, 2, 3);
}

TEST(ZebValueRange, MovesScalesAndUnits) {
    // A negative factor turns the range around: 1 and 3 become -2 and -6, so the old maximum is
    // the new minimum. The flags have to swap with the ends, which turns [1, 3) into (-6, -2].
    ZebValueRange r(arb(1), arb(2), false, true, false);
    r.scale(-2);
    expectRange(r, -6, 4, -2);
    EXPECT_FALSE(r.minInclusive());
    EXPECT_TRUE(r.maxInclusive());
    EXPECT_ZEB_ERROR(r.setWidth(arb(-1)), 309, "Negative width value");

    // Moving a discrete range rounds the new origin and leaves the sample count alone: 0 + 2.6
    // becomes 3, and the last of ten samples is 12.
    ZebValueRange d(px(0), px(10), true, true, true);
    d.translate(px(2.6));
    expectRange(d, 3, 10, 12);
    d.setOrigin(px(0.4));
    expectRange(d, 0, 10, 9);

    // Changing the unit converts origin and width together, so the maximum, 3 inches, comes out as
    // 76.2 mm.
    ZebValueRange inch(ZebValue(1.0, ZEB_UNIT_INCH), ZebValue(2.0, ZEB_UNIT_INCH), false, true,
                       true);
    inch.setUnit(ZEB_UNIT_MILLIMETER);
    EXPECT_EQ(inch.unit(), ZEB_UNIT_MILLIMETER);
    EXPECT_EQ(inch.width().unit(), ZEB_UNIT_MILLIMETER);
    expectRange(inch, 25.4, 50.8, 76.2);
}

TEST(ZebValueRange, IntersectionTable) {
    // The flags matter as much as the numbers here. Two closed ranges that touch at 5 give a point
    // of width 0 with both flags set, while ranges with nothing in common give 0, width 0 and both
    // flags clear. When two ends are equal, the exclusive one wins, so (0, 4] and [0, 4) meet in
    // (0, 4).
    struct Case {
        const char* name;
        ZebValueRange a, b;
        double min, width;
        bool minInclusive, maxInclusive;
    } cases[] = {
        {"overlap",
         {arb(0), arb(10), false, true, true},
         {arb(5), arb(15), false, true, true},
         5,
         5,
         true,
         true},
        {"touching inclusive",
         {arb(0), arb(5), false, true, true},
         {arb(5), arb(5), false, true, true},
         5,
         0,
         true,
         true},
        {"touching exclusive",
         {arb(0), arb(5), false, true, false},
         {arb(5), arb(5), false, true, true},
         0,
         0,
         false,
         false},
        {"disjoint",
         {arb(0), arb(1), false, true, true},
         {arb(2), arb(1), false, true, true},
         0,
         0,
         false,
         false},
        {"tie takes both flags",
         {arb(0), arb(4), false, false, true},
         {arb(0), arb(4), false, true, false},
         0,
         4,
         false,
         false},
        {"single discrete sample",
         {px(0), px(6), true, true, true},
         {px(5), px(3), true, true, true},
         5,
         1,
         true,
         true},
        {"discrete overlap",
         {px(0), px(10), true, true, true},
         {px(4), px(10), true, true, true},
         4,
         6,
         true,
         true},
    };
    // Discrete rows count samples: 0 to 5 and 5 to 7 share sample 5, hence width 1 where a
    // continuous touch has width 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZebValueRange r = c.a.intersect(c.b);
        EXPECT_DOUBLE_EQ(r.min().value(), c.min);
        EXPECT_DOUBLE_EQ(r.width().value(), c.width);
        EXPECT_EQ(r.minInclusive(), c.minInclusive);
        EXPECT_EQ(r.maxInclusive(), c.maxInclusive);
        EXPECT_EQ(r.discrete(), c.a.discrete());
    }
    // The result is in the unit of the range the call is made on: 1 to 2 inches is 25.4 to 50.8
    // mm, wholly inside 0 to 100 mm.
    ZebValueRange mm(ZebValue(0, ZEB_UNIT_MILLIMETER), ZebValue(100, ZEB_UNIT_MILLIMETER), false,
                     true, true);
    ZebValueRange in(ZebValue(1, ZEB_UNIT_INCH), ZebValue(1, ZEB_UNIT_INCH), false, true, true);
    ZebValueRange r = mm.intersect(in);
    EXPECT_EQ(r.unit(), ZEB_UNIT_MILLIMETER);
    EXPECT_DOUBLE_EQ(r.min().value(), 25.4);
    EXPECT_DOUBLE_EQ(r.width().value(), 25.4);
}

TEST(ZebValueVector, FillsEveryElement) {
    ZebValueVector v(ZebValue(2.0, ZEB_UNIT_CENTIMETER), 3);
    ASSERT_EQ(v.count(), 3u);
    for (size_t i = 0; i < v.count(); ++i) {
        EXPECT_EQ(v[i].value(), 2.0);
        EXPECT_EQ(v[i].unit(), ZEB_UNIT_CENTIMETER);
    }
    EXPECT_ZEB_ERROR(ZebValueVector(kZebZeroValue, 0), 13,
                     "Value vector size must be greater than zero");
}

} // namespace
