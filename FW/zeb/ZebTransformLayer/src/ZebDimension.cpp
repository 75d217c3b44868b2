/*
 * Models one axis of a coordinate space as a name and an extent that carries the unit. The unit
 * decides the rules: pixel extents are discrete and start at 0, relative extents are continuous,
 * start at 0 and are 0.0 or 1.0 wide, and other units are constructed with a positive width. The
 * constructors and convert establish these rules, and the setters refuse changes that the unit
 * does not allow. setWidth, convert and pixel scaling try the change on a copy of the extent and
 * store it once the width check has passed.
 */
#include "ZebDimension.h"

#include "ZebError.h"

#include <cmath>

namespace {

ZebValueRange pixelExtent(uint32_t count) {
    // The count is unsigned, so zero is the one value that gives no positive width.
    if (count == 0)
        ZEB_THROW(309, "pixel based dimension object constructed with width equal to zero pixels");
    return ZebValueRange(ZebValue(0.0, ZEB_UNIT_PIXEL), ZebValue(count, ZEB_UNIT_PIXEL), true, true,
                         true);
}

// The unit of the width picks the form: a width of 640 pixels gives a discrete extent from 0 to
// 640, while the same number in another unit gives a continuous one.
ZebValueRange widthExtent(const ZebValue& width) {
    return ZebValueRange(ZebValue(0.0, width.unit()), width, width.unit() == ZEB_UNIT_PIXEL, true,
                         true);
}

void checkRelativeWidth(double width) {
    if (width != 0.0 && width != 1.0)
        ZEB_THROW(411,
                  "dimension based on relative unit of measure must have a width of 0.0 or 1.0");
}

} // namespace

ZebDimension::ZebDimension(const std::string& name, uint32_t count)
    : m_name(name), m_extent(pixelExtent(count)) {}

ZebDimension::ZebDimension(const std::string& name, const ZebValue& width)
    : m_name(name), m_extent(widthExtent(width)) {
    // Relative widths have their own test because 0.0 is legal for them, while checkPositiveWidth
    // would throw on it.
    if (isRelative())
        checkRelativeWidth(m_extent.width().value());
    else
        checkPositiveWidth("Dimension object constructed with width <= 0.0");
}

ZebDimension::ZebDimension(const std::string& name, const ZebValue& origin, const ZebValue& width,
                           bool discrete)
    : m_name(name), m_extent(origin, width, discrete, true, true) {
    if (isPixel()) {
        if (!discrete)
            ZEB_THROW(411, "pixel based dimension object must use discrete coordinates");
        if (origin.value() != 0.0)
            ZEB_THROW(411, "pixel based dimension object must have origin at zero");
    } else if (isRelative()) {
        if (discrete)
            ZEB_THROW(
                411, "dimension based on relative unit of measure must use continuous coordinates");
        if (origin.value() != 0.0)
            ZEB_THROW(411, "dimension based on relative unit of measure must have origin at zero");
        checkRelativeWidth(m_extent.width().value());
        // Return early, since a relative width of 0.0 would fail the positive-width check that
        // pixel and other units go on to.
        return;
    }
    checkPositiveWidth("Dimension object constructed with width <= 0.0");
}

ZebDimension::~ZebDimension() = default;

void ZebDimension::checkPositiveWidth(const char* message) const {
    if (m_extent.width() <= 0.0)
        ZEB_THROW(309, message);
}

// The text passed in must read on into a unit name, because the plural name of the current unit is
// added in quotes before error 312 is thrown.
void ZebDimension::refuse(const char* what) const {
    ZEB_THROW(312, std::string(what) + "\"" + ZebGetUnitInfo(unit()).plural + "\"");
}

std::unique_ptr<ZebDimension> ZebDimension::clone() const {
    return std::make_unique<ZebDimension>(*this);
}

void ZebDimension::convert(int32_t target) {
    ZebValueRange extent = m_extent;
    if (target == ZEB_UNIT_PIXEL || zebIsRelativeUnit(target)) {
        // Pixel and relative targets can be reached only from the arbitrary unit. This holds even
        // if the dimension already has the target unit, so converting pixels to pixels throws 306.
        if (unit() != ZEB_UNIT_ARBITRARY) {
            ZEB_THROW(306, "Cannot convert dimension object from unit \"" + ZebGetUnitName(unit()) +
                               "\" to unit \"" + ZebGetUnitName(target) + "\"");
        }
        if (target == ZEB_UNIT_PIXEL) {
            // The number is kept and the origin dropped: an arbitrary extent 5 wide that starts at
            // 2 becomes 0 to 5 pixels.
            extent = ZebValueRange(ZebValue(0.0, target),
                                   ZebValue(m_extent.width().value(), target), true, true, true);
        } else {
            // The old width is discarded, because the whole extent counts as 1.0 in a relative
            // unit.
            extent = ZebValueRange(ZebValue(0.0, target), ZebValue(1.0, target), false, true, true);
        }
    } else {
        extent.setUnit(target);
    }
    if (extent.width() <= 0.0) {
        ZEB_THROW(309, "Dimension object with was converted to unit \"" + ZebGetUnitName(target) +
                           "\" and the width of the dimension extent is now <= 0.0");
    }
    // Stored last, so a throw above leaves the dimension as it was.
    m_extent = extent;
}

void ZebDimension::setName(const std::string& name) {
    m_name = name;
}

void ZebDimension::setOrigin(const ZebValue& origin) {
    if (isPixel() || isRelative())
        refuse("Cannot change origin of dimension defined in units of ");
    m_extent.setOrigin(origin);
}

void ZebDimension::setWidth(const ZebValue& width) {
    if (isRelative())
        refuse("Cannot change width of dimension defined in units of ");
    ZebValueRange extent = m_extent;
    extent.setWidth(width);
    if (extent.width() <= 0.0)
        ZEB_THROW(309, "attempt to set width of dimension object to a values which is <= 0.0");
    m_extent = extent;
}

void ZebDimension::setExtent(const ZebValueRange& range) {
    // For a relative dimension setWidth throws, so the origin step is not reached.
    setWidth(range.width());
    // A pixel dimension takes only the width and ignores the minimum of the range, because
    // setOrigin would refuse it.
    if (!isPixel())
        setOrigin(range.min());
}

void ZebDimension::translate(const ZebValue& delta) {
    if (isPixel() || isRelative())
        refuse("Cannot translate origin of dimension defined in units of ");
    m_extent.translate(delta);
}

void ZebDimension::scale(double factor) {
    if (isPixel()) {
        ZebValueRange extent = m_extent;
        const ZebValue& width = extent.width();
        // The sign of the factor is dropped, so scaling 100 pixels by -0.5 asks for 50. A factor
        // of 0 fails the check below and leaves m_extent unchanged.
        extent.setWidth(ZebValue(std::fabs(factor) * width.value(), width.unit()));
        if (extent.width() <= 0.0)
            ZEB_THROW(309,
                      "scale( ) of dimension object resulted in dimension where width is <= 0.0");
        m_extent = extent;
        return;
    }
    if (isRelative())
        refuse("Cannot scale dimension defined in units of ");
    m_extent.scale(factor);
}
