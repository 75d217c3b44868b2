// A tiled image: the pixels of one output of a transform at one resolution,
// cut into a grid of tiles that are made and computed on demand by the
// image's op or by the tile container that owns the image.
#pragma once

#include "ZebContainerBase.h"
#include "ZebEmbeddedRenderedItemContainer.h"
#include "ZebOp.h"
#include "ZebPixelRect.h"
#include "ZebRectBuffer.h"
#include "ZebTile.h"
#include "ZebTileId.h"

#include "VxcMutex.h"
#include "VxcSmartPtr.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

class Zeb2DImage;
using Zeb2DImagePtr = VxcSmartPtr<Zeb2DImage>;

// The life of a tile, and what guards it:
// - The map from grid cell to tile holds plain pointers. A tile lives while
//   somebody counts it; with hold-all-tiles set the image counts every tile
//   of its map once.
// - The release that takes a tile's count to 0 frees the tile. It runs under
//   the image's map lock and clears the tile's cell in the same step
//   (ZebTile's releaseOwnedReference), so every tile in the map is alive. A
//   tile with count 0 in the map is one that nobody has counted yet (made by
//   a plain lookup): every lookup finds it, a counted one may take it, and
//   the image frees it when it goes or rebuilds its grid.
// - The map lock guards the map, the grid and the op. It is held for
//   lookups, insertions, releases and op creation only, never while pixels
//   are computed or copied.
// - A tile is computed under its own compute lock, with COMPUTED tested
//   again inside it: each tile is computed once, and different tiles of one
//   image are computed at the same time. The lock also guards the tile's
//   memory against the hand-over of fillRWBuffer, which gives a computed
//   tile's memory away only while nobody but the fill (and the image, with
//   hold-all-tiles) holds the tile, deciding under the map lock, through
//   which every new holder comes, and the tile's lock. A holder of a
//   computed tile may therefore read its pixels at any time.
// - Lock order: a tile container's lock, then the map locks of its images,
//   then those of upstream images (a release under a map lock may free a
//   tile, whose dependencies are upstream tiles). A compute lock may be held
//   while map locks are taken; under a map lock a compute lock is only
//   tried, never waited for.
// Positions outside the grid are no errors: the operation writes an
// "OUT OF RANGE -- " line to standard output and returns null or does
// nothing.
//
//   Zeb2DImagePtr image(new Zeb2DImage(ZebTileId(0, 0, 640, 480), op, nullptr));
//   ZebTilePtr tile = image->getTile(0, 0);   // computed by the op
class Zeb2DImage : public ZebEmbeddedRenderedItemContainer {
public:
    // Row by row, left to right, over the cells whose tiles cover a rectangle.
    class TileIterator {
    public:
        // The whole grid.
        explicit TileIterator(const Zeb2DImagePtr& image);
        // The cells covering rect ∩ the image.
        TileIterator(const Zeb2DImagePtr& image, const ZebPixelRect& rect);

        bool done() const { return m_row > m_lastRow; }
        void next();
        ZebTilePtr getTile() const { return m_image->getTile(m_column, m_row); }
        ZebTilePtr createTile() const { return m_image->createTile(m_column, m_row); }
        int32_t column() const { return m_column; }
        int32_t row() const { return m_row; }
        const ZebPixelRect& rect() const { return m_rect; }

    private:
        friend class Zeb2DImage;
        // The image's own walks: no reference taken (the image may be in
        // the middle of a call from a holder that owns it).
        TileIterator(Zeb2DImage* image, const ZebPixelRect& rect);
        void start(const ZebPixelRect& rect);

        Zeb2DImagePtr m_holder;
        Zeb2DImage* m_image;
        ZebPixelRect m_rect;
        int32_t m_column = 0;
        int32_t m_row = 0;
        int32_t m_firstColumn = 0;
        int32_t m_lastColumn = -1;
        int32_t m_lastRow = -1;
    };

    // Size and grid from the op (initFromOp); its errors propagate.
    Zeb2DImage(const ZebTileId& tileId, const ZebImageOpPtr& op, ZebContainerBase* container);
    // A fixed size over `dataOrg` (a simple organisation); a tile dimension
    // of 0 makes one tile span the image in that direction.
    Zeb2DImage(const ZebTileId& tileId, const ZebDataOrgPtr& dataOrg, int32_t width, int32_t height,
               ZebContainerBase* container);
    // The same over the image's own tile id (0, 0, width, height): the form
    // a tile container uses for an output whose transform makes no op.
    Zeb2DImage(const ZebDataOrgPtr& dataOrg, int32_t width, int32_t height,
               ZebContainerBase* container);
    Zeb2DImage(const Zeb2DImage&) = delete;
    Zeb2DImage& operator=(const Zeb2DImage&) = delete;
    // Detaches the tiles still in the map (they survive with no owner).
    ~Zeb2DImage() override;

    // Clears the tile's map entry; reports problems on standard output and
    // never throws (it runs inside a tile's destructor).
    void discardReference(ZebRenderedItem* item) override;
    ZebConnectionPoint* owner() const override;
    // "<address>(<across>,<down>,<width>,<height>[,<tile width>,<tile height>]):"
    void print(std::ostream& out) const override;

    // Sets size, organisation and grid from the op's output description. The
    // tiles of the previous grid are detached, not lost. ZebError 3 for a bad
    // status or a size that differs from the tile id's resolution.
    void initFromOp();
    // Installs another op (counted; null allowed) and runs initFromOp;
    // replacing no op by none changes nothing.
    // Compiled with the tile containers of the transform graph, the only
    // code that installs ops in an image after its construction.
    void setOp(const ZebImageOpPtr& op);

