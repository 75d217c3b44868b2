/*
 * Holds the attributes of an image output (coordinate space, color space and default data
 * organization) and the container of images and tiles made for it. The setters replace the
 * container, because its tiles were made under the old attributes. Readers such as getTile first
 * call updateIfOutOfDate and then use the members, with a test of the status where a result
 * depends on it. Tile lookups and buffer fills go to the container, and calls that may start a
 * computation keep their own reference to it, since the computation can replace it.
 */
#include "ZebImageStreamData.h"

#include "ZebColorSpace.h"
#include "ZebImageRequestDesc.h"
#include "ZebOutputConnectionPoint.h"
#include "ZebTransform.h"
#include "ZebXySimpleRegion.h"

#include "ZebBaseLayerSettings.h"
#include "ZebCoreMiscFunctions.h"
#include "ZebError.h"
#include "ZebRectBuffer.h"
#include "ZebRenderedItemContainer.h"

#include "VxcTypeName.h"

#include <iostream>
#include <typeinfo>

ZebImageStreamData::ZebImageStreamData(ZebOutputConnectionPoint* owner) : ZebStreamData(owner) {}

ZebImageStreamData::~ZebImageStreamData() {
    m_colorSpace.release();
    m_defaultDataOrg.release();
    m_coordSpace.release();
    m_tileContainer.release();
}

void ZebImageStreamData::setTileContainer(const ZebVectorTileContainerPtr& container) {
    m_tileContainer = container;
    // The container is told to hold its tiles according to caching(), whatever it was constructed
    // with; resetCache does the same.
    if (m_tileContainer)
        m_tileContainer->setHoldAllTiles(caching());
}

// Swaps in an empty container and does not clear the old one, so a call still holding the old
// container can finish with it.
void ZebImageStreamData::resetCache() {
    ZebVectorTileContainerPtr fresh(
        new ZebVectorTileContainer<ZebTileId>(owner(), ZebBaseLayerSettings::holdAllTiles));
    m_tileContainer = fresh;
    m_tileContainer->setHoldAllTiles(caching());
}

// ---- setters ----

void ZebImageStreamData::setDefaultDataOrg(const ZebDataOrgPtr& org) {
    m_defaultDataOrg = org;
    resetCache();
}

void ZebImageStreamData::setPrecision(ZebDataType type) {
    // Without a data organization there is nothing to derive from: the member stays null and only
    // the cache is reset.
    setDefaultDataOrg(m_defaultDataOrg ? m_defaultDataOrg->withDataType(type) : ZebDataOrgPtr());
}

void ZebImageStreamData::setLayout(ZebLayout layout) {
    if (!m_defaultDataOrg) {
        resetCache();
        return;
    }
    const ZebDataOrg& org = *m_defaultDataOrg;
    // Builds a new organization that differs only in layout; tile size, data type and band count
    // carry over.
    setDefaultDataOrg(ZebDataOrgPtr(new ZebSimpleDataOrg(org.tileWidth(), org.tileHeight(),
                                                         org.dataType(), org.numBands(), layout)));
}

void ZebImageStreamData::setCoordSpace(const VxcSmartPtr<ZebXyCoordSpace>& space) {
    m_coordSpace = space;
    resetCache();
}

void ZebImageStreamData::setBandsAndColorSpace(int32_t bands,
                                               const ConstVxcSmartPtr<ZebColorSpace>& color) {
    m_colorSpace = color;
    // The band count is kept in the data organization, so it is dropped when none has been set.
    if (m_defaultDataOrg)
        m_defaultDataOrg = m_defaultDataOrg->withBands(bands);
    resetCache();
}

// Takes a complete set of attributes at once, so the cache is reset once and not once for each
// value.
void ZebImageStreamData::setAttributes(bool status, const VxcSmartPtr<ZebXyCoordSpace>& space,
                                       const ConstVxcSmartPtr<ZebColorSpace>& color,
                                       const ZebDataOrgPtr& org) {
    m_coordSpace = space;
    m_colorSpace = color;
    m_defaultDataOrg = org;
    resetCache();
    setStatusOK(status);
    // Cleared even when status is false, so a failed setup is remembered and readers do not start
    // it again.
    setOutOfDate(false);
}

// ---- readers ----

VxcSmartPtr<ZebXyCoordSpace> ZebImageStreamData::getCoordSpace() {
    // The update may fill in the members, so it has to come before they are read. The result can
    // still be null, as the status is not tested here.
    updateIfOutOfDate();
    return m_coordSpace;
}

ZebDataOrgPtr ZebImageStreamData::getDefaultDataOrg() {
    updateIfOutOfDate();
    return m_defaultDataOrg;
}

ConstVxcSmartPtr<ZebColorSpace> ZebImageStreamData::getColorSpace() {
    updateIfOutOfDate();
    return m_colorSpace;
}

