/*
 * Implements a coordinate space whose dimensions 0 and 1 are the x and y axes, which share one
 * unit: pixels, a relative unit or an absolute length. Beside the axes it keeps one selected
 * resolution, which has to be brought back into step whenever an axis changes its length or unit.
 * Scaling, conversion and length changes run inside changeXy(), and these calls nest, so compound
 * operations wrap the single-axis ones. Printing and reading are a matched pair: the reader counts
 * characters instead of matching them, so the text layout binds both.
 */
#include "ZebXyCoordSpace.h"

#include "ZebError.h"

#include <cmath>
#include <istream>
#include <ostream>
#include <sstream>

namespace {

// Largest value a uint32_t holds, kept as a double so that a size can be compared before it is
// cast; casting a double beyond the range is undefined behaviour.
constexpr double kMaxCount = 4294967295.0;

std::string numberText(double value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

const std::string& lengthUnitName(const ZebValue& length) {
    const ZebUnitInfo& info = ZebGetUnitInfo(length.unit());
    return length == ZebValue(1.0, length.unit()) ? info.singular : info.plural;
}

} // namespace

ZebXyCoordSpace::ZebXyCoordSpace(uint32_t pixelsWide, uint32_t pixelsHigh) {
    initPixels(pixelsWide, pixelsHigh);
}

// The unit of width becomes the unit of the whole space, and height is converted to it. The
// negated comparisons also refuse NaN, which a plain "<= 0.0" test would let through.
ZebXyCoordSpace::ZebXyCoordSpace(const ZebValue& width, const ZebValue& height) {
    if (!(width.value() > 0.0))
        ZEB_THROW(412,
                  "Cannot create coordinate space with world-width = " + numberText(width.value()));
    if (!(height.value() > 0.0))
        ZEB_THROW(413, "Cannot create coordinate space with world-height = " +
                           numberText(height.value()));
    const int32_t u = width.unit();
    if (u == ZEB_UNIT_PIXEL) {
        // Rounds to the nearest whole pixel: 2.5 gives 3, while 0.4 passes the test for a positive
        // size but rounds to 0 and is then refused by initPixels() with 407.
        const double w = std::floor(width.value() + 0.5);
        const double h = std::floor(ZebValue(height, ZEB_UNIT_PIXEL).value() + 0.5);
        // Sizes beyond a 32-bit pixel count are refused, not wrapped.
        if (w > kMaxCount)
            ZEB_THROW(412, "Cannot create coordinate space with world-width = " +
                               numberText(width.value()));
        if (h > kMaxCount)
            ZEB_THROW(413, "Cannot create coordinate space with world-height = " +
                               numberText(height.value()));
        initPixels(static_cast<uint32_t>(w), static_cast<uint32_t>(h));
        return;
    }
    // A relative unit carries no size of its own, so such a space has to come from the constructor
    // that takes a unit alone.
    if (zebIsRelativeUnit(u))
        ZEB_THROW(
            312,
            "Cannot create coordinate space with relative unit of measure AND size information");
    appendDimension(std::make_unique<ZebXyDimension>("x", ZebValue(0.0, u), width, false));
    appendDimension(
        std::make_unique<ZebXyDimension>("y", ZebValue(0.0, u), ZebValue(height, u), false));
}

// Builds a space from a unit without sizes. For pixels that means a 1 by 1 space with its default
// resolution; for other units each axis is built from the value 1.0 in that unit.
ZebXyCoordSpace::ZebXyCoordSpace(int32_t unit) {
    if (unit == ZEB_UNIT_PIXEL) {
        initPixels(1, 1);
        return;
    }
    appendDimension(std::make_unique<ZebXyDimension>("x", ZebValue(1.0, unit)));
    appendDimension(std::make_unique<ZebXyDimension>("y", ZebValue(1.0, unit)));
}

ZebXyCoordSpace::ZebXyCoordSpace(const ZebXyCoordSpace& other)
    : ZebCoordSpace(other), selected(other.selected) {}

ZebXyCoordSpace::~ZebXyCoordSpace() = default;

// Both counts are checked before the first append, so a zero count throws while the dimension list
// is still untouched. The order of the appends matters, as the rest of the class finds x at index
// 0 and y at index 1.
void ZebXyCoordSpace::initPixels(uint32_t width, uint32_t height) {
    if (width == 0)
        ZEB_THROW(407, "Cannot construct zero pixel-wide coordinate space");
    if (height == 0)
        ZEB_THROW(408, "Cannot construct zero pixel-high coordinate space");
    appendDimension(std::make_unique<ZebXyDimension>("x", width));
    appendDimension(std::make_unique<ZebXyDimension>("y", height));
    selectDefaultResolution();
}

// The unchecked cast relies on indexes 0 and 1 holding ZebXyDimension objects. The setDimension()
// overloads keep that true by refusing to replace x or y.
const ZebXyDimension& ZebXyCoordSpace::axis(int index) const {
    return static_cast<const ZebXyDimension&>(dimension(static_cast<size_t>(index)));
}

ZebXyDimension& ZebXyCoordSpace::mutableAxis(int index) {
    return static_cast<ZebXyDimension&>(mutableDimension(static_cast<size_t>(index)));
}

// Takes a snapshot of the selection and both axes by value. Further dimensions are cloned only on
// request, which spares that cost for changes that touch x and y alone.
ZebXyCoordSpace::InPlaceUndo::InPlaceUndo(const ZebXyCoordSpace& space, bool furtherDimensions)
    : selected(space.selected), x(space.axis(0)), y(space.axis(1)) {
    for (size_t i = 2; furtherDimensions && i < space.numDimensions(); ++i)
        others.push_back(space.dimension(i).clone());
}

// Works once per snapshot, because the cloned dimensions are moved out of it. The clone at
// position 0 goes back to index 2, since x and y are held apart from the list.
void ZebXyCoordSpace::InPlaceUndo::restore(ZebXyCoordSpace& space) {
    // The list is still private: the change made no other holder.
    space.mutableAxis(0) = x;
    space.mutableAxis(1) = y;
    for (size_t i = 0; i < others.size(); ++i)
        space.exchangeDimension(i + 2, std::move(others[i]));
    space.selected = selected;
}

VxcSmartPtr<ZebCoordSpace> ZebXyCoordSpace::clone() const {
    return VxcSmartPtr<ZebCoordSpace>(new ZebXyCoordSpace(*this));
}

VxcSmartPtr<ZebXyCoordSpace> ZebXyCoordSpace::cloneXy() const {
    VxcSmartPtr<ZebCoordSpace> copy = clone();
    return VxcSmartPtr<ZebXyCoordSpace>(dynamic_cast<ZebXyCoordSpace*>(copy.get()));
}

// Asking for either x or y converts both, as the two axes must share one unit.
void ZebXyCoordSpace::convertDimension(size_t index, int32_t unit) {
    if (index <= 1) {
        convertXy(unit);
        return;
    }
    checkDimensionIndex(index);
    // Relies on the ids of the pixel and relative units lying together, from ZEB_UNIT_PIXEL up to
    // ZEB_UNIT_NORMALIZED.
    if (unit >= ZEB_UNIT_PIXEL && unit <= ZEB_UNIT_NORMALIZED) {
        ZEB_THROW(311, "Cannot convert dimension \"" + dimension(index).name() +
                           "\" to unit of measure \"" + ZebGetUnitName(unit) +
                           "\". ZebXyCoordSpace reserves that unit for the " +
                           "x and y dimensions only");
    }
    ZebCoordSpace::convertDimension(index, unit);
}

// Passes true to changeXy() because the change reaches past x and y. A further dimension can still
// refuse the unit after the axes were converted: with three dimensions, a change to pixels throws
// 311 at index 2.
void ZebXyCoordSpace::convert(int32_t unit) {
    changeXy(
        [&] {
            convertXy(unit);
            for (size_t i = 2; i < numDimensions(); ++i)
                convertDimension(i, unit);
        },
        true);
}

// Converts both axes and adapts the selected resolution in one of three ways: to pixels it is
// replaced by the default one, to a relative unit it is emptied, and to an absolute unit it is
// restated in that unit.
void ZebXyCoordSpace::convertXy(int32_t u) {
    if (u == unit())
        return;
    if (u == ZEB_UNIT_PIXEL && !selected.isComplete())
        ZEB_THROW(410, "Cannot convert ZebXyCoordSpace unit to ZEB_UNIT_PIXEL, unless there is a "
                       "selected resolution.");
    changeXy([&] {
        detach();
        // The selected sample counts become the new pixel lengths, so an axis 8 units wide with
        // 800 samples is first set to 800 and then converted. The selection has to keep its old
        // counts until both widths are set, which is why the default resolution comes last.
        if (u == ZEB_UNIT_PIXEL) {
            for (int a = 0; a < 2; ++a)
                mutableAxis(a).clearResolutions();
            for (int a = 0; a < 2; ++a) {
                ZebXyDimension& d = mutableAxis(a);
                d.setWidth(ZebValue(selectedAxis(a).samples(), d.unit()));
            }
            for (int a = 0; a < 2; ++a)
                mutableAxis(a).convert(ZEB_UNIT_PIXEL);
            selectDefaultResolution();
        } else if (zebIsRelativeUnit(u)) {
            for (int a = 0; a < 2; ++a)
                mutableAxis(a).convert(u);
            selected = Resolution();
        } else {
            for (int a = 0; a < 2; ++a)
                mutableAxis(a).convert(u);
            if (selected.isComplete()) {
                for (int a = 0; a < 2; ++a) {
                    // Only the density is restated; the sample count stays. For instance, 100 dots
                    // per inch turns into about 39.4 dots per centimeter over the same samples.
                    ZebResolution& r = selectedAxis(a);
                    r = ZebResolution(r.dotsPerUnit(u), u, r.samples());
                }
            }
        }
    });
}

void ZebXyCoordSpace::scaleDimension(size_t index, double factor) {
    scaleDimension(index, factor, false);
}

// keepDensity has a meaning for x and y only; for further dimensions it is dropped.
void ZebXyCoordSpace::scaleDimension(size_t index, double factor, bool keepDensity) {
    if (index == 0)
        scaleX(factor, keepDensity);
    else if (index == 1)
        scaleY(factor, keepDensity);
    else
        ZebCoordSpace::scaleDimension(index, factor);
}

void ZebXyCoordSpace::scale(double factor) {
    scale(factor, false);
}

void ZebXyCoordSpace::scale(double factor, bool keepDensity) {
    changeXy(
        [&] {
            scaleXY(factor, keepDensity);
            for (size_t i = 2; i < numDimensions(); ++i)
                mutableDimension(i).scale(factor);
        },
        true);
}

// Only zero is refused here, so a negative factor is passed on to the dimension, unlike in
// scaleWidth(), which demands a positive one. The selection is recomputed after the axis has
// changed, because it is derived from the new state.
void ZebXyCoordSpace::scaleX(double factor, bool keepDensity) {
    if (factor == 0.0) {
        std::ostringstream text;
        text << "Cannot scale coord space x dimension by " << factor;
        ZEB_THROW(310, text.str());
    }
    changeXy([&] {
        mutableAxis(0).scale(factor, keepDensity);
        if (!selected.x.isArbitrary())
            respecifySelected(0, keepDensity);
    });
}

void ZebXyCoordSpace::scaleY(double factor, bool keepDensity) {
    if (factor == 0.0) {
        std::ostringstream text;
        text << "Cannot scale coord space y dimension by " << factor;
        ZEB_THROW(310, text.str());
    }
    changeXy([&] {
        mutableAxis(1).scale(factor, keepDensity);
        if (!selected.y.isArbitrary())
            respecifySelected(1, keepDensity);
    });
}

// The outer changeXy() spans both axes, making the pair one change, whereas scaleX() and scaleY()
// each open their own.
void ZebXyCoordSpace::scaleXY(double factor, bool keepDensity) {
    changeXy([&] {
        scaleX(factor, keepDensity);
        scaleY(factor, keepDensity);
    });
}

void ZebXyCoordSpace::scaleWidth(double factor, bool keepDensity) {
    if (!(factor > 0.0)) {
        std::ostringstream text;
        text << "Cannot scale coord space width by " << factor;
        ZEB_THROW(310, text.str());
    }
    changeXy([&] {
        ZebXyDimension& d = mutableAxis(0);
        const ZebValue& width = d.extent().width();
        d.setWidth(ZebValue(factor * width.value(), width.unit()), keepDensity);
        if (!selected.x.isArbitrary())
            respecifySelected(0, keepDensity);
    });
}

void ZebXyCoordSpace::scaleHeight(double factor, bool keepDensity) {
    if (!(factor > 0.0)) {
        std::ostringstream text;
        text << "Cannot scale coord space height by " << factor;
        ZEB_THROW(310, text.str());
    }
    changeXy([&] {
        ZebXyDimension& d = mutableAxis(1);
        const ZebValue& width = d.extent().width();
        d.setWidth(ZebValue(factor * width.value(), width.unit()), keepDensity);
        if (!selected.y.isArbitrary())
            respecifySelected(1, keepDensity);
    });
}

void ZebXyCoordSpace::scaleWidthHeight(double factor, bool keepDensity) {
    changeXy([&] {
        scaleWidth(factor, keepDensity);
        scaleHeight(factor, keepDensity);
    });
}

// Brings the selection for axis a back into step after its length has changed, so it must run
// after that change. One of density and sample count is kept, and the other is zeroed for
// specify() to work out from the axis. Take 800 samples at 100 per unit on an axis cut from 8 to 4
// units: keeping the density gives 400 samples, keeping the samples gives 200 per unit. Pixel
// based spaces take the density path whatever the flag says.
void ZebXyCoordSpace::respecifySelected(int a, bool keepDensity) {
    ZebResolution r = selectedAxis(a);
    if (r.isArbitrary())
        return;
    if (keepDensity || isPixelBased())
        r.setSamples(0);
    else
        r = ZebResolution(0.0, r.unit(), r.samples());
    selectedAxis(a) = axis(a).specify(r);
}

void ZebXyCoordSpace::translateDimension(size_t index, const ZebValue& delta) {
    if (index > 1) {
        ZebCoordSpace::translateDimension(index, delta);
        return;
    }
    // Adds the delta in the unit of the origin and hands over an absolute position. Going through
    // setOrigin() means its rules apply: a pixel based space ignores the move, and a relative one
    // throws 312.
    const ZebValue& origin = axis(static_cast<int>(index)).extent().min();
    setOrigin(static_cast<int>(index),
              ZebValue(origin.value() + origin.convertValue(delta), origin.unit()));
}

void ZebXyCoordSpace::setDimension(size_t index, const ZebDimension& dimension) {
    if (index == 0)
        ZEB_THROW(9, "Cannot override x-dimension of ZebXyCoordSpace by calling setDimension( )");
    if (index == 1)
        ZEB_THROW(9, "Cannot override y-dimension of ZebXyCoordSpace by calling setDimension( )");
    ZebCoordSpace::setDimension(index, dimension);
}

void ZebXyCoordSpace::setDimension(const ZebDimension& dimension) {
    if (dimension.name() == "x")
        ZEB_THROW(9, "Cannot override x-dimension of ZebXyCoordSpace by calling setDimension( )");
    if (dimension.name() == "y")
        ZEB_THROW(9, "Cannot override y-dimension of ZebXyCoordSpace by calling setDimension( )");
    ZebCoordSpace::setDimension(dimension);
}

// Moves the start of axis a. Values in pixels or relative units are offsets from the present
// origin, while values in other units are absolute positions. Pixel based spaces return early and
// keep their origin, without an error.
void ZebXyCoordSpace::setOrigin(int a, const ZebValue& p) {
    if (isPixelBased())
        return;
    if (isRelative())
        ZEB_THROW(312,
                  "Cannot change origin of coordinate space based on relative unit of measure");
    const int32_t u = unit();
    const double o = axis(a).extent().min().value();
    const double along = axis(a).extent().width().value();
    double origin;
    switch (p.unit()) {
    case ZEB_UNIT_PIXEL:
        if (!selected.isComplete())
            ZEB_THROW(312, "cannot pass values to coord space in units of pixels, if coord space "
                           "has no selected resolution");
        // The half added aims at the center of the pixel: from origin 0 at 100 dots per unit,
        // pixel 9 gives 9.5 / 100 = 0.095.
        origin = o + (p.value() + 0.5) / selectedAxis(a).dpu();
        break;
    // This and the next case measure by the x or y length whichever axis is moved; the normalized
    // case uses the length of the moved axis itself.
    case ZEB_UNIT_WIDTH_RELATIVE:
        origin = o + p.value() * xDimension().extent().width().value();
        break;
    case ZEB_UNIT_HEIGHT_RELATIVE:
        origin = o + p.value() * yDimension().extent().width().value();
        break;
    case ZEB_UNIT_NORMALIZED:
        origin = o + p.value() * along;
        break;
    default:
        origin = ZebValue(p, u).value();
        break;
    }
    mutableAxis(a).setOrigin(ZebValue(origin, u));
}

// Relative values are multiples of the present lengths, so 0.5 in width-relative units makes the
// axis half as long as x is now. Pixels are divided by the selected density, giving 2 units for
// 200 pixels at 100 per unit, with no half-pixel shift, as this is a length and not a position.
void ZebXyCoordSpace::setAxisLength(int a, const ZebValue& l, bool keepDensity) {
    if (isRelative())
        ZEB_THROW(
            312,
            "Cannot change width/height of coordinate space based on relative unit of measure");
    const int32_t u = unit();
    double length;
    switch (l.unit()) {
    case ZEB_UNIT_PIXEL:
        if (isPixelBased()) {
            length = l.value();
        } else {
            if (!selected.isComplete())
                ZEB_THROW(312, "cannot pass values to coord space in units of pixels, if coord "
                               "space has no selected resolution");
            length = l.value() / selectedAxis(a).dpu();
        }
        break;
    case ZEB_UNIT_WIDTH_RELATIVE:
        length = l.value() * xDimension().extent().width().value();
        break;
    case ZEB_UNIT_HEIGHT_RELATIVE:
        length = l.value() * yDimension().extent().width().value();
        break;
    case ZEB_UNIT_NORMALIZED:
        length = l.value() * axis(a).extent().width().value();
        break;
    default:
        length = ZebValue(l, u).value();
        break;
    }
    if (isPixelBased()) {
        // A computed 10.4 becomes 10 pixels, and 0.4 becomes 0 and is refused with 411. Writing
        // the test as a negation catches NaN too.
        length = std::floor(length + 0.5);
        // Below one pixel, or beyond a 32-bit count, is no length.
        if (!(length >= 1.0) || length > kMaxCount) {
            std::ostringstream text;
            text << "attempt to set " << (a == 0 ? "width " : "height ")
                 << "of pixel based coordinate space to " << l.value() << "(unit id = " << l.unit()
                 << ") "
                 << "resulted in an illegal dimension length of " << length;
            ZEB_THROW(411, text.str());
        }
        changeXy([&] {
            // In a pixel based space the caller's keepDensity has no effect: the flag is fixed to
            // true and the default resolution is selected anew.
            mutableAxis(a).setWidth(ZebValue(length, ZEB_UNIT_PIXEL), true);
            selectDefaultResolution();
        });
        return;
    }
    changeXy([&] {
        mutableAxis(a).setWidth(ZebValue(length, u), keepDensity);
        if (selected.isComplete())
            respecifySelected(a, keepDensity);
    });
}

// Exchanges the axes together with their halves of the selection. The names are swapped before the
// positions, so each name ends up where it began: index 0 is still "x" but now carries the former
// y extent.
void ZebXyCoordSpace::transpose() {
    detach();
    ZebXyDimension& x = mutableAxis(0);
    ZebXyDimension& y = mutableAxis(1);
    const std::string xName = x.name();
    x.setName(y.name());
    y.setName(xName);
    swapDimensions(0, 1);
    std::swap(selected.x, selected.y);
}

// One unit name stands for both axes and is taken from x; the reader likewise gives its single
// unit to both.
std::ostream& operator<<(std::ostream& out, const ZebXyCoordSpace::Resolution& r) {
    return out << "ZebXyCoordSpace::Resolution[" << r.x.samples() << "," << r.y.samples() << ":"
               << r.x.dpu() << "," << r.y.dpu() << "/" << ZebGetUnitName(r.x.unit()) << "]";
}

std::ostream& ZebXyCoordSpace::print(std::ostream& out) const {
    const ZebValue& w = xDimension().extent().width();
    const ZebValue& h = yDimension().extent().width();
    out << "ZebXyCoordSpace[w=" << w.value() << " " << lengthUnitName(w) << ", h=" << h.value()
        << " " << lengthUnitName(h) << ", ";
    // Without resolutions the text ends in ", ]", and read() looks for that bracket to know that
    // no list follows.
    if (numResolutions() > 0) {
        for (size_t i = 0; i < numResolutions(); ++i) {
            if (i > 0)
                out << ", ";
            out << resolution(i);
        }
        out << ": sel=" << selected;
    }
    return out << "]";
}

std::ostream& operator<<(std::ostream& out, const ZebXyCoordSpace& space) {
    return space.print(out);
}

namespace {

// The failbit is set before the throw, so a caller that catches the error still finds the stream
// in a failed state.
[[noreturn]] void failRead(std::istream& in, const char* message) {
    in.setstate(std::ios::failbit);
    ZEB_THROW(13, message);
}

void skipChars(std::istream& in, int count) {
    char c;
    for (int i = 0; i < count; ++i)
        in >> c;
}

} // namespace

// Expects two sample counts, two densities and a unit name, as in "[800,600:100,100/name]". Each
// separator is consumed as one character without a check of which it is, and the target is
// assigned only after the whole entry has been parsed.
std::istream& operator>>(std::istream& in, ZebXyCoordSpace::Resolution& resolution) {
    in.ignore(256, '[');
    uint32_t xSamples = 0, ySamples = 0;
    double xDpu = 0.0, yDpu = 0.0;
    char separator;
    in >> xSamples;
    in.get(separator);
    in >> ySamples;
    in.get(separator);
    in >> xDpu;
    in.get(separator);
    in >> yDpu;
    in.get(separator);
    if (!in)
        failRead(in, "Invalid ZebXyCoordSpace::Resolution");
    std::string name;
    std::getline(in, name, ']');
    if (name.size() > 255)
        failRead(in, "Invalid ZebXyCoordSpace::Resolution");
    const int32_t unit = ZebFindUnitByName(name).id;
    resolution = ZebXyCoordSpace::Resolution(ZebResolution(xDpu, unit, xSamples),
                                             ZebResolution(yDpu, unit, ySamples));
    return in;
}

// Parses into a separate space first, so an exception on the way leaves this object unchanged.
std::istream& ZebXyCoordSpace::read(std::istream& in) {
    in.ignore(256, '[');
    skipChars(in, 2);
    ZebValue width;
    in >> width;
    // The two exceptions are crossed: a width may be non-positive when it is relative to the
    // height, and a height when it is relative to the width.
    if (width.unit() != ZEB_UNIT_HEIGHT_RELATIVE && !(width.value() > 0.0))
        failRead(in, "Width must be greater than 0.0");
    skipChars(in, 3);
    ZebValue height;
    in >> height;
    skipChars(in, 1);
    in >> std::ws;
    if (height.unit() != ZEB_UNIT_WIDTH_RELATIVE && !(height.value() > 0.0))
        failRead(in, "Height must be greater than 0.0");

    // The constructor with sizes throws 312 for relative units, so for those only the unit is
    // passed on.
    VxcSmartPtr<ZebXyCoordSpace> fresh(zebIsRelativeUnit(width.unit())
                                           ? new ZebXyCoordSpace(width.unit())
                                           : new ZebXyCoordSpace(width, height));
    Resolution selection;
    if (in.peek() != ']') {
        char c = 0;
        do {
            Resolution entry;
            in >> entry;
            // Resetting c ends the loop at the end of the stream, where a comma left from the
            // previous round could otherwise ask for another entry. A ',' announces a further
            // resolution, and the ':' before "sel=" closes the list.
            c = 0;
            in.get(c);
            fresh->addResolution(entry);
        } while (c == ',');
        in.ignore(256, '=');
        in >> selection;
        if (selection.isComplete())
            fresh->selectResolution(selection);
    }
    skipChars(in, 1);
    // From here on this object changes: it takes on the dimensions of the parsed space, and then
    // the selection that was read.
    shareDimensionList(*fresh);
    selected = selection;
    return in;
}

std::ostream& operator<<(std::ostream& out, const VxcSmartPtr<ZebXyCoordSpace>& space) {
    if (!space)
        return out << "NULL";
    return space->print(out);
}

// As with the box reader, a leading 'N' means NULL and empties the pointer.
std::istream& operator>>(std::istream& in, VxcSmartPtr<ZebXyCoordSpace>& space) {
    in >> std::ws;
    if (in.peek() == 'N') {
        char word[4];
        in.read(word, 4);
        space.release();
        return in;
    }
    // The pixel space made here is a placeholder whose contents read() replaces. The caller's
    // pointer is reassigned only after that succeeds, so a throw leaves it on its former space.
    VxcSmartPtr<ZebXyCoordSpace> fresh(new ZebXyCoordSpace(ZEB_UNIT_PIXEL));
    fresh->read(in);
    space = fresh;
    return in;
}
