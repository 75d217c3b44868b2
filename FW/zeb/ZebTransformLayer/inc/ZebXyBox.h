// The two-dimensional box: side 0 is x, side 1 is y. Coordinate spaces and
// regions use it as their bounding box; it has a text form of its own:
//
//   ZebXyBox[x=0, w=1 pixel; y=0, h=2 pixels]
#pragma once

#include "ZebBox.h"
#include "ZebXyPoint.h"

#include <iosfwd>

class ZebXyBox : public ZebBox {
public:
    // Two sides, each [0, 1] in the arbitrary unit.
    ZebXyBox();
    ZebXyBox(const ZebValueRange& x, const ZebValueRange& y);
    ZebXyBox(const ZebXyBox& other) = default;
    ~ZebXyBox() override;

    const ZebValue& xOrigin() const { return side(0).min(); }
    const ZebValue& yOrigin() const { return side(1).min(); }
    const ZebValue& width() const { return side(0).width(); }
    const ZebValue& height() const { return side(1).width(); }
    // The maxima of the x and y sides, each in its side's unit.
    ZebXyPoint upperCorner() const { return ZebXyPoint(side(0).max(), side(1).max()); }
};

std::ostream& operator<<(std::ostream& out, const ZebXyBox& box);
// Reads what operator<< writes; both sides come back continuous with
// inclusive ends. Throws 13 "Invalid ZebXyBox value" (stream failed) when the
// text stops after a width or height; text that stops before one fails in the
// value reader (13 "Bad unit for ZebValue"). The box is unchanged on failure.
std::istream& operator>>(std::istream& in, ZebXyBox& box);

// "NULL" for a null pointer.
std::ostream& operator<<(std::ostream& out, const VxcSmartPtr<ZebXyBox>& box);
// "NULL" leaves the pointer null; anything else is read into a new box.
std::istream& operator>>(std::istream& in, VxcSmartPtr<ZebXyBox>& box);