ZebDataOrgPtr ZebImageStreamData::getDataOrg(const ZebXyRegion& region) {
    updateIfOutOfDate();
    // Asking for the organization creates the image for this region if there is none yet.
    Zeb2DImage* image = get2DImage(region);
    return image ? image->dataOrg() : ZebDataOrgPtr();
}

int32_t ZebImageStreamData::numBands() {
    updateIfOutOfDate();
    // A count of -1 stands for a bad status or a missing organization.
    if (!status() || !m_defaultDataOrg)
        return -1;
    return m_defaultDataOrg->numBands();
}

ZebDataType ZebImageStreamData::commonPrecision() {
    updateIfOutOfDate();
    if (!status() || !m_defaultDataOrg)
        return ZebDataType::ERROR;
    return m_defaultDataOrg->dataType();
}

// Does not bring the data up to date, so callers do that first. The pointer is not counted, and a
// caller that goes on to compute must hold the image itself.
Zeb2DImage* ZebImageStreamData::get2DImage(const ZebXyRegion& region) {
    if (!m_tileContainer)
        return nullptr;
    // The region in the id picks the image, so the tile position is simply 0, 0.
    return m_tileContainer->findOrCreate2DImage(ZebTileId(0, 0, &region));
}

// Counted under the image's map lock: a worker may drop the tile's
// last other reference at any moment.
VxcSmartPtr<ZebTile> ZebImageStreamData::findTile(const ZebTileId& id) {
    return m_tileContainer ? m_tileContainer->findCountedTile(id) : VxcSmartPtr<ZebTile>();
}

// Unlike findTile, this updates first and adds the tile when it is absent.
VxcSmartPtr<ZebTile> ZebImageStreamData::createTile(const ZebTileId& id) {
    updateIfOutOfDate();
    return m_tileContainer ? m_tileContainer->findOrCreateCountedTile(id) : VxcSmartPtr<ZebTile>();
}

// Prints NULL for a missing transform, but the owner must be set, because its name is printed too.
void ZebImageStreamData::reportBadStatus(const char* operation) const {
    ZebTransform* transform = ownerTransform();
    std::cout << "Bad status (" << operation << ") in "
              << (transform ? transform->label() : std::string("NULL")) << ":" << owner()->name()
              << std::endl;
}

VxcSmartPtr<ZebTile> ZebImageStreamData::getTile(const ZebTileId& id) {
    updateIfOutOfDate();
    if (!status()) {
        reportBadStatus("getTile");
        return VxcSmartPtr<ZebTile>();
    }
    // Held for the call: the computation may replace the cache.
    ZebVectorTileContainerPtr container = m_tileContainer;
    return container->getTile(id);
}

// Fills the buffer from the image at the region's resolution, or at the maximum resolution without
// a region. A false result means nothing was filled because of a bad status or a missing image or
// resolution, or it comes from the container's own fill.
bool ZebImageStreamData::fillRWBuffer(const ZebRectBufferPtr& buffer, const ZebXyRegion* region,
                                      bool copy) {
    updateIfOutOfDate();
    if (!status()) {
        reportBadStatus("fillRWBuffer");
        return false;
    }
    if (!region)
        return fillRWBufferAtMaxRes(buffer, copy);
    const ZebPixelRect rect = region->pixelRect();
    ZebVectorTileContainerPtr container = m_tileContainer;
    Zeb2DImage* image = get2DImage(*region);
    // Covers a missing container as well, since get2DImage then returns null; the container is
    // therefore present below.
    if (!image)
        return false;
    // Keeps the image alive during the fill, even if the cache that owns it is replaced.
    Zeb2DImagePtr heldImage(image);
    if (rect == buffer->rect())
        return container->fillRWBuffer(image, buffer, copy);
    // Only the part of the buffer under the region is filled. With a 100 by 100 buffer and a 10 by
    // 10 region, the container gets a sub-buffer for those 10 by 10 pixels.
    return container->fillRWBuffer(image, buffer->subBuffer(rect), copy);
}

bool ZebImageStreamData::fillRWBufferAtMaxRes(const ZebRectBufferPtr& buffer, bool copy) {
    updateIfOutOfDate();
    if (!status()) {
        reportBadStatus("fillRWBuffer");
        return false;
    }
    if (!m_coordSpace)
        return false;
    uint32_t width = 0;
    uint32_t height = 0;
    m_coordSpace->getMaxResolution(width, height);
    // A zero width means any resolution is available, so there is no maximum to fill at.
    if (width == 0)
        return false;
    ZebVectorTileContainerPtr container = m_tileContainer;
    Zeb2DImage* image =
        container->get2DImage(static_cast<int32_t>(width), static_cast<int32_t>(height));
    if (!image)
        return false;
    Zeb2DImagePtr heldImage(image);
    // The whole buffer is passed on, since there is no region to cut it down to.
    return container->fillRWBuffer(image, buffer, copy);
}

