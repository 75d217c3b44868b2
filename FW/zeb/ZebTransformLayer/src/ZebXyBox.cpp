/*
 * Turns a two-dimensional box into text and back, with side 0 holding the x range and side 1 the y
 * range. The reader steps over punctuation by counting characters instead of matching them, so a
 * change to the written layout must be made in both directions. The smart pointer overloads add
 * the word NULL for an empty pointer.
 */
#include "ZebXyBox.h"

#include "ZebError.h"

#include <istream>
#include <ostream>

ZebXyBox::ZebXyBox() : ZebBox(2) {}

ZebXyBox::ZebXyBox(const ZebValueRange& x, const ZebValueRange& y) : ZebBox(2) {
    setSide(0, x);
    setSide(1, y);
}

ZebXyBox::~ZebXyBox() = default;

namespace {

const std::string& unitName(const ZebValue& length) {
    const ZebUnitInfo& info = ZebGetUnitInfo(length.unit());
    return length == ZebValue(1.0, length.unit()) ? info.singular : info.plural;
}

// Formatted extraction skips whitespace, so count covers visible characters only: ", w=" counts as
// three.
void skipChars(std::istream& in, int count) {
    char c;
    for (int i = 0; i < count; ++i)
        in >> c;
}

[[noreturn]] void invalidBox(std::istream& in) {
    in.setstate(std::ios::failbit);
    ZEB_THROW(13, "Invalid ZebXyBox value");
}

// Reads "x=<origin>, w=<value>;" (or the y part) and returns the side.
ZebValueRange readSide(std::istream& in) {
    skipChars(in, 2);
    double origin = 0.0;
    in >> origin;
    skipChars(in, 3);
    // A stream that failed on the origin fails again in the value reader,
    // which then reports its own 13.
    ZebValue width;
    in >> width;
    // Takes the ';' after the x side or the ']' after the y side.
    skipChars(in, 1);
    if (!in)
        invalidBox(in);
    return ZebValueRange(ZebValue(origin, width.unit()), width, false, true, true);
}

} // namespace

std::ostream& operator<<(std::ostream& out, const ZebXyBox& box) {
    out << "ZebXyBox[x=" << box.xOrigin().value() << ", w=" << box.width().value() << " "
        << unitName(box.width()) << "; y=" << box.yOrigin().value()
        << ", h=" << box.height().value() << " " << unitName(box.height()) << "]";
    return out;
}

std::istream& operator>>(std::istream& in, ZebXyBox& box) {
    in.ignore(16, '[');
    // Both sides are parsed before either is stored, so a throw here leaves box as it was.
    ZebValueRange x = readSide(in);
    ZebValueRange y = readSide(in);
    box.setSide(0, x);
    box.setSide(1, y);
    return in;
}

std::ostream& operator<<(std::ostream& out, const VxcSmartPtr<ZebXyBox>& box) {
    if (!box)
        return out << "NULL";
    return out << *box;
}

std::istream& operator>>(std::istream& in, VxcSmartPtr<ZebXyBox>& box) {
    in >> std::ws;
    // A written box starts with 'Z', so one peeked character tells it from NULL.
    if (in.peek() == 'N') {
        char word[4];
        in.read(word, 4);
        box.release();
        return in;
    }
    VxcSmartPtr<ZebXyBox> fresh(new ZebXyBox());
    in >> *fresh;
    box = fresh;
    return in;
}
