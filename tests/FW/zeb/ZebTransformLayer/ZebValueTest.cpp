/*
 * Covers the table of units of measure and the number-with-unit value built on it. A value
 * converts by being constructed from another value and a target unit, which goes through the
 * factors in the table and fails where two units have no common ground. The same table supplies
 * the tolerance used in comparisons and the singular and plural names used when values are written
 * to and read from streams. Unknown units, impossible conversions and unreadable text raise
 * numbered errors.
 */
#include "ZebValue.h"

#include "ZebErrorExpect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace {

// A conversion multiplies by the source factor and divides by the target's: 1 inch is 0.0254 m,
// and 0.0254 / 0.001 gives 25.4 mm. Arbitrary units take part without scaling, so 5 pixels become
// 5 arbitrary and 5 arbitrary become 5 inches.
TEST(ZebUnitTable, ConversionsAndTolerances) {
    struct Case {
        double number;
        int32_t from;
        int32_t to;
        double expected;
    } cases[] = {
        {1.0, ZEB_UNIT_INCH, ZEB_UNIT_MILLIMETER, 25.4},
        {1.0, ZEB_UNIT_METER, ZEB_UNIT_MICRON, 1e6},
        {72.0, ZEB_UNIT_POINT, ZEB_UNIT_INCH, 1.0},
        {6.0, ZEB_UNIT_PICA, ZEB_UNIT_INCH, 1.0},
        {1000.0, ZEB_UNIT_MIL, ZEB_UNIT_INCH, 1.0},
        {1.0, ZEB_UNIT_DECIMETER, ZEB_UNIT_CENTIMETER, 10.0},
        {2.0, ZEB_UNIT_HOUR, ZEB_UNIT_MINUTE, 120.0},
        {48.0, ZEB_UNIT_FRAME, ZEB_UNIT_SECOND, 2.0},
        {30.0, ZEB_UNIT_VIDEO_FRAME, ZEB_UNIT_SECOND, 1.0},
        {180.0, ZEB_UNIT_DEGREE, ZEB_UNIT_GRAD, 200.0},
        {1.0, ZEB_UNIT_DEGREE, ZEB_UNIT_ARC_MINUTE, 60.0},
        {1.0, ZEB_UNIT_ARC_MINUTE, ZEB_UNIT_ARC_SECOND, 60.0},
        {5.0, ZEB_UNIT_PIXEL, ZEB_UNIT_ARBITRARY, 5.0},
        {5.0, ZEB_UNIT_ARBITRARY, ZEB_UNIT_INCH, 5.0},
        {0.25, ZEB_UNIT_NORMALIZED, ZEB_UNIT_NORMALIZED, 0.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        // The allowed error is relative to the expected number, since the results range from 0.25
        // to a million.
        EXPECT_NEAR(ZebValue(ZebValue(c.number, c.from), c.to).value(), c.expected,
                    1e-9 * std::fabs(c.expected));
    }

    // Tolerances are a millionth of the base unit in the unit itself, the
    // micron's a tenth of a micron.
    const double P = 3.14159265359;
    // These are compared bit for bit, so the expected values are written as expressions with a
    // fixed order of operations and with the shortened pi above. Using a fuller pi, or 0.1 for the
    // micron, would give a different double. For an inch the tolerance is 1e-6 / 0.0254, about
    // 0.00004 inch.
    struct Tolerance {
        int32_t unit;
        double tolerance;
        double factor;
    } tolerances[] = {
        {ZEB_UNIT_PIXEL, 1e-6, 0.0},
        {ZEB_UNIT_MICRON, 0.09999999999999999, 1e-6},
        {ZEB_UNIT_MILLIMETER, 0.001, 0.001},
        {ZEB_UNIT_INCH, 1e-6 / 0.0254, 0.0254},
        {ZEB_UNIT_POINT, 1e-6 * 72 / 0.0254, 0.0254 / 72},
        {ZEB_UNIT_DEGREE, 1e-6 * 180 / P, P / 180},
        {ZEB_UNIT_VIDEO_FRAME, 1e-6 * 30, 1.0 / 30},
    };
    for (const Tolerance& t : tolerances) {
        SCOPED_TRACE(t.unit);
        EXPECT_EQ(ZebGetUnitInfo(t.unit).tolerance, t.tolerance);
        EXPECT_EQ(ZebGetUnitInfo(t.unit).factor, t.factor);
    }
    EXPECT_EQ(ZebGetUnitInfo(ZEB_UNIT_PICA).plural, "pica");
    EXPECT_TRUE(ZebGetUnitInfo(ZEB_UNIT_RADIAN).isBase);
    EXPECT_FALSE(ZebGetUnitInfo(ZEB_UNIT_DEGREE).isBase);
}

TEST(ZebUnitTable, LookupFailures) {
    // An identifier inside 0 to 255 with no unit behind it gives 301; one outside that range gives
    // 300, negative numbers included.
    EXPECT_ZEB_ERROR(ZebValue(1.0, 8), 301, "Unit identifier 8 has not been registered");
    EXPECT_ZEB_ERROR(ZebValue(1.0, 256), 300,
                     "Unit identifier 256 is not in the range 0 through 255");
    EXPECT_ZEB_ERROR(ZebValue(1.0, -1), 300,
                     "Unit identifier -1 is not in the range 0 through 255");
    // Inches and pixels are related by a resolution, which a bare value does not have. Width and
    // height relative units likewise need the size of a space to be compared.
    EXPECT_ZEB_ERROR(ZebValue(ZebValue(1.0, ZEB_UNIT_INCH), ZEB_UNIT_PIXEL), 306,
                     "Cannot convert from unit inches (id = 43) to unit pixels (id = 1)");
    EXPECT_ZEB_ERROR(ZebValue(ZebValue(1.0, ZEB_UNIT_WIDTH_RELATIVE), ZEB_UNIT_HEIGHT_RELATIVE),
                     306, "Cannot convert from unit");

    // Lookup by name ignores case and accepts singular and plural forms. The stream reader is
    // stricter and refuses "7 Inch".
    EXPECT_EQ(ZebFindUnitByName("Inches").id, ZEB_UNIT_INCH);
    EXPECT_EQ(ZebFindUnitByName("pica").id, ZEB_UNIT_PICA);
    EXPECT_EQ(ZebFindUnitByName("ARC MINUTE").id, ZEB_UNIT_ARC_MINUTE);
    EXPECT_ZEB_ERROR(ZebFindUnitByName("furlong"), 300,
                     "The name \"furlong\" is not associated with a registered unit of measure");
    EXPECT_EQ(ZebGetUnitName(ZEB_UNIT_NORMALIZED), "normalized unit");
}

TEST(ZebValue, ComparisonsUseTheLeftUnitsTolerance) {
    // A millimeter's tolerance is 0.001, so 10.0000005 equals 10 and 10.002 does not. Ordering
    // respects it too: 10 is not less than 10.0005, because the two count as equal.
    const ZebValue ten(10.0, ZEB_UNIT_MILLIMETER);
    EXPECT_TRUE(ZebValue(10.0000005, ZEB_UNIT_MILLIMETER) == ten);
    EXPECT_FALSE(ZebValue(10.002, ZEB_UNIT_MILLIMETER) == ten);
    EXPECT_TRUE(ten < ZebValue(10.002, ZEB_UNIT_MILLIMETER));
    EXPECT_FALSE(ten < ZebValue(10.0005, ZEB_UNIT_MILLIMETER));
    EXPECT_TRUE(ZebValue(1.0, ZEB_UNIT_MICRON) == ZebValue(1.05, ZEB_UNIT_MICRON));
    // A bare number is taken in the value's own unit. With a tolerance of 1e-6 m, 1e-7 m passes as
    // zero and 2e-6 m does not.
    EXPECT_TRUE(ZebValue(1e-7, ZEB_UNIT_METER) <= 0.0);
    EXPECT_FALSE(ZebValue(2e-6, ZEB_UNIT_METER) <= 0.0);
    // Not symmetric: 1 mm against 1.0005 mm in microns.
    const ZebValue mm(1.0, ZEB_UNIT_MILLIMETER);
    // The difference is 0.0005 mm, inside the millimeter's 0.001. Seen from the other side it is
    // 0.5 micron, outside the micron's 0.1.
    const ZebValue microns(1000.5, ZEB_UNIT_MICRON);
    EXPECT_TRUE(mm == microns);
    EXPECT_FALSE(microns == mm);

    ZebValue v(1.0, ZEB_UNIT_INCH);
    v.setUnit(ZEB_UNIT_MILLIMETER);
    EXPECT_DOUBLE_EQ(v.value(), 25.4);
    EXPECT_EQ(v.baseUnit(), ZEB_UNIT_METER);
    // convertValue returns its argument's number in the receiver's unit, here 1 cm as 10 mm, and
    // reports that target unit's table entry through the pointer.
    const ZebUnitInfo* slot = nullptr;
    EXPECT_DOUBLE_EQ(v.convertValue(ZebValue(1.0, ZEB_UNIT_CENTIMETER), &slot), 10.0);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->id, ZEB_UNIT_MILLIMETER);
}

