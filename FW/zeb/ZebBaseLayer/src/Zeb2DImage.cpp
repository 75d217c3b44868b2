/*
 * Keeps an image as a grid of tiles that are made and computed on demand by an op or, failing
 * that, by the container, and copies or lends their pixels to rectangular buffers. The tile map
 * holds bare pointers guarded by m_mapLock, and the image counts a reference on them only in
 * hold-all-tiles mode. Each tile has a compute lock that lets one thread compute it while others
 * wait. Computing takes the tile's lock first and the map lock inside it, so code that already
 * holds the map lock must not wait for a tile's lock.
 */
#include "Zeb2DImage.h"

#include "ZebBaseLayerSettings.h"
#include "ZebCoreMiscFunctions.h"
#include "ZebError.h"
#include "ZebSimpleDataOrg.h"

#include "VxcError.h"
#include "VxcTypeName.h"

#include <windows.h>

#include <cstdio>
#include <iostream>
#include <sstream>
#include <typeinfo>

namespace {

std::string rectText(const char* label, const ZebPixelRect& r) {
    char text[96];
    snprintf(text, sizeof text, "[%s=(%d,%d)%dx%d]", label, r.x, r.y, r.width, r.height);
    return text;
}

std::string cellText(const char* what, int32_t column, int32_t row) {
    char text[96];
    snprintf(text, sizeof text, "%s(%d,%d)", what, column, row);
    return text;
}

// The no-progress flag: while a fill computes straight into a caller's buffer
// on this thread, the image's getTile on this thread reports no work (the
// fill reports it). Kept per thread, so that the workers computing other
// tiles of the image meanwhile still report theirs. Restored also when the op
// or the container throws.
class NoProgressScope {
public:
    // The outer scope is read before the slot is overwritten, which chains the scopes of this
    // thread as a stack. They must therefore end in reverse order on the thread that made them, as
    // local variables do.
    explicit NoProgressScope(const Zeb2DImage* image) : m_image(image), m_outer(innermost()) {
        TlsSetValue(slot(), this);
    }
    ~NoProgressScope() { TlsSetValue(slot(), const_cast<NoProgressScope*>(m_outer)); }
    NoProgressScope(const NoProgressScope&) = delete;
    NoProgressScope& operator=(const NoProgressScope&) = delete;

    // Walks the whole chain, because a fill of one image may run inside a fill of another: with A
    // outside and B inside, both are covered.
    static bool covers(const Zeb2DImage* image) {
        for (const NoProgressScope* scope = innermost(); scope; scope = scope->m_outer)
            if (scope->m_image == image)
                return true;
        return false;
    }

private:
    // The thread's innermost scope sits in a system thread-local slot: a
    // loaded module's own thread-local variables do not outlive its unload
    // cleanly (the leak checker's walk of them at exit faults).
    struct Slot {
        DWORD index = TlsAlloc();
        ~Slot() { TlsFree(index); }
    };
    // The function-local static allocates the index once, on first use, even when several threads
    // arrive together. The index is shared, the value stored under it is per thread.
    static DWORD slot() {
        static const Slot s_slot;
        return s_slot.index;
    }
    static const NoProgressScope* innermost() {
        return static_cast<const NoProgressScope*>(TlsGetValue(slot()));
    }

    const Zeb2DImage* m_image;
    const NoProgressScope* m_outer;
};

// Holds a lock only when it was free.
class TryLockScope {
public:
    // A critical section may be entered again by its owner, so a lock this thread already holds
    // counts as free here; the destructor then gives back just the one entry.
    explicit TryLockScope(VxcMutex& mutex)
        : m_section(TryEnterCriticalSection(mutex.criticalSection()) ? mutex.criticalSection()
                                                                     : nullptr) {}
    ~TryLockScope() {
        if (m_section)
            LeaveCriticalSection(m_section);
    }
    TryLockScope(const TryLockScope&) = delete;
    TryLockScope& operator=(const TryLockScope&) = delete;
    bool entered() const { return m_section != nullptr; }

private:
    CRITICAL_SECTION* m_section;
};

// A tile's holders (ZebRectBuffer::referenceCount), read under its compute
// lock: a hand-over on another thread replaces its memory meanwhile.
int32_t holdersOf(const ZebTile& tile) {
    VxcMutexLock lock(tile.computeLock());
    return tile.referenceCount();
}

// The most cells a grid may have: its map takes 8 bytes a cell.
constexpr int64_t kMaxGridCells = int64_t{1} << 26;

} // namespace

// ---- TileIterator ----

Zeb2DImage::TileIterator::TileIterator(const Zeb2DImagePtr& image)
    : m_holder(image), m_image(image.get()), m_rect(image->m_rect) {
    // Indices start at 0, so a grid of 3 by 2 tiles ends at column 2, row 1.
    m_lastColumn = image->m_tilesAcross - 1;
    m_lastRow = image->m_tilesDown - 1;
}

