/*
 * Stores the tiles of one output connection point, grouped into tiled images that are created on
 * demand, and links those images back to the transform that computes their contents. A tile
 * request finds or creates the image under m_lock and then works on the image, whose op comes from
 * the transform; computeTile, genRect and genTile instead pass the work to the transform itself.
 * Methods call one another while holding m_lock, so it has to be re-entrant. m_generation changes
 * whenever the images are dropped, which ends the iterators made before.
 */
#include "ZebVectorTileContainer.h"

#include "ZebImageOutputCP.h"
#include "ZebImageRequestDesc.h"
#include "ZebRenderContext.h"
#include "ZebRenderLocalStorage.h"
#include "ZebTransform.h"
#include "ZebXySimpleRegion.h"

#include "ZebBaseLayerSettings.h"
#include "ZebCoreMiscFunctions.h"
#include "ZebError.h"

#include "VxcTypeName.h"

#include <cinttypes>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <typeinfo>

// Installing an op in an image after its construction belongs with the
// containers that do it (createOp below).
void Zeb2DImage::setOp(const ZebImageOpPtr& op) {
    VxcMutexLock lock(m_mapLock);
    // Replacing no op by no op returns before initFromOp, so the image keeps its present setup.
    // Clearing an existing op does run it.
    if (!op && !m_op)
        return;
    m_op = op;
    initFromOp();
}

namespace {

// Makes a pointer print as a decimal number, where streaming the pointer itself would use the
// library's own pointer format.
intptr_t decimalAddress(const void* p) {
    return reinterpret_cast<intptr_t>(p);
}

bool inGridOf(const Zeb2DImage& image, const ZebTileId& id) {
    return id.column >= 0 && id.row >= 0 && id.column < image.tilesAcross() &&
           id.row < image.tilesDown();
}

} // namespace

// ---- Iterator ----

ZebVectorTileContainer<ZebTileId>::Iterator::Iterator(ZebVectorTileContainer* container,
                                                      bool createMissing,
                                                      const VxcSmartPtr<ZebXyRegion>& region)
    : m_container(container), m_region(region), m_createMissing(createMissing) {
    // The generation and the images are read under one lock, so the iterator cannot pair an old
    // list with a new generation.
    VxcMutexLock guard(m_container->m_lock);
    m_generation = m_container->m_generation;
    // In this mode the iterator covers the whole grid of one image, found or created for the
    // region's size. An image without tiles makes it done from the start.
    if (m_createMissing) {
        if (!m_region)
            ZEB_THROW(124, "Null region provided to Iterator");
        m_image = m_container->findOrCreate2DImage(ZebTileId(0, 0, m_region.get()));
        m_done = !m_image || m_image->tilesAcross() <= 0 || m_image->tilesDown() <= 0;
        if (m_image)
            m_images.emplace_back(m_image);
        return;
    }
    // The copied pointers are counted, so the images outlive a release by the container during the
    // walk. Images created afterwards are not visited, and the region plays no part in this mode.
    for (auto& entry : m_container->m_images)
        m_images.push_back(entry.second);
    m_position = 0;
    m_image = m_images.empty() ? nullptr : m_images.front().get();
    skipToExisting();
}

ZebVectorTileContainer<ZebTileId>::Iterator::~Iterator() = default;

bool ZebVectorTileContainer<ZebTileId>::Iterator::invalidated() const {
    return m_container->m_generation != m_generation;
}

// Moves to the first existing tile at or after the present cell, row by row and then image by
// image. The present cell itself counts, so next must step past it before calling this. When
// nothing is left, m_position equals the number of images, which is what done tests.
void ZebVectorTileContainer<ZebTileId>::Iterator::skipToExisting() {
    while (m_position < m_images.size()) {
        Zeb2DImage* image = m_images[m_position].get();
        // The column is reset in the loop's step and not at its start, so that the first row
        // resumes at the column where the walk stood.
        for (; m_row < image->tilesDown(); ++m_row, m_column = 0) {
            for (; m_column < image->tilesAcross(); ++m_column) {
                if (image->findTile(m_column, m_row)) {
                    m_image = image;
                    return;
                }
            }
        }
        ++m_position;
        m_column = 0;
        m_row = 0;
    }
    m_image = nullptr;
}

