/*
 * Narrows the generic item interface to tiles: anything else is refused with error 2, and tiles go
 * on to the typed calls.
 */
#include "ZebTileContainer.h"

#include "ZebError.h"
#include "ZebTile.h"

ZebTileContainer<ZebTileId>::ZebTileContainer(ZebConnectionPoint* owner)
    : ZebRenderedItemContainer(owner) {}

ZebTileContainer<ZebTileId>::~ZebTileContainer() = default;

void ZebTileContainer<ZebTileId>::add(ZebRenderedItem* item) {
    auto* tile = dynamic_cast<ZebTile*>(item);
    if (!tile)
        ZEB_THROW(2, "Can only add tiles to a tile container");
    add(tile);
}

void ZebTileContainer<ZebTileId>::remove(ZebRenderedItem* item) {
    auto* tile = dynamic_cast<ZebTile*>(item);
    if (!tile)
        ZEB_THROW(2, "Can only remove tiles from a tile container");
    // Removal goes by id, so it drops whichever tile is held under that id; an unknown id is
    // ignored.
    removeTile(tile->tileId());
}

void ZebTileContainer<ZebTileId>::removeTile(const ZebTileId& id) {
    if (ZebTile* tile = findTile(id))
        discardReference(tile);
}
