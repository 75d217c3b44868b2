/*
 * Keeps the state bits and dependency list of a rendered item and ties its destruction to the
 * container that owns it. Marking an item computed sets the bit and then drops its dependencies,
 * which may destroy other items and so call their containers. The item's mutex guards the bits and
 * the emptying, copying and testing of the list, while the owner link is atomic because the
 * destructor may run on another thread.
 */
#include "ZebRenderedItem.h"

#include "ZebEmbeddedRenderedItemContainer.h"
#include "ZebSmartRenderedItemVector.h"

#include "VxcError.h"

#include <iostream>

ZebRenderedItem::ZebRenderedItem(ZebEmbeddedRenderedItemContainer* owner)
    : m_dependencies(std::make_unique<ZebSmartRenderedItemVector>()), m_owner(owner) {}

ZebRenderedItem::ZebRenderedItem(const ZebRenderedItem& other)
    : VxcRefCount<VxcMutex>(), m_dependencies(std::make_unique<ZebSmartRenderedItemVector>()),
      m_owner(nullptr) {
    if (other.testFlags(COMPUTED))
        setFlags(COMPUTED, true);
}

ZebRenderedItem::~ZebRenderedItem() {
    // Dependencies go first, so that their own destructors and owners have finished before this
    // item's owner is told. The exchange then takes the owner and clears it in one step.
    m_dependencies.reset();
    ZebEmbeddedRenderedItemContainer* owner = m_owner.exchange(nullptr);
    if (!owner)
        return;
    try {
        // The derived part of the item is already destroyed here, so the owner may use the pointer
        // only as a base item, for instance to find its entry. An exception leaving a destructor
        // would end the program, hence the two handlers.
        owner->discardReference(this);
    } catch (const VxcError& error) {
        std::cout << "ZebRenderedItem destructor: the owner failed to discard the item: "
                  << error.getText() << std::endl;
    } catch (...) {
        std::cout << "ZebRenderedItem destructor: the owner failed to discard the item"
                  << std::endl;
    }
}

bool ZebRenderedItem::releaseOwnedReference() const {
    return dropReference();
}

void ZebRenderedItem::setFlags(int32_t mask, bool on) {
    VxcMutexLock lock(m_lock);
    if (on)
        m_state |= mask;
    else
        m_state &= ~mask;
}

bool ZebRenderedItem::testFlags(int32_t mask) const {
    VxcMutexLock lock(m_lock);
    return (m_state & mask & 0xFF) != 0;
}

void ZebRenderedItem::clearDependencies() {
    // Emptied under the item's lock, since a worker's compute-order list may
    // be reading the list (dependenciesComputed). A snapshot keeps every entry
    // alive meanwhile, so that the last releases, which may destroy items and
    // so call their containers, happen after the lock is left.
    std::unique_ptr<ZebSmartRenderedItemVector> released;
    {
        VxcMutexLock lock(m_lock);
        released = std::make_unique<ZebSmartRenderedItemVector>(*m_dependencies);
        m_dependencies->clear();
    }
    released.reset();
    setFlags(DEPENDENCIES_GENERATED, false);
}

ZebSmartRenderedItemVector ZebRenderedItem::dependencySnapshot() const {
    VxcMutexLock lock(m_lock);
    return ZebSmartRenderedItemVector(*m_dependencies);
}

bool ZebRenderedItem::dependenciesComputed() const {
    VxcMutexLock lock(m_lock);
    // This item's lock stays held while testFlags takes each dependency's lock, so locks are taken
    // from an item towards its dependencies; a cycle of dependencies could deadlock. Null entries
    // do not hold the item back.
    ZebSmartRenderedItemVector::ConstIterator it(*m_dependencies);
    for (; !it.done(); it.next()) {
        const ZebRenderedItem* dependency = it.current();
        if (dependency && !dependency->testFlags(COMPUTED))
            return false;
    }
    return true;
}

void ZebRenderedItem::setComputed(bool computed) {
    // The bit is set before the list is emptied, so items waiting on this one can go ahead without
    // waiting for the releases.
    setFlags(COMPUTED, computed);
    if (computed)
        clearDependencies();
}

void ZebRenderedItem::printBoundingBox(std::ostream&) const {}

void ZebRenderedItem::print(std::ostream& out) const {
    printBoundingBox(out);
    out << " --> ";
    // Goes one level deep: a dependency writes its box but not its own dependencies. One that
    // throws is marked and the walk continues.
    ZebSmartRenderedItemVector::ConstIterator it(*m_dependencies);
    for (; !it.done(); it.next()) {
        const ZebRenderedItem* item = it.current();
        if (!item) {
            out << " BAD ";
            continue;
        }
        try {
            item->printBoundingBox(out);
        } catch (...) {
            out << " BAD ";
        }
    }
}