// The raw pointer returned is kept alive by m_current, so it is good only until the following call
// of current or next, unless the caller counts the tile too. Without m_createMissing the result
// can be null, if the tile was removed after the iterator reached it.
ZebRenderedItem* ZebVectorTileContainer<ZebTileId>::Iterator::current() const {
    ZebTilePtr tile;
    if (m_image && !done()) {
        tile = m_image->findCountedTile(m_column, m_row);
        if (!tile && m_createMissing)
            tile = m_image->createTile(m_column, m_row);
    }
    m_current = tile;
    return tile.get();
}

void ZebVectorTileContainer<ZebTileId>::Iterator::next() {
    // The reference is dropped even if the walk is over, so a finished iterator does not keep its
    // last tile alive.
    m_current = ZebTilePtr();
    if (done() || !m_image)
        return;
    // Columns run fastest: a grid 3 across and 2 down is visited as (0,0), (1,0), (2,0), (0,1),
    // (1,1), (2,1), written column first.
    if (++m_column >= m_image->tilesAcross()) {
        m_column = 0;
        ++m_row;
    }
    if (m_createMissing) {
        if (m_row >= m_image->tilesDown())
            m_done = true;
        return;
    }
    if (m_row >= m_image->tilesDown()) {
        ++m_position;
        m_column = 0;
        m_row = 0;
    }
    skipToExisting();
}

bool ZebVectorTileContainer<ZebTileId>::Iterator::done() const {
    // Tested first in both modes: once the container has dropped its images, the walk ends instead
    // of going on over detached ones.
    if (invalidated())
        return true;
    if (m_createMissing)
        return m_done;
    return m_position >= m_images.size();
}

// ---- construction ----

ZebVectorTileContainer<ZebTileId>::ZebVectorTileContainer(ZebOutputConnectionPoint* owner,
                                                          bool holdAllTiles)
    : ZebTileContainer<ZebTileId>(owner), m_outputOwner(owner), m_holdAllTiles(holdAllTiles) {}

ZebVectorTileContainer<ZebTileId>::~ZebVectorTileContainer() {
    VxcMutexLock guard(m_lock);
    // Holding is switched off while the images are still in the map, so that they can give up
    // their references to the tiles before they are released.
    if (m_holdAllTiles)
        setHoldAllTiles(false);
    releaseImages();
}

void ZebVectorTileContainer<ZebTileId>::releaseImages() {
    // Detached first, so that no image calls back into the container while
    // it goes.
    std::map<ZebTileId, Zeb2DImagePtr> images;
    // Takes no lock itself, so callers must hold m_lock. After the swap, a lookup made by code
    // that runs during the release finds an empty map.
    images.swap(m_images);
    ++m_generation;
    // An image somebody else still counts lives on after this, so its pointer to the container has
    // to be cleared.
    for (auto& entry : images)
        entry.second->setContainer(nullptr);
    images.clear();
}

// ---- the owner ----

ZebTransform* ZebVectorTileContainer<ZebTileId>::ownerTransform() const {
    return m_outputOwner ? m_outputOwner->owner() : nullptr;
}

int32_t ZebVectorTileContainer<ZebTileId>::ownerOutputIndex() const {
    ZebTransform* transform = ownerTransform();
    return transform ? transform->findOutputIndex(m_outputOwner) : 0;
}

// Gives null both when there is no owner and when the owner is another kind of connection point;
// callers must test for it.
ZebImageOutputCP* ZebVectorTileContainer<ZebTileId>::ownerImageOutputCP() const {
    return dynamic_cast<ZebImageOutputCP*>(m_outputOwner);
}

// Builds "name:label:class" for trace output, with NULL standing in for a missing part, so it
// works without an owner as well.
std::string ZebVectorTileContainer<ZebTileId>::ownerText() const {
    std::string text = m_outputOwner ? m_outputOwner->name() : std::string("NULL");
    ZebTransform* transform = ownerTransform();
    text += ":";
    text += transform ? transform->label() : std::string("NULL");
    text += ":";
    text += transform ? transform->className() : std::string("NULL");
    return text;
}

std::string ZebVectorTileContainer<ZebTileId>::description() const {
    std::string text = "ZebVectorTileContainer<";
    text += ZebDemangledName(vxcTypeName(typeid(ZebTileId)));
    text += "> ";
    if (!m_outputOwner)
        return text + "with no owner connection point";
    ZebTransform* transform = ownerTransform();
    text += "owned by connection point named '" + m_outputOwner->name() +
            "' of transform labeled '" + (transform ? transform->label() : std::string("NULL")) +
            "'";
    return text;
}

