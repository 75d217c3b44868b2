/*
 * Ends an image graph: it has one input named "in" and no output, and renders what that input
 * supplies. The resolution-based calls copy the input's coordinate space, select the size in the
 * copy, wrap it in a region and pass that to render. generateItemDependencies links rendered items
 * to the input tiles they need, and splitRegion cuts a region into tile-sized pieces.
 */
#include "ZebImageSink.h"

#include "ZebImageInputCP.h"
#include "ZebImageOutputCP.h"
#include "ZebImageRenderParmsDesc.h"
#include "ZebInputRgnSinkRenderedItem.h"
#include "ZebVectorTileContainer.h"
#include "ZebXySimpleRegion.h"

#include "ZebDataOrg.h"
#include "ZebTile.h"
#include "ZebTileId.h"

void zebSelectMaxResolution(ZebXyCoordSpace& space) {
    uint32_t width = 0, height = 0;
    space.getMaxResolution(width, height);
    // A size of zero means there is no maximum resolution, and the current selection is then left
    // alone.
    if (width != 0 && height != 0)
        space.selectResolution(width, height);
}

ZebImageSink::ZebImageSink() : ZebOperation(nullptr, nullptr) {
    ZebImageInputCP* input = new ZebImageInputCP("in");
    addConnectionPoint(input);
    // The null second argument leaves the sink without a primary output.
    setPrimaryIO(input, nullptr);
}

// The copy gets a new reference count, since it has none of the holders of the original.
ZebImageSink::ZebImageSink(const ZebImageSink& other)
    : VxcRefCount<VxcMutex>(), ZebTransform(other), ZebOperation(other), ZebSink(other) {}

ZebImageSink::~ZebImageSink() = default;

void ZebImageSink::render(const ZebDataDescPtr& descriptor, const ZebRenderContextPtr& context) {
    ZebSink::render(descriptor, context);
}

void ZebImageSink::setupTransform() {
    ZebOperation::setupTransform();
}

// Null when the provider of the input is not an image output.
ZebImageOutputCP* ZebImageSink::feedingImageOutput() const {
    return dynamic_cast<ZebImageOutputCP*>(inputProvider(true));
}

void ZebImageSink::generateItemDependencies(ZebSmartRenderedItemVector& items) {
    ZebImageOutputCP* output = feedingImageOutput();
    ZebRenderedItem* previous = nullptr;
    for (int32_t i = 0; i < items.size(); ++i) {
        ZebRenderedItemPtr item = items.item(i);
        // With chaining on, each item waits for the one before it: of items 0, 1 and 2, item 1
        // depends on 0 and item 2 on 1.
        if (chainItems() && previous)
            item->dependencies().add(previous);
        // Set before the region test, so items without a region still take their place in the
        // chain.
        previous = item.get();
        auto* regionItem = dynamic_cast<ZebInputRgnSinkRenderedItem*>(item.get());
        ZebXyRegionPtr region = regionItem ? regionItem->getRegion() : ZebXyRegionPtr();
        if (!output || !region)
            continue;
        ZebDataOrgPtr org = output->getDataOrg(*region);
        ZebXyRegion::Iterator tiles(region->createIterator(*org));
        for (; !tiles.done(); tiles.next()) {
            ZebTileId id(0, 0, nullptr);
            tiles.current(id);
            // The counted pointer keeps the tile alive while plain pointers to it are passed on
            // below.
            ZebTilePtr tile = output->getTileContainer()->findOrCreateCountedTile(id);
            item->dependencies().add(tile.get());
            // The tile gets its own dependencies too, so the work upstream of it is linked as
            // well.
            output->generateDependencies(tile.get());
        }
    }
}

VxcSmartPtr<ZebXyCoordSpace> ZebImageSink::inputSpaceAt(uint32_t width, uint32_t height) {
    if (!isStatusOK())
        throw VxcError(getStatusError());
    ZebImageOutputCP* output = feedingImageOutput();
    if (!output)
        throw VxcError(getStatusError());
    // Work on a clone, because selecting a resolution in the output's own space would change it
    // for everyone who uses that output.
    VxcSmartPtr<ZebXyCoordSpace> space = output->getCoordSpace()->cloneXy();
    space->selectResolution(width, height);
    return space;
}

void ZebImageSink::renderAtResolution(uint32_t width, uint32_t height,
                                      const ZebRenderContextPtr& context) {
    VxcSmartPtr<ZebXyCoordSpace> space = inputSpaceAt(width, height);
    // A region built from the space alone has no box; renderBoxAtResolution adds one to limit the
    // area.
    render(
        ZebDataDescPtr(new ZebImageRenderParmsDesc(ZebXyRegionPtr(new ZebXySimpleRegion(space)))),
        context);
}

void ZebImageSink::renderBoxAtResolution(uint32_t width, uint32_t height, const ZebPixelRect& box,
                                         const ZebRenderContextPtr& context) {
    VxcSmartPtr<ZebXyCoordSpace> space = inputSpaceAt(width, height);
    render(ZebDataDescPtr(
               new ZebImageRenderParmsDesc(ZebXyRegionPtr(new ZebXySimpleRegion(space, box)))),
           context);
}

bool ZebImageSink::rendersRequestedRegion() const {
    return false;
}

bool ZebImageSink::rendersBeyondRequest() const {
    return false;
}

// Appends the pieces row by row and keeps what regions already holds. An empty region or a zero
// tile size adds nothing.
void ZebImageSink::splitRegion(uint32_t tileWidth, uint32_t tileHeight, const ZebXyRegion& region,
                               std::vector<ZebXyRegionPtr>& regions) {
    const ZebPixelRect rect = region.pixelRect();
    // Guard the unsigned arithmetic below: no division by 0, and no
    // negative size wrapping into an endless count.
    if (rect.width <= 0 || rect.height <= 0 || tileWidth == 0 || tileHeight == 0)
        return;
    const uint32_t width = static_cast<uint32_t>(rect.width);
    const uint32_t height = static_cast<uint32_t>(rect.height);
    // Rounds up without adding to width first, which could overflow. For width 250 and tiles of
    // 100 this gives 2 + 1 = 3 columns.
    const uint32_t columns = width / tileWidth + (width % tileWidth != 0);
    const uint32_t rows = height / tileHeight + (height % tileHeight != 0);
    VxcSmartPtr<ZebXyCoordSpace> space = region.getCoordSpace();
    for (uint32_t row = 0; row < rows; ++row) {
        const uint32_t top = row * tileHeight;
        const uint32_t pieceHeight = std::min(tileHeight, height - top);
        for (uint32_t column = 0; column < columns; ++column) {
            const uint32_t left = column * tileWidth;
            // The last column takes what is left: with width 250 and tiles of 100, left is 200 and
            // the piece is 50 wide. left stays below width, so the subtraction cannot wrap.
            const uint32_t pieceWidth = std::min(tileWidth, width - left);
            // Offsets count from the corner of the region, so its own x and y are added back. The
            // pieces share one coordinate space.
            regions.push_back(ZebXyRegionPtr(new ZebXySimpleRegion(
                space, rect.x + static_cast<int32_t>(left), rect.y + static_cast<int32_t>(top),
                static_cast<int32_t>(pieceWidth), static_cast<int32_t>(pieceHeight))));
        }
    }
}
