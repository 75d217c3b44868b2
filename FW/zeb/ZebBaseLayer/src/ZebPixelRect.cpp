/*
 * Builds, intersects, compares and prints pixel rectangles. Corners and last pixels are inclusive,
 * hence the + 1 and - 1 in the size arithmetic.
 */
#include "ZebPixelRect.h"

#include <algorithm>
#include <ostream>

namespace {
// Edges and sizes are computed in 64 bits so that rectangles near the int32
// limits cannot overflow; results are cut back to 32 bits.
int32_t narrow(int64_t value) {
    return static_cast<int32_t>(value);
}
} // namespace

// The corners may come in either order: (5, 2) and (1, 4) give x 1, y 2, width 5, height 3.
ZebPixelRect::ZebPixelRect(Point a, Point b)
    : x(std::min(a.x, b.x)), y(std::min(a.y, b.y)),
      width(narrow(int64_t(std::max(a.x, b.x)) - std::min(a.x, b.x) + 1)),
      height(narrow(int64_t(std::max(a.y, b.y)) - std::min(a.y, b.y) + 1)) {}

ZebPixelRect& ZebPixelRect::intersect(const ZebPixelRect& other, ZebPixelRect& dest) const {
    // The edges are held in locals before dest is written, so dest may be one of the two inputs.
    // Disjoint inputs are not clamped: x 0 width 10 against x 20 width 5 gives width 9 - 20 + 1 =
    // -10.
    const int64_t left = std::max(x, other.x);
    const int64_t top = std::max(y, other.y);
    const int64_t right = std::min(int64_t(x) + width - 1, int64_t(other.x) + other.width - 1);
    const int64_t bottom = std::min(int64_t(y) + height - 1, int64_t(other.y) + other.height - 1);
    dest.x = narrow(left);
    dest.y = narrow(top);
    dest.width = narrow(right - left + 1);
    dest.height = narrow(bottom - top + 1);
    return dest;
}

bool operator==(const ZebPixelRect& a, const ZebPixelRect& b) {
    // Empty rectangles equal each other wherever they lie.
    if (a.isEmpty() || b.isEmpty())
        return a.isEmpty() && b.isEmpty();
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

std::ostream& operator<<(std::ostream& out, const ZebPixelRect& rect) {
    if (rect.isEmpty())
        return out << "[empty]";
    return out << "[" << rect.x << "," << rect.y << "," << rect.width << "," << rect.height << "]";
}