// Describes a rectangle of an image as a request the transform understands. Only the width and
// height of the id are used, to select the resolution; the column and row do not matter, because
// the rectangle gives the position.
VxcSmartPtr<ZebImageRequestDesc>
ZebVectorTileContainer<ZebTileId>::requestFor(const ZebTileId& id, const ZebPixelRect& rect) const {
    ZebImageOutputCP* point = ownerImageOutputCP();
    if (!point)
        ZEB_THROW(4, description() + " cannot compute without an image output connection point");
    // A clone is used because selecting a resolution changes the coordinate space, and the
    // connection point's own must stay as it is.
    VxcSmartPtr<ZebXyCoordSpace> space = point->getCoordSpace()->cloneXy();
    space->selectResolution(static_cast<uint32_t>(id.width), static_cast<uint32_t>(id.height));
    VxcSmartPtr<ZebXyRegion> region(new ZebXySimpleRegion(space, rect));
    return VxcSmartPtr<ZebImageRequestDesc>(new ZebImageRequestDesc(region, point));
}

// ---- images ----

Zeb2DImage* ZebVectorTileContainer<ZebTileId>::findOrCreate2DImage(const ZebTileId& id) {
    // Held from the lookup to the insertion, so two threads asking for the same id get the same
    // image. Callers pass ids with the column and row of a single tile and expect the image that
    // contains it, so the map's ordering must not tell such ids apart.
    VxcMutexLock guard(m_lock);
    auto found = m_images.find(id);
    if (found != m_images.end())
        return found->second.get();

    ZebTransform* transform = ownerTransform();
    ZebImageOpPtr op;
    if (transform)
        op = transform->createOp(id, ownerOutputIndex());
    Zeb2DImagePtr image;
    // With an op the image is set up from it. Without one, the connection point's default data
    // organization and the size in the id are used, which requires an image output connection
    // point.
    if (op) {
        image = new Zeb2DImage(id, op, this);
    } else {
        ZebImageOutputCP* point = ownerImageOutputCP();
        if (!point)
            ZEB_THROW(4, description() + " cannot make an image without an image output "
                                         "connection point");
        image = new Zeb2DImage(id, point->getDefaultDataOrg(), id.width, id.height, this);
    }
    op.release();
    m_images.emplace(id, image);
    // A new image takes over the current hold setting, since setHoldAllTiles reaches only the
    // images present when it is called.
    if (m_holdAllTiles)
        image->setHoldAllTiles(true);
    if (ZebBaseLayerSettings::tracing(ZEB_TRACE_TILES)) {
        std::cout << "created new 2DImage (X) " << decimalAddress(image.get()) << " for "
                  << (m_outputOwner ? m_outputOwner->name() : std::string("NULL")) << ":"
                  << (transform ? transform->label() : std::string("NULL")) << " " << id
                  << std::endl;
        std::cout << "      img size " << image->width() << " " << image->height() << " "
                  << std::endl;
        print(std::cout);
    }
    return image.get();
}

// Builds a coordinate space and region of the given size just to form the id; cell (0, 0) serves
// as the representative. The container keeps the image, so the caller gets no reference of its
// own.
Zeb2DImage* ZebVectorTileContainer<ZebTileId>::get2DImage(int32_t width, int32_t height) {
    VxcSmartPtr<ZebXyCoordSpace> space(
        new ZebXyCoordSpace(static_cast<uint32_t>(width), static_cast<uint32_t>(height)));
    ZebXySimpleRegion region(space);
    return findOrCreate2DImage(ZebTileId(0, 0, &region));
}

bool ZebVectorTileContainer<ZebTileId>::fillRWBuffer(Zeb2DImage* image,
                                                     const ZebRectBufferPtr& buffer, bool copy) {
    // The extra reference keeps the image alive for the whole call, even if the container releases
    // its images meanwhile.
    Zeb2DImagePtr held(image);
    return held->fillRWBuffer(buffer, copy);
}

size_t ZebVectorTileContainer<ZebTileId>::imageCountForTesting() const {
    VxcMutexLock guard(m_lock);
    return m_images.size();
}

// ---- tiles ----

