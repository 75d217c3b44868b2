/*
 * Keeps a rectangular region as a coordinate space and a bounding box, held together in a
 * representation that copied regions share. Reads go through range, which converts a side of the
 * box to the asked unit and keeps the result in a cache slot per axis. Changes put in a new box
 * instead of editing the shared one, after detach has given this region its own representation,
 * and clear cached conversions that no longer hold. clipBoundingBox cuts a box to the limits of
 * the space in m_rep, so the space must be set before it runs.
 */
#include "ZebXyRegion.h"

#include "ZebCoreMiscFunctions.h"
#include "ZebError.h"

#include "VxcTypeName.h"

#include <cfloat>
#include <cmath>
#include <typeinfo>

namespace {

// Errors of this class name this file and the lines its callers know.
const char kFile[] = "ZebXyRegion.cpp";

ZebValueRange pixelSide(int32_t origin, int32_t width) {
    return ZebValueRange(ZebValue(origin, ZEB_UNIT_PIXEL), ZebValue(width, ZEB_UNIT_PIXEL), true,
                         true, true);
}

VxcSmartPtr<ZebXyBox> pixelBox(const ZebPixelRect& rect) {
    return VxcSmartPtr<ZebXyBox>(
        new ZebXyBox(pixelSide(rect.x, rect.width), pixelSide(rect.y, rect.height)));
}

// Drops the fraction and holds the result to the int32 range, because casting an out-of-range
// double is undefined. 7.9 gives 7, -7.9 gives -7 and 3e9 gives INT32_MAX.
int32_t truncated(double value) {
    const double t = std::trunc(value);
    // The negated test also catches NaN, for which the comparison is false, and turns it into
    // INT32_MIN.
    if (!(t > -2147483648.0))
        return INT32_MIN;
    if (t > 2147483647.0)
        return INT32_MAX;
    return static_cast<int32_t>(t);
}

} // namespace

ZebXyRegion::Iterator::~Iterator() = default;

void ZebXyRegion::Iterator::current(ZebTileId& id) const {
    if (m_held)
        m_held->current(id);
}

// An iterator that holds nothing counts as done, so a loop over it ends at once; current then
// leaves its id untouched.
bool ZebXyRegion::Iterator::done() const {
    return !m_held || m_held->done();
}

void ZebXyRegion::Iterator::next() {
    if (m_held)
        m_held->next();
}

// Covers the whole extent of the space. The box comes straight from the dimensions, so it is not
// clipped as in the other constructors.
ZebXyRegion::ZebXyRegion(const VxcSmartPtr<ZebXyCoordSpace>& space) : m_rep(new Representation) {
    if (!space)
        throw ZebError(4, "Cannot construct ZebXyRegion with NULL coord space pointer", kFile, 55);
    // The region keeps a clone, so selecting a resolution through this region does not change the
    // caller's space.
    m_rep->space = space->cloneXy();
    const ZebXyDimension& x = space->xDimension();
    const ZebXyDimension& y = space->yDimension();
    const bool pixels = x.unit() == ZEB_UNIT_PIXEL;
    ZebValueRange xSide(x.extent().min(), x.extent().width(), pixels, true, true);
    ZebValueRange ySide(y.extent().min(), y.extent().width(), pixels, true, true);
    // In a relative space one side takes the fixed width 1.0 in place of its extent: the
    // horizontal one if the unit is height relative, the vertical one if it is width relative.
    if (!pixels) {
        if (x.unit() == ZEB_UNIT_HEIGHT_RELATIVE)
            xSide.setWidth(ZebValue(1.0, ZEB_UNIT_HEIGHT_RELATIVE));
        if (x.unit() == ZEB_UNIT_WIDTH_RELATIVE)
            ySide.setWidth(ZebValue(1.0, ZEB_UNIT_WIDTH_RELATIVE));
    }
    m_rep->box = new ZebXyBox(xSide, ySide);
}

ZebXyRegion::ZebXyRegion(const VxcSmartPtr<ZebXyCoordSpace>& space, int32_t x, int32_t y,
                         int32_t width, int32_t height)
    : m_rep(new Representation) {
    init(space, ZebPixelRect(x, y, width, height), 300);
}

ZebXyRegion::ZebXyRegion(const VxcSmartPtr<ZebXyCoordSpace>& space, const ZebPixelRect& rect)
    : m_rep(new Representation) {
    init(space, rect, 332);
}

