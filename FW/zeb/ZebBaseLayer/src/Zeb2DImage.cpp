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

// Restores the no-progress flag also when the op or the container throws.
class NoProgressScope {
public:
    explicit NoProgressScope(bool& flag) : m_flag(flag) { m_flag = true; }
    ~NoProgressScope() { m_flag = false; }
    NoProgressScope(const NoProgressScope&) = delete;
    NoProgressScope& operator=(const NoProgressScope&) = delete;

private:
    bool& m_flag;
};

// Holds the owning container's lock, when there is one, for a scope.
class ContainerLockScope {
public:
    explicit ContainerLockScope(VxcMutex* lock) : m_lock(lock) {
        if (m_lock)
            m_lock->lock();
    }
    ~ContainerLockScope() {
        if (m_lock)
            m_lock->unlock();
    }
    ContainerLockScope(const ContainerLockScope&) = delete;
    ContainerLockScope& operator=(const ContainerLockScope&) = delete;

private:
    VxcMutex* m_lock;
};

} // namespace

// ---- TileIterator ----

Zeb2DImage::TileIterator::TileIterator(const Zeb2DImagePtr& image)
    : m_holder(image), m_image(image.get()), m_rect(image->m_rect) {
    m_lastColumn = image->m_tilesAcross - 1;
    m_lastRow = image->m_tilesDown - 1;
}

Zeb2DImage::TileIterator::TileIterator(const Zeb2DImagePtr& image, const ZebPixelRect& rect)
    : m_holder(image), m_image(image.get()) {
    start(rect);
}

Zeb2DImage::TileIterator::TileIterator(Zeb2DImage* image, const ZebPixelRect& rect)
    : m_image(image) {
    start(rect);
}