void ZebVectorTileContainer<ZebTileId>::add(ZebTile* tile) {
    if (!tile)
        ZEB_THROW(4, "ZebVectorTileContainer::add called with a null pointer");
    VxcMutexLock guard(m_lock);
    const ZebTileId& id = tile->tileId();
    Zeb2DImage* image = findOrCreate2DImage(id);
    // A second tile for an occupied cell is an error and not a replacement, since others may still
    // be using the first. The lock is held through the insertion, so no other add can fill the
    // cell after this test.
    if (ZebTile* present = image->findTile(id.column, id.row)) {
        std::ostringstream text;
        ZebTransform* transform = ownerTransform();
        text << "Attempted to add a tile that was already present: " << present->tileId()
             << " in connection point "
             << (m_outputOwner ? m_outputOwner->name() : std::string("NULL")) << " of "
             << (transform ? transform->className() : std::string("NULL")) << " labelled "
             << (transform ? transform->label() : std::string("NULL"));
        ZEB_THROW(180, text.str());
    }
    image->insertTile(tile);
}

// Does not create anything: null means either that there is no image for the id or that its cell
// lies outside the image's grid. The grid test lets callers use the column and row without
// checking them again.
Zeb2DImage* ZebVectorTileContainer<ZebTileId>::findImage(const ZebTileId& id) const {
    VxcMutexLock guard(m_lock);
    auto found = m_images.find(id);
    if (found == m_images.end() || !inGridOf(*found->second, id))
        return nullptr;
    return found->second.get();
}

// The pointer is not counted, so it is good only while something else holds the tile.
// findCountedTile gives the caller a reference of its own.
ZebTile* ZebVectorTileContainer<ZebTileId>::findTile(const ZebTileId& id) {
    VxcMutexLock guard(m_lock);
    Zeb2DImage* image = findImage(id);
    return image ? image->findTile(id.column, id.row) : nullptr;
}

ZebTile* ZebVectorTileContainer<ZebTileId>::findOrCreateTile(const ZebTileId& id) {
    VxcMutexLock guard(m_lock);
    Zeb2DImage* image = findOrCreate2DImage(id);
    // A cell outside the grid has no tile; one made anyway would belong to
    // no image.
    return inGridOf(*image, id) ? image->findOrCreateTile(id.column, id.row) : nullptr;
}

ZebTilePtr ZebVectorTileContainer<ZebTileId>::findCountedTile(const ZebTileId& id) {
    VxcMutexLock guard(m_lock);
    Zeb2DImage* image = findImage(id);
    return image ? image->findCountedTile(id.column, id.row) : ZebTilePtr();
}

ZebTilePtr ZebVectorTileContainer<ZebTileId>::findOrCreateCountedTile(const ZebTileId& id) {
    VxcMutexLock guard(m_lock);
    Zeb2DImage* image = findOrCreate2DImage(id);
    return inGridOf(*image, id) ? image->createTile(id.column, id.row) : ZebTilePtr();
}

void ZebVectorTileContainer<ZebTileId>::removeTile(const ZebTileId& id) {
    VxcMutexLock guard(m_lock);
    Zeb2DImage* image = findImage(id);
    // Counted for the call, so that no other holder's release frees it
    // meanwhile; a tile nobody else counts goes with this reference.
    ZebTilePtr tile = image ? image->findCountedTile(id.column, id.row) : ZebTilePtr();
    if (!tile)
        return;
    // An image that holds all tiles owns one reference to each. discardReference takes the tile
    // out of the image, so that reference has to be given back by hand below, or the tile would
    // stay allocated.
    const bool held = image->holdAllTiles();
    image->discardReference(tile.get());
    // With no owner set, the tile's last release does not come back here to report a tile that is
    // already gone.
    tile->setOwner(nullptr);
    if (held)
        tile->removeReference(); // the image's; never the last while ours is held
}

// An item that is not a tile throws 181, whereas a tile whose image is not in the map is only
// reported on standard output and then ignored.
void ZebVectorTileContainer<ZebTileId>::discardReference(ZebRenderedItem* item) {
    auto* tile = dynamic_cast<ZebTile*>(item);
    if (!tile)
        ZEB_THROW(181, "ZebVectorTileContainer::discardReference was called by a rendered item "
                       "that is not a tile");
    VxcMutexLock guard(m_lock);
    auto found = m_images.find(tile->tileId());
    if (found == m_images.end()) {
        std::cout << "ZebVectorTileContainer::discardReference was called "
                  << "by a tile that was not in the container " << decimalAddress(this) << " "
                  << decimalAddress(tile) << " ";
        tile->print(std::cout);
        std::cout << std::endl;
        return;
    }
    found->second->discardReference(tile);
}