ZebXyRegion::ZebXyRegion(const VxcSmartPtr<ZebXyCoordSpace>& space, const ZebXyBox& box)
    : m_rep(new Representation) {
    if (!space)
        ZEB_THROW(4, "Cannot construct ZebXyRegion with NULL coord space pointer");
    m_rep->space = space->cloneXy();
    // Clipping edits the box in place, so it works on a copy and the caller's box stays as it was.
    VxcSmartPtr<ZebXyBox> copy(new ZebXyBox(box));
    clipBoundingBox(*copy);
    m_rep->box = copy;
}

// Common part of the two pixel-rectangle constructors. The line argument only tells them apart in
// the error for a null space.
void ZebXyRegion::init(const VxcSmartPtr<ZebXyCoordSpace>& space, const ZebPixelRect& rect,
                       int32_t line) {
    if (!space)
        throw ZebError(4, "Cannot construct ZebXyRegion with NULL coord space pointer", kFile,
                       line);
    m_rep->space = space->cloneXy();
    VxcSmartPtr<ZebXyBox> box = pixelBox(rect);
    clipBoundingBox(*box);
    m_rep->box = box;
}

// Shares the representation and copies no box. The cached conversions are not taken over; the new
// region fills its own on demand.
ZebXyRegion::ZebXyRegion(const ZebXyRegion& other) : ZebRegion(other), m_rep(other.m_rep) {}

ZebXyRegion::~ZebXyRegion() = default;

// Gives this region a representation of its own before a write; a sole holder keeps the one it
// has. Only the two pointers are copied, so the space and the box themselves are still shared, and
// a caller must assign a new box rather than edit the old one.
void ZebXyRegion::detach() {
    if (m_rep.holders() <= 1)
        return;
    Representation* fresh = new Representation;
    fresh->space = m_rep->space;
    fresh->box = m_rep->box;
    m_rep = fresh;
}

// Needed whenever the box or the space changes, because a cache slot is matched by unit alone and
// would otherwise go on answering for the old box.
void ZebXyRegion::dropCaches() const {
    m_cache[0].reset();
    m_cache[1].reset();
}

// Takes both pointers as they are, without cloning the space or clipping the box. Neither may be
// null, since the reading methods dereference them unchecked. Regions that shared the old
// representation keep it.
void ZebXyRegion::replaceRepresentation(const VxcSmartPtr<ZebXyCoordSpace>& space,
                                        const VxcSmartPtr<ZebXyBox>& box) {
    Representation* fresh = new Representation;
    m_rep = fresh;
    fresh->space = space;
    fresh->box = box;
    dropCaches();
}

// Hands out the region's own space, not a clone, so a change made through the result is seen by
// the region.
VxcSmartPtr<ZebCoordSpace> ZebXyRegion::coordSpace() const {
    return VxcSmartPtr<ZebCoordSpace>(m_rep->space.get());
}

void ZebXyRegion::setCoordSpace(const VxcSmartPtr<ZebCoordSpace>& space) {
    if (!space)
        throw ZebError(4, "null coordinate space pointer passed to function", kFile, 536);
    auto* xy = dynamic_cast<ZebXyCoordSpace*>(space.get());
    if (!xy) {
        throw ZebError(
            2, "coord space passed to ZebXyRegion::setCoordSpace must be an ZebXyCoordSpace", kFile,
            544);
    }
    setCoordSpace(VxcSmartPtr<ZebXyCoordSpace>(xy));
}

// typeid of the object itself yields the derived class, so subclasses report their own name
// without overriding this.
std::string ZebXyRegion::className() const {
    return ZebDemangledName(vxcTypeName(typeid(*this)));
}

// Returns the side along axis 0 (horizontal) or 1 (vertical) in the given unit. A side already in
// that unit is returned from the box; another is converted and stored. There is one slot per axis,
// so a reference into the cache lasts only until the same axis is asked for in a further unit or
// the slot is cleared.
const ZebValueRange& ZebXyRegion::range(int axis, int32_t unit) const {
    const std::unique_ptr<ZebValueRange>& cached = m_cache[axis];
    if (cached && cached->unit() == unit)
        return *cached;
    const ZebValueRange& side = m_rep->box->side(static_cast<size_t>(axis));
    if (side.unit() == unit)
        return side;
    const ZebXyCoordSpace& space = *m_rep->space;
    ZebValueRange converted = axis == 0 ? space.convertHorizontalRange(side, unit, true)
                                        : space.convertVerticalRange(side, unit, true);
    m_cache[axis] = std::make_unique<ZebValueRange>(converted);
    return *m_cache[axis];
}

