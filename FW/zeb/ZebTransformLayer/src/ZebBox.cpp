/*
 * Implements a box as a list of value ranges, one for each dimension. Access to a side by index is
 * checked and throws 7 when out of range, and intersection works side by side on boxes of equal
 * dimension.
 */
#include "ZebBox.h"

#include "ZebError.h"

#include <string>

namespace {

ZebValueRange unitSide() {
    ZebValueRange side(kZebZeroValue, kZebZeroValue, false, true, true);
    side.setMax(ZebValue(1.0, ZEB_UNIT_ARBITRARY));
    return side;
}

// Called from the constructor's initializer, so a box with no sides is refused before it exists.
std::vector<ZebValueRange> unitSides(size_t count) {
    if (count == 0)
        ZEB_THROW(401, "Cannot define a box in zero dimensions");
    return std::vector<ZebValueRange>(count, unitSide());
}

// The second value is the width, not the far edge: origin 10 and width 5 pass 10 and 5, both in
// pixels.
ZebValueRange pixelSide(int32_t origin, int32_t width) {
    return ZebValueRange(ZebValue(origin, ZEB_UNIT_PIXEL), ZebValue(width, ZEB_UNIT_PIXEL), true,
                         true, true);
}

} // namespace

ZebBox::ZebBox(size_t sides) : m_sides(unitSides(sides)) {}

ZebBox::ZebBox(const ZebPixelRect& rect)
    : m_sides{pixelSide(rect.x, rect.width), pixelSide(rect.y, rect.height)} {}

ZebBox::~ZebBox() = default;

void ZebBox::checkSide(size_t index) const {
    if (index >= m_sides.size()) {
        ZEB_THROW(7, "request for information about side " + std::to_string(index) +
                         " of an ZebBox with only " + std::to_string(m_sides.size()) + " sides");
    }
}

const ZebValueRange& ZebBox::side(size_t index) const {
    checkSide(index);
    return m_sides[index];
}

int32_t ZebBox::unit(size_t index) const {
    checkSide(index);
    return m_sides[index].min().unit();
}

void ZebBox::setSide(size_t index, const ZebValueRange& range) {
    checkSide(index);
    m_sides[index] = range;
}

VxcSmartPtr<ZebBox> ZebBox::intersect(const ZebBox& other) const {
    if (other.sideCount() != sideCount()) {
        ZEB_THROW(400, std::to_string(other.sideCount()) +
                           "-dimensional box passed to operation on " +
                           std::to_string(sideCount()) + "-dimensional box");
    }
    // The unit sides of the new box are only placeholders; each is overwritten before the box is
    // returned.
    VxcSmartPtr<ZebBox> result(new ZebBox(sideCount()));
    for (size_t i = 0; i < m_sides.size(); ++i) {
        ZebValueRange overlap = m_sides[i].intersect(other.m_sides[i]);
        // One side with an overlap of zero width is enough for a null result, even if the other
        // sides overlap.
        if (overlap.width().value() == 0.0)
            return nullptr;
        result->m_sides[i] = overlap;
    }
    return result;
}
