// Runs the worker threads of a threaded render: a sink with threading on
// hands its compute-order list to its coordinator, which starts the workers
// and waits for each while dispatching the starting thread's messages, so
// that windows owned by that thread stay responsive.
#pragma once

#include "ZebComputeOrderList.h"

#include "VxcMutex.h"
#include "VxcRefCount.h"
#include "VxcSmartPtr.h"

#include <cstdint>

class ZebSink;

class ZebThreadCoordinator final : public VxcRefCount<VxcMutex> {
public:
    ZebThreadCoordinator(int32_t threadCount, int32_t priority)
        : m_threadCount(threadCount), m_priority(priority) {}
    ZebThreadCoordinator(const ZebThreadCoordinator&) = delete;
    ZebThreadCoordinator& operator=(const ZebThreadCoordinator&) = delete;
    ~ZebThreadCoordinator() = default;

    // Starts threadCount workers (none for 0 or less) over the list for the
    // sink, gives them the priority when it is -2, -1, 1 or 2, and returns
    // once every worker has ended. A worker that could not start counts as
    // ended. When a worker ended on an exception, the first such exception,
    // in worker order, is raised here once all have ended; items the workers
    // left uncomputed stay in the list.
    void run(const ZebComputeOrderListPtr& list, ZebSink* sink);

    int32_t threadCount() const { return m_threadCount; }
    int32_t priority() const { return m_priority; }

private:
    int32_t m_threadCount;
    int32_t m_priority;
};

using ZebThreadCoordinatorPtr = VxcSmartPtr<ZebThreadCoordinator>;
