/*
 * Tests boxes made of one value range per dimension, and the two-dimensional box with its text
 * form. Intersection works side by side and returns a counted pointer, which is null when the
 * boxes share no area. The text form names the unit once per axis, after the length, and reading
 * it back relies on the value reader for those parts. Failed reads raise an error and leave the
 * target as it was.
 */
#include "ZebXyBox.h"

#include "ZebErrorExpect.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Both ends are inclusive, so discrete sides here end at origin + width - 1 and continuous ones at
// origin + width.
ZebValueRange range(double origin, double width, int32_t unit, bool discrete = false) {
    return ZebValueRange(ZebValue(origin, unit), ZebValue(width, unit), discrete, true, true);
}

TEST(ZebBox, ConstructionAndSideAccess) {
    // Sides default to the continuous range from 0 to 1. Valid indices run from 0 to sideCount() -
    // 1, so 3 is already out of range.
    ZebBox unitBox(3);
    ASSERT_EQ(unitBox.sideCount(), 3u);
    EXPECT_EQ(unitBox.side(2).max().value(), 1.0);
    EXPECT_EQ(unitBox.side(2).width().value(), 1.0);
    EXPECT_FALSE(unitBox.side(2).discrete());
    EXPECT_ZEB_ERROR(ZebBox(0u), 401, "Cannot define a box in zero dimensions");
    EXPECT_ZEB_ERROR(unitBox.side(3), 7,
                     "request for information about side 3 of an ZebBox with only 3 sides");
    EXPECT_ZEB_ERROR(unitBox.unit(5), 7, "side 5");

    // The rectangle is x, y, width, height in whole pixels, giving discrete sides: columns 2 to 2
    // + 4 - 1 = 5 and rows 3 to 3 + 5 - 1 = 7.
    ZebBox pixels(ZebPixelRect(2, 3, 4, 5));
    EXPECT_EQ(pixels.unit(0), ZEB_UNIT_PIXEL);
    EXPECT_TRUE(pixels.side(0).discrete());
    EXPECT_EQ(pixels.side(0).min().value(), 2);
    EXPECT_EQ(pixels.side(0).max().value(), 5);
    EXPECT_EQ(pixels.side(1).min().value(), 3);
    EXPECT_EQ(pixels.side(1).max().value(), 7);
    EXPECT_EQ(pixels.side(1).width().value(), 5);
    EXPECT_ZEB_ERROR(ZebBox(ZebPixelRect(0, 0, -1, 2)), 309, "Negative width value");
}

TEST(ZebBox, Intersection) {
    ZebBox a(1), b(1);
    a.setSide(0, range(0, 1, ZEB_UNIT_ARBITRARY));
    b.setSide(0, range(2, 1, ZEB_UNIT_ARBITRARY));
    EXPECT_FALSE(a.intersect(b));
    EXPECT_ZEB_ERROR(ZebBox(2).intersect(ZebBox(3)), 400,
                     "3-dimensional box passed to operation on 2-dimensional box");

    // A single shared pixel column survives; a touching continuous edge does not.
    VxcSmartPtr<ZebBox> one =
        ZebBox(ZebPixelRect(0, 0, 5, 5)).intersect(ZebBox(ZebPixelRect(4, 2, 5, 5)));
    // Columns 0 to 4 and 4 to 8 share column 4; rows 0 to 4 and 2 to 6 share rows 2, 3 and 4.
    ASSERT_TRUE(one);
    EXPECT_EQ(one->side(0).min().value(), 4);
    EXPECT_EQ(one->side(0).width().value(), 1);
    EXPECT_EQ(one->side(1).width().value(), 3);
    // The x ranges meet at 1 m with both ends inclusive. Such ranges intersect in a point of width
    // 0, but a box needs some extent on its sides, so the result is null.
    ZebXyBox left(range(0, 1, ZEB_UNIT_METER), range(0, 1, ZEB_UNIT_METER));
    ZebXyBox right(range(1, 1, ZEB_UNIT_METER), range(0, 1, ZEB_UNIT_METER));
    EXPECT_FALSE(left.intersect(right));
}

std::string text(const ZebXyBox& box) {
    std::ostringstream out;
    out << box;
    return out.str();
}

TEST(ZebXyBox, TextFormRoundTrips) {
    // The origin has no unit of its own and shares the one after the length. That length also
    // decides between singular and plural, so "1 pixel" and "2 pixels" can stand in one box.
    ZebXyBox pixels(range(0, 1, ZEB_UNIT_PIXEL, true), range(0, 2, ZEB_UNIT_PIXEL, true));
    EXPECT_EQ(text(pixels), "ZebXyBox[x=0, w=1 pixel; y=0, h=2 pixels]");

    ZebXyBox meters(range(0.25, 2.5, ZEB_UNIT_METER), range(-1, 1, ZEB_UNIT_INCH));
    const std::string written = text(meters);
    EXPECT_EQ(written, "ZebXyBox[x=0.25, w=2.5 meters; y=-1, h=1 inch]");
    std::istringstream in(written);
    ZebXyBox back;
    in >> back;
    // Comparing the texts covers origins, lengths and units at once. The two axes keep separate
    // units, meters and inches here.
    EXPECT_EQ(text(back), written);
    EXPECT_EQ(back.height().unit(), ZEB_UNIT_INCH);
    EXPECT_FALSE(back.side(0).discrete());

    // Text that stops before a length fails in the value reader; text that
    // stops right after one fails in the box reader.
    struct Cut {
        const char* text;
        const char* message;
    } cuts[] = {
        {"ZebXyBox[x=0, w=1 pixel;", "Bad unit for ZebValue"},
        {"ZebXyBox[x=", "Bad unit for ZebValue"},
        {"ZebXyBox[x=0, w=1 pixel", "Invalid ZebXyBox value"},
        {"ZebXyBox[x=0, w=1 pixel; y=0, h=2 pixels", "Invalid ZebXyBox value"},
    };
    for (const Cut& c : cuts) {
        SCOPED_TRACE(c.text);
        std::istringstream cut(c.text);
        // Starts with values found in none of the texts, so a partly stored result would show,
        // even when the whole x axis was readable.
        ZebXyBox untouched(range(5, 5, ZEB_UNIT_METER), range(5, 5, ZEB_UNIT_METER));
        EXPECT_ZEB_ERROR(cut >> untouched, 13, c.message);
        EXPECT_TRUE(cut.fail());
        EXPECT_EQ(untouched.xOrigin().value(), 5);
    }
}

TEST(ZebXyBox, CountedPointerTextForm) {
    // Starts out non-null so that reading NULL visibly clears it. Leading blanks are skipped and
    // the "]" after the word stays unread for an enclosing format.
    VxcSmartPtr<ZebXyBox> box(new ZebXyBox());
    std::istringstream nullText(" NULL]");
    nullText >> box;
    EXPECT_FALSE(box);
    EXPECT_EQ(nullText.get(), ']');
    std::ostringstream out;
    out << box;
    EXPECT_EQ(out.str(), "NULL");

    // The pointer is null at this point, so reading a box has to create a new object for it.
    std::istringstream boxText("ZebXyBox[x=1, w=2 inches; y=3, h=4 inches]");
    boxText >> box;
    ASSERT_TRUE(box);
    EXPECT_EQ(box->yOrigin().value(), 3);
    EXPECT_EQ(box->height().value(), 4);
}

} // namespace
