// Rendered-item containers: the owner link, the container operations the
// render machinery uses, and the iterator handle through which any container
// is walked.
#pragma once

#include "ZebEmbeddedRenderedItemContainer.h"

#include <cstdint>
#include <memory>

class ZebXyRegion;

// Base of the tile containers of the transform graph and of the item vector.
class ZebRenderedItemContainer : public ZebEmbeddedRenderedItemContainer {
public:
    // The iterator interface, and the handle that walks any container:
    //
    //   for (ZebRenderedItemContainer::Iterator it(container, 0, nullptr); !it.done(); it.next())
    //       use(it.current());
    //
    // Items are not counted by the walk; a caller that keeps one takes its
    // own reference.
    class Iterator {
    public:
        // The handle: walks the container's createIterator(resolution, region).
        Iterator(ZebRenderedItemContainer& container, int32_t resolution, ZebXyRegion* region);
        // The same walk at resolution 0 (the form the transform graph uses; a
        // null region means every item).
        Iterator(ZebRenderedItemContainer& container, ZebXyRegion* region)
            : Iterator(container, 0, region) {}
        Iterator(const Iterator&) = delete;
        Iterator& operator=(const Iterator&) = delete;

        // Plain pointer to the item at the current position; null when done.
        virtual ZebRenderedItem* current() const;
        virtual void next();
        virtual bool done() const;
        virtual ~Iterator();

    protected:
        // Concrete iterators: no inner iterator.
        Iterator() = default;

    private:
        std::unique_ptr<Iterator> m_inner;
    };

    explicit ZebRenderedItemContainer(ZebConnectionPoint* owner);
    ~ZebRenderedItemContainer() override;

    ZebConnectionPoint* owner() const override { return m_owner; }
    // Nothing without an owner; with one, printOwner.
    void print(std::ostream& out) const override;

    // Nothing in the base.
    virtual void add(ZebRenderedItem* item);
    virtual void remove(ZebRenderedItem* item);
    virtual void setHoldAllTiles(bool hold) = 0;
    virtual void invalidateAll() = 0;
    // A new iterator over the items; `region` (borrowed, may be null) limits
    // the walk for containers that can use it.
    virtual std::unique_ptr<Iterator> createIterator(int32_t resolution, ZebXyRegion* region) = 0;

protected:
    // The owner's text, "<transform label>:<connection point name>". The
    // connection point belongs to the transform graph, whose containers write
    // it; nothing here.
    virtual void printOwner(std::ostream& out) const;

private:
    ZebConnectionPoint* m_owner; // not counted
};
