// The order in which a sink's rendered items are handed out for computing,
// on the rendering thread or to the worker threads of a threaded render.
#pragma once

#include "ZebRenderedItem.h"

#include "VxcMutex.h"
#include "VxcRefCount.h"
#include "VxcSmartPtr.h"

#include <chrono>
#include <cstdint>
#include <list>

class ZebSmartRenderedItemVector;

// Sequential mode hands items out in list order; dependency mode first
// inserts every dependency in front of the items that need it, then hands
// out only items whose dependencies are all computed. Computed entries are
// skipped and stay in the list (so they keep their items until the list
// goes). append and fill take no lock: they run before any worker exists.
class ZebComputeOrderList : public VxcRefCount<VxcMutex> {
public:
    ZebComputeOrderList() = default;
    // An empty list: entries are never copied.
    ZebComputeOrderList(const ZebComputeOrderList&);
    ZebComputeOrderList& operator=(const ZebComputeOrderList&) = delete;
    virtual ~ZebComputeOrderList();

    // Adds a counted entry at the end and sets the item's QUEUED bit. A null
    // item is ignored.
    virtual void append(const ZebRenderedItemPtr& item);
    // Appends every item of the vector in order; the list must be expanded
    // again before dependency mode hands anything out.
    virtual void fill(const ZebSmartRenderedItemVector& items);
    // Under the lock: the next item to compute, removed from the list with
    // its QUEUED bit cleared; false (and `out` empty) when none is ready. In
    // dependency mode, while items handed out are still being computed by
    // other callers, it waits for one of them to come back (their next call)
    // and looks again, so that a worker does not end while work is left; it
    // answers false when the list is used up, when no item is out, or when
    // no caller came back for kPatience. The item `out` held before is
    // released after the lock is left; a caller passing one back is done with
    // it.
    virtual bool next(ZebRenderedItemPtr& out);

    int32_t count() const { return m_count; }
    bool isExpanded() const { return m_expanded; }
    // 1 (dependency order) or 0 (sequential).
    int32_t dependencyMode() const { return m_dependencyMode; }
    void setDependencyMode(int32_t mode) { m_dependencyMode = mode; }

private:
    using Entries = std::list<ZebRenderedItemPtr>;

    // Under the lock: the first entry ready to compute, taken out of the list.
    ZebRenderedItemPtr takeNext();
    void expandAll();
    // Inserts the not yet queued dependencies of *entry in front of it,
    // depth first, with an explicit stack so that long dependency chains do
    // not exhaust the thread's stack.
    void expand(Entries::iterator entry);
    static bool dependenciesComputed(const ZebRenderedItem& item);

    VxcMutex m_lock;
    bool m_expanded = false;
    Entries m_entries;
    int32_t m_count = 0;
    int32_t m_dependencyMode = 1;
    // Items handed out whose callers have not come back yet, and the calls
    // of next so far (a waiting caller looks again when it changes).
    int32_t m_inFlight = 0;
    uint64_t m_calls = 0;
    static constexpr std::chrono::milliseconds kPatience{100};
    static constexpr std::chrono::microseconds kPoll{50};
};

using ZebComputeOrderListPtr = VxcSmartPtr<ZebComputeOrderList>;
