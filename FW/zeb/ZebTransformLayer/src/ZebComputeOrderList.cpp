#include "ZebComputeOrderList.h"

#include "ZebSmartRenderedItemVector.h"

#include <chrono>
#include <thread>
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
    m_inFlight = 0; // a new render: no worker holds an item yet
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

ZebRenderedItemPtr ZebComputeOrderList::takeNext() {
    const bool inDependencyOrder = m_dependencyMode != 0;
    if (inDependencyOrder && !m_expanded)
        expandAll();
    for (auto entry = m_entries.begin(); entry != m_entries.end(); ++entry) {
        const ZebRenderedItemPtr& item = *entry;
        if (item->testFlags(ZebRenderedItem::COMPUTED))
            continue;
        if (inDependencyOrder && !dependenciesComputed(*item))
            continue;
        ZebRenderedItemPtr out = item;
        m_entries.erase(entry);
        --m_count;
        out->setFlags(ZebRenderedItem::QUEUED, false);
        return out;
    }
    return ZebRenderedItemPtr();
}

bool ZebComputeOrderList::next(ZebRenderedItemPtr& out) {
    // The caller's previous item is let go after the lock is left: its last
    // release may free it and its tiles, which take their images' locks.
    ZebRenderedItemPtr previous = std::move(out);
    VxcMutexLock lock(m_lock);
    ++m_calls;
    if (previous && m_inFlight > 0)
        --m_inFlight; // its worker is done with it
    if (m_count > 0)
        out = takeNext();
    // In dependency order nothing may be ready only because other workers
    // are still computing what the waiting items need: wait for one of them
    // to come back rather than end this worker while there is work left. A
    // worker that ended on an exception never comes back, so the wait gives
    // up when no worker has come back for a while.
    while (!out && m_count > 0 && m_dependencyMode != 0 && m_inFlight > 0) {
        const uint64_t seen = m_calls;
        const auto start = std::chrono::steady_clock::now();
        while (m_calls == seen && std::chrono::steady_clock::now() - start < kPatience) {
            m_lock.unlock();
            std::this_thread::sleep_for(kPoll);
            m_lock.lock();
        }
        if (m_calls == seen)
            break;
        out = takeNext();
    }
    if (out)
        ++m_inFlight;
    if (m_count == 0)
        m_expanded = false;
    return static_cast<bool>(out);
}