Zeb2DImage::TileIterator::TileIterator(const Zeb2DImagePtr& image, const ZebPixelRect& rect)
    : m_holder(image), m_image(image.get()) {
    start(rect);
}

// Leaves m_holder empty, so the image must outlive the iterator. The image's own methods use this
// form on themselves.
Zeb2DImage::TileIterator::TileIterator(Zeb2DImage* image, const ZebPixelRect& rect)
    : m_image(image) {
    start(rect);
}

// Clips the request to the image and turns its first and last pixels into inclusive tile indices.
// With tiles 64 wide from origin 0, x=60 and width 10 cover pixels 60 to 69, hence columns 0 and
// 1.
void Zeb2DImage::TileIterator::start(const ZebPixelRect& rect) {
    rect.intersect(m_image->m_rect, m_rect);
    const ZebDataOrgPtr& org = m_image->m_dataOrg;
    if (!org || m_rect.isEmpty()) {
        // A last row before the current one marks a walk with no tiles. This also covers an image
        // without a data organisation, so users of the iterator need no check of their own.
        m_lastRow = m_row - 1;
        return;
    }
    org->tileColumn(m_rect.x, m_firstColumn);
    org->tileColumn(m_rect.x + m_rect.width - 1, m_lastColumn);
    org->tileRow(m_rect.y, m_row);
    org->tileRow(m_rect.y + m_rect.height - 1, m_lastRow);
    m_column = m_firstColumn;
    if (m_firstColumn > m_lastColumn)
        m_lastRow = m_row - 1;
}

// Goes row by row, returning to the first column of the requested range and not to column 0.
void Zeb2DImage::TileIterator::next() {
    if (++m_column > m_lastColumn) {
        ++m_row;
        m_column = m_firstColumn;
    }
}

// ---- construction ----

Zeb2DImage::Zeb2DImage(const ZebTileId& tileId, const ZebImageOpPtr& op,
                       ZebContainerBase* container)
    : m_op(op), m_container(container), m_tileId(std::make_unique<ZebTileId>(tileId)) {
    initFromOp();
}

Zeb2DImage::Zeb2DImage(const ZebTileId& tileId, const ZebDataOrgPtr& dataOrg, int32_t width,
                       int32_t height, ZebContainerBase* container)
    : m_rect(0, 0, width, height), m_dataOrg(dataOrg), m_container(container),
      m_tileId(std::make_unique<ZebTileId>(tileId)) {
    if (!m_dataOrg)
        ZEB_THROW(4, "Argument is a NULL pointer");
    // A tile size of 0 means the whole image in that direction: 0 by 64 on an image of 500 by 300
    // becomes 500 by 64. The origin is set to 0,0 first, in both directions, so that a tile as
    // wide as the image starts at its edge instead of splitting it in two.
    if (m_dataOrg->tileWidth() == 0 || m_dataOrg->tileHeight() == 0) {
        ZebDataOrgPtr origin = m_dataOrg->cloneWithOrigin(0, 0);
        m_dataOrg =
            origin->withTileSize(m_dataOrg->tileWidth() == 0 ? width : m_dataOrg->tileWidth(),
                                 m_dataOrg->tileHeight() == 0 ? height : m_dataOrg->tileHeight());
    }
    makeGrid();
}

Zeb2DImage::Zeb2DImage(const ZebDataOrgPtr& dataOrg, int32_t width, int32_t height,
                       ZebContainerBase* container)
    : Zeb2DImage(ZebTileId(0, 0, width, height), dataOrg, width, height, container) {}

Zeb2DImage::~Zeb2DImage() {
    m_tileId.reset();
    {
        // Tiles held elsewhere may outlive the image, so they are cut loose under the map lock
        // before the members go.
        VxcMutexLock lock(m_mapLock);
        detachTiles();
    }
    m_op.release();
    m_dataOrg.release();
}

// Sizes the map from the tile that contains the last pixel. An image 300 wide with tiles of 64
// from origin 0 has pixel 299 in column 4, so it is 5 tiles across. A negative index gives a count
// of 0.
void Zeb2DImage::makeGrid() {
    int32_t column = 0;
    int32_t row = 0;
    m_dataOrg->tileColumn(m_rect.width - 1, column);
    m_dataOrg->tileRow(m_rect.height - 1, row);
    const int32_t across = column + 1 > 0 ? column + 1 : 0;
    const int32_t down = row + 1 > 0 ? row + 1 : 0;
    // Multiplied in 64 bits, since two valid 32-bit counts such as 70000 by 70000 overflow 32 bits
    // and could slip under the limit.
    const int64_t cells = int64_t{across} * int64_t{down};
    auto refuse = [&] {
        char text[200];
        snprintf(text, sizeof text,
                 "Zeb2DImage cannot hold a grid of %d x %d tiles for an image of %d x %d pixels",
                 across, down, m_rect.width, m_rect.height);
        ZEB_THROW(10, text);
    };
    // The limit is 67,108,864 cells, or 512 MiB of pointers. Too large a grid and a failed
    // allocation end in the same error, which names the sizes.
    if (cells > kMaxGridCells)
        refuse();
    try {
        m_tiles.assign(static_cast<size_t>(cells), nullptr);
    } catch (const std::bad_alloc&) {
        refuse();
    }
    // The counts are stored only once the map has its cells, so an allocation that throws never
    // leaves counts larger than the map.
    m_tilesAcross = across;
    m_tilesDown = down;
    m_sizeKnown = true;
}

