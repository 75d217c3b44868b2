/*
 * Holds the element type of each band and the tile grid arithmetic that concrete organisations
 * inherit. Pixel positions are taken relative to the grid origin and divided by the tile size, and
 * tileRect goes the other way, so moving the origin shifts both directions alike. Relocation works
 * on a copy: cloneWithOrigin asks the derived class for a clone and places it before handing it
 * out.
 */
#include "ZebDataOrg.h"

#include <ostream>

ZebDataOrg::ZebDataOrg(int32_t tileWidth, int32_t tileHeight, ZebDataType type, int32_t bands)
    : m_tileWidth(tileWidth), m_tileHeight(tileHeight), m_bands(bands),
      m_types(static_cast<size_t>(bands > 0 ? bands : 0), type) {}

// The counted base is built afresh, so references held on the source are not carried over to the
// copy.
ZebDataOrg::ZebDataOrg(const ZebDataOrg& other)
    : VxcRefCount<VxcMutex>(), m_originX(other.m_originX), m_originY(other.m_originY),
      m_tileWidth(other.m_tileWidth), m_tileHeight(other.m_tileHeight), m_bands(other.m_bands),
      m_types(other.m_types), m_uniform(other.m_uniform) {}

ZebDataOrg::ZebDataOrg(const ZebDataOrg& source, int32_t count, const int32_t* bands)
    : m_originX(source.m_originX), m_originY(source.m_originY), m_tileWidth(source.m_tileWidth),
      m_tileHeight(source.m_tileHeight), m_bands(count) {
    m_types.reserve(static_cast<size_t>(count > 0 ? count : 0));
    for (int32_t i = 0; i < count; ++i)
        m_types.push_back(source.bandType(bands[i]));
    // Uniformity is worked out again from the chosen bands, not inherited: bands 0 and 2 of a
    // float, short, float source form a uniform organisation.
    for (const ZebDataType& type : m_types) {
        if (!(type == m_types.front()))
            m_uniform = false;
    }
}

ZebDataOrg::~ZebDataOrg() = default;

ZebDataType ZebDataOrg::dataType() const {
    if (m_uniform && !m_types.empty())
        return m_types.front();
    // Kind 8 is the mixed type. An organisation without bands ends here too, because front() must
    // not be called on an empty vector.
    return ZebDataType(8);
}

bool ZebDataOrg::matchesBandsAndType(const ZebDataOrg& other) const {
    return isCompatible(other, false);
}

ZebDataOrg* ZebDataOrg::subset(int32_t, const int32_t*) const {
    return nullptr;
}

ZebDataOrgPtr ZebDataOrg::cloneWithOrigin(int32_t x, int32_t y) const {
    ZebDataOrgPtr copy(clone());
    copy->setOrigin(x, y);
    return copy;
}

namespace {
// Floor division for a positive divisor, in 64 bits so that no position
// overflows.
// A tile size of 0 or less stands for one tile spanning the axis.
int32_t floorDiv(int64_t a, int64_t b) {
    if (b <= 0)
        return 0;
    // C++ division truncates towards zero, so an inexact negative quotient is one too high. With
    // tile size 256, position -1 gives 0 with remainder -1 and drops to -1, while -256 divides
    // exactly and stays -1.
    int64_t q = a / b;
    if ((a % b != 0) && (a < 0))
        --q;
    return static_cast<int32_t>(q);
}
} // namespace

void ZebDataOrg::tileColumn(int32_t x, int32_t& column) const {
    column = floorDiv(int64_t{x} - m_originX, m_tileWidth);
}

void ZebDataOrg::tileRow(int32_t y, int32_t& row) const {
    row = floorDiv(int64_t{y} - m_originY, m_tileHeight);
}

ZebPixelRect ZebDataOrg::tileRect(int32_t column, int32_t row) const {
    return ZebPixelRect(static_cast<int32_t>(m_originX + int64_t{column} * m_tileWidth),
                        static_cast<int32_t>(m_originY + int64_t{row} * m_tileHeight), m_tileWidth,
                        m_tileHeight);
}

bool ZebDataOrg::isOneTile(const ZebPixelRect& rect, int32_t& column, int32_t& row) const {
    tileColumn(rect.x, column);
    tileRow(rect.y, row);
    int32_t lastColumn = 0;
    int32_t lastRow = 0;
    // The last pixel is x + width - 1. With origin 0 and 256-pixel tiles, x 200 and width 56 end
    // at 255, still column 0; width 57 reaches column 1.
    tileColumn(static_cast<int32_t>(int64_t{rect.x} + rect.width - 1), lastColumn);
    tileRow(static_cast<int32_t>(int64_t{rect.y} + rect.height - 1), lastRow);
    return lastColumn == column && lastRow == row;
}

std::ostream& operator<<(std::ostream& out, const ZebDataOrg& org) {
    return org.print(out);
}