VxcSmartPtr<ZebXyRegion> ZebImageStreamData::getMaxResRegion() {
    updateIfOutOfDate();
    // Both sizes start at zero, so a missing coordinate space leads to the same error 127 as a
    // space without a maximum resolution.
    uint32_t width = 0;
    uint32_t height = 0;
    if (m_coordSpace)
        m_coordSpace->getMaxResolution(width, height);
    if (width == 0 || height == 0)
        ZEB_THROW(127, "There is no max resolution to get -- any resolution is available");
    VxcSmartPtr<ZebXyRegion> region(new ZebXySimpleRegion(m_coordSpace));
    region->selectResolution(width, height);
    return region;
}

void ZebImageStreamData::generateDependencies(ZebRenderedItemContainer* items) {
    if (!items)
        ZEB_THROW(4, "NULL pointer passed to ZebImageStreamData::generateDependencies");
    updateIfOutOfDate();
    if (!status())
        return;
    // Leave before getMaxResRegion is called, as it would throw without a coordinate space.
    if (!m_coordSpace || m_coordSpace->xDimension().numResolutions() == 0) {
        std::cout << "No available resolutions" << std::endl;
        return;
    }
    // The whole image at its maximum resolution becomes the request, with no output named in it.
    VxcSmartPtr<ZebDataDesc> request(new ZebImageRequestDesc(getMaxResRegion(), nullptr));
    generateDependencies(items, request);
}

// Adds the tiles that cover the region to items and generates the dependencies of each. A bad
// status or a missing image adds nothing and throws no error.
void ZebImageStreamData::generateDependencies(const ZebXyRegion& region,
                                              ZebRenderedItemContainer* items) {
    if (!items)
        ZEB_THROW(4, "NULL pointer passed to ZebImageStreamData::generateDependencies");
    updateIfOutOfDate();
    if (!status())
        return;
    ZebDataOrgPtr org = getDataOrg(region);
    if (!org)
        return;
    // Taken once, so the whole loop works on one container even if the member is replaced
    // meanwhile.
    ZebVectorTileContainerPtr container = m_tileContainer;
    ZebXyRegion::Iterator tiles(region.createIterator(*org));
    for (; !tiles.done(); tiles.next()) {
        ZebTileId id(0, 0, nullptr);
        tiles.current(id);
        // The counted pointer keeps the tile alive through both calls below, which receive a plain
        // pointer.
        ZebTilePtr tile = container->findOrCreateCountedTile(id);
        if (!tile)
            continue;
        items->add(tile.get());
        ZebStreamData::generateDependencies(tile.get());
    }
}

// ---- print ----

void ZebImageStreamData::print(std::ostream& out, const char* prefix) const {
    const char* p = prefix ? prefix : "";
    const std::string indent = std::string(p) + "             ";
    ZebStreamData::print(out, prefix);
    out << "\n" << p;
    // The attributes appear only when they are valid and current; the tile maps are printed in
    // either case.
    if (status() && !outOfDate()) {
        const ZebXyCoordSpace::Resolution selected =
            m_coordSpace ? m_coordSpace->selectedResolution() : ZebXyCoordSpace::Resolution();
        out << "selected-pixel-width:  " << selected.x.samples() << "\n" << p;
        out << "selected-pixel-height: " << selected.y.samples() << "\n" << p;
        out << "color space: ";
        if (m_colorSpace)
            m_colorSpace->write(out);
        else
            out << "NULL";
        out << "\n" << p;
        // Missing values print as the same markers the readers return: -1 bands here, and ERROR as
        // the precision below.
        out << "num-bands:   " << (m_defaultDataOrg ? m_defaultDataOrg->numBands() : -1) << "\n"
            << p;
        out << "precision:   "
            << (m_defaultDataOrg ? m_defaultDataOrg->dataType().name() : ZebDataType::ERROR.name())
            << "\n"
            << p;
        if (m_coordSpace) {
            const ZebValue& w = m_coordSpace->xDimension().extent().width();
            const ZebValue& h = m_coordSpace->yDimension().extent().width();
            out << "coord-space: " << w.value() << " " << ZebGetUnitName(w.unit()) << " X "
                << h.value() << " " << ZebGetUnitName(h.unit()) << "\n"
                << p;
            out << "             resolutions: ";
            for (size_t i = 0; i < m_coordSpace->numResolutions(); ++i) {
                // The first resolution follows the label, and each later one starts a new line
                // with the prefix repeated.
                if (i > 0)
                    out << "\n" << p << "                          ";
                out << m_coordSpace->resolution(i);
            }
            out << "\n" << p;
        } else {
            out << "coord-space: NULL\n" << p;
        }
    }
    out << "tile-maps:   ";
    if (m_tileContainer)
        m_tileContainer->printImages(out, indent);
    out << std::endl;
}
