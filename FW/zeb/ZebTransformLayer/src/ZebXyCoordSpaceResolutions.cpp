// Resolution entries and selection of the two-dimensional coordinate space.
#include "ZebXyCoordSpace.h"

#include "ZebError.h"

#include <cmath>

namespace {

// A count of 0 in an entry means that axis is free. The axes are judged separately, so an entry
// (0,480) accepts any width with height 480.
bool fits(const ZebResolution& x, const ZebResolution& y, uint32_t w, uint32_t h) {
    return (x.samples() == 0 || x.samples() == w) && (y.samples() == 0 || y.samples() == h);
}

} // namespace

// Both counts are read before either output is written, so a bad index, which throws, leaves the
// caller's variables unchanged.
void ZebXyCoordSpace::resolutionPixels(size_t index, uint32_t& width, uint32_t& height) const {
    const uint32_t w = xDimension().resolution(index).samples();
    const uint32_t h = yDimension().resolution(index).samples();
    width = w;
    height = h;
}

// Entries at the same index of the x and y lists form one resolution, so the two lists have to
// grow and shrink together.
ZebXyCoordSpace::Resolution ZebXyCoordSpace::resolution(size_t index) const {
    return Resolution(xDimension().resolution(index), yDimension().resolution(index));
}

// The first complete entry wins and incomplete ones are passed over. If there is none, a
// pixel-based space keeps its present selection while others lose theirs.
void ZebXyCoordSpace::selectDefaultResolution() {
    for (size_t i = 0; i < numResolutions(); ++i) {
        const Resolution entry = resolution(i);
        if (entry.isComplete()) {
            selected = entry;
            return;
        }
    }
    if (!isPixelBased())
        selected = Resolution();
}

// The first entry that fits wins, and a free axis is filled with the requested count. With entry
// (0,480) on an axis 8 units wide, a request for 640x480 selects 640 samples at 80 dots per unit
// across. The selection is stored only once both axes are worked out, so a failure keeps the
// previous one.
void ZebXyCoordSpace::selectResolution(uint32_t w, uint32_t h) {
    // Zero marks a free axis in the entries, so it cannot be asked for as a real size.
    if (w == 0)
        ZEB_THROW(407, "request to select zero pixel-wide resolution of coordinate space");
    if (h == 0)
        ZEB_THROW(407, "request to select zero pixel-high resolution of coordinate space");
    for (size_t i = 0; i < numResolutions(); ++i) {
        const ZebResolution& x = xDimension().resolution(i);
        const ZebResolution& y = yDimension().resolution(i);
        if (!fits(x, y, w, h))
            continue;
        Resolution choice;
        choice.x = x.samples() != 0 ? x : xDimension().specify(ZebResolution(0.0, 0, w));
        choice.y = y.samples() != 0 ? y : yDimension().specify(ZebResolution(0.0, 0, h));
        selected = choice;
        return;
    }
    std::string text = "requested resolution, " + std::to_string(w) + "x" + std::to_string(h) +
                       " pixels, is not supported by coordinate space\n    [";
    for (size_t i = 0; i < numResolutions(); ++i) {
        text += "(" + std::to_string(xDimension().resolution(i).samples()) + "," +
                std::to_string(yDimension().resolution(i).samples()) + ")";
    }
    text += "]";
    ZEB_THROW(409, text);
}

// The request is reduced to counts, and the matching entry then supplies the rates. Over 8 units,
// 79.96 dots per unit gives 640 samples and selects a 640 entry at its own rate of 80. An
// arbitrary request has no count and ends in error 407.
void ZebXyCoordSpace::selectResolution(const Resolution& r) {
    const ZebResolution x = xDimension().specify(r.x);
    const ZebResolution y = yDimension().specify(r.y);
    selectResolution(x.samples(), y.samples());
}

bool ZebXyCoordSpace::supportsResolution(uint32_t w, uint32_t h) const {
    if (w == 0 || h == 0)
        return false;
    for (size_t i = 0; i < numResolutions(); ++i) {
        if (fits(xDimension().resolution(i), yDimension().resolution(i), w, h))
            return true;
    }
    return false;
}

