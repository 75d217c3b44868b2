/*
 * Keeps a growing list of counted item references and hands out walks over it. Both walkers hold
 * only a position and compare it with the live size, so an item appended during a walk is still
 * reached, while removing an entry at or before the position makes the walk pass over one. The
 * inherited calls that make no sense for a plain list throw.
 */
#include "ZebSmartRenderedItemVector.h"

#include "ZebError.h"

#include <string>
#include <utility>

ZebSmartRenderedItemVector::Iterator::~Iterator() = default;

ZebRenderedItem* ZebSmartRenderedItemVector::Iterator::current() const {
    // Null also comes back for a null entry in the middle of the list, so a loop has to end on
    // done(), not on a null result.
    if (done())
        return nullptr;
    return m_vector->m_items[static_cast<size_t>(m_position)].get();
}

const ZebRenderedItem* ZebSmartRenderedItemVector::ConstIterator::current() const {
    if (done())
        return nullptr;
    return m_vector->m_items[static_cast<size_t>(m_position)].get();
}

ZebSmartRenderedItemVector::ZebSmartRenderedItemVector() : ZebRenderedItemContainer(nullptr) {}

ZebSmartRenderedItemVector::ZebSmartRenderedItemVector(const ZebSmartRenderedItemVector& other)
    : ZebRenderedItemContainer(nullptr), m_items(other.m_items) {}

ZebSmartRenderedItemVector::~ZebSmartRenderedItemVector() {
    // Cleared explicitly to release the items first to last, an order std::vector's own destructor
    // does not promise.
    clear();
}

ZebRenderedItemPtr ZebSmartRenderedItemVector::item(int32_t i) const {
    if (i < 0 || i >= size()) {
        std::string text = "ZebSmartRenderedItemVector::item index ";
        text += std::to_string(i);
        text += " is outside the vector of size ";
        text += std::to_string(size());
        ZEB_THROW(7, text);
    }
    return m_items[static_cast<size_t>(i)];
}

void ZebSmartRenderedItemVector::clear() {
    // Released first to last; an item's destructor may reach back into its
    // own (other) containers but never into this vector.
    for (ZebRenderedItemPtr& entry : m_items)
        entry.release();
    m_items.clear();
}

void ZebSmartRenderedItemVector::discardReference(ZebRenderedItem*) {
    throw ZebError(
        3,
        "You (or someone) should not be calling discardReference on a ZebSmartRenderedItemVector",
        "ZebSmartRenderedItemVector.cpp", 54);
}

void ZebSmartRenderedItemVector::add(ZebRenderedItem* item) {
    // Five appends ask for capacities 1, 2, 4 and 8; walks survive the reallocation because they
    // keep an index, not an address.
    if (m_items.size() == m_items.capacity())
        m_items.reserve(m_items.empty() ? 1 : m_items.size() * 2);
    m_items.emplace_back(item);
}

void ZebSmartRenderedItemVector::remove(ZebRenderedItem* item) {
    for (auto it = m_items.begin(); it != m_items.end(); ++it) {
        // Later duplicates stay, and a null argument takes out the first null entry.
        if (it->get() == item) {
            ZebRenderedItemPtr dropped = std::move(*it);
            m_items.erase(it);
            return; // `dropped` releases the reference after the vector is consistent
        }
    }
}

void ZebSmartRenderedItemVector::setHoldAllTiles(bool) {
    throw ZebError(3, "Illegal use of ZebSmartRenderedItemVector", "ZebSmartRenderedItemVector.h",
                   212);
}

void ZebSmartRenderedItemVector::invalidateAll() {
    for (const ZebRenderedItemPtr& entry : m_items) {
        if (entry)
            entry->setComputed(false);
    }
}

std::unique_ptr<ZebRenderedItemContainer::Iterator>
ZebSmartRenderedItemVector::createIterator(int32_t, ZebXyRegion*) {
    // The walk points back at this vector, which therefore has to outlive it.
    return std::make_unique<Iterator>(*this);
}