TEST(ZebValue, ReadingTable) {
    // Unit names may have several words, and singular or plural is accepted whatever the number
    // is. Reading stops right after the name, so a following ";" or "]" stays in the stream for
    // the caller, which the box reader's format depends on.
    struct Case {
        const char* text;
        double number;
        int32_t unit;
        const char* rest;
    } cases[] = {
        {"2.5 arc minutes", 2.5, ZEB_UNIT_ARC_MINUTE, ""},
        {"3 video frame", 3.0, ZEB_UNIT_VIDEO_FRAME, ""},
        {"1 width relative unit;x", 1.0, ZEB_UNIT_WIDTH_RELATIVE, ";x"},
        {"0.5 height relative units", 0.5, ZEB_UNIT_HEIGHT_RELATIVE, ""},
        {"2 arc seconds", 2.0, ZEB_UNIT_ARC_SECOND, ""},
        {"4 pixels]", 4.0, ZEB_UNIT_PIXEL, "]"},
        {"7 mils", 7.0, ZEB_UNIT_MIL, ""},
        {"7 mil", 7.0, ZEB_UNIT_MIL, ""},
        {"12 pica", 12.0, ZEB_UNIT_PICA, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::istringstream in(c.text);
        ZebValue value;
        in >> value;
        EXPECT_EQ(value.value(), c.number);
        EXPECT_EQ(value.unit(), c.unit);
        std::string rest;
        std::getline(in, rest);
        EXPECT_EQ(rest, c.rest);
    }
    // A wrong case, a missing number, a missing or unknown unit, the first word alone of a longer
    // name, and empty text all end in the same error. The stream is left failed and the target
    // keeps its old 9 inches.
    for (const char* bad : {"7 Inch", "inches", "5", "5 furlongs", "3 arc", ""}) {
        SCOPED_TRACE(bad);
        std::istringstream in(bad);
        ZebValue value(9.0, ZEB_UNIT_INCH);
        EXPECT_ZEB_ERROR(in >> value, 13, "Bad unit for ZebValue");
        EXPECT_TRUE(in.fail());
        EXPECT_EQ(value.value(), 9.0);
    }
}

TEST(ZebValue, WritingNamesSingularOnlyForOne) {
    // 1.0000001 pixel prints as "1" at the stream's default six digits and takes the singular
    // name. Zero takes the plural.
    struct Case {
        ZebValue value;
        const char* text;
    } cases[] = {
        {ZebValue(1.0, ZEB_UNIT_INCH), "1 inch"},
        {ZebValue(2.5, ZEB_UNIT_INCH), "2.5 inches"},
        {ZebValue(1.0000001, ZEB_UNIT_PIXEL), "1 pixel"},
        {ZebValue(0.0, ZEB_UNIT_ARC_MINUTE), "0 arc minutes"},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        out << c.value;
        EXPECT_EQ(out.str(), c.text);
        std::istringstream in(out.str());
        ZebValue back;
        in >> back;
        // The comparison must be the tolerant one: 1.0000001 comes back as 1, which is 1e-7 away
        // and within the pixel's 1e-6.
        EXPECT_TRUE(back == c.value);
    }
}

} // namespace
