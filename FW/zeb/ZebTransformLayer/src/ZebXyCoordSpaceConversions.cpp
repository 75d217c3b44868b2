// Unit conversions of spans and ranges along the x and y axes of a
// two-dimensional coordinate space.
//
// Along an axis, the "along" relative unit measures fractions of that axis
// (width-relative for x, height-relative for y; normalized counts as along
// too) and the "across" unit fractions of the other axis.
#include "ZebXyCoordSpace.h"

#include "ZebError.h"

#include <cmath>

namespace {

// The test relies on the numeric order of the unit constants: the arbitrary unit and each code
// from ZEB_UNIT_METER up count as absolute, so a relative or pixel code placed above the meter
// would be taken for an absolute one.
bool isAbsolute(int32_t unit) {
    return unit == ZEB_UNIT_ARBITRARY || unit >= ZEB_UNIT_METER;
}

int32_t alongUnit(int axis) {
    return axis == 0 ? ZEB_UNIT_WIDTH_RELATIVE : ZEB_UNIT_HEIGHT_RELATIVE;
}
int32_t acrossUnit(int axis) {
    return axis == 0 ? ZEB_UNIT_HEIGHT_RELATIVE : ZEB_UNIT_WIDTH_RELATIVE;
}
// Normalized passes for both axes, while the width- and height-relative units pass for one axis
// each.
bool isAlong(int axis, int32_t unit) {
    return unit == alongUnit(axis) || unit == ZEB_UNIT_NORMALIZED;
}
const char* axisWord(int axis) {
    return axis == 0 ? "horizontal" : "vertical";
}

[[noreturn]] void relativeMismatch(const char* what, int32_t target, int32_t spaceUnit) {
    ZEB_THROW(306, std::string("Cannot convert ") + what + " to unit \"" + ZebGetUnitName(target) +
                       "\" when the underlying coord space is in unit \"" +
                       ZebGetUnitName(spaceUnit) + "\"");
}

} // namespace

// Finds the rate that links pixels to the space's unit on axis a. A selected resolution with a
// rate wins. Without one, a lone entry is unambiguous and serves instead; no entry or several
// raise 410, and a lone entry without a rate raises 403. The what text only completes those
// messages.
ZebXyCoordSpace::Density ZebXyCoordSpace::density(int a, const char* what) const {
    const ZebResolution& sel = a == 0 ? selected.x : selected.y;
    if (sel.dpu() != 0.0)
        return {sel.dpu(), sel.samples()};
    const ZebXyDimension& d = axis(a);
    const std::string prefix = std::string("ZebXyCoordSpace cannot convert ") + axisWord(a) + " " +
                               what + ", when there is no selected resolution and ";
    if (d.numResolutions() != 1)
        ZEB_THROW(410, prefix + "the coord space is not single-res");
    const ZebResolution& only = d.resolution(0);
    if (only.dpu() == 0.0)
        ZEB_THROW(403, prefix + "coord space supports only arbitrary res");
    return {only.dpu(), only.samples()};
}

ZebValue ZebXyCoordSpace::convertHorizontal(const ZebValue& value, int32_t unit,
                                            bool floorPixels) const {
    return convertSpan(0, value, unit, floorPixels);
}

ZebValue ZebXyCoordSpace::convertVertical(const ZebValue& value, int32_t unit,
                                          bool floorPixels) const {
    return convertSpan(1, value, unit, floorPixels);
}

ZebValueRange ZebXyCoordSpace::convertHorizontalRange(const ZebValueRange& range, int32_t unit,
                                                      bool pixelCentres) const {
    return convertRange(0, range, unit, pixelCentres);
}

ZebValueRange ZebXyCoordSpace::convertVerticalRange(const ZebValueRange& range, int32_t unit,
                                                    bool pixelCentres) const {
    return convertRange(1, range, unit, pixelCentres);
}

