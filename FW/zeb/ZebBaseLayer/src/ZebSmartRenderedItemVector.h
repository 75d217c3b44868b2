// A counted list of rendered items: every item's dependency list and the item
// lists of the transform graph's sinks.
#pragma once

#include "ZebRenderedItem.h"
#include "ZebRenderedItemContainer.h"

#include <cstdint>
#include <vector>

// Holds counted references in insertion order; the same item may appear more
// than once, and entries may be null. No owner. Not locked: a vector belongs
// to one item or one sink.
class ZebSmartRenderedItemVector : public ZebRenderedItemContainer {
public:
    class Iterator final : public ZebRenderedItemContainer::Iterator {
    public:
        explicit Iterator(ZebSmartRenderedItemVector& vector) : m_vector(&vector) {}
        ~Iterator() override;
        ZebRenderedItem* current() const override;
        void next() override { ++m_position; }
        bool done() const override { return m_position >= m_vector->size(); }
        // The postfix form; the argument is ignored.
        virtual void next(int) { ++m_position; }

    private:
        ZebSmartRenderedItemVector* m_vector;
        int32_t m_position = 0;
    };

    // A read-only walk, used as a local object.
    class ConstIterator final {
    public:
        explicit ConstIterator(const ZebSmartRenderedItemVector& vector) : m_vector(&vector) {}
        const ZebRenderedItem* current() const;
        void next(int) { ++m_position; }
        void next() { ++m_position; }
        bool done() const { return m_position >= m_vector->size(); }

    private:
        const ZebSmartRenderedItemVector* m_vector;
        int32_t m_position = 0;
    };

    ZebSmartRenderedItemVector();
    // A snapshot of the other's references (each one counted again).
    ZebSmartRenderedItemVector(const ZebSmartRenderedItemVector& other);
    ZebSmartRenderedItemVector& operator=(const ZebSmartRenderedItemVector&) = delete;
    ~ZebSmartRenderedItemVector() override;

    // A counted reference to entry i; ZebError 7 for an index outside
    // 0 to size - 1.
    ZebRenderedItemPtr item(int32_t i) const;
    int32_t size() const { return static_cast<int32_t>(m_items.size()); }
    // Releases every entry, first to last; the vector is empty afterwards.
    void clear();

    // Always ZebError 3: items never name a vector as their owner.
    void discardReference(ZebRenderedItem* item) override;
    // Appends a counted reference.
    void add(ZebRenderedItem* item) override;
    // Removes the first entry that is `item` (by address); nothing when absent.
    void remove(ZebRenderedItem* item) override;
    // Always ZebError 3.
    void setHoldAllTiles(bool hold) override;
    // setComputed(false) on every entry, first to last.
    void invalidateAll() override;
    // Walks the whole vector; resolution and region are ignored.
    std::unique_ptr<ZebRenderedItemContainer::Iterator>
    createIterator(int32_t resolution, ZebXyRegion* region) override;

private:
    std::vector<ZebRenderedItemPtr> m_items;
};
