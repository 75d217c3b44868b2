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
#include <functional>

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
    // left uncomputed stay in the list. When a worker cannot be made (no
    // memory), the ones already started are stopped after their current item
    // and waited for before that failure is raised.
    void run(const ZebComputeOrderListPtr& list, ZebSink* sink);

    int32_t threadCount() const { return m_threadCount; }
    int32_t priority() const { return m_priority; }

    // Called with each worker's index just before the worker is made; what
    // it throws is taken as a failure to make that worker.
    void setWorkerCreationHookForTesting(std::function<void(int32_t index)> hook) {
        m_workerCreationHookForTesting = std::move(hook);
    }

private:
    int32_t m_threadCount;
    int32_t m_priority;
    std::function<void(int32_t)> m_workerCreationHookForTesting;
};

using ZebThreadCoordinatorPtr = VxcSmartPtr<ZebThreadCoordinator>;
