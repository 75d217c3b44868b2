#include "ZebComputeOrderList.h"

#include "ZebSmartRenderedItemVector.h"

#include <vector>

ZebComputeOrderList::ZebComputeOrderList(const ZebComputeOrderList&) : VxcRefCount<VxcMutex>() {}

ZebComputeOrderList::~ZebComputeOrderList() = default;

void ZebComputeOrderList::append(const ZebRenderedItemPtr& item) {
    if (!item)
        return;
    m_entries.push_back(item);
    ++m_count;
    item->setFlags(ZebRenderedItem::QUEUED, true);
}

void ZebComputeOrderList::fill(const ZebSmartRenderedItemVector& items) {
    for (int32_t i = 0; i < items.size(); ++i)
        append(items.item(i));
    m_expanded = false;
}

void ZebComputeOrderList::expandAll() {
    for (auto entry = m_entries.begin(); entry != m_entries.end(); ++entry)
        expand(entry);
    m_expanded = true;
}

void ZebComputeOrderList::expand(Entries::iterator entry) {
    struct Frame {
        Entries::iterator entry;
        ZebSmartRenderedItemVector dependencies; // snapshot, counted
        int32_t next = 0;
        // Taken under the item's lock: another render's worker may compute a
        // shared item meanwhile and empty its list.
        Frame(Entries::iterator e, const ZebRenderedItem& item)
            : entry(e), dependencies(item.dependencySnapshot()) {}
    };
    std::list<Frame> stack; // frames keep their address while more are pushed
    stack.emplace_back(entry, **entry);
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next >= top.dependencies.size()) {
            stack.pop_back();
            continue;
        }
        ZebRenderedItemPtr dependency = top.dependencies.item(top.next++);
        if (!dependency || dependency->testFlags(ZebRenderedItem::QUEUED))
            continue;
        auto inserted = m_entries.insert(top.entry, dependency);
        ++m_count;
        dependency->setFlags(ZebRenderedItem::QUEUED, true);
        stack.emplace_back(inserted, *dependency);
    }
}

// Under the item's lock: a waiting item may be computed on demand by another
// worker, which empties its list meanwhile.
bool ZebComputeOrderList::dependenciesComputed(const ZebRenderedItem& item) {
    return item.dependenciesComputed();
}

bool ZebComputeOrderList::next(ZebRenderedItemPtr& out) {
    // The caller's previous item is let go after the lock is left: its last
    // release may free it and its tiles, which take their images' locks.
    ZebRenderedItemPtr previous = std::move(out);
    VxcMutexLock lock(m_lock);
    out = nullptr;
    bool found = false;
    if (m_count > 0) {
        const bool inDependencyOrder = m_dependencyMode != 0;
        if (inDependencyOrder && !m_expanded)
            expandAll();
        for (auto entry = m_entries.begin(); entry != m_entries.end(); ++entry) {
            const ZebRenderedItemPtr& item = *entry;
            if (item->testFlags(ZebRenderedItem::COMPUTED))
                continue;
            if (inDependencyOrder && !dependenciesComputed(*item))
                continue;
            out = item;
            m_entries.erase(entry);
            --m_count;
            out->setFlags(ZebRenderedItem::QUEUED, false);
            found = true;
            break;
        }
    }
    if (m_count == 0)
        m_expanded = false;
    return found;
}
