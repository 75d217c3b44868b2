// What an output connection point carries: the output's status, brought up
// to date lazily through the owning transform's setup, and the way a
// render's dependency generation reaches the output's items.
#pragma once

#include "VxcError.h"
#include "VxcSmartPtr.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

class ZebDataDesc;
class ZebOutputConnectionPoint;
class ZebRenderedItem;
class ZebRenderedItemContainer;
class ZebTileId;
class ZebTransform;
template <class Key> class ZebTileContainer;

// Owned by the output point that made it (no count of its own); every input
// connected to that output sees it. Fresh stream data is out of date with a
// bad status; the owner transform's setup settles it (setAttributes,
// setStatusOK or setStatusBad), invalidate(true) unsettles it again.
class ZebStreamData {
public:
    // ZebError 4 for a null owner.
    explicit ZebStreamData(ZebOutputConnectionPoint* owner);
    ZebStreamData(const ZebStreamData&) = delete;
    ZebStreamData& operator=(const ZebStreamData&) = delete;
    virtual ~ZebStreamData();

    virtual ZebTileContainer<ZebTileId>* getTileContainer() = 0;
    // After the lazy update: ZebError 1 "Stream Data Status OK" while good,
    // else the held error, else the owner transform's status error.
    virtual void getStatusError(VxcError& out);
    // Six lines, each after a new line and the prefix (null counts as
    // empty): address, class, owner, status, out-of-date, caching.
    virtual void print(std::ostream& out, const char* prefix) const;
    // The dependencies of one of this output's items, generated once: one
    // unit of work announced to the render, then the owner transform's
    // generateDependencies into the item's own list. ZebError 3 for a bad
    // status or an item of another output, 4 for a null item.
    virtual void generateDependencies(ZebRenderedItem* item);
    // Every tile of the descriptor's region, at its resolution's whole grid,
    // added to `items` (made when missing) with its dependencies. Nothing
    // while the status is bad; 4 for a null `items`.
    virtual void generateDependencies(ZebRenderedItemContainer* items,
                                      const VxcSmartPtr<ZebDataDesc>& descriptor);
    virtual void setStatusOK(bool good);
    virtual void setStatusBad(const VxcError& error);
    // With reset: out of date and bad. Always: the cache is emptied.
    virtual void invalidate(bool reset);
    // Asks the owner transform for its status, which runs its setup when it
    // is not up to date. A transform that is up to date rewrites nothing,
    // so stream data invalidated on its own stays bad until the transform
    // itself is invalidated; the transform's own invalidation always resets
    // the stream data first.
    virtual void update();
    // Drops every cached tile.
    virtual void resetCache() = 0;

    // Registers (true) or unregisters a user; caching (tiles held) while at
    // least one is registered.
    void addUser(bool add);

    ZebOutputConnectionPoint* owner() const { return m_owner; }
    // The owner point's live transform, or null.
    ZebTransform* ownerTransform() const;
    bool status() const { return m_status; }
    bool outOfDate() const { return m_outOfDate; }
    bool caching() const { return m_caching; }
    int32_t userCount() const { return m_userCount; }
    const VxcError* heldError() const { return m_heldError.get(); }

    // The lazy update: update() when out of date.
    void updateIfOutOfDate() {
        if (m_outOfDate)
            update();
    }

protected:
    // The class name of the dynamic type, for prints.
    std::string className() const;
    // "<point>:<label>(<class>)" of the owner, "NULL" for an absent transform.
    std::string ownerDescription() const;
    void setOutOfDate(bool outOfDate) { m_outOfDate = outOfDate; }

private:
    ZebOutputConnectionPoint* m_owner; // not counted
    bool m_status = false;
    std::unique_ptr<VxcError> m_heldError;
    bool m_outOfDate = true;
    bool m_caching = false;
    int32_t m_userCount = 0;
};