// Not every unsuitable request gives false: specify throws 405 when a rate yields no samples or
// too many.
bool ZebXyCoordSpace::supportsResolution(const Resolution& r) const {
    return supportsResolution(xDimension().specify(r.x).samples(),
                              yDimension().specify(r.y).samples());
}

bool ZebXyCoordSpace::supportsArbitraryResolution() const {
    for (size_t i = 0; i < numResolutions(); ++i) {
        if (xDimension().resolution(i).samples() == 0 && yDimension().resolution(i).samples() == 0)
            return true;
    }
    return false;
}

// A 0 in the result means no limit on that axis. An entry free on both axes settles it at once as
// 0x0, and an entry free on one axis outranks fully fixed ones, which are compared by area.
void ZebXyCoordSpace::getMaxResolution(uint32_t& width, uint32_t& height) const {
    if (numResolutions() == 0)
        ZEB_THROW(410, "Coordinate space contains no resolution info");
    uint32_t mx = 0, my = 0, bw = 0, bh = 0;
    // The area needs 64 bits: 65536 by 65536 would wrap to 0 in 32.
    uint64_t best = 0;
    for (size_t i = 0; i < numResolutions(); ++i) {
        const uint32_t x = xDimension().resolution(i).samples();
        const uint32_t y = yDimension().resolution(i).samples();
        if (x == 0 && y == 0) {
            width = 0;
            height = 0;
            return;
        }
        if (x == 0) {
            my = std::max(my, y);
        } else if (y == 0) {
            mx = std::max(mx, x);
        } else if (mx == 0 && my == 0 && uint64_t{x} * y > best) {
            best = uint64_t{x} * y;
            bw = x;
            bh = y;
        }
    }
    // Among half-free entries the larger fixed count wins, and a tie goes to the height. Entries
    // (640,0) and (0,480) give 640x0.
    if (mx != 0 && my < mx) {
        width = mx;
        height = 0;
    } else if (mx != 0 || my != 0) {
        width = 0;
        height = my;
    } else {
        width = bw;
        height = bh;
    }
}

void ZebXyCoordSpace::checkResolutionModifiable() const {
    if (isRelative()) {
        ZEB_THROW(312, "Cannot modify resolution information for coordinate space whose unit of "
                       "measure is \"" +
                           ZebGetUnitName(unit()) + "\"");
    }
}

void ZebXyCoordSpace::addResolution(uint32_t w, uint32_t h) {
    checkResolutionModifiable();
    if (w == 0)
        ZEB_THROW(
            407, "Cannot add resolution to coordinate space and specify a width in pixels of zero");
    if (h == 0)
        ZEB_THROW(
            408,
            "Cannot add resolution to coordinate space and specify a height in pixels of zero");
    changeXy([&] {
        // A pixel-based space has no list to extend, as its one entry follows the axis lengths, so
        // the new resolution becomes the size of the space.
        if (isPixelBased()) {
            setAxisLength(0, ZebValue(w, ZEB_UNIT_PIXEL), true);
            setAxisLength(1, ZebValue(h, ZEB_UNIT_PIXEL), true);
            return;
        }
        detach();
        mutableAxis(0).addResolution(ZebResolution(0.0, 0, w));
        mutableAxis(1).addResolution(ZebResolution(0.0, 0, h));
    });
}

void ZebXyCoordSpace::addResolution(const Resolution& r) {
    checkResolutionModifiable();
    changeXy([&] {
        detach();
        if (isPixelBased()) {
            // With either axis arbitrary there is no definite size to set, so the space stays as
            // it is.
            if (r.x.isArbitrary() || r.y.isArbitrary())
                return;
            const ZebResolution x = xDimension().specify(r.x);
            setAxisLength(0, ZebValue(x.samples(), ZEB_UNIT_PIXEL), true);
            const ZebResolution y = yDimension().specify(r.y);
            setAxisLength(1, ZebValue(y.samples(), ZEB_UNIT_PIXEL), true);
            return;
        }
        // The y request is checked before x is touched. If it failed after x had been added, the x
        // list would be one entry longer and the pairing by index would break.
        const ZebResolution y = yDimension().specify(r.y);
        mutableAxis(0).addResolution(r.x);
        mutableAxis(1).addResolution(y);
    });
}