const ZebValueRange& ZebXyRegion::xRange(int32_t unit) const {
    return range(0, unit);
}
const ZebValueRange& ZebXyRegion::yRange(int32_t unit) const {
    return range(1, unit);
}
ZebValue ZebXyRegion::xOrigin(int32_t unit) const {
    return xRange(unit).min();
}
ZebValue ZebXyRegion::yOrigin(int32_t unit) const {
    return yRange(unit).min();
}
ZebValue ZebXyRegion::width(int32_t unit) const {
    return xRange(unit).width();
}
ZebValue ZebXyRegion::height(int32_t unit) const {
    return yRange(unit).width();
}

// When both sides already have the unit, the result is the region's own box and must not be edited
// by the caller. Otherwise it is a new box, independent of the region.
VxcSmartPtr<ZebXyBox> ZebXyRegion::boundingBox(int32_t unit) const {
    const ZebXyBox& box = *m_rep->box;
    if (box.unit(0) == unit && box.unit(1) == unit)
        return m_rep->box;
    ZebValueRange x = xRange(unit);
    ZebValueRange y = yRange(unit);
    return VxcSmartPtr<ZebXyBox>(new ZebXyBox(x, y));
}

ZebPixelRect ZebXyRegion::pixelRect() const {
    VxcSmartPtr<ZebXyBox> box = boundingBox(ZEB_UNIT_PIXEL);
    return ZebPixelRect(truncated(box->xOrigin().value()), truncated(box->yOrigin().value()),
                        truncated(box->width().value()), truncated(box->height().value()));
}

ZebXyRegion& ZebXyRegion::setPixelRect(const ZebPixelRect& rect) {
    VxcSmartPtr<ZebXyBox> box = pixelBox(rect.isEmpty() ? ZebPixelRect::EMPTY : rect);
    // Clipping comes before detach, so if it throws because no resolution is selected, the region
    // still has its old box.
    clipBoundingBox(*box);
    detach();
    dropCaches();
    m_rep->box = box;
    return *this;
}

// Scales the box so that the full extent of the space would measure sx by sy. With an extent 100
// wide and sx 200 the factor is 2, and a side from 10 with width 20 runs from 20 to 60. The box
// values are used in the unit they are stored in, and the extent's origin is not subtracted. The
// corners go round the box, starting at the lower x and lower y.
VxcSmartPtr<ZebCorners> ZebXyRegion::corners(double sx, double sy) const {
    const ZebXyCoordSpace& space = *m_rep->space;
    const double fx = sx / space.xDimension().extent().width().value();
    const double fy = sy / space.yDimension().extent().width().value();
    const ZebXyBox& box = *m_rep->box;
    const double x0 = box.xOrigin().value();
    const double y0 = box.yOrigin().value();
    const double x1 = x0 + box.width().value();
    const double y1 = y0 + box.height().value();
    VxcSmartPtr<ZebCorners> result(new ZebCorners);
    result->points = {
        {x0 * fx, y0 * fy}, {x1 * fx, y0 * fy}, {x1 * fx, y1 * fy}, {x0 * fx, y1 * fy}};
    return result;
}