// Empties the map and severs each tile from the image; the caller holds the map lock. Tiles that
// others still count survive without an owner, the rest are deleted here.
void Zeb2DImage::detachTiles() {
    for (auto it = m_tiles.rbegin(); it != m_tiles.rend(); ++it) {
        ZebTile* tile = *it;
        *it = nullptr;
        if (!tile)
            continue;
        // Must come before the reference is dropped or the tile deleted, so that the tile does not
        // report back to an image that is letting it go.
        tile->setOwner(nullptr);
        if (m_holdAllTiles) {
            // In holding mode the image gives back its one reference and deletes the tile only if
            // that was the last.
            if (tile->removeReference())
                delete tile;
        } else if (tile->referenceCountValue() == 0) {
            delete tile; // nobody has counted it, so nobody else will free it
        }
    }
    m_tiles.clear();
}

// Derives the image's size, tile size and origin from the op's output info, then rebuilds the
// grid. Every check that can refuse the op's answer runs before the old tiles are detached.
// Without an op nothing is changed.
void Zeb2DImage::initFromOp() {
    VxcMutexLock lock(m_mapLock);
    if (!m_op)
        return;
    ZebOpInfo info;
    if (!m_op->getOutputInfo(info, m_resolution)) {
        std::ostringstream status;
        info.error().print(status);
        std::string text = "The Op (";
        text += ZebDemangledName(vxcTypeName(typeid(*m_op)));
        text += ") for this operation returns a bad status from outputInfo(): ";
        text += status.str();
        throw ZebError(3, text, "Zeb2DImage.cpp", 356);
    }
    const int32_t w = info.width();
    const int32_t h = info.height();
    // The tile id given to the constructor carries the expected size; an op that yields another
    // size at this resolution is refused.
    if (m_tileId->width != w || m_tileId->height != h) {
        char text[200];
        snprintf(text, sizeof text,
                 "Zeb2DImage error: its size (%d,%d) does not match its resolution (%d,%d)", w, h,
                 m_tileId->width, m_tileId->height);
        throw ZebError(3, text, "Zeb2DImage.cpp", 371);
    }
    // The width and height of this rectangle are the op's tile size, not the image's, and 0 stands
    // for the full image size. The result is then capped at the configured maximum.
    const ZebPixelRect origin = info.origin();
    int32_t tw = origin.width == 0 ? w : origin.width;
    int32_t th = origin.height == 0 ? h : origin.height;
    if (tw > ZebBaseLayerSettings::maxTileWidth)
        tw = ZebBaseLayerSettings::maxTileWidth;
    if (th > ZebBaseLayerSettings::maxTileHeight)
        th = ZebBaseLayerSettings::maxTileHeight;
    // Also protects the divisions and remainders below, which would fail on a tile size of 0.
    if (tw <= 0 || th <= 0) {
        // Neither the op nor the size gives a tile size to start from.
        char text[160];
        snprintf(text, sizeof text,
                 "Zeb2DImage error: the op gives no tile size (%d,%d) for its size (%d,%d)",
                 origin.width, origin.height, w, h);
        ZEB_THROW(3, text);
    }
    // Rounds up to a multiple of the tile size, not to the minimum itself, so the op's own tile
    // edges still fall inside larger tiles. With a minimum of 64, a width of 20 becomes (63 / 20 +
    // 1) * 20 = 80.
    if (tw < ZebBaseLayerSettings::minTileWidth)
        tw = ((ZebBaseLayerSettings::minTileWidth - 1) / tw + 1) * tw;
    if (th < ZebBaseLayerSettings::minTileHeight)
        th = ((ZebBaseLayerSettings::minTileHeight - 1) / th + 1) * th;

    ZebDataOrgPtr org = info.dataOrg();
    // An adjusted size is only offered: the op may decline it, and then its own organisation
    // stays.
    if (tw != origin.width || th != origin.height) {
        ZebDataOrgPtr candidate = org->withTileSize(tw, th);
        if (m_op->acceptsDataOrg(candidate, m_resolution))
            org = candidate;
    }
    // Shifts an origin by whole tiles into the range from 1 - t to 0, so that pixel 0 lies in the
    // first tile. For t=64, an origin of 100 gives 35 - 64 + 1 = -28, 64 gives 0 and -70 gives -6.
    // The 64-bit cast keeps the negation of the smallest 32-bit value from overflowing.
    auto reduce = [](int32_t o, int32_t t) {
        return o > 0 ? ((o - 1) % t) - t + 1 : -((-static_cast<int64_t>(o)) % t);
    };
    const int32_t rx = static_cast<int32_t>(reduce(origin.x, tw));
    const int32_t ry = static_cast<int32_t>(reduce(origin.y, th));

    // The previous grid's tiles are detached, so that none of them later
    // calls into this image for a cell of the old grid.
    detachTiles();
    // makeGrid() may throw, so the counts are zeroed first to match the emptied map.
    m_tilesAcross = 0;
    m_tilesDown = 0;
    m_rect = ZebPixelRect(0, 0, w, h);
    m_dataOrg = org->cloneWithOrigin(rx, ry);
    makeGrid();
}