ZebTilePtr ZebVectorTileContainer<ZebTileId>::getTile(const ZebTileId& id) {
    // Counted, because the lock is given up before the tile is computed and the container may drop
    // the image in between.
    Zeb2DImagePtr image;
    {
        VxcMutexLock guard(m_lock);
        image = findOrCreate2DImage(id);
    }
    // Outside the container's lock: the tile is computed under its own, so
    // that other tiles of this output are computed meanwhile.
    return image->getTile(id.column, id.row);
}

void ZebVectorTileContainer<ZebTileId>::setHoldAllTiles(bool hold) {
    VxcMutexLock guard(m_lock);
    // An unchanged setting must not reach the images, so that each change of the flag is passed on
    // to them just once.
    if (hold == m_holdAllTiles)
        return;
    for (auto& entry : m_images)
        entry.second->setHoldAllTiles(hold);
    m_holdAllTiles = hold;
}

void ZebVectorTileContainer<ZebTileId>::invalidateAll() {
    VxcMutexLock guard(m_lock);
    // The order matters. Holding ends first, so the images give up their tile references; then
    // they are released. Restoring the setting afterwards meets an empty map, so it changes only
    // the flag, which images created later take over.
    const bool held = m_holdAllTiles;
    if (held)
        setHoldAllTiles(false);
    releaseImages();
    setHoldAllTiles(held);
}

// Both arguments are ignored: the iterator visits the existing tiles of all images present and
// creates none.
std::unique_ptr<ZebRenderedItemContainer::Iterator>
ZebVectorTileContainer<ZebTileId>::createIterator(int32_t, ZebXyRegion*) {
    return std::make_unique<Iterator>(this, false, VxcSmartPtr<ZebXyRegion>());
}

// The descriptor may be null, which leaves the region null. That is fine for walking existing
// tiles, but with createMissing the iterator's constructor then throws 124. A descriptor of
// another type throws 122 in either mode.
std::unique_ptr<ZebRenderedItemContainer::Iterator>
ZebVectorTileContainer<ZebTileId>::createIterator(bool createMissing,
                                                  const VxcSmartPtr<ZebDataDesc>& descriptor) {
    VxcSmartPtr<ZebXyRegion> region;
    if (descriptor) {
        auto* request = dynamic_cast<ZebImageRequestDesc*>(descriptor.get());
        if (!request)
            ZEB_THROW(122, "The DataDesc for iterating over an output connection point that is an "
                           "image output connection point was not an ZebImageRequestDesc");
        region = request->getRegion();
    }
    return std::make_unique<Iterator>(this, createMissing, region);
}

void ZebVectorTileContainer<ZebTileId>::print(std::ostream& out) const {
    VxcMutexLock guard(m_lock);
    out << "TILE CONTAINER " << decimalAddress(this) << "\n";
    for (const auto& entry : m_images) {
        out << (entry.second ? 1 : 0) << ":";
        if (entry.second) {
            entry.second->print(out);
            out << entry.first << *entry.second->getTileId();
        } else {
            out << entry.first;
        }
        out << "\n";
    }
    out << "-----\n"
        << "TILE CONTAINER END\n";
}

void ZebVectorTileContainer<ZebTileId>::printImages(std::ostream& out,
                                                    const std::string& indent) const {
    VxcMutexLock guard(m_lock);
    for (const auto& entry : m_images) {
        const Zeb2DImage* image = entry.second.get();
        char address[32];
        // Pads to at least eight hexadecimal digits; a 64-bit address needs at most 16, so with
        // the prefix and the terminator it fits the 32 bytes.
        snprintf(address, sizeof address, "0x%08" PRIxPTR, reinterpret_cast<uintptr_t>(image));
        out << address << ": image size " << image->width() << " X " << image->height() << "\n"
            << indent << "            [id: " << entry.first << "] "
            << "\n            " << indent;
        if (image->op())
            out << ZebDemangledName(vxcTypeName(typeid(*image->op())));
        else
            out << " -- no op -- ";
        out << "\n" << indent;
    }
}

// ---- the tiled images' way back to the transform ----

