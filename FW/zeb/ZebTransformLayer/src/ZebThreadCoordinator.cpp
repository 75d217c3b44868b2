#include "ZebThreadCoordinator.h"

#include "ZebAsyncRenderThread.h"
#include "ZebRIThread.h"
#include "ZebSink.h"

#include "VxcThreadRegistry.h"

#include <windows.h>
#include <winuser.h>

#include <vector>

namespace {

// Waits for the thread to end while handing every message of this thread to
// its window. The handle is this waiter's own, so the worker closing its
// handle as it ends cannot pull it away during the wait.
void waitDispatchingMessages(DWORD threadId) {
    HANDLE handle = VxcThreadRegistry::findDuplicate(threadId);
    if (!handle)
        return; // already ended and gone
    for (;;) {
        DWORD answer = MsgWaitForMultipleObjects(1, &handle, FALSE, INFINITE, QS_ALLINPUT);
        if (answer != WAIT_OBJECT_0 + 1)
            break;
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
    }
    CloseHandle(handle);
}

} // namespace

void ZebThreadCoordinator::run(const ZebComputeOrderListPtr& list, ZebSink* sink) {
    std::vector<VxcSmartPtr<ZebRIThread>> workers;
    try {
        workers.reserve(m_threadCount > 0 ? static_cast<size_t>(m_threadCount) : 0);
        for (int32_t i = 0; i < m_threadCount; ++i) {
            if (m_workerCreationHookForTesting)
                m_workerCreationHookForTesting(i);
            VxcSmartPtr<ZebRIThread> worker(new ZebRIThread(list, sink));
            worker->start(); // a failed start leaves the worker ended with its error
            workers.push_back(worker);
        }
    } catch (...) {
        // The render unwinds from here: no started worker may still take
        // items from the list or reach the sink once it has.
        for (const auto& worker : workers)
            worker->requestStop();
        for (const auto& worker : workers) {
            if (!worker->getError())
                waitDispatchingMessages(worker->getThreadId());
        }
        throw;
    }
    if (m_priority == -2 || m_priority == -1 || m_priority == 1 || m_priority == 2) {
        for (const auto& worker : workers) {
            if (!worker->getError())
                zebSetRenderThreadPriority(worker->getThreadId(), m_priority);
        }
    }
    for (const auto& worker : workers) {
        if (!worker->getError())
            waitDispatchingMessages(worker->getThreadId());
    }
    std::exception_ptr first;
    for (const auto& worker : workers) {
        if (!first && worker->exception())
            first = worker->exception();
    }
    workers.clear();
    if (first)
        std::rethrow_exception(first);
}