// ---- diagnostics and error conversion ----

void Zeb2DImage::outOfRange(const char* what, int32_t column, int32_t row, bool withAddress) const {
    // Reports to standard output and does not throw; callers go on to return null or do nothing.
    std::cout << "OUT OF RANGE -- " << what << " " << column << " " << row << " " << m_tilesAcross
              << " " << m_tilesDown;
    if (withAddress)
        std::cout << " " << reinterpret_cast<intptr_t>(this);
    std::cout << std::endl;
}

std::string Zeb2DImage::describe() const {
    std::string text = "Zeb2DImage with";
    char value[64];
    auto line = [&](const char* label, const std::string& v) {
        text += label;
        text += v;
    };
    // Returns a string of its own because the origin line calls this twice in one expression while
    // both calls share the character buffer.
    auto number = [&](int32_t n) {
        snprintf(value, sizeof value, "%d", n);
        return std::string(value);
    };
    line("\n    origin:         (", number(m_rect.x) + "," + number(m_rect.y) + ")");
    line("\n    width  (pixels): ", number(m_rect.width));
    line("\n    height (pixels): ", number(m_rect.height));
    line("\n    width  (tiles):  ", number(m_tilesAcross));
    line("\n    height (tiles):  ", number(m_tilesDown));
    // A single tile is cut to the image, so the image's size is shown rather than the
    // organisation's: an image 100 wide under tiles of 128 reports 100. A size that is 0 or not
    // known prints "Unknown".
    auto tileSize = [&](int32_t count, int32_t whole, int32_t orgSize) {
        int32_t size = 0;
        if (count == 1)
            size = whole;
        else if (m_dataOrg)
            size = orgSize;
        return size > 0 ? number(size) : std::string("Unknown");
    };
    line("\n    tile width:      ",
         tileSize(m_tilesAcross, m_rect.width, m_dataOrg ? m_dataOrg->tileWidth() : 0));
    line("\n    tile height:     ",
         tileSize(m_tilesDown, m_rect.height, m_dataOrg ? m_dataOrg->tileHeight() : 0));
    line("\n    2D op pointer:   ", m_op ? "Non-NULL" : "NULL");
    line("\n    container:       ", m_container ? m_container->description() : "NULL");
    return text;
}

void Zeb2DImage::throwUnknownException(const std::string& where) const {
    char code[32];
    // Read before the description is built, since calls made for that text could replace the
    // thread's last error code.
    snprintf(code, sizeof code, "%ld", static_cast<long>(GetLastError()));
    std::string text = "\nUnknown exception during ";
    text += where;
    text += "\nagainst ";
    text += describe();
    text += "\nWindows function GetLastError() ";
    text += "returned error code value ";
    text += code;
    throw ZebError(10, text, "Zeb2DImage.cpp", 1478);
}

template <class Where, class Body>
auto Zeb2DImage::guarded(Where&& where, Body&& body) -> decltype(body()) {
    // The location is passed as a callable, so its text is built only on failure and shows
    // captured variables as they stand at that moment. A VxcError passes on as a copy of that
    // type; anything else becomes a ZebError with the image's description.
    try {
        return body();
    } catch (const VxcError& error) {
        throw VxcError(error);
    } catch (...) {
        throwUnknownException(where());
    }
}

void Zeb2DImage::print(std::ostream& out) const {
    out << reinterpret_cast<intptr_t>(this) << "(" << m_tilesAcross << "," << m_tilesDown << ","
        << m_rect.width << "," << m_rect.height;
    if (m_dataOrg)
        out << "," << m_dataOrg->tileWidth() << "," << m_dataOrg->tileHeight();
    out << "):";
}

ZebConnectionPoint* Zeb2DImage::owner() const {
    return m_container ? m_container->owner() : nullptr;
}

// ---- the tile map ----

ZebTile* Zeb2DImage::cellTile(int32_t column, int32_t row, bool create) {
    // Expects the caller to hold the map lock and to have checked the cell against the grid.
    ZebTile* tile = entry(column, row);
    if (tile || !create)
        return tile;
    if (!m_container) {
        // Not counted yet, as the container's tiles are made.
        auto made = std::make_unique<ZebTile>(m_dataOrg, ZebTileId(column, row, nullptr));
        // Enters the map lock a second time on the same thread, which works because the lock is
        // recursive. The unique_ptr keeps the tile until the insertion has returned, so a throw on
        // the way does not leak it.
        insertTile(made.get());
        return made.release();
    }
    return m_container->createTile(this, column, row);
}