// Moves the region into another space, mapping the box so that it covers the same share of the new
// extent. In the code below, a is the new unit and b the old one. Width-relative and
// height-relative spaces cannot be exchanged for each other, which gives error 306.
void ZebXyRegion::setCoordSpace(const VxcSmartPtr<ZebXyCoordSpace>& space) {
    if (!space)
        throw ZebError(4, "null coordinate space pointer passed to function", kFile, 564);
    const ZebXyCoordSpace& old = *m_rep->space;
    const int32_t a = space->unit();
    const int32_t b = old.unit();
    if ((a == ZEB_UNIT_WIDTH_RELATIVE && b == ZEB_UNIT_HEIGHT_RELATIVE) ||
        (a == ZEB_UNIT_HEIGHT_RELATIVE && b == ZEB_UNIT_WIDTH_RELATIVE)) {
        throw ZebError(306,
                       "Region cannot setCoordSpace a new coord space based on unit \"" +
                           ZebGetUnitName(a) + "\" when current coord space is based on unit \"" +
                           ZebGetUnitName(b) + "\"",
                       kFile, 579);
    }
    // Between two spaces in the same relative unit the box values would stay the same, so nothing
    // is done and the region keeps its present space.
    if (a == b && zebIsRelativeUnit(a))
        return;

    double oldOrigin[2], scale[2], newOrigin[2];
    for (int i = 0; i < 2; ++i) {
        const ZebXyDimension& oldDim = i == 0 ? old.xDimension() : old.yDimension();
        const ZebXyDimension& newDim = i == 0 ? space->xDimension() : space->yDimension();
        newOrigin[i] = newDim.extent().min().value();
        // Both axes of a width-relative box are measured in widths, so both are scaled by the new
        // horizontal extent. With a new width of 800, a side from 0.25 with width 0.5 becomes 200
        // with width 400, plus the new origin.
        if (b == ZEB_UNIT_WIDTH_RELATIVE) {
            oldOrigin[i] = 0.0;
            scale[i] = space->xDimension().extent().width().value();
        } else if (b == ZEB_UNIT_HEIGHT_RELATIVE) {
            oldOrigin[i] = 0.0;
            scale[i] = space->yDimension().extent().width().value();
        } else {
            // Here each axis is stretched by its own ratio. From an extent at 0 with width 10 to
            // one at 5 with width 20, a side from 2 with width 4 becomes (2 - 0) * 2 + 5 = 9 with
            // width 8.
            oldOrigin[i] = oldDim.extent().min().value();
            scale[i] = newDim.extent().width().value() / oldDim.extent().width().value();
        }
    }
    // The old box may be in a unit other than that of its space, so it is first read in unit b.
    // The pointers may lead into the caches; they are used up before dropCaches runs.
    const ZebValueRange* sides[2] = {&xRange(b), &yRange(b)};
    const bool pixels = a == ZEB_UNIT_PIXEL;
    ZebValueRange mapped[2] = {*sides[0], *sides[1]};
    for (int i = 0; i < 2; ++i) {
        const double min = (sides[i]->min().value() - oldOrigin[i]) * scale[i] + newOrigin[i];
        const double width = sides[i]->width().value() * scale[i];
        mapped[i] = ZebValueRange(ZebValue(min, a), ZebValue(width, a), pixels, true, true);
    }
    detach();
    dropCaches();
    // The new space goes in before the clip, because clipBoundingBox takes its limits from m_rep.
    m_rep->space = space->cloneXy();
    VxcSmartPtr<ZebXyBox> box(new ZebXyBox(mapped[0], mapped[1]));
    m_rep->box = box;
    clipBoundingBox(*box);
}

// Selects the resolution in the region's space and returns that space. Negative sizes are taken as
// 0. Asking for the sizes already selected changes nothing, but a size of 0 skips that shortcut
// and is passed on to the space.
VxcSmartPtr<ZebXyCoordSpace> ZebXyRegion::selectResolution(int32_t w, int32_t h) {
    const uint32_t width = w > 0 ? static_cast<uint32_t>(w) : 0;
    const uint32_t height = h > 0 ? static_cast<uint32_t>(h) : 0;
    ZebXyCoordSpace& space = *m_rep->space;
    const ZebXyCoordSpace::Resolution& sel = space.selectedResolution();
    if (width != 0 && height != 0 && sel.x.samples() == width && sel.y.samples() == height)
        return m_rep->space;
    detach();
    // In a pixel space the box is left as it is; only the selection changes.
    if (space.unit() == ZEB_UNIT_PIXEL) {
        space.selectResolution(width, height);
        return m_rep->space;
    }
    // Sides in pixels are re-expressed in the space's unit (at the old
    // selection) before the selection changes; a new box takes them, so
    // regions that share the old box keep theirs.
    const int32_t u = space.unit();
    const ZebXyBox& old = *m_rep->box;
    ZebValueRange x = old.unit(0) == ZEB_UNIT_PIXEL ? ZebValueRange(xRange(u)) : old.side(0);
    ZebValueRange y = old.unit(1) == ZEB_UNIT_PIXEL ? ZebValueRange(yRange(u)) : old.side(1);
    // Pixel conversions were made at the old selection and would be wrong after the new one.
    for (auto& cached : m_cache) {
        if (cached && cached->unit() == ZEB_UNIT_PIXEL)
            cached.reset();
    }
    space.selectResolution(width, height);
    if (old.unit(0) == ZEB_UNIT_PIXEL || old.unit(1) == ZEB_UNIT_PIXEL)
        m_rep->box = new ZebXyBox(x, y);
    return m_rep->space;
}

