// The interface through which a rendered item reaches the container that
// holds it.
#pragma once

#include "VxcMutex.h"
#include "VxcRefCount.h"

#include <iosfwd>

class ZebConnectionPoint;
class ZebRenderedItem;

// Counted with virtual count operations. Tiled images implement it directly;
// ZebRenderedItemContainer adds the container operations.
class ZebEmbeddedRenderedItemContainer : public VVxcRefCount<VxcMutex> {
public:
    ~ZebEmbeddedRenderedItemContainer() override;

    // Called by an item's destructor on its owner: drop the plain pointer to
    // the dying item.
    virtual void discardReference(ZebRenderedItem* item) = 0;
    // The output connection point that owns the container, or null.
    virtual ZebConnectionPoint* owner() const = 0;
    virtual void print(std::ostream& out) const = 0;
};