void Zeb2DImage::forgetReleasedTile(const ZebTile& tile) {
    const int32_t column = tile.tileId().column;
    const int32_t row = tile.tileId().row;
    // The cell may already hold a successor at the same position, so it is cleared only if it
    // still points to this very tile. The function takes no lock itself.
    if (inGrid(column, row) && entry(column, row) == &tile)
        entry(column, row) = nullptr;
    const_cast<ZebTile&>(tile).setOwner(nullptr); // it is being freed
}

// The reference is taken while the map lock is held, so the result stays valid after the lock is
// gone. A cell outside the grid gives null without a message, unlike findTile().
ZebTilePtr Zeb2DImage::findCountedTile(int32_t column, int32_t row) {
    return guarded([&] { return cellText("findTile", column, row); },
                   [&]() -> ZebTilePtr {
                       VxcMutexLock lock(m_mapLock);
                       if (!inGrid(column, row))
                           return ZebTilePtr();
                       return ZebTilePtr(entry(column, row));
                   });
}

// The pointer returned is not counted, so it is good only as long as something else keeps the tile
// alive.
ZebTile* Zeb2DImage::findTile(int32_t column, int32_t row) {
    return guarded([&] { return cellText("findTile", column, row); },
                   [&]() -> ZebTile* {
                       VxcMutexLock lock(m_mapLock);
                       if (!inGrid(column, row)) {
                           outOfRange("findTile", column, row, true);
                           return nullptr;
                       }
                       return entry(column, row);
                   });
}

// Also returns an uncounted pointer. A tile just made may have no reference at all, in which case
// the map alone knows of it.
ZebTile* Zeb2DImage::findOrCreateTile(int32_t column, int32_t row) {
    return guarded([&] { return cellText("createTile", column, row); },
                   [&]() -> ZebTile* {
                       VxcMutexLock lock(m_mapLock);
                       if (!inGrid(column, row))
                           return nullptr;
                       return cellTile(column, row, true);
                   });
}

// Makes the tile object without computing pixels; getTile() does that. The result is counted
// before the map lock is released.
ZebTilePtr Zeb2DImage::createTile(int32_t column, int32_t row) {
    return guarded([&] { return cellText("createTile", column, row); },
                   [&]() -> ZebTilePtr {
                       VxcMutexLock lock(m_mapLock);
                       if (!inGrid(column, row)) {
                           outOfRange("createTile", column, row, true);
                           return ZebTilePtr();
                       }
                       return ZebTilePtr(cellTile(column, row, true));
                   });
}

void Zeb2DImage::insertTile(ZebTile* tile) {
    // Read ahead of the null check because the error text needs them; a null tile is reported as
    // cell 0,0.
    const int32_t column = tile ? tile->tileId().column : 0;
    const int32_t row = tile ? tile->tileId().row : 0;
    guarded([&] { return cellText("insertTile", column, row); },
            [&] {
                if (!tile)
                    ZEB_THROW(4, "Argument is a NULL pointer");
                VxcMutexLock lock(m_mapLock);
                if (!inGrid(column, row)) {
                    outOfRange("insertTile", column, row, false);
                    return;
                }
                // Tiles in the last column or row may reach past the image and are cut to it. For
                // a width of 300 and tiles of 64 from origin 0, column 4 spans 256 to 319 and is
                // cut to 44 pixels.
                if (column == m_tilesAcross - 1 || row == m_tilesDown - 1) {
                    ZebPixelRect cut;
                    m_rect.intersect(tile->rect(), cut);
                    tile->setRect(cut);
                }
                ZebTile*& slot = entry(column, row);
                tile->setOwner(this);
                // Without this return, inserting the same tile twice would count it twice in
                // holding mode, and then treat it as its own replacement.
                if (slot == tile)
                    return; // already in place, and held once when holding
                // A tile this one replaces no longer reports to the image (it
                // may outlive it) and loses the image's reference, which the
                // map would otherwise never give back.
                ZebTile* replaced = slot;
                slot = tile;
                if (m_holdAllTiles)
                    tile->addReference();
                // In holding mode the replaced tile is deleted if the image had the last
                // reference; otherwise only if nobody ever counted it. Tiles with other holders
                // live on.
                if (replaced) {
                    replaced->setOwner(nullptr);
                    if (m_holdAllTiles ? replaced->removeReference()
                                       : replaced->referenceCountValue() == 0)
                        delete replaced;
                }
            });
}

// The returned pointer is a reference of its own, so a computation can use the op without keeping
// the map lock.
ZebImageOpPtr Zeb2DImage::currentOp() const {
    VxcMutexLock lock(m_mapLock);
    return m_op;
}

ZebImageOpPtr Zeb2DImage::opForComputing() {
    VxcMutexLock lock(m_mapLock);
    // m_op is read again after the call, since createOp() is given the image in order to supply
    // its op. It may still be null, and callers then turn to the container.
    if (!m_op && m_container)
        m_container->createOp(this);
    return m_op;
}

