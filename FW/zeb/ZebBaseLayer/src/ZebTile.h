// One cell of the grid of a tiled image: a rectangle buffer whose rectangle is
// the cell cut to the image, knowing its grid position and resolution.
#pragma once

#include "ZebRectBuffer.h"
#include "ZebTileId.h"

#include "VxcMutex.h"
#include "VxcSmartPtr.h"

#include <cstddef>
#include <iosfwd>

class Zeb2DImage;
class ZebTile;
using ZebTilePtr = VxcSmartPtr<ZebTile>;

// Owned by its image (Zeb2DImage::insertTile sets the owner); its last
// release takes it out of the image's map under the image's lock (the life of
// a tile is told in Zeb2DImage.h). A tile that outlives its image has no
// owner.
class ZebTile : public ZebRectBuffer {
public:
    // The cell `id` names in the organisation's grid, memory on first use
    // (or `data` when not null). A cell left of or above the image is cut at
    // 0 and its byte offset moved to the cell's first pixel inside it.
    ZebTile(const ZebDataOrgPtr& dataOrg, const ZebTileId& id, void* data = nullptr);
    // The tile containers' form (organisation, tile id, image): the same
    // empty tile without caller memory. The image is not stored; it becomes
    // the owner when it inserts the tile. (Without this form an image pointer
    // would silently turn into caller memory.)
    ZebTile(const ZebDataOrgPtr& dataOrg, const ZebTileId& id, Zeb2DImage* image);
    // `new ZebTile(org, id, nullptr)`: the container form without an image
    // (a bare null would fit both forms above).
    ZebTile(const ZebDataOrgPtr& dataOrg, const ZebTileId& id, std::nullptr_t)
        : ZebTile(dataOrg, id, static_cast<Zeb2DImage*>(nullptr)) {}
    // No organisation, no memory, the empty rectangle, tile id
    // (-100000, -100000) without a region.
    ZebTile();
    // Never throws.
    ~ZebTile() override;

    // computeTile().
    void compute() override;
    // Computes the tile through its image (Zeb2DImage::getTile of its cell).
    // ZebError 4 when the owner is not a Zeb2DImage or there is none.
    virtual void computeTile();
    // Clearing the bit also drops the memory, so an uncomputed tile holds no
    // stale pixels.
    void setComputed(bool computed) override;
    // "{0x<address><c,r,w,h>::<width>,<height>::<q>,<c>,<d>,<count>,<holders>[S]:0x<owner>}"
    void printBoundingBox(std::ostream& out) const override;

    const ZebTileId& tileId() const { return m_tileId; }
    // Held while the tile is computed and while its memory is handed over or
    // pinned for a copy (Zeb2DImage); re-entrant. The item's own lock guards
    // only the state bits, which others test meanwhile.
    VxcMutex& computeLock() const { return m_computeLock; }

protected:
    // Through the owning image, which drops its map entry in the same step.
    bool releaseOwnedReference() const override;

private:
    ZebTileId m_tileId;
    mutable VxcMutex m_computeLock;
};