    // Plain pointer to the tile in the map (also one nobody has counted
    // yet), or null.
    ZebTile* findTile(int32_t column, int32_t row);
    // The same tile with a reference of the caller's, taken under the map
    // lock; null when there is none or outside the grid (silently).
    ZebTilePtr findCountedTile(int32_t column, int32_t row);
    // The tile in the map, else a new uncomputed one, not counted (the plain
    // form of createTile); null outside the grid (silently).
    ZebTile* findOrCreateTile(int32_t column, int32_t row);
    // The tile in the map, computed or not, else a new uncomputed one.
    ZebTilePtr createTile(int32_t column, int32_t row);
    // Puts the tile at its tile id's cell, cut to the image in the last
    // column and row; the image becomes its owner.
    void insertTile(ZebTile* tile);
    // The computed tile of the cell: by the op, or the container's createOp
    // and then the op, or the container's computeTile (ZebError 602 when none
    // applies); one unit of work is reported for a tile computed here. Under
    // the tile's compute lock: a second caller waits for the first.
    ZebTilePtr getTile(int32_t column, int32_t row);
    void setHoldAllTiles(bool hold);

    // Fills the part of the buffer's rectangle that lies inside the image:
    // by taking over an unshared computed tile's memory, by computing
    // straight into the buffer, or by copying from the covering tiles. False,
    // writing nothing, when only copying would do and `copyAllowed` is false.
    bool fillRWBuffer(const ZebRectBufferPtr& buffer, bool copyAllowed);
    // The pixels of rect: a view of the tile when rect lies in one, else (when
    // copying is allowed) a new buffer of rect filled from the tiles; null
    // when rect misses the image or nothing can be given.
    ZebRectBufferPtr getData(const ZebPixelRect& rect, bool copyAllowed);

    // The multi-line description used in error messages.
    std::string describe() const;

    const ZebDataOrgPtr& dataOrg() const { return m_dataOrg; }
    const ZebPixelRect& pixelRect() const { return m_rect; }
    int32_t width() const { return m_rect.width; }
    int32_t height() const { return m_rect.height; }
    int32_t tilesAcross() const { return m_tilesAcross; }
    int32_t tilesDown() const { return m_tilesDown; }
    int32_t resolutionIndex() const { return m_resolution; }
    bool sizeKnown() const { return m_sizeKnown; }
    bool holdAllTiles() const { return m_holdAllTiles; }
    const ZebImageOpPtr& op() const { return m_op; }
    ZebContainerBase* container() const { return m_container; }
    // The container clears the link before it releases the image.
    void setContainer(ZebContainerBase* container) { m_container = container; }
    ZebTileId* getTileId() const { return m_tileId.get(); }

private:
    friend class ZebTile; // its last release clears its cell under m_mapLock

    bool inGrid(int32_t column, int32_t row) const {
        return column >= 0 && row >= 0 && column < m_tilesAcross && row < m_tilesDown;
    }
    ZebTile*& entry(int32_t column, int32_t row) {
        return m_tiles[static_cast<size_t>(row) * static_cast<size_t>(m_tilesAcross) +
                       static_cast<size_t>(column)];
    }
    void outOfRange(const char* what, int32_t column, int32_t row, bool withAddress) const;
    // Under m_mapLock: the cell's tile, made (through the container when
    // there is one) when missing and `create` is set.
    ZebTile* cellTile(int32_t column, int32_t row, bool create);
    // Under m_mapLock, from a tile's last release: its cell no longer holds
    // it and it no longer reports to the image.
    void forgetReleasedTile(const ZebTile& tile);
    // Clears the owner of every tile in the map, drops the image's own
    // references and frees the tiles nobody has counted; the map is left
    // empty.
    void detachTiles();
    // The grid of tiles across x down over the pixel rectangle; ZebError 10
    // for a grid too large to hold.
    void makeGrid();
    ZebImageOpPtr currentOp() const;
    // The op, made through the container first when the image has none.
    ZebImageOpPtr opForComputing();
    // Copies the part `rect` of the cell's computed tile into `target`.
    void copyFromTile(int32_t column, int32_t row, ZebRectBuffer& target,
                      const ZebPixelRect& rect);
    // Runs `body` under the two handlers: core errors pass on as VxcError,
    // anything else becomes ZebError 10 naming `where()`.
    template <class Where, class Body> auto guarded(Where&& where, Body&& body) -> decltype(body());
    [[noreturn]] void throwUnknownException(const std::string& where) const;
    // Computes `target` straight through the op (or the container).
    void computeInto(const ZebRectBufferPtr& target);

    bool m_sizeKnown = false;
    int32_t m_tilesAcross = 0;
    int32_t m_tilesDown = 0;
    int32_t m_resolution = 0;
    ZebPixelRect m_rect;
    ZebDataOrgPtr m_dataOrg;
    std::vector<ZebTile*> m_tiles; // plain pointers; see the class comment
    ZebImageOpPtr m_op;
    ZebContainerBase* m_container; // not counted: the container holds the image
    std::unique_ptr<ZebTileId> m_tileId;
    bool m_holdAllTiles = false;
    // The map, the grid, the op and the hold flag; re-entrant.
    mutable VxcMutex m_mapLock;
};