// Returns a counted tile with its pixels computed, or null outside the grid. It tries the current
// op, then an op supplied by the container, then the container's computeTile(), and throws when
// there is neither op nor container.
ZebTilePtr Zeb2DImage::getTile(int32_t column, int32_t row) {
    {
        // createTile() repeats this check, but doing it here makes the message name getTile. The
        // lock is released before any computing, so other tiles stay reachable meanwhile.
        VxcMutexLock lock(m_mapLock);
        if (!inGrid(column, row)) {
            outOfRange("getTile", column, row, true);
            return ZebTilePtr();
        }
    }
    ZebTilePtr tile = createTile(column, row);
    // The common case: a tile that is already computed is returned without its compute lock and
    // without a progress report.
    if (!tile || tile->testFlags(ZebRenderedItem::COMPUTED))
        return tile;
    {
        // Held through the whole computation, so threads asking for the same tile wait for one
        // result instead of each computing it.
        VxcMutexLock computing(tile->computeLock());
        // Another thread may have computed it while this one waited.
        if (tile->testFlags(ZebRenderedItem::COMPUTED))
            return tile;
        // currentOp() takes the map lock while the tile's lock is held. This order is what
        // fillRWBuffer() has to respect when it holds the map lock.
        ZebImageOpPtr op = currentOp();
        if (!op && m_container) {
            op = guarded(
                [&] {
                    return cellText("getTile", column, row) + " calling _container->createOp(this)";
                },
                [&] { return opForComputing(); });
        }
        if (op) {
            guarded(
                [&] {
                    char text[64];
                    snprintf(text, sizeof text, " calling _op->getTile(t,%d)", m_resolution);
                    return cellText("getTile", column, row) + text;
                },
                [&] { op->getTile(tile, m_resolution); });
        } else if (m_container) {
            guarded(
                [&] {
                    return cellText("getTile", column, row) + " calling _container->computeTile(t)";
                },
                [&] { m_container->computeTile(tile); });
        } else {
            throw ZebError(
                602,
                std::string("An Zeb2DImage has no tile or rectbuffer with allocated data, nor "
                            "does it have an ZebImageOp or containing connection point") +
                    " with which to generate a tile (getTile)",
                "Zeb2DImage.cpp", 597);
        }
    }
    // Reached only by the thread that did the computing, and after the tile's lock is free. A
    // direct fill of this image on this thread reports its own unit, so counting here too would
    // count twice.
    if (m_container && !NoProgressScope::covers(this))
        m_container->workDone(1);
    return tile;
}

void Zeb2DImage::discardReference(ZebRenderedItem* item) {
    // The cast yields null both for a null item and for an item that is not a tile; only the error
    // text tells the two apart.
    auto* tile = dynamic_cast<ZebTile*>(item);
    guarded(
        [&]() -> std::string {
            if (!item)
                return "discardReference() (rendered item was NULL)";
            if (!tile)
                return "discardReference() (rendered item was not an ZebTile)";
            const ZebTileId& id = tile->tileId();
            char text[96];
            snprintf(text, sizeof text, "[tile id=<%d,%d,%d,%d>]", id.column, id.row, id.width,
                     id.height);
            return std::string("discardReference() ") + text;
        },
        [&] {
            if (!tile) {
                std::cout << "Not a tile in Zeb2DImage::discardReference" << std::endl;
                return;
            }
            const int32_t column = tile->tileId().column;
            const int32_t row = tile->tileId().row;
            VxcMutexLock lock(m_mapLock);
            if (!inGrid(column, row)) {
                std::cout << "OUT OF RANGE -- discardReference " << reinterpret_cast<intptr_t>(item)
                          << " " << column << " " << row << " " << m_tilesAcross << " "
                          << m_tilesDown << std::endl;
                return;
            }
            ZebTile*& slot = entry(column, row);
            // Only empties the cell: the tile is neither deleted nor has its count changed.
            // Comparing pointers keeps a stale tile from clearing the cell of the one that took
            // its place.
            if (slot == tile) {
                slot = nullptr;
                return;
            }
            std::cout << "Invalid tile in Zeb2DImage::discardReference" << std::endl;
        });
}

void Zeb2DImage::setHoldAllTiles(bool hold) {
    VxcMutexLock lock(m_mapLock);
    // Calling twice with the same value must change nothing, or each tile would gain or lose a
    // second reference.
    if (hold == m_holdAllTiles)
        return;
    for (TileIterator it(this, m_rect); !it.done(); it.next()) {
        ZebTile* tile = entry(it.column(), it.row());
        if (!tile)
            continue;
        // Switching on adds one reference to each existing tile, and insertTile() does the same
        // for later ones. Switching off gives them back, which deletes tiles nobody else holds.
        if (hold)
            tile->addReference();
        else if (tile->removeReference())
            delete tile; // its last release has cleared the entry
    }
    m_holdAllTiles = hold;
}

// ---- reading pixels ----

