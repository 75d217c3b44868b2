/*
 * Runs a worker thread that computes items from a compute order list until the list yields no more
 * or a stop is requested.
 */
#include "ZebRIThread.h"

#include "ZebSink.h"
#include "ZebTransform.h"

ZebRIThread::ZebRIThread(const ZebComputeOrderListPtr& list, ZebSink* sink)
    : m_list(list), m_sink(sink) {}

ZebRIThread::~ZebRIThread() = default;

void ZebRIThread::run() {
    try {
        const DWORD threadId = GetCurrentThreadId();
        ZebTransformJoinList joinList;
        m_sink->notifyRenderThreadStarting(threadId, ZebTransform::kWorkerRenderThread, joinList);
        ZebRenderedItemPtr item;
        // The stop flag is tested before an item is taken, so an item already begun is finished.
        while (!m_stopRequested.load(std::memory_order_acquire) && m_list->next(item))
            item->compute();
        ZebTransform::notifyRenderThreadFinished(threadId, ZebTransform::kWorkerRenderThread,
                                                 joinList);
    } catch (...) {
        m_exception = std::current_exception();
    }
}