// A span has a length but no position, so the origin of the extent plays no part here, unlike in
// convertRange.
ZebValue ZebXyCoordSpace::convertSpan(int a, const ZebValue& v, int32_t target,
                                      bool floorPixels) const {
    const int32_t t = v.unit();
    // This return comes before any check or rounding: 10.7 pixels asked for in pixels stays 10.7
    // even with floorPixels set, and no density is needed.
    if (target == t)
        return v;
    const int32_t u = unit();
    const double x = v.value();
    const double along = axis(a).extent().width().value();
    const double across = axis(1 - a).extent().width().value();
    const std::string spanText = std::string(axisWord(a)) + " span";
    // A span in pixels in the space's unit.
    auto pixelsToUnits = [&](double pixels) {
        // In a pixel-based space one pixel is one unit, so no density is looked up. Elsewhere 150
        // pixels at 300 dots per unit make 0.5 units.
        if (isPixelBased())
            return pixels;
        return pixels / density(a, "span in pixels to another unit").dotsPerUnit;
    };
    // A relative or absolute span in the space's unit.
    auto inSpaceUnit = [&]() {
        // Pixel spans must not reach this lambda, as it applies no density; both uses below have
        // ruled them out. On an axis 8 units long, a span of 0.25 along it gives 2 units.
        if (t == acrossUnit(a))
            return x * across;
        if (isAlong(a, t))
            return x * along;
        return ZebValue(v, u).value();
    };

    if (isAbsolute(target)) {
        // Between absolute units the space plays no part: an inch is 25.4
        // millimeters whatever the space's own unit.
        if (isAbsolute(t))
            return ZebValue(v, target);
        const double w = t == ZEB_UNIT_PIXEL ? pixelsToUnits(x) : inSpaceUnit();
        if (target == u)
            return ZebValue(w, u);
        return ZebValue(ZebValue(w, u), target);
    }
    if (target == ZEB_UNIT_PIXEL) {
        // The density is fetched first, so a space without a usable rate fails before any
        // arithmetic. At 300 dots per unit on an axis of 8.5 units, half the axis is 4.25 units,
        // or 1275 pixels.
        const double d = density(a, "span to pixels").dotsPerUnit;
        const double p = d * inSpaceUnit();
        return ZebValue(floorPixels ? std::floor(p) : p, ZEB_UNIT_PIXEL);
    }
    if (target == acrossUnit(a)) {
        // ZebXyDimension gives the y axis of a width-relative space a length of zero, and likewise
        // x in a height-relative one, so the divisions by across below would have no real length
        // to work with.
        if (isAlong(a, u))
            relativeMismatch(a == 0 ? "horizontal position" : "vertical span", target, u);
        double w;
        if (t == ZEB_UNIT_PIXEL)
            w = pixelsToUnits(x) / across;
        else if (isAlong(a, t))
            w = x * along / across;
        else
            w = ZebValue(v, u).value() / across;
        return ZebValue(w, target);
    }
    // Target along the axis (or normalized).
    if (u == acrossUnit(a))
        relativeMismatch(spanText.c_str(), target, u);
    // Each source ends as a fraction of this axis. With 8 units along and 10 across, 0.5 across is
    // 0.5 * 10 / 8 = 0.625 along. Switching between the axis's own relative unit and normalized
    // leaves the number as it is.
    double w;
    if (t == ZEB_UNIT_PIXEL)
        w = pixelsToUnits(x) / along;
    else if (t == acrossUnit(a))
        w = x * across / along;
    else if (isAlong(a, t))
        w = x;
    else
        w = ZebValue(v, u).value() / along;
    return ZebValue(w, target);
}

