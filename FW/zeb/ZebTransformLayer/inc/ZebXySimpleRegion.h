// The framework's one concrete region: a rectangle in a two-dimensional
// coordinate space, with copying, a text form and tile iteration.
//
// Text form: "ZebXySimpleRegion[" space ", " box "]", e.g.
//   ZebXySimpleRegion[ZebXyCoordSpace[w=100 pixels, h=50 pixels, ...], ZebXyBox[x=0, ...]]
#pragma once

#include "ZebXyRegion.h"

class ZebXySimpleRegion : public ZebXyRegion {
public:
    // Walks the tiles of a data organisation's grid that the region's pixel
    // rectangle touches: rows from the top, columns from the left, whole
    // tiles (no clipping). Holds the region counted for the walk.
    class Iterator final : public ZebXyRegion::Iterator {
    public:
        // 4 for a null region.
        Iterator(const ZebXySimpleRegion* region, const ZebDataOrg& org);
        ~Iterator() override;

        void current(ZebTileId& id) const override;
        bool done() const override;
        void next() override;

    private:
        ConstVxcSmartPtr<ZebXySimpleRegion> m_region;
        int32_t m_column = 0;
        int32_t m_row = 0;
        int32_t m_firstColumn = 0;
        int32_t m_lastColumn = 0;
        int32_t m_lastRow = 0;
    };

    explicit ZebXySimpleRegion(const VxcSmartPtr<ZebXyCoordSpace>& space);
    ZebXySimpleRegion(const VxcSmartPtr<ZebXyCoordSpace>& space, const ZebPixelRect& rect);
    ZebXySimpleRegion(const VxcSmartPtr<ZebXyCoordSpace>& space, int32_t x, int32_t y,
                      int32_t width, int32_t height);
    ZebXySimpleRegion(const VxcSmartPtr<ZebXyCoordSpace>& space, const ZebXyBox& box);
    ZebXySimpleRegion(const ZebXySimpleRegion& other);
    ~ZebXySimpleRegion() override;

    VxcSmartPtr<ZebRegion> clone() const override;
    std::ostream& print(std::ostream& out) const override;
    // Reads what print writes; a text with "NULL" for the space or the box
    // is refused with 4 and leaves the region unchanged, as do the readers'
    // own failures.
    std::istream& read(std::istream& in) override;
    std::unique_ptr<ZebXyRegion::Iterator> createIterator(const ZebDataOrg& org) const override;
};

std::ostream& operator<<(std::ostream& out, const ZebXyRegion& region);
