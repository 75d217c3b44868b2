// The one concrete tile container: one tiled image per pixel resolution of
// an image output, made on first request with the op its transform gives,
// or over the output's default organisation when the transform has none.
#pragma once

#include "ZebTileContainer.h"

#include "Zeb2DImage.h"
#include "ZebTile.h"
#include "ZebTileId.h"

#include "VxcMutex.h"
#include "VxcSmartPtr.h"

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

class ZebDataDesc;
class ZebImageOutputCP;
class ZebImageRequestDesc;
class ZebOutputConnectionPoint;
class ZebTransform;
class ZebXyRegion;

template <class Key> class ZebVectorTileContainer;

// Images are keyed on the resolution's pixel width, then height; column and
// row take no part. The images refer back to the container without a count,
// and the container detaches each image before it lets go of it.
//
// The container's re-entrant lock guards its map of images only: finding and
// making images (and their ops), and the lookups, additions, removals and
// walks that go through that map. The tiles, who holds them and who frees
// them, are the images' (Zeb2DImage.h); a tile is computed under its own
// lock, outside this one, so that the workers of a threaded render compute
// different tiles of one output at once. Lock order: this lock before the
// images' map locks; calls go from a container only to the containers of
// upstream outputs.
template <> class ZebVectorTileContainer<ZebTileId> final : public ZebTileContainer<ZebTileId> {
public:
    // Walks tiles; see createIterator. The walk holds the container and the
    // images it walks, so that neither goes while it runs; after
    // invalidateAll it is done at its next step. It holds the tile current()
    // handed out until it moves on or ends, so that a caller may take its own
    // reference even when another thread drops the tile's last one meanwhile.
    class Iterator final : public ZebRenderedItemContainer::Iterator {
    public:
        // createMissing needs a region (ZebError 124).
        Iterator(ZebVectorTileContainer* container, bool createMissing,
                 const VxcSmartPtr<ZebXyRegion>& region);
        ~Iterator() override;

        ZebRenderedItem* current() const override;
        void next() override;
        bool done() const override;

    private:
        // Without createMissing: forward to the next existing tile from the
        // current cell on, across images.
        void skipToExisting();
        // The container's images were dropped since the walk began.
        bool invalidated() const;

        VxcSmartPtr<ZebVectorTileContainer> m_container;
        Zeb2DImage* m_image = nullptr; // one of m_images
        VxcSmartPtr<ZebXyRegion> m_region;
        bool m_done = false;
        std::vector<Zeb2DImagePtr> m_images; // the walk's, in key order
        size_t m_position = 0;
        uint32_t m_generation = 0;
        bool m_createMissing;
        int32_t m_column = 0;
        int32_t m_row = 0;
        mutable ZebTilePtr m_current; // the tile last handed out
    };

    // `owner` may be null (a container of no output).
    ZebVectorTileContainer(ZebOutputConnectionPoint* owner, bool holdAllTiles);
    // Un-holds, detaches and releases every image.
    ~ZebVectorTileContainer() override;

    // ---- rendered-item container ----
    // A tile's last reference went: passed to its image. ZebError 181 for
    // anything but a tile; a tile of no image here is reported on standard
    // output and ignored.
    void discardReference(ZebRenderedItem* item) override;
    // "TILE CONTAINER <address>", one line per image, "-----",
    // "TILE CONTAINER END".
    void print(std::ostream& out) const override;
    void setHoldAllTiles(bool hold) override;
    // Drops every image (and with them the tiles nobody else holds); the hold
    // flag is kept.
    void invalidateAll() override;
    // The plain walk over the existing tiles of every image in key order;
    // resolution and region are not used.
    std::unique_ptr<ZebRenderedItemContainer::Iterator>
    createIterator(int32_t resolution, ZebXyRegion* region) override;

    // ---- tile container ----
    using ZebTileContainer<ZebTileId>::add;
    // ZebError 4 for null, 180 when the image has a tile in that cell.
    void add(ZebTile* tile) override;
    // The tile in the cell, also one that nobody has counted yet; not
    // counted. Null when missing or outside the grid of the id's resolution.
    ZebTile* findTile(const ZebTileId& id) override;
    // The same, made with its image when missing; not counted.
    ZebTile* findOrCreateTile(const ZebTileId& id) override;
    // findTile and findOrCreateTile with the caller's reference, taken under
    // the image's map lock: the same tiles, alive for the caller even when
    // their last other holder lets go on another thread meanwhile (a plain
    // pointer may then dangle).
    ZebTilePtr findCountedTile(const ZebTileId& id);
    ZebTilePtr findOrCreateCountedTile(const ZebTileId& id);
    // The tile leaves its image at once and no longer reports to it; the
    // image's own reference (hold-all-tiles) is given back.
    void removeTile(const ZebTileId& id) override;
    // ZebError 122 for a descriptor that is not a ZebImageRequestDesc, 124
    // for a create-missing walk without a region.
    std::unique_ptr<ZebRenderedItemContainer::Iterator>
    createIterator(bool createMissing, const VxcSmartPtr<ZebDataDesc>& descriptor) override;

    // ---- the images ----
    // The image of the id's resolution, made when missing. Not counted.
    Zeb2DImage* findOrCreate2DImage(const ZebTileId& id);
    // The image of width x height pixels, made when missing. Not counted.
    Zeb2DImage* get2DImage(int32_t width, int32_t height);
    // The computed tile of the id: found or made in its image and computed
    // there (by the image's op or by the transform) unless it is already.
    ZebTilePtr getTile(const ZebTileId& id);
    // The image's fill (Zeb2DImage::fillRWBuffer), the image held for the
    // call; it finds, makes and computes tiles as the tile road does.
    bool fillRWBuffer(Zeb2DImage* image, const ZebRectBufferPtr& buffer, bool copy);
    ZebImageOutputCP* ownerImageOutputCP() const;
    bool holdAllTiles() const { return m_holdAllTiles; }
    size_t imageCountForTesting() const;
    // The stream data's listing of the images, in key order: address, size,
    // key and op, each line continued after `indent`.
    void printImages(std::ostream& out, const std::string& indent) const;

    // ---- the tiled images' way back to the transform ----
    ZebTile* createTile(Zeb2DImage* image, int32_t column, int32_t row) override;
    void createOp(Zeb2DImage* image) override;
    // Transform-level computation: the owner transform's getTile for the
    // tile's rectangle at its resolution.
    void computeTile(const ZebTilePtr& tile) override;
    void genRect(Zeb2DImage* image, const ZebRectBufferPtr& buffer) override;
    void genTile(Zeb2DImage* image, const ZebTilePtr& tile) override;
    bool acceptsDataOrg(const ZebDataOrgPtr& org) override;
    bool acceptsBuffer(const ZebRectBufferPtr& buffer) override;
    // To the render context of the render in progress, if any.
    void workDone(int32_t count) override;
    // "ZebVectorTileContainer<ZebTileId> owned by connection point named
    // '<point>' of transform labeled '<label>'" (or "with no owner
    // connection point").
    std::string description() const override;

private:
    ZebOutputConnectionPoint* outputOwner() const { return m_outputOwner; }
    // The owner point's live transform, or null.
    ZebTransform* ownerTransform() const;
    int32_t ownerOutputIndex() const;
    // "<point>:<label>:<class>" for the trace lines.
    std::string ownerText() const;
    // A request for `rect` at the resolution of `id`, addressed to the owner.
    VxcSmartPtr<ZebImageRequestDesc> requestFor(const ZebTileId& id,
                                                const ZebPixelRect& rect) const;
    void releaseImages();
    // The image of the id's resolution when the id's cell is in its grid.
    Zeb2DImage* findImage(const ZebTileId& id) const;

    ZebOutputConnectionPoint* m_outputOwner; // not counted
    std::map<ZebTileId, Zeb2DImagePtr> m_images;
    bool m_holdAllTiles;
    mutable VxcMutex m_lock; // re-entrant; guards m_images
    // Advanced whenever the images are dropped; walks that began before end.
    std::atomic<uint32_t> m_generation{0};
};

using ZebVectorTileContainerPtr = VxcSmartPtr<ZebVectorTileContainer<ZebTileId>>;
