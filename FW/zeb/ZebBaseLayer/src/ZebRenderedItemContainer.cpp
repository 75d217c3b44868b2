/*
 * Supplies the iterator handle, which forwards each call to the iterator its container created,
 * and do-nothing defaults for the container's optional operations.
 */
#include "ZebRenderedItemContainer.h"

ZebRenderedItemContainer::Iterator::Iterator(ZebRenderedItemContainer& container,
                                             int32_t resolution, ZebXyRegion* region)
    : m_inner(container.createIterator(resolution, region)) {}

ZebRenderedItemContainer::Iterator::~Iterator() = default;

ZebRenderedItem* ZebRenderedItemContainer::Iterator::current() const {
    return m_inner ? m_inner->current() : nullptr;
}

void ZebRenderedItemContainer::Iterator::next() {
    if (m_inner)
        m_inner->next();
}

bool ZebRenderedItemContainer::Iterator::done() const {
    // Without an inner iterator the walk counts as finished, so a container that returns null from
    // createIterator is walked as an empty one.
    return !m_inner || m_inner->done();
}

ZebRenderedItemContainer::ZebRenderedItemContainer(ZebConnectionPoint* owner) : m_owner(owner) {}

ZebRenderedItemContainer::~ZebRenderedItemContainer() = default;

void ZebRenderedItemContainer::print(std::ostream& out) const {
    if (m_owner)
        printOwner(out);
}

void ZebRenderedItemContainer::printOwner(std::ostream&) const {}

void ZebRenderedItemContainer::add(ZebRenderedItem*) {}

void ZebRenderedItemContainer::remove(ZebRenderedItem*) {}
