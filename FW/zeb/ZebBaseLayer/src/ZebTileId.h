// The key of a tile: its column and row in the tile grid and the pixel width
// and height of the resolution of its image. Tile containers order ids by
// width, then height, so all tiles of one resolution are equivalent keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>

class ZebTileId {
public:
    ZebTileId(int32_t column_, int32_t row_, int32_t width_, int32_t height_)
        : column(column_), row(row_), height(height_), width(width_) {}
    // Width and height 0: no region.
    ZebTileId(int32_t column_, int32_t row_, std::nullptr_t)
        : column(column_), row(row_), height(0), width(0) {}
    // Width and height are the sample counts of the selected resolution of the
    // region's coordinate space; 0 and 0 for a null region. A template so that
    // this layer needs no region header: it is instantiated where regions are
    // known (ZebXyRegion and its users).
    template <class Region>
    ZebTileId(int32_t column_, int32_t row_, const Region* region)
        : column(column_), row(row_), height(0), width(0) {
        if (region) {
            const auto selected = region->getCoordSpace()->selectedResolution();
            width = static_cast<int32_t>(selected.x.samples());
            height = static_cast<int32_t>(selected.y.samples());
        }
    }
    ZebTileId(const ZebTileId&) = default;
    ZebTileId& operator=(const ZebTileId&) = default;
    virtual ~ZebTileId();

    int32_t column;
    int32_t row;
    int32_t height; // the resolution's pixel height
    int32_t width;  // the resolution's pixel width
};

// By width, then height; column and row take no part.
bool operator<(const ZebTileId& a, const ZebTileId& b);
// "<column,row,width,height>".
std::ostream& operator<<(std::ostream& out, const ZebTileId& id);