ZebTile* ZebVectorTileContainer<ZebTileId>::createTile(Zeb2DImage* image, int32_t column,
                                                       int32_t row) {
    // The image calls this under its map lock, which keeps a second tile out
    // of the cell; the container's own lock is not needed.
    const ZebTileId* own = image->getTileId();
    // The cell comes from the arguments and the size from the image's own id, so the new tile's id
    // leads back to this image when discardReference looks it up.
    auto* tile =
        new ZebTile(image->dataOrg(), ZebTileId(column, row, own->width, own->height), nullptr);
    image->insertTile(tile);
    return tile;
}

void ZebVectorTileContainer<ZebTileId>::createOp(Zeb2DImage* image) {
    ZebTransform* transform = ownerTransform();
    ZebImageOpPtr op;
    if (transform)
        op = transform->createOp(*image->getTileId(), ownerOutputIndex());
    // Without a transform the op is null, which clears an op the image may have and changes
    // nothing if it has none.
    image->setOp(op);
}

// Lets the transform fill the tile directly. It needs an owner transform, and requestFor also
// needs an image output connection point; either one missing throws 4.
void ZebVectorTileContainer<ZebTileId>::computeTile(const ZebTilePtr& tile) {
    if (!tile)
        ZEB_THROW(4, "NULL pointer passed to ZebVectorTileContainer::computeTile");
    if (ZebBaseLayerSettings::tracing(ZEB_TRACE_TILES)) {
        std::cout << "Resorting to Transform-level computation " << tile->tileId().column << " "
                  << tile->tileId().row << ownerText() << std::endl;
        print(std::cout);
    }
    ZebTransform* transform = ownerTransform();
    if (!transform)
        ZEB_THROW(4, description() + " cannot compute a tile without an owner transform");
    transform->getTile(tile, requestFor(tile->tileId(), tile->rect()));
}

// Like computeTile, but for any rectangle: the buffer supplies the rectangle and the image's id
// the resolution.
void ZebVectorTileContainer<ZebTileId>::genRect(Zeb2DImage* image, const ZebRectBufferPtr& buffer) {
    if (ZebBaseLayerSettings::tracing(ZEB_TRACE_TILES))
        std::cout << "Resorting to Transform-level computation (genRect) " << buffer->rect()
                  << ownerText() << std::endl;
    ZebTransform* transform = ownerTransform();
    if (!transform)
        ZEB_THROW(4, description() + " cannot compute a rectangle without an owner transform");
    transform->genRect(buffer, requestFor(*image->getTileId(), buffer->rect()));
}

void ZebVectorTileContainer<ZebTileId>::genTile(Zeb2DImage* image, const ZebTilePtr& tile) {
    if (ZebBaseLayerSettings::tracing(ZEB_TRACE_TILES))
        std::cout << "Resorting to Transform-level computation (genTile) " << tile->rect()
                  << ownerText() << std::endl;
    ZebTransform* transform = ownerTransform();
    if (!transform)
        ZEB_THROW(4, description() + " cannot compute a tile without an owner transform");
    // The resolution comes from the image's id here and from the tile's in computeTile. For tiles
    // made by createTile the two agree, because the size was copied from the image.
    transform->getTile(tile, requestFor(*image->getTileId(), tile->rect()));
}

bool ZebVectorTileContainer<ZebTileId>::acceptsDataOrg(const ZebDataOrgPtr& org) {
    ZebTransform* transform = ownerTransform();
    ZebImageOutputCP* point = ownerImageOutputCP();
    // Answers false instead of throwing when the transform or the image output connection point is
    // missing, so the caller can ask without checking the owner first.
    return transform && point && transform->isDataOrgCompatible(org, point);
}

bool ZebVectorTileContainer<ZebTileId>::acceptsBuffer(const ZebRectBufferPtr& buffer) {
    ZebTransform* transform = ownerTransform();
    ZebImageOutputCP* point = ownerImageOutputCP();
    return transform && point && transform->isDataOrgCompatible(buffer, point);
}

// Passes progress on to the render context. Progress is optional, so a missing transform, storage
// or context ends the call silently. The count must not be negative, because it is converted to an
// unsigned number.
void ZebVectorTileContainer<ZebTileId>::workDone(int32_t count) {
    ZebTransform* transform = ownerTransform();
    if (!transform)
        return;
    VxcSmartPtr<ZebRenderLocalStorage> storage = transform->getRenderLocalStorage();
    if (!storage)
        return;
    ZebRenderContextPtr context = storage->getRenderContext();
    if (context)
        context->workDone(static_cast<uint32_t>(count));
}
