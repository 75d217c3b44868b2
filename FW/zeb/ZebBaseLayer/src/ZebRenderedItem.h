// The base of everything a render computes: state bits under the item's own
// lock, the list of items it depends on, and the container that holds it.
#pragma once

#include "VxcMutex.h"
#include "VxcRefCount.h"
#include "VxcSmartPtr.h"

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <memory>

class ZebEmbeddedRenderedItemContainer;
class ZebSmartRenderedItemVector;

// Shared through the core smart pointers; the last release destroys the item,
// which then tells its owner (if any) so that the owner drops its plain
// pointer. A container that dies first must clear the owners of the items it
// still knows.
class ZebRenderedItem : public virtual VxcRefCount<VxcMutex> {
public:
    static constexpr int32_t DEPENDENCIES_GENERATED = 1;
    static constexpr int32_t QUEUED = 2;
    static constexpr int32_t COMPUTED = 4;

    // No bits, no dependencies, `owner` stored (may be null).
    explicit ZebRenderedItem(ZebEmbeddedRenderedItemContainer* owner = nullptr);
    // Takes over only COMPUTED; no owner, no dependencies.
    ZebRenderedItem(const ZebRenderedItem& other);
    ZebRenderedItem& operator=(const ZebRenderedItem&) = delete;
    // Never throws: a failure of the owner's discardReference is written to
    // standard output and dropped.
    virtual ~ZebRenderedItem();

    virtual void compute() = 0;
    // Sets or clears COMPUTED; setting it also clears the dependencies.
    virtual void setComputed(bool computed);
    // Writes the item's extent; nothing in the base.
    virtual void printBoundingBox(std::ostream& out) const;
    // The item's box, " --> ", then every dependency's box (" BAD " for one
    // that throws or is null); no line end.
    virtual void print(std::ostream& out) const;

    // Sets (on) or clears the bits of mask, under the item's lock.
    void setFlags(int32_t mask, bool on);
    // True when any bit of mask is set (low 8 bits only).
    bool testFlags(int32_t mask) const;
    // Releases every dependency, then clears DEPENDENCIES_GENERATED. The list
    // is emptied under the item's lock; the releases come after it.
    void clearDependencies();
    // True when every dependency is computed (or there is none). Read under
    // the item's lock, taking each dependency's in turn, so that a worker
    // computing the item meanwhile cannot empty the list under the reader.
    bool dependenciesComputed() const;
    // A counted copy of the dependencies, taken under the item's lock.
    ZebSmartRenderedItemVector dependencySnapshot() const;

    // Filled by the render machinery from one thread at a time; emptied by
    // clearDependencies.
    ZebSmartRenderedItemVector& dependencies() { return *m_dependencies; }
    const ZebSmartRenderedItemVector& dependencies() const { return *m_dependencies; }

    // Hides the count base's release: an item with an owner lets the owner
    // see its last release (releaseOwnedReference), so that a tiled image can
    // take a tile out of its map in the same step as its count reaches 0.
    // Items without an owner release as any counted object does.
    bool removeReference() const {
        return owner() ? releaseOwnedReference() : VxcRefCount<VxcMutex>::removeReference();
    }

    // The owner is read by the item's destructor, which may run on any
    // thread while the owner's holder detaches it.
    ZebEmbeddedRenderedItemContainer* owner() const {
        return m_owner.load(std::memory_order_acquire);
    }
    void setOwner(ZebEmbeddedRenderedItemContainer* owner) {
        m_owner.store(owner, std::memory_order_release);
    }

protected:
    // The release of an owned item; the base's only drops the count. True
    // when this release was the last (the caller then deletes the item).
    virtual bool releaseOwnedReference() const;
    bool dropReference() const { return VxcRefCount<VxcMutex>::removeReference(); }

private:
    int32_t m_state = 0;
    // Guards m_state, and the emptying and the reading (dependenciesComputed)
    // of the dependencies.
    mutable VxcMutex m_lock;
    std::unique_ptr<ZebSmartRenderedItemVector> m_dependencies;
    std::atomic<ZebEmbeddedRenderedItemContainer*> m_owner; // not counted
};

using ZebRenderedItemPtr = VxcSmartPtr<ZebRenderedItem>;