void Zeb2DImage::computeInto(const ZebRectBufferPtr& target) {
    // Unlike currentOp(), this may have the container create the op. With neither op nor container
    // the target is left as it is.
    ZebImageOpPtr op = opForComputing();
    // The op or container may read this image's tiles while it works. The scope silences their
    // progress reports, as the caller reports one unit for the tile being filled.
    NoProgressScope scope(this);
    if (op)
        op->process(target, m_resolution);
    else if (m_container)
        m_container->genRect(this, target);
}

void Zeb2DImage::copyFromTile(int32_t column, int32_t row, ZebRectBuffer& target,
                              const ZebPixelRect& rect) {
    // Counted and computed: no hand-over takes its memory while it is held.
    if (ZebTilePtr tile = getTile(column, row))
        target.copyFrom(*tile, rect);
}

// Fills the buffer by the cheapest way that applies: take over a tile's memory, compute straight
// into the buffer, copy from one tile, or go tile by tile. With copying allowed it returns true at
// the end; without it, false means neither of the first two ways worked and the buffer is not
// filled.
bool Zeb2DImage::fillRWBuffer(const ZebRectBufferPtr& buffer, bool copyAllowed) {
    const ZebPixelRect request = buffer->rect();
    const std::string tme = rectText("tme", request);
    int32_t c = 0;
    int32_t r = 0;
    // c and r name the tile only when this is true; the later steps use them only then.
    const bool oneTile = m_dataOrg && m_dataOrg->isOneTile(request, c, r);
    ZebTilePtr held; // the tile of step 1, kept until the fill returns

    // Step 1: hand a computed tile's memory over to the buffer.
    const bool handedOver =
        guarded([&] { return "fillRWBuffer() in \"while (!me->isAllocated( )) loop\" " + tme; },
                [&]() -> bool {
                    const ZebDataBufferPtr& memory = buffer->dataBuffer();
                    // Memory may be taken over only if the buffer has none yet. An empty data
                    // buffer that something else also refers to does not qualify, as replacing it
                    // here would part the two.
                    const bool unallocated =
                        !memory || (!memory->data() && memory->referenceCountValue() == 1);
                    if (!unallocated || !oneTile)
                        return false;
                    // Nobody may hold the tile besides the fill and the image
                    // itself (hold-all-tiles): a holder on another thread may
                    // be reading its pixels.
                    const int32_t most = m_holdAllTiles ? 2 : 1;
                    // The pointer found lives only inside this if, so it is gone before the counts
                    // below are taken and does not inflate them.
                    if (ZebTilePtr found = findCountedTile(c, r); found && holdersOf(*found) > most)
                        return false;
                    held = createTile(c, r);
                    if (!held || !buffer->dataOrg() ||
                        !buffer->dataOrg()->isCompatible(*held->dataOrg(), false))
                        return false;
                    // The buffer keeps its own offset after the hand-over, so its first pixel must
                    // already lie at the same byte as in the tile. With one-byte pixels in rows of
                    // 64 and no other offsets, a request at 8,2 in a tile at 0,0 lies at byte 136,
                    // and the buffer must start at 136 too.
                    const int64_t inTile = int64_t{held->byteOffset()} +
                                           held->dataOrg()->byteOffset(request.x - held->rect().x,
                                                                       request.y - held->rect().y);
                    const int64_t inBuffer =
                        int64_t{buffer->byteOffset()} + buffer->dataOrg()->byteOffset(0, 0);
                    // Tested before getTile(), so that no tile is computed for a hand-over that is
                    // already ruled out.
                    if (inTile != inBuffer || holdersOf(*held) > most)
                        return false;
                    // Computes the tile if needed, and must run before the map lock is taken,
                    // since computing may be long and needs the tile's lock.
                    held = getTile(c, r);
                    if (!held)
                        return false;
                    // Decided and done under the map lock, through which every
                    // new holder comes, and the tile's lock; a tile another
                    // thread is computing again is left to it rather than
                    // waited for under the map lock.
                    VxcMutexLock mapLock(m_mapLock);
                    // Only tried, never waited for: a computing thread holds this lock and asks
                    // for the map lock, so waiting here with the map lock held could deadlock.
                    TryLockScope computing(held->computeLock());
                    // All conditions are tested again, because another thread may have taken a
                    // reference or given the tile's pixels away between getTile() and the two
                    // locks.
                    if (!computing.entered() || !held->testFlags(ZebRenderedItem::COMPUTED) ||
                        held->referenceCount() > most)
                        return false;
                    // The buffer keeps its own offset, which is where its first pixel
                    // lies in the tile's memory. The tile keeps no pixels, so it is no
                    // longer computed: a later reader computes it again.
                    buffer->takeBufferFrom(*held, true);
                    held->setComputed(false);
                    return true;
                });
    if (handedOver)
        return true;

    // Step 2: compute straight into the buffer.
    ZebRectBufferPtr view = buffer->subBuffer(m_rect);
    // Declared outside the step because the tile-by-tile loop uses the answer again.
    bool canFill = false;
    const bool computedDirectly =
        guarded([&] { return "fillRWBuffer() in \"if one tile and can fill directly\" " + tme; },
                [&]() -> bool {
                    // Asks only an op that already exists; none is created merely for this
                    // question. Without an op the container decides.
                    if (ZebImageOpPtr op = currentOp())
                        canFill = op->acceptsBuffer(view, m_resolution);
                    else if (m_container)
                        canFill = m_container->acceptsBuffer(view);
                    if (!oneTile || !canFill)
                        return false;
                    ZebTilePtr t2 = createTile(c, r);
                    if (!t2)
                        return false;
                    int32_t holders = holdersOf(*t2);
                    // The pointer left from the first step is the fill's own and must not count as
                    // a foreign holder. In a holding image the count is then 3 - 1 = 2, which
                    // still passes.
                    if (t2 == held)
                        --holders;
                    // A computed tile is cheaper to copy than to compute again, and a tile with
                    // further holders is computed in place, where they can share the result.
                    if (t2->testFlags(ZebRenderedItem::COMPUTED) || holders > 2)
                        return false;
                    // The pixels go to the buffer only; the tile object stays uncomputed, so a
                    // later getTile() computes it for itself.
                    computeInto(view);
                    t2->clearDependencies();
                    // Makes up for the report that the scope in computeInto() held back.
                    if (m_container)
                        m_container->workDone(1);
                    return true;
                });
    if (computedDirectly)
        return true;

    // Step 3: copy from the one tile.
    if (!copyAllowed)
        return false;
    if (oneTile) {
        guarded([&] { return "fillRWBuffer() in \"if one tile and cannot fill directly\" " + tme; },
                [&] { copyFromTile(c, r, *view, view->rect()); });
        return true;
    }

    // Step 4: several tiles, copying the computed ones and computing the rest
    // straight into the buffer.
    std::string state = "Unknown";
    // The text in state tells how the latest tile was handled. It is set before the copy or
    // computation starts, so an error names the tile being worked on.
    for (TileIterator it(this, request); !it.done(); it.next()) {
        guarded(
            [&] {
                return "fillRWBuffer() in \"while (!tileIter.done( )) loop\" " + tme +
                       " Q:Copying a Tile? A:" + state;
            },
            [&] {
                ZebTilePtr tt = it.createTile();
                if (!tt)
                    return;
                // Copying goes through getTile(), so a tile not yet computed is computed and kept
                // in the map for its other holders. Two holders are allowed: this pointer and one
                // more, such as the image's own.
                if (tt->testFlags(ZebRenderedItem::COMPUTED) || holdersOf(*tt) > 2 || !canFill) {
                    char text[64];
                    snprintf(text, sizeof text, "Yes, tile_x=%d tile_y=%d", it.column(), it.row());
                    state = text;
                    copyFromTile(it.column(), it.row(), *view, request);
                    return;
                }
                // Limits the computation to this tile's part of the buffer, so neighbouring tiles
                // already written are not overwritten.
                ZebRectBufferPtr sub = view->subBuffer(m_dataOrg->tileRect(it.column(), it.row()));
                state = "No " +
                        (sub ? rectText("sub-rect", sub->rect()) : std::string("[NULL sub-rect]"));
                computeInto(sub);
                tt->clearDependencies();
                if (m_container)
                    m_container->workDone(1);
            });
    }
    return true;
}