void ZebXyCoordSpace::scaleResolution(double fx, double fy) {
    // A negative or not-a-number fy means the same factor as fx. Zero is kept as given.
    if (!(fy >= 0.0))
        fy = fx;
    checkResolutionModifiable();
    changeXy([&] {
        detach();
        if (isPixelBased()) {
            if (fx != 1.0) {
                // Pixel lengths round to the nearest whole count, halves up: 641 * 0.5 + 0.5 =
                // 321. In other units scaleSamples rounds down, which gives 320.
                const double w = std::floor(fx * xDimension().extent().width().value() + 0.5);
                setAxisLength(0, ZebValue(w, ZEB_UNIT_PIXEL), true);
            }
            if (fy != 1.0) {
                const double h = std::floor(fy * yDimension().extent().width().value() + 0.5);
                setAxisLength(1, ZebValue(h, ZEB_UNIT_PIXEL), true);
            }
            return;
        }
        if (fx != 1.0)
            mutableAxis(0).scaleSamples(fx);
        if (fy != 1.0)
            mutableAxis(1).scaleSamples(fy);
        if (!selected.isComplete())
            return;
        const char* reselectFailed =
            "Could not reselect resolution after scaling coordinate space resolution information";
        // Truncation must match the rounding down in scaleSamples, or the reselection would look
        // for a count that no scaled entry has. Both turn 641 * 0.5 into 320.
        const double w = std::trunc(selected.x.samples() * fx);
        const double h = std::trunc(selected.y.samples() * fy);
        if (!(w >= 0.0 && w <= 4294967295.0 && h >= 0.0 && h <= 4294967295.0))
            ZEB_THROW(402, reselectFailed);
        // Any failure to reselect, including a count scaled down to zero, is reported as 402.
        try {
            selectResolution(Resolution(ZebResolution(0.0, 0, static_cast<uint32_t>(w)),
                                        ZebResolution(0.0, 0, static_cast<uint32_t>(h))));
        } catch (const VxcError&) {
            ZEB_THROW(402, reselectFailed);
        }
    });
}

// Tells whether this space can take on the pixel grid selected in o: the units agree, the selected
// counts are supported, and the lengths differ by less than one pixel on each axis. At 100 dots
// per unit, that is less than 0.01 units. Without a complete selection in o the answer is no.
bool ZebXyCoordSpace::isPixelCompatible(const ZebXyCoordSpace& o) const {
    const Resolution& sel = o.selected;
    if (!sel.isComplete())
        return false;
    if (sharesDimensionList(o))
        return true;
    if (xDimension().unit() != o.xDimension().unit())
        return false;
    if (!supportsResolution(sel.x.samples(), sel.y.samples()))
        return false;
    // The tolerances below are 1 / dpu, so a zero rate would allow any difference.
    if (sel.x.dpu() == 0.0 || sel.y.dpu() == 0.0)
        return false;
    const ZebValue& X = xDimension().extent().width();
    if (!(std::fabs(X.value() - X.convertValue(o.xDimension().extent().width())) <
          1.0 / sel.x.dpu()))
        return false;
    const ZebValue& Y = yDimension().extent().width();
    return std::fabs(Y.value() - Y.convertValue(o.yDimension().extent().width())) <
           1.0 / sel.y.dpu();
}

ZebResolution ZebXyCoordSpace::specifyXResolution(const ZebResolution& request) const {
    return xDimension().specify(request);
}

ZebResolution ZebXyCoordSpace::specifyYResolution(const ZebResolution& request) const {
    return yDimension().specify(request);
}
