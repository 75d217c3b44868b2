/*
 * Prints the bounding box of a rendered item's region for diagnostic text, in pixels if it can and
 * otherwise in the region's own unit.
 */
#include "ZebInputRgnSinkRenderedItem.h"

#include "ZebUnitInfo.h"
#include "ZebXyCoordSpace.h"

#include "ZebError.h"
#include "ZebPixelRect.h"

#include <iomanip>
#include <ostream>

ZebInputRgnSinkRenderedItem::~ZebInputRgnSinkRenderedItem() = default;

void ZebInputRgnSinkRenderedItem::printBoundingBox(std::ostream& out) const {
    if (!m_region) {
        out << "<null rgn>";
        return;
    }
    try {
        // Fetched before anything is written, so a failure here leaves no half-printed box in
        // front of the fallback. A result looks like (10,20)300x200.
        const ZebPixelRect rect = m_region->pixelRect();
        out << "(" << rect.x << "," << rect.y << ")" << rect.width << "x" << rect.height;
        return;
    } catch (...) {
        // No pixels selected: the box in its own unit below.
    }
    try {
        // The unit of the first dimension serves for both axes, so the height is converted to it
        // too.
        const int32_t unit = m_region->getCoordSpace()->dimension(0).unit();
        const double x = m_region->xOrigin(unit).value();
        const double y = m_region->yOrigin(unit).value();
        const double w = m_region->width(unit).value();
        const double h = m_region->height(unit).value();
        const std::string& name = ZebGetUnitName(unit);
        out << std::fixed << std::setprecision(2) << "(" << x << "," << y << ")" << w << "x" << h
            << name << std::setprecision(6);
    } catch (...) {
        // Whatever was caught is replaced by error 10, so callers see one kind of error.
        ZebError error(10, nullptr, zebSourceName(__FILE__), __LINE__);
        error.setText("\nUnrecognized exception caught in "
                      "ZebInputRgnSinkRenderedItem::printBoundingBox" +
                      zebSystemErrorNote());
        throw error;
    }
}
