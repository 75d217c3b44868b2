// A worker of a threaded render: computes the items that the compute-order
// list hands out until it hands out none.
#pragma once

#include "ZebComputeOrderList.h"

#include "VxcMutex.h"
#include "VxcSmartPtr.h"
#include "VxcThread.h"

#include <atomic>
#include <exception>

class ZebSink;

class ZebRIThread final : public VxcThread<VxcMutex> {
public:
    ZebRIThread(const ZebComputeOrderListPtr& list, ZebSink* sink);
    ~ZebRIThread() override;

    // The exception that ended the worker, or null. Read it once the thread
    // has ended.
    std::exception_ptr exception() const { return m_exception; }
    // Asks the worker to take no further item; the one it computes is
    // finished.
    void requestStop() { m_stopRequested.store(true, std::memory_order_release); }

protected:
    // Tells the graph a worker starts, computes, tells it the worker ends. An
    // exception ends the worker at once and is kept, not dropped: the item
    // being computed stays uncomputed, the other workers go on.
    void run() override;

private:
    ZebComputeOrderListPtr m_list;
    VxcSmartPtr<ZebSink> m_sink;
    std::exception_ptr m_exception;
    std::atomic<bool> m_stopRequested{false};
};
