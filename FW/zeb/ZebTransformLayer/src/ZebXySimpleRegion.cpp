#include "ZebXySimpleRegion.h"

#include "ZebError.h"

#include "ZebDataOrg.h"

#include <algorithm>
#include <climits>
#include <istream>
#include <ostream>

ZebXySimpleRegion::ZebXySimpleRegion(const VxcSmartPtr<ZebXyCoordSpace>& space)
    : ZebXyRegion(space) {}

ZebXySimpleRegion::ZebXySimpleRegion(const VxcSmartPtr<ZebXyCoordSpace>& space,
                                     const ZebPixelRect& rect)
    : ZebXyRegion(space, rect) {}

ZebXySimpleRegion::ZebXySimpleRegion(const VxcSmartPtr<ZebXyCoordSpace>& space, int32_t x,
                                     int32_t y, int32_t width, int32_t height)
    : ZebXyRegion(space, x, y, width, height) {}

ZebXySimpleRegion::ZebXySimpleRegion(const VxcSmartPtr<ZebXyCoordSpace>& space, const ZebXyBox& box)
    : ZebXyRegion(space, box) {}

ZebXySimpleRegion::ZebXySimpleRegion(const ZebXySimpleRegion& other) : ZebXyRegion(other) {}

ZebXySimpleRegion::~ZebXySimpleRegion() = default;

VxcSmartPtr<ZebRegion> ZebXySimpleRegion::clone() const {
    return VxcSmartPtr<ZebRegion>(new ZebXySimpleRegion(*this));
}

std::ostream& ZebXySimpleRegion::print(std::ostream& out) const {
    out << "ZebXySimpleRegion[" << getCoordSpace() << ", " << box() << "]";
    return out;
}

std::istream& ZebXySimpleRegion::read(std::istream& in) {
    in.ignore(256, '[');
    VxcSmartPtr<ZebXyCoordSpace> space;
    in >> space;
    char c;
    in >> c;
    VxcSmartPtr<ZebXyBox> box;
    in >> box;
    in >> c;
    // A region needs both; one read without them would fail in every later
    // operation, so it is refused here and the region stays as it was.
    if (!space)
        ZEB_THROW(4, "null coordinate space pointer passed to function");
    if (!box)
        ZEB_THROW(4, "null bounding box pointer passed to function");
    replaceRepresentation(space, box);
    return in;
}

std::unique_ptr<ZebXyRegion::Iterator>
ZebXySimpleRegion::createIterator(const ZebDataOrg& org) const {
    return std::make_unique<Iterator>(this, org);
}

std::ostream& operator<<(std::ostream& out, const ZebXyRegion& region) {
    return region.print(out);
}

ZebXySimpleRegion::Iterator::Iterator(const ZebXySimpleRegion* region, const ZebDataOrg& org) {
    if (!region)
        throw ZebError(4, "NULL region pointer passed to ZebXySimplRegion::Iterator ctr",
                       "ZebXySimpleRegion.cpp", 89);
    m_region = region;
    const ZebPixelRect r = region->pixelRect();
    org.tileColumn(r.x, m_firstColumn);
    org.tileRow(r.y, m_row);
    // The far edges are held to the int32 range: a rectangle that reaches
    // past it walks to the last addressable tile instead of wrapping.
    const auto farEdge = [](int32_t origin, int32_t size) {
        return static_cast<int32_t>(std::min<int64_t>(int64_t{origin} + size - 1, INT32_MAX));
    };
    org.tileColumn(farEdge(r.x, r.width), m_lastColumn);
    org.tileRow(farEdge(r.y, r.height), m_lastRow);
    m_column = m_firstColumn;
    if (r.isEmpty()) {
        // Done at once; at the lowest row the current row moves up one
        // instead, so that nothing overflows.
        if (m_row == INT32_MIN)
            m_row = INT32_MIN + 1;
        m_lastRow = m_row - 1;
    }
}

ZebXySimpleRegion::Iterator::~Iterator() = default;

void ZebXySimpleRegion::Iterator::current(ZebTileId& id) const {
    id = ZebTileId(m_column, m_row, m_region.get());
}

bool ZebXySimpleRegion::Iterator::done() const {
    return m_lastRow < m_row;
}

void ZebXySimpleRegion::Iterator::next() {
    // Compared before stepping, so that a grid position at the int32 limit
    // ends the row or the walk instead of overflowing.
    if (m_column < m_lastColumn) {
        ++m_column;
        return;
    }
    m_column = m_firstColumn;
    if (m_row < INT32_MAX)
        ++m_row;
    else
        m_lastRow = m_row - 1;
}
