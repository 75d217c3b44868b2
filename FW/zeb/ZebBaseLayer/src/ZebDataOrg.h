// Data organisations: how the pixels of one rectangle (one tile) lie in
// memory, and the tile grid that the same rectangle spans across an image.
#pragma once

#include "ZebDataType.h"
#include "ZebPixelRect.h"

#include "VxcRefCount.h"
#include "VxcSmartPtr.h"

#include <cstdint>
#include <iosfwd>
#include <vector>

class ZebDataOrg;
class ZebSimpleDataOrg;
using ZebDataOrgPtr = VxcSmartPtr<ZebDataOrg>;
using ZebSimpleDataOrgPtr = VxcSmartPtr<ZebSimpleDataOrg>;

// The memory order of a simple organisation. The value is kept as given, so a
// layout outside the four constants is representable and refused by the
// organisation that is built from it.
class ZebLayout {
public:
    constexpr explicit ZebLayout(int32_t value) : m_value(value) {}
    constexpr int32_t value() const { return m_value; }
    constexpr bool operator==(const ZebLayout& other) const { return m_value == other.m_value; }

    static const ZebLayout PIXEL_INTERLEAVED; // bands of a pixel adjacent
    static const ZebLayout LINE_INTERLEAVED;  // per line, band 0 of all pixels, then band 1...
    static const ZebLayout BAND_SEQUENTIAL;   // one plane per band
    static const ZebLayout CUSTOM;            // band offsets of another organisation

private:
    int32_t m_value;
};

inline constexpr ZebLayout ZebLayout::PIXEL_INTERLEAVED{0};
inline constexpr ZebLayout ZebLayout::LINE_INTERLEAVED{1};
inline constexpr ZebLayout ZebLayout::BAND_SEQUENTIAL{2};
inline constexpr ZebLayout ZebLayout::CUSTOM{3};

// The abstract organisation: tile size, grid origin, bands and their element
// types, and the tile-grid arithmetic. Immutable once handed out; the "with"
// operations return new organisations (or this one when nothing changes).
// Band counts and indices are trusted: every caller passes valid values.
class ZebDataOrg : public VxcRefCount<VxcMutex> {
public:
    // Count 0, origin (0, 0), `type` in every band.
    ZebDataOrg(int32_t tileWidth, int32_t tileHeight, ZebDataType type, int32_t bands);
    ZebDataOrg(const ZebDataOrg& other);
    // Bands `bands[0..count-1]` of `source`, with its tile size and origin.
    ZebDataOrg(const ZebDataOrg& source, int32_t count, const int32_t* bands);
    ZebDataOrg& operator=(const ZebDataOrg&) = delete;
    virtual ~ZebDataOrg();

    // A new organisation equal to this one, uncounted (the caller takes the
    // first reference).
    virtual ZebDataOrg* clone() const = 0;
    virtual int32_t byteSize() const = 0;
    // Band 0's type when every band has it, else the mixed type.
    virtual ZebDataType dataType() const;
    virtual bool isCompatible(const ZebDataOrg& other, bool sameSizeOk) const = 0;
    virtual bool isRegularLayout(int32_t relaxFlags) const = 0;
    virtual bool matchesBandsAndType(const ZebDataOrg& other) const;
    virtual bool bandsEvenlySpaced() const = 0;
    // A band subset, uncounted; null in the base (no subsets).
    virtual ZebDataOrg* subset(int32_t count, const int32_t* bands) const;
    virtual int32_t byteOffset(int32_t x, int32_t y, int32_t band) const = 0;
    virtual int32_t byteOffset(int32_t x, int32_t y) const = 0;
    virtual std::ostream& print(std::ostream& out) const = 0;
    virtual ZebDataOrgPtr withBands(int32_t bands) const = 0;
    virtual ZebDataOrgPtr withTileSize(int32_t width, int32_t height) const = 0;
    virtual ZebDataOrgPtr withDataType(ZebDataType type) const = 0;
    // clone() placed at origin (x, y).
    virtual ZebDataOrgPtr cloneWithOrigin(int32_t x, int32_t y) const;

    // The column of the tile holding image column x, rounded towards minus
    // infinity left of the origin.
    void tileColumn(int32_t x, int32_t& column) const;
    void tileRow(int32_t y, int32_t& row) const;
    ZebPixelRect tileRect(int32_t column, int32_t row) const;
    // Stores the tile of the rectangle's first pixel; true when its last
    // pixel lies in the same tile. The rectangle is not tested for emptiness.
    bool isOneTile(const ZebPixelRect& rect, int32_t& column, int32_t& row) const;

    int32_t originX() const { return m_originX; }
    int32_t originY() const { return m_originY; }
    int32_t tileWidth() const { return m_tileWidth; }
    int32_t tileHeight() const { return m_tileHeight; }
    int32_t numBands() const { return m_bands; }
    ZebDataType bandType(int32_t band) const { return m_types[static_cast<size_t>(band)]; }
    bool isUniform() const { return m_uniform; }

    // Places the grid. Only for an organisation that nobody else holds yet
    // (a fresh clone or a fresh result of the "with" operations).
    void setOrigin(int32_t x, int32_t y) {
        m_originX = x;
        m_originY = y;
    }

private:
    int32_t m_originX = 0;
    int32_t m_originY = 0;
    int32_t m_tileWidth;
    int32_t m_tileHeight;
    int32_t m_bands;
    std::vector<ZebDataType> m_types;
    bool m_uniform = true;
};

std::ostream& operator<<(std::ostream& out, const ZebDataOrg& org);
