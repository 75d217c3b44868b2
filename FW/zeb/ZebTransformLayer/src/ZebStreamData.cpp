/*
 * Keeps the status, held error and caching state of the data behind one output connection point,
 * and turns requests for its tiles into dependencies through the transform that owns the point.
 * Status is refreshed lazily: an invalidation marks it out of date, and getStatusError and
 * generateDependencies call updateIfOutOfDate before they look at m_status. With a bad status,
 * generating for a single item throws, while generating for a whole container returns quietly.
 */
#include "ZebStreamData.h"

#include "ZebImageRequestDesc.h"
#include "ZebOutputConnectionPoint.h"
#include "ZebRenderContext.h"
#include "ZebRenderLocalStorage.h"
#include "ZebTileContainer.h"
#include "ZebTransform.h"

#include "ZebCoreMiscFunctions.h"
#include "ZebError.h"
#include "ZebRenderedItem.h"
#include "ZebRenderedItemContainer.h"

#include "VxcTypeName.h"

#include <cinttypes>
#include <cstdio>
#include <ostream>
#include <typeinfo>

namespace {

std::string hexAddress(const void* p) {
    char text[32];
    // Pads to at least eight digits: 0x1a2b gives 00001a2b, while a longer 64-bit address is
    // printed in full.
    snprintf(text, sizeof text, "%08" PRIxPTR, reinterpret_cast<uintptr_t>(p));
    return text;
}

} // namespace

ZebStreamData::ZebStreamData(ZebOutputConnectionPoint* owner) : m_owner(owner) {
    if (!owner)
        ZEB_THROW(4, "NULL ptr passed to ZebStreamData constructor");
}

ZebStreamData::~ZebStreamData() = default;

ZebTransform* ZebStreamData::ownerTransform() const {
    return m_owner->owner();
}

std::string ZebStreamData::className() const {
    return ZebDemangledName(vxcTypeName(typeid(*this)));
}

std::string ZebStreamData::ownerDescription() const {
    ZebTransform* transform = ownerTransform();
    std::string text = m_owner->name() + ":";
    // A destroyed transform clears the owner of its outputs, so a point that outlives it gives
    // "name:NULL" instead of "name:label(class)".
    if (!transform)
        return text + "NULL";
    return text + transform->label() + "(" + transform->className() + ")";
}

// Passing false leaves a bad status with no error of its own, so getStatusError then falls back on
// the transform's error.
void ZebStreamData::setStatusOK(bool good) {
    m_status = good;
    m_outOfDate = false;
    m_heldError.reset();
}

void ZebStreamData::setStatusBad(const VxcError& error) {
    m_status = false;
    m_heldError = std::make_unique<VxcError>(error);
    m_outOfDate = false;
}

void ZebStreamData::invalidate(bool reset) {
    // Without reset the status stays usable and just the cache is dropped.
    if (reset) {
        m_outOfDate = true;
        m_status = false;
    }
    resetCache();
}

void ZebStreamData::update() {
    if (ZebTransform* transform = ownerTransform())
        transform->isStatusOK();
}

// Tries the sources in order: code 1 for a good status, then the error held here, then the
// transform's error, and code 3 when there is no transform to ask.
void ZebStreamData::getStatusError(VxcError& out) {
    updateIfOutOfDate();
    if (m_status) {
        out = ZebError(1, "Stream Data Status OK", zebSourceName(__FILE__), __LINE__);
        return;
    }
    if (m_heldError) {
        out = *m_heldError;
        return;
    }
    if (ZebTransform* transform = ownerTransform()) {
        out = transform->getStatusError();
        return;
    }
    out = ZebError(3,
                   "Stream data of connection point " + m_owner->name() +
                       " has a bad status and no owner transform",
                   zebSourceName(__FILE__), __LINE__);
}

// Tiles are held from the first registration until the last one is withdrawn. With two users, the
// first removal lowers the count to 1 and keeps the hold; the second reaches 0 and lifts it.
void ZebStreamData::addUser(bool add) {
    ZebTileContainer<ZebTileId>* container = getTileContainer();
    if (add) {
        if (!m_caching) {
            m_caching = true;
            if (container)
                container->setHoldAllTiles(true);
        }
        ++m_userCount;
        return;
    }
    if (m_userCount == 0)
        return; // an unregistration without a registration
    if (--m_userCount == 0) {
        m_caching = false;
        if (container)
            container->setHoldAllTiles(false);
    }
}

void ZebStreamData::generateDependencies(ZebRenderedItem* item) {
    if (!item)
        ZEB_THROW(4, "NULL pointer passed to ZebStreamData::generateDependencies");
    updateIfOutOfDate();
    if (!m_status)
        ZEB_THROW(3, "Internal Logic Error: Output Connection Point has bad status: " +
                         ownerDescription());
    // Returning here also keeps addWork below from counting the same item twice.
    if (item->testFlags(ZebRenderedItem::DEPENDENCIES_GENERATED | ZebRenderedItem::COMPUTED))
        return;
    // An item without a container passes unchecked; one inside a container must belong to this
    // very connection point.
    if (ZebEmbeddedRenderedItemContainer* container = item->owner()) {
        ZebConnectionPoint* itemOwner = container->owner();
        if (itemOwner != static_cast<ZebConnectionPoint*>(m_owner)) {
            if (itemOwner)
                ZEB_THROW(3, "Internal Logic Error: Rendered item does not belong to Output "
                             "Connection Point: " +
                                 ownerDescription());
            ZEB_THROW(3, "Internal Logic Error: Rendered item does not belong to any output "
                         "connection point");
        }
    }
    ZebTransform* transform = ownerTransform();
    if (!transform)
        return;
    if (VxcSmartPtr<ZebRenderLocalStorage> storage = transform->getRenderLocalStorage()) {
        if (ZebRenderContextPtr context = storage->getRenderContext())
            context->addWork(1);
    }
    transform->generateDependencies(item, item->dependencies());
    // Set after the transform returns, so an item whose generation threw can be tried again.
    item->setFlags(ZebRenderedItem::DEPENDENCIES_GENERATED, true);
}

void ZebStreamData::generateDependencies(ZebRenderedItemContainer* items,
                                         const VxcSmartPtr<ZebDataDesc>& descriptor) {
    if (!items)
        ZEB_THROW(4, "NULL pointer passed to ZebStreamData::generateDependencies");
    updateIfOutOfDate();
    if (!m_status)
        return;
    ZebTileContainer<ZebTileId>* container = getTileContainer();
    if (!container)
        return;
    // Held for the walk: a setup run by a dependency may replace the cache.
    VxcSmartPtr<ZebTileContainer<ZebTileId>> held(container);
    std::unique_ptr<ZebRenderedItemContainer::Iterator> tiles =
        container->createIterator(true, descriptor);
    for (; !tiles->done(); tiles->next()) {
        ZebRenderedItem* tile = tiles->current();
        if (!tile)
            continue;
        // Listed before the call below, which may return early for a tile already expanded or
        // computed; the caller gets that tile all the same.
        items->add(tile);
        generateDependencies(tile);
    }
}

void ZebStreamData::print(std::ostream& out, const char* prefix) const {
    const char* p = prefix ? prefix : "";
    out << "\n" << p << "addr:        0x" << hexAddress(this);
    out << "\n" << p << "type:        " << className();
    out << "\n" << p << "owner:       0x" << hexAddress(m_owner);
    out << "\n" << p << "status:      " << (m_status ? 1 : 0);
    out << "\n" << p << "out-of-date: " << (m_outOfDate ? 1 : 0);
    out << "\n" << p << "caching:     " << (m_caching ? 1 : 0);
}