// Works in two stages: the range is first expressed in the space's unit as o1 and w1, then carried
// to the target. Pixel and relative origins count from the start of the extent, absolute ones are
// positions in the space, so origin0 is added on the way in and subtracted on the way out. With an
// extent from 2 to 10, a relative origin of 0.25 is 2 + 0.25 * 8 = 4.
ZebValueRange ZebXyCoordSpace::convertRange(int a, const ZebValueRange& r, int32_t target,
                                            bool pixelCentres) const {
    const int32_t t = r.unit();
    if (target == t)
        return r;
    const int32_t u = unit();
    const ZebValueRange& extent = axis(a).extent();
    const double origin0 = extent.min().value();
    const double along = extent.width().value();
    const double across = axis(1 - a).extent().width().value();
    const double o = r.min().value();
    const double w = r.width().value();
    const std::string rangeText = std::string(axisWord(a)) + " range";

    // The checks come first: the density for a pixel target, the space's
    // unit for a relative one.
    double d = 0.0;
    if (target == ZEB_UNIT_PIXEL)
        d = density(a, "range to pixels").dotsPerUnit;
    else if (target == acrossUnit(a) && isAlong(a, u))
        relativeMismatch(rangeText.c_str(), target, u);
    else if (isAlong(a, target) && u == acrossUnit(a))
        relativeMismatch(rangeText.c_str(), target, u);

    // The range in the space's unit.
    double o1, w1;
    if (t == ZEB_UNIT_PIXEL) {
        // Fractions of a pixel in the source are dropped, from origin and width separately: origin
        // 3.9 and width 2.9 act as 3 and 2.
        const double i = std::trunc(o);
        const double k = std::trunc(w);
        if (isPixelBased()) {
            o1 = i;
            w1 = k;
        } else {
            const Density from = density(a, "range in pixels to another unit");
            // With pixelCentres the range starts at the middle of its first pixel instead of its
            // leading edge.
            const double c = pixelCentres ? 0.5 : 0.0;
            o1 = origin0 + (i + c) / from.dotsPerUnit;
            // A range that reaches the last sample ends exactly at the end of the extent, because
            // samples divided by the rate need not equal its length. With length 3.34, 30 dots per
            // unit and 100 samples, pixels 90 to 99 get 3.34 - 3 = 0.34 units and not 10 / 30 =
            // 0.333.
            w1 = i + k == static_cast<double>(from.samples) ? along - (i + c) / from.dotsPerUnit
                                                            : k / from.dotsPerUnit;
        }
    } else if (t == acrossUnit(a)) {
        o1 = origin0 + o * across;
        w1 = w * across;
    } else if (isAlong(a, t)) {
        o1 = origin0 + o * along;
        w1 = w * along;
    } else {
        o1 = ZebValue(r.min(), u).value();
        w1 = ZebValue(r.width(), u).value();
    }

    double newOrigin, newWidth;
    if (isAbsolute(target)) {
        newOrigin = target == u ? o1 : ZebValue(ZebValue(o1, u), target).value();
        newWidth = target == u ? w1 : ZebValue(ZebValue(w1, u), target).value();
    } else if (target == ZEB_UNIT_PIXEL) {
        if (pixelCentres) {
            // Takes the pixels whose centres lie inside the range. At 10 dots per unit, 0.12 to
            // 0.48 past the origin gives ceil(0.7) = 1 and floor(4.3) = 4, so four pixels from
            // pixel 1. A range from 0.16 to 0.24 covers no centre and gives 2 and 1, so the width
            // is 0.
            const double first = std::ceil((o1 - origin0) * d - 0.5);
            const double last = std::floor(d * (o1 + w1 - origin0) - 0.5);
            newOrigin = first;
            newWidth = last - first + 1;
        } else {
            // Without pixel centres the result keeps its fractions; nothing is rounded to whole
            // pixels.
            newOrigin = (o1 - origin0) * d;
            newWidth = d * w1;
        }
    } else if (target == acrossUnit(a)) {
        if (isAlong(a, t)) {
            // Relative to relative goes straight from the source fractions, which avoids adding
            // origin0 and subtracting it again with the rounding that brings.
            newOrigin = o * along / across;
            newWidth = w * along / across;
        } else {
            newOrigin = (o1 - origin0) / across;
            newWidth = w1 / across;
        }
    } else if (t == acrossUnit(a)) {
        newOrigin = o * across / along;
        newWidth = w * across / along;
    } else if (isAlong(a, t)) {
        newOrigin = o;
        newWidth = w;
    } else {
        newOrigin = (o1 - origin0) / along;
        newWidth = w1 / along;
    }
    return ZebValueRange(ZebValue(newOrigin, target), ZebValue(newWidth, target),
                         target == ZEB_UNIT_PIXEL && pixelCentres, true, true);
}
