/*
 * Checks how pixel rectangles are built from corners, intersected, compared and reset. Fields are
 * compared one by one where the raw numbers matter, and through the stream operator where the
 * printed form does. An empty rectangle keeps the numbers it was given, so field checks can tell
 * two empties apart while operator== cannot.
 */
#include "ZebPixelRect.h"

#include <gtest/gtest.h>

#include <climits>
#include <sstream>

namespace {

std::string text(const ZebPixelRect& rect) {
    std::ostringstream out;
    out << rect;
    return out.str();
}

TEST(ZebPixelRect, CornersInAnyOrder) {
    // Both corners belong to the rectangle: x runs from 2 to 5, so the width is 5 - 2 + 1 = 4, and
    // two equal corners give one pixel.
    ZebPixelRect rect({5, 7}, {2, 3});
    EXPECT_EQ(rect.x, 2);
    EXPECT_EQ(rect.y, 3);
    EXPECT_EQ(rect.width, 4);
    EXPECT_EQ(rect.height, 5);
    ZebPixelRect dot({4, 4}, {4, 4});
    EXPECT_EQ(text(dot), "[4,4,1,1]");
}

TEST(ZebPixelRect, IntersectionTable) {
    struct Case {
        ZebPixelRect a, b;
        ZebPixelRect expected;
        // A miss keeps its negative size: the left edge is 5 and the right edge 2, so the width is
        // -3.
        const char* text;
    } cases[] = {
        {{0, 0, 10, 10}, {5, 5, 10, 10}, {5, 5, 5, 5}, "[5,5,5,5]"},
        {{0, 0, 2, 2}, {5, 5, 2, 2}, {5, 5, -3, -3}, "[empty]"},
        {{0, 0, 10, 10}, {2, 3, 4, 5}, {2, 3, 4, 5}, "[2,3,4,5]"},
        {{0, 0, 10, 10}, {10, 0, 5, 5}, {10, 0, 0, 5}, "[empty]"},
        // Far edges near the int32 limit do not overflow.
        {{INT_MAX - 1, 0, 2, 1}, {INT_MAX - 1, 0, 2, 1}, {INT_MAX - 1, 0, 2, 1}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(text(c.a) + " x " + text(c.b));
        // Starts from junk so that a field intersect() fails to write shows up.
        ZebPixelRect dest(99, 99, 99, 99);
        ZebPixelRect& result = c.a.intersect(c.b, dest);
        EXPECT_EQ(&result, &dest);
        EXPECT_EQ(dest.x, c.expected.x);
        EXPECT_EQ(dest.y, c.expected.y);
        EXPECT_EQ(dest.width, c.expected.width);
        EXPECT_EQ(dest.height, c.expected.height);
        if (c.text) {
            EXPECT_EQ(text(dest), c.text);
        }
    }
}

TEST(ZebPixelRect, EmptyRectanglesAreAllEqual) {
    EXPECT_TRUE(ZebPixelRect(5, 5, -3, -3) == ZebPixelRect::EMPTY);
    EXPECT_TRUE(ZebPixelRect(1, 2, 0, 7) == ZebPixelRect(9, 9, 4, -1));
    EXPECT_FALSE(ZebPixelRect(0, 0, 1, 1) == ZebPixelRect::EMPTY);
    EXPECT_FALSE(ZebPixelRect(0, 0, 1, 1) == ZebPixelRect(0, 0, 1, 2));
    EXPECT_TRUE(ZebPixelRect(3, 4, 1, 2) == ZebPixelRect(3, 4, 1, 2));
    EXPECT_TRUE(ZebPixelRect::EMPTY.isEmpty());
}

TEST(ZebPixelRect, SetStoresAllFourAndReturnsTheRectangle) {
    ZebPixelRect rect(1, 2, 3, 4);
    ZebPixelRect& result = rect.set(-5, 6, 70, 0);
    EXPECT_EQ(&result, &rect);
    EXPECT_EQ(rect.x, -5);
    EXPECT_EQ(rect.y, 6);
    EXPECT_EQ(rect.width, 70);
    EXPECT_EQ(rect.height, 0);
    EXPECT_TRUE(rect.isEmpty());
}

} // namespace