ZebRectBufferPtr Zeb2DImage::getData(const ZebPixelRect& rect, bool copyAllowed) {
    TileIterator it(this, rect);
    // Covers a request outside the image and an image without a data organisation, which makes the
    // use of m_dataOrg below valid.
    if (it.done())
        return ZebRectBufferPtr();
    int32_t c = 0;
    int32_t r = 0;
    // Inside one tile the result is a view of the tile's memory, so nothing is copied, and writing
    // to it would change the tile. This path is open even when copying is not allowed.
    if (m_dataOrg->isOneTile(rect, c, r)) {
        return guarded(
            [&] {
                return "getData() in \"if (dataOrg()->isOneTile(...))\" " + rectText("rect", rect);
            },
            [&]() -> ZebRectBufferPtr {
                ZebTilePtr tile = it.getTile();
                if (!tile)
                    return ZebRectBufferPtr();
                return tile->subBuffer(rect);
            });
    }
    if (!copyAllowed)
        return ZebRectBufferPtr();
    return guarded(
        [&] { return "getData() when copying into new buffer " + rectText("rect", rect); },
        [&]() -> ZebRectBufferPtr {
            // The organisation is resized to the request, so the new buffer holds the whole
            // rectangle as one tile.
            ZebRectBufferPtr result(
                new ZebRectBuffer(m_dataOrg->withTileSize(rect.width, rect.height), rect.x, rect.y,
                                  rect.width, rect.height, nullptr, true));
            // The return value can be ignored, since a fill that may copy ends in true. Only the
            // part inside the image is written; pixels of the request beyond its edge are not
            // filled here.
            fillRWBuffer(result->subBuffer(m_rect), true);
            return result;
        });
}