// Cuts each side of the box to the limits lo and hi that the space allows in that side's own unit,
// editing the box in place. The limits for both axes are worked out before either side is touched,
// so an error leaves the box unchanged.
void ZebXyRegion::clipBoundingBox(ZebXyBox& box) const {
    const ZebXyCoordSpace& space = *m_rep->space;
    const int32_t a = space.unit();
    const ZebValueRange& xExtent = space.xDimension().extent();
    const ZebValueRange& yExtent = space.yDimension().extent();
    const ZebXyCoordSpace::Resolution& sel = space.selectedResolution();
    bool relativeError = false;
    bool pixelError = false;
    double lo[2], hi[2];

    for (int i = 0; i < 2; ++i) {
        const int32_t u = box.unit(static_cast<size_t>(i));
        const int32_t along = i == 0 ? ZEB_UNIT_WIDTH_RELATIVE : ZEB_UNIT_HEIGHT_RELATIVE;
        const int32_t across = i == 0 ? ZEB_UNIT_HEIGHT_RELATIVE : ZEB_UNIT_WIDTH_RELATIVE;
        const ZebValueRange& extent = i == 0 ? xExtent : yExtent;
        const double alongWidth = extent.width().value();
        const double acrossWidth = (i == 0 ? yExtent : xExtent).width().value();
        lo[i] = 0.0;
        hi[i] = 0.0;
        if (u == ZEB_UNIT_PIXEL) {
            const uint32_t samples = i == 0 ? sel.x.samples() : sel.y.samples();
            if (samples == 0)
                pixelError = true;
            // The upper limit is the last pixel, not one past it: 100 samples give 0 to 99.
            hi[i] = static_cast<double>(samples) - 1.0;
        } else if (u == along || u == ZEB_UNIT_NORMALIZED) {
            hi[i] = 1.0;
        } else if (u == across) {
            // The side is measured in the extent of the other axis. A space relative to its own
            // axis cannot express that; one relative to the other axis sets no upper limit; any
            // other gives the ratio of the extents, so 8 wide by 4 high lets the x side reach 2.
            if (a == along || a == ZEB_UNIT_NORMALIZED)
                relativeError = true;
            else if (a == across)
                hi[i] = DBL_MAX;
            else
                hi[i] = alongWidth / acrossWidth;
        } else {
            const double origin = extent.min().value();
            if (u == a || u == ZEB_UNIT_ARBITRARY) {
                lo[i] = origin;
                hi[i] = a == across ? DBL_MAX : origin + alongWidth;
            } else {
                // The limits are converted from the space's unit to that of the side, origin and
                // width separately.
                lo[i] = ZebValue(ZebValue(origin, a), u).value();
                hi[i] = lo[i] + ZebValue(ZebValue(alongWidth, a), u).value();
            }
            if (a == ZEB_UNIT_PIXEL)
                hi[i] -= 1.0;
        }
    }
    // Thrown after the loop, so a unit conflict on either axis is reported ahead of a missing
    // resolution.
    if (relativeError) {
        throw ZebError(306,
                       "Cannot specify region's bounding box in a relative unit of measure, if the "
                       "coordinate space is defined using a different relative unit",
                       kFile, 1095);
    }
    if (pixelError) {
        throw ZebError(
            410,
            "Cannot specify region's bounding box in units of pixels, because there's no "
            "selected resolution in the underlying coordinate space object",
            kFile, 1103);
    }

    const ZebXyPoint upper = box.upperCorner();
    for (int i = 0; i < 2; ++i) {
        const ZebValueRange& side = box.side(static_cast<size_t>(i));
        double m = side.min().value();
        double M = (i == 0 ? upper.x() : upper.y()).value();
        double W = side.width().value();
        bool changed = false;
        // The side overlaps the limits, so only the ends that stick out are moved.
        if (m < hi[i] && M > lo[i]) {
            if (m < lo[i]) {
                m = lo[i];
                changed = true;
            }
            if (M > hi[i]) {
                M = hi[i];
                changed = true;
            }
        } else if (m == hi[i]) {
            // A side that starts exactly at the upper limit keeps that one point: a width of 1 in
            // pixels, 0 in other units.
            M = hi[i];
            changed = true;
        } else if (m > hi[i]) {
            // A side wholly beyond a limit collapses onto it with no width. W is set to 0 so that
            // the pixel case below does not make it one pixel wide.
            m = M = hi[i];
            W = 0.0;
            changed = true;
        } else if (M == lo[i]) {
            m = lo[i];
            changed = true;
        } else {
            m = M = lo[i];
            W = 0.0;
            changed = true;
        }
        if (!changed)
            continue;
        const int32_t u = side.unit();
        // Pixel ends are both inclusive, hence the + 1: a side from 90 cut at 99 gets width 99 -
        // 90 + 1 = 10. A side that was empty stays empty.
        if (u == ZEB_UNIT_PIXEL) {
            box.setSide(static_cast<size_t>(i),
                        ZebValueRange(ZebValue(m, u), ZebValue(W == 0.0 ? 0.0 : M - m + 1, u), true,
                                      true, true));
        } else {
            box.setSide(static_cast<size_t>(i),
                        ZebValueRange(ZebValue(m, u), ZebValue(M - m, u), false, true, true));
        }
    }
}
