// The tile containers: the pixel cache of an image output, holding the
// tiled images of its resolutions and answering their calls back into the
// transform graph.
#pragma once

#include "ZebContainerBase.h"
#include "ZebRenderedItemContainer.h"
#include "ZebTileId.h"

#include "VxcSmartPtr.h"

#include <memory>

class ZebDataDesc;
class ZebTile;

template <class Key> class ZebTileContainer;

// Takes tiles only. The walks over a container's tiles are its
// createIterator forms: the inherited (resolution, region) one walks the
// existing tiles; the (createMissing, descriptor) one below can also walk a
// resolution's whole grid, making the missing tiles.
template <>
class ZebTileContainer<ZebTileId> : public ZebRenderedItemContainer, public ZebContainerBase {
public:
    explicit ZebTileContainer(ZebConnectionPoint* owner);
    ~ZebTileContainer() override;

    ZebConnectionPoint* owner() const override { return ZebRenderedItemContainer::owner(); }

    // ZebError 2 for anything but a ZebTile; else add(tile).
    void add(ZebRenderedItem* item) override;
    // ZebError 2 for anything but a ZebTile; else removeTile(its id).
    void remove(ZebRenderedItem* item) override;

    // Files the tile in the image of its resolution.
    virtual void add(ZebTile* tile) = 0;
    // The tile at the id's cell of its resolution's image, or null; nothing
    // is created. Not counted.
    virtual ZebTile* findTile(const ZebTileId& id) = 0;
    // As findTile, making the image and an empty tile when missing.
    virtual ZebTile* findOrCreateTile(const ZebTileId& id) = 0;
    // findTile, then discardReference of the tile found.
    virtual void removeTile(const ZebTileId& id);

    using ZebRenderedItemContainer::createIterator;
    // A new walk for the descriptor's region (a ZebImageRequestDesc). With
    // createMissing it covers the whole grid of the region's resolution and
    // makes the tiles it lacks; without, the existing tiles of every image.
    virtual std::unique_ptr<ZebRenderedItemContainer::Iterator>
    createIterator(bool createMissing, const VxcSmartPtr<ZebDataDesc>& descriptor) = 0;
};
