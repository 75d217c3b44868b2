// A two-dimensional region: a bounding box in a two-dimensional coordinate
// space. The box may be in any unit the space converts to (pixels at the
// selected resolution, relative units, physical units); the region answers
// its origin, extent and box in the unit asked for and caches the last
// conversion per axis. Copies share their representation (space and box)
// until one of them changes it; the space is always the region's own clone.
#pragma once

#include "ZebRegion.h"
#include "ZebXyBox.h"
#include "ZebXyCoordSpace.h"

#include "ZebCowPtr.h"
#include "ZebPixelRect.h"
#include "ZebTileId.h"

#include <iosfwd>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class ZebDataOrg;

// The four corners of a region as a counted list of number pairs.
class ZebCorners final : public VxcRefCount<VxcMutex> {
public:
    std::vector<std::pair<double, double>> points;
};

class ZebXyRegion : public ZebRegion {
public:
    // Walks the tiles that a region touches. A caller holds the iterator that
    // createIterator returns in a handle on its stack:
    //
    //   ZebXyRegion::Iterator tiles(region->createIterator(org));
    //   for (; !tiles.done(); tiles.next()) { ZebTileId id(0, 0, nullptr); tiles.current(id); ... }
    class Iterator {
    public:
        explicit Iterator(std::unique_ptr<Iterator> held) : m_held(std::move(held)) {}
        Iterator(const Iterator&) = delete;
        Iterator& operator=(const Iterator&) = delete;
        virtual ~Iterator();

        virtual void current(ZebTileId& id) const;
        // True at once for a handle that holds nothing.
        virtual bool done() const;
        virtual void next();

    protected:
        Iterator() = default;

    private:
        std::unique_ptr<Iterator> m_held;
    };

    // The whole space; 4 for a null space.
    explicit ZebXyRegion(const VxcSmartPtr<ZebXyCoordSpace>& space);
    // A pixel rectangle (309 for a negative size), clipped to the space.
    ZebXyRegion(const VxcSmartPtr<ZebXyCoordSpace>& space, int32_t x, int32_t y, int32_t width,
                int32_t height);
    ZebXyRegion(const VxcSmartPtr<ZebXyCoordSpace>& space, const ZebPixelRect& rect);
    // A copy of a box in any unit, clipped to the space.
    ZebXyRegion(const VxcSmartPtr<ZebXyCoordSpace>& space, const ZebXyBox& box);
    // Shares the representation; no cached ranges.
    ZebXyRegion(const ZebXyRegion& other);
    ~ZebXyRegion() override;

    VxcSmartPtr<ZebCoordSpace> coordSpace() const override;
    // 4 for null, 2 for a space that is not a ZebXyCoordSpace.
    void setCoordSpace(const VxcSmartPtr<ZebCoordSpace>& space) override;
    virtual std::string className() const;
    // (x min, y min), (x max, y min), (x max, y max), (x min, y max), the x
    // numbers scaled by sx / the space's x width, the y by sy / its y width.
    virtual VxcSmartPtr<ZebCorners> corners(double sx, double sy) const;
    // The box in pixels, truncated toward zero (410 without a selection).
    virtual ZebPixelRect pixelRect() const;
    virtual VxcSmartPtr<ZebXyBox> boundingBox(int32_t unit) const;
    // Replaces the box (an empty rectangle by the empty box at (0, 0)),
    // clipped to the space; a clipping failure leaves the region unchanged.
    virtual ZebXyRegion& setPixelRect(const ZebPixelRect& rect);
    virtual std::istream& read(std::istream& in) = 0;
    virtual std::ostream& print(std::ostream& out) const = 0;
    virtual std::unique_ptr<Iterator> createIterator(const ZebDataOrg& org) const = 0;

    VxcSmartPtr<ZebXyCoordSpace> getCoordSpace() const { return m_rep->space; }
    // Moves the region into another space, mapping the box linearly; 4 for
    // null, 306 between width- and height-relative spaces.
    void setCoordSpace(const VxcSmartPtr<ZebXyCoordSpace>& space);
    // Selects a pixel resolution on the region's space (the space object is
    // changed in place) and returns the space.
    VxcSmartPtr<ZebXyCoordSpace> selectResolution(int32_t pixelsWide, int32_t pixelsHigh);

    // The box's x (y) side in a unit: the side itself, or its conversion
    // (cached until the next change). Valid until the region changes.
    const ZebValueRange& xRange(int32_t unit) const;
    const ZebValueRange& yRange(int32_t unit) const;
    ZebValue xOrigin(int32_t unit) const;
    ZebValue yOrigin(int32_t unit) const;
    ZebValue width(int32_t unit) const;
    ZebValue height(int32_t unit) const;

    // Holders of the shared representation (for tests of copy on write).
    LONG representationHoldersForTesting() const { return m_rep.holders(); }

protected:
    // The box clipped against the region's current space; 306 for a
    // relative unit the space cannot express, 410 for pixels without a
    // selection (the box is then unchanged).
    void clipBoundingBox(ZebXyBox& box) const;
    // A new representation over the given space and box (either may be
    // null only while reading); the cached ranges go.
    void replaceRepresentation(const VxcSmartPtr<ZebXyCoordSpace>& space,
                               const VxcSmartPtr<ZebXyBox>& box);
    const VxcSmartPtr<ZebXyBox>& box() const { return m_rep->box; }

private:
    struct Representation {
        LONG holders = 0;
        VxcSmartPtr<ZebXyCoordSpace> space;
        VxcSmartPtr<ZebXyBox> box;
    };

    void init(const VxcSmartPtr<ZebXyCoordSpace>& space, const ZebPixelRect& rect, int32_t line);
    void detach();
    void dropCaches() const;
    const ZebValueRange& range(int axis, int32_t unit) const;

    ZebCowPtr<Representation> m_rep;
    mutable std::unique_ptr<ZebValueRange> m_cache[2];
};