void Zeb2DImage::TileIterator::start(const ZebPixelRect& rect) {
    rect.intersect(m_image->m_rect, m_rect);
    const ZebDataOrgPtr& org = m_image->m_dataOrg;
    if (!org || m_rect.isEmpty()) {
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
    detachTiles();
    m_op.release();
    m_dataOrg.release();
}

void Zeb2DImage::makeGrid() {
    int32_t column = 0;
    int32_t row = 0;
    m_dataOrg->tileColumn(m_rect.width - 1, column);
    m_dataOrg->tileRow(m_rect.height - 1, row);
    m_tilesAcross = column + 1 > 0 ? column + 1 : 0;
    m_tilesDown = row + 1 > 0 ? row + 1 : 0;
    m_tiles.assign(static_cast<size_t>(m_tilesAcross) * static_cast<size_t>(m_tilesDown), nullptr);
    m_sizeKnown = true;
}

void Zeb2DImage::detachTiles() {
    for (auto it = m_tiles.rbegin(); it != m_tiles.rend(); ++it) {
        ZebTile* tile = *it;
        *it = nullptr;
        if (!tile)
            continue;
        tile->setOwner(nullptr);
        if (m_holdAllTiles && tile->removeReference())
            delete tile;
    }
    m_tiles.clear();
    for (ZebTile* tile : m_retiredTiles)
        tile->setOwner(nullptr);
    m_retiredTiles.clear();
}

void Zeb2DImage::initFromOp() {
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
    if (m_tileId->width != w || m_tileId->height != h) {
        char text[200];
        snprintf(text, sizeof text,
                 "Zeb2DImage error: its size (%d,%d) does not match its resolution (%d,%d)", w, h,
                 m_tileId->width, m_tileId->height);
        throw ZebError(3, text, "Zeb2DImage.cpp", 371);
    }
    const ZebPixelRect origin = info.origin();
    int32_t tw = origin.width == 0 ? w : origin.width;
    int32_t th = origin.height == 0 ? h : origin.height;
    if (tw > ZebBaseLayerSettings::maxTileWidth)
        tw = ZebBaseLayerSettings::maxTileWidth;
    if (th > ZebBaseLayerSettings::maxTileHeight)
        th = ZebBaseLayerSettings::maxTileHeight;
    if (tw <= 0 || th <= 0) {
        // Neither the op nor the size gives a tile size to start from.
        char text[160];
        snprintf(text, sizeof text,
                 "Zeb2DImage error: the op gives no tile size (%d,%d) for its size (%d,%d)",
                 origin.width, origin.height, w, h);
        ZEB_THROW(3, text);
    }
    if (tw < ZebBaseLayerSettings::minTileWidth)
        tw = ((ZebBaseLayerSettings::minTileWidth - 1) / tw + 1) * tw;
    if (th < ZebBaseLayerSettings::minTileHeight)
        th = ((ZebBaseLayerSettings::minTileHeight - 1) / th + 1) * th;

    ZebDataOrgPtr org = info.dataOrg();
    if (tw != origin.width || th != origin.height) {
        ZebDataOrgPtr candidate = org->withTileSize(tw, th);
        if (m_op->acceptsDataOrg(candidate, m_resolution))
            org = candidate;
    }
    auto reduce = [](int32_t o, int32_t t) {
        return o > 0 ? ((o - 1) % t) - t + 1 : -((-static_cast<int64_t>(o)) % t);
    };
    const int32_t rx = static_cast<int32_t>(reduce(origin.x, tw));
    const int32_t ry = static_cast<int32_t>(reduce(origin.y, th));

    // The previous grid's tiles are detached, so that none of them later
    // calls into this image for a cell of the old grid.
    detachTiles();
    m_rect = ZebPixelRect(0, 0, w, h);
    m_dataOrg = org->cloneWithOrigin(rx, ry);
    makeGrid();
}

// ---- diagnostics and error conversion ----

void Zeb2DImage::outOfRange(const char* what, int32_t column, int32_t row, bool withAddress) const {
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
    auto number = [&](int32_t n) {
        snprintf(value, sizeof value, "%d", n);
        return std::string(value);
    };
    line("\n    origin:         (", number(m_rect.x) + "," + number(m_rect.y) + ")");
    line("\n    width  (pixels): ", number(m_rect.width));
    line("\n    height (pixels): ", number(m_rect.height));
    line("\n    width  (tiles):  ", number(m_tilesAcross));
    line("\n    height (tiles):  ", number(m_tilesDown));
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

void Zeb2DImage::retire(ZebTile*& slot) {
    m_retiredTiles.push_back(slot);
    slot = nullptr;
}

ZebTilePtr Zeb2DImage::takeLiveTile(int32_t column, int32_t row) {
    ZebTile*& slot = entry(column, row);
    if (!slot)
        return ZebTilePtr();
    if (!slot->addReferenceUnlessZero()) {
        retire(slot);
        return ZebTilePtr();
    }
    ZebTilePtr tile(slot);
    tile->removeReference(); // the pointer's reference stays; never the last
    return tile;
}

ZebTilePtr Zeb2DImage::findLiveTile(int32_t column, int32_t row) {
    ContainerLockScope containerLock(m_containerLock);
    return guarded([&] { return cellText("findTile", column, row); },
                   [&]() -> ZebTilePtr {
                       if (!inGrid(column, row))
                           return ZebTilePtr();
                       return takeLiveTile(column, row);
                   });
}

ZebTile* Zeb2DImage::findTile(int32_t column, int32_t row) {
    ContainerLockScope containerLock(m_containerLock);
    return guarded([&] { return cellText("findTile", column, row); },
                   [&]() -> ZebTile* {
                       if (!inGrid(column, row)) {
                           outOfRange("findTile", column, row, true);
                           return nullptr;
                       }
                       return entry(column, row);
                   });
}

ZebTilePtr Zeb2DImage::createTile(int32_t column, int32_t row) {
    ContainerLockScope containerLock(m_containerLock);
    return guarded([&] { return cellText("createTile", column, row); },
                   [&]() -> ZebTilePtr {
                       if (!inGrid(column, row)) {
                           outOfRange("createTile", column, row, true);
                           return ZebTilePtr();
                       }
                       if (ZebTilePtr existing = takeLiveTile(column, row))
                           return existing;
                       if (!m_container) {
                           ZebTilePtr tile(new ZebTile(m_dataOrg, ZebTileId(column, row, nullptr)));
                           insertTile(tile.get());
                           return tile;
                       }
                       return ZebTilePtr(m_container->createTile(this, column, row));
                   });
}

void Zeb2DImage::insertTile(ZebTile* tile) {
    const int32_t column = tile ? tile->tileId().column : 0;
    const int32_t row = tile ? tile->tileId().row : 0;
    ContainerLockScope containerLock(m_containerLock);
    guarded([&] { return cellText("insertTile", column, row); },
            [&] {
                if (!tile)
                    ZEB_THROW(4, "Argument is a NULL pointer");
                if (!inGrid(column, row)) {
                    outOfRange("insertTile", column, row, false);
                    return;
                }
                if (column == m_tilesAcross - 1 || row == m_tilesDown - 1) {
                    ZebPixelRect cut;
                    m_rect.intersect(tile->rect(), cut);
                    tile->setRect(cut);
                }
                ZebTile*& slot = entry(column, row);
                tile->setOwner(this);
                if (slot == tile)
                    return; // already in place, and held once when holding
                // A tile this one replaces no longer reports to the image (it
                // may outlive it) and loses the image's reference, which the
                // map would otherwise never give back.
                // A replaced tile whose count reached 0 is being destroyed
                // (held tiles never reach 0 in the map): it is left alone
                // and still reports to the image.
                ZebTile* replaced = slot;
                if (replaced && replaced->referenceCountValue() <= 0) {
                    retire(slot);
                    replaced = nullptr;
                }
                slot = tile;
                if (m_holdAllTiles)
                    tile->addReference();
                if (replaced) {
                    replaced->setOwner(nullptr);
                    if (m_holdAllTiles && replaced->removeReference())
                        delete replaced;
                }
            });
}

ZebTilePtr Zeb2DImage::getTile(int32_t column, int32_t row) {
    // Held while the tile is computed: another thread asking for the same
    // tile waits for it instead of computing it again.
    ContainerLockScope containerLock(m_containerLock);
    if (!inGrid(column, row)) {
        outOfRange("getTile", column, row, true);
        return ZebTilePtr();
    }
    ZebTilePtr tile = createTile(column, row);
    if (!tile || tile->testFlags(ZebRenderedItem::COMPUTED))
        return tile;
    if (!m_op && m_container) {
        guarded(
            [&] {
                return cellText("getTile", column, row) + " calling _container->createOp(this)";
            },
            [&] { m_container->createOp(this); });
    }
    if (m_op) {
        guarded(
            [&] {
                char text[64];
                snprintf(text, sizeof text, " calling _op->getTile(t,%d)", m_resolution);
                return cellText("getTile", column, row) + text;
            },
            [&] { m_op->getTile(tile, m_resolution); });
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
    if (m_container && !m_noProgress)
        m_container->workDone(1);
    return tile;
}

void Zeb2DImage::discardReference(ZebRenderedItem* item) {
    ContainerLockScope containerLock(m_containerLock);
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
            if (!inGrid(column, row)) {
                std::cout << "OUT OF RANGE -- discardReference " << reinterpret_cast<intptr_t>(item)
                          << " " << column << " " << row << " " << m_tilesAcross << " "
                          << m_tilesDown << std::endl;
                return;
            }
            ZebTile*& slot = entry(column, row);
            if (slot == tile) {
                slot = nullptr;
                return;
            }
            // A tile taken out of the map while dying: the cell's present
            // tile is a fresh one and stays.
            for (auto it = m_retiredTiles.begin(); it != m_retiredTiles.end(); ++it) {
                if (*it == tile) {
                    m_retiredTiles.erase(it);
                    return;
                }
            }
            std::cout << "Invalid tile in Zeb2DImage::discardReference" << std::endl;
        });
}

void Zeb2DImage::setHoldAllTiles(bool hold) {
    ContainerLockScope containerLock(m_containerLock);
    if (hold == m_holdAllTiles)
        return;
    for (TileIterator it(this, m_rect); !it.done(); it.next()) {
        ZebTile*& slot = entry(it.column(), it.row());
        ZebTile* tile = slot;
        if (!tile)
            continue;
        if (hold) {
            if (!tile->addReferenceUnlessZero())
                retire(slot); // dying: it cannot be held any more
        } else if (tile->removeReference()) {
            delete tile; // its destructor clears the entry
        }
    }
    m_holdAllTiles = hold;
}

// ---- reading pixels ----

void Zeb2DImage::computeInto(const ZebRectBufferPtr& target) {
    if (!m_op && m_container)
        m_container->createOp(this);
    NoProgressScope scope(m_noProgress);
    if (m_op)
        m_op->process(target, m_resolution);
    else if (m_container)
        m_container->genRect(this, target);
}

bool Zeb2DImage::fillRWBuffer(const ZebRectBufferPtr& buffer, bool copyAllowed) {
    ContainerLockScope containerLock(m_containerLock);
    const ZebPixelRect request = buffer->rect();
    const std::string tme = rectText("tme", request);
    int32_t c = 0;
    int32_t r = 0;
    const bool oneTile = m_dataOrg && m_dataOrg->isOneTile(request, c, r);
    ZebTilePtr held; // the tile of step 1, kept until the fill returns

    // Step 1: hand a computed tile's memory over to the buffer.
    const bool handedOver =
        guarded([&] { return "fillRWBuffer() in \"while (!me->isAllocated( )) loop\" " + tme; },
                [&]() -> bool {
                    const ZebDataBufferPtr& memory = buffer->dataBuffer();
                    const bool unallocated =
                        !memory || (!memory->data() && memory->referenceCountValue() == 1);
                    if (!unallocated || !oneTile)
                        return false;
                    if (ZebTile* found = findTile(c, r); found && found->referenceCount() > 1)
                        return false;
                    held = createTile(c, r);
                    if (!held || !buffer->dataOrg() ||
                        !buffer->dataOrg()->isCompatible(*held->dataOrg(), false))
                        return false;
                    const int64_t inTile = int64_t{held->byteOffset()} +
                                           held->dataOrg()->byteOffset(request.x - held->rect().x,
                                                                       request.y - held->rect().y);
                    const int64_t inBuffer =
                        int64_t{buffer->byteOffset()} + buffer->dataOrg()->byteOffset(0, 0);
                    if (inTile != inBuffer || held->referenceCount() > 2)
                        return false;
                    held = getTile(c, r);
                    if (!held || held->referenceCount() > 2)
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
    bool canFill = false;
    const bool computedDirectly =
        guarded([&] { return "fillRWBuffer() in \"if one tile and can fill directly\" " + tme; },
                [&]() -> bool {
                    if (m_op)
                        canFill = m_op->acceptsBuffer(view, m_resolution);
                    else if (m_container)
                        canFill = m_container->acceptsBuffer(view);
                    if (!oneTile || !canFill)
                        return false;
                    ZebTilePtr t2 = createTile(c, r);
                    if (!t2)
                        return false;
                    int32_t holders = t2->referenceCount();
                    if (t2 == held)
                        --holders;
                    if (t2->testFlags(ZebRenderedItem::COMPUTED) || holders > 2)
                        return false;
                    computeInto(view);
                    t2->clearDependencies();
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
                [&] {
                    // A cell outside the image has no tile and nothing to give.
                    ZebTilePtr t3 = getTile(c, r);
                    if (t3)
                        view->copyFrom(*t3, view->rect());
                });
        return true;
    }

    // Step 4: several tiles, copying the computed ones and computing the rest
    // straight into the buffer.
    std::string state = "Unknown";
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
                if (tt->testFlags(ZebRenderedItem::COMPUTED) || tt->referenceCount() > 2 ||
                    !canFill) {
                    char text[64];
                    snprintf(text, sizeof text, "Yes, tile_x=%d tile_y=%d", it.column(), it.row());
                    state = text;
                    tt = it.getTile();
                    if (tt)
                        view->copyFrom(*tt, request);
                    return;
                }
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
    ContainerLockScope containerLock(m_containerLock);
    TileIterator it(this, rect);
    if (it.done())
        return ZebRectBufferPtr();
    int32_t c = 0;
    int32_t r = 0;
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
            ZebRectBufferPtr result(
                new ZebRectBuffer(m_dataOrg->withTileSize(rect.width, rect.height), rect.x, rect.y,
                                  rect.width, rect.height, nullptr, true));
            fillRWBuffer(result->subBuffer(m_rect), true);
            return result;
        });
}
