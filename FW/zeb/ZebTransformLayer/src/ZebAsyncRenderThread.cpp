/*
 * Renders one sink or a list of sinks on a thread of its own. The run tells the sinks that the
 * thread is starting, sets the priority, renders, and then reports the finish with the join list
 * that the start notices received. Exceptions from these steps are caught and go to the render
 * context, which is completed with them unless it already holds an error. The references to sinks,
 * descriptors and context are dropped last.
 */
#include "ZebAsyncRenderThread.h"

#include "ZebError.h"
#include "ZebSink.h"
#include "ZebTransform.h"

#include "VxcThreadRegistry.h"

#include <string>

int32_t zebDefaultRenderPriority = 0;

// Maps -2, -1, 1 and 2 to the Windows priorities around normal. Other values return false, 0 among
// them, so this function cannot set a thread back to normal.
bool zebSetRenderThreadPriority(DWORD threadId, int32_t priority) {
    int systemPriority;
    switch (priority) {
    case -2:
        systemPriority = THREAD_PRIORITY_LOWEST;
        break;
    case -1:
        systemPriority = THREAD_PRIORITY_BELOW_NORMAL;
        break;
    case 1:
        systemPriority = THREAD_PRIORITY_ABOVE_NORMAL;
        break;
    case 2:
        systemPriority = THREAD_PRIORITY_HIGHEST;
        break;
    default:
        return false;
    }
    // The handle is a duplicate that belongs to this function, so it has to be closed whether or
    // not the priority was set.
    HANDLE handle = VxcThreadRegistry::findDuplicate(threadId);
    if (!handle)
        return false;
    BOOL set = SetThreadPriority(handle, systemPriority);
    CloseHandle(handle);
    return set != FALSE;
}

ZebAsyncRenderThread::ZebAsyncRenderThread(const ZebSinkPtr& sink, const ZebDataDescPtr& descriptor,
                                           const ZebRenderContextPtr& context)
    : m_sink(sink), m_descriptor(descriptor), m_context(context), m_renderType(kSingleSink) {
    if (!m_sink)
        ZEB_THROW(4, "NULL sink passed to ZebAsyncRenderThread constructor");
}

// Unlike the single-sink constructor this one throws nothing for a null sink; run passes over null
// entries when it sends the start notices.
ZebAsyncRenderThread::ZebAsyncRenderThread(const std::vector<ZebSinkPtr>& sinks,
                                           const std::vector<ZebDataDescPtr>& descriptors,
                                           const ZebRenderContextPtr& context)
    : m_context(context), m_sinks(sinks), m_descriptors(descriptors), m_renderType(kMultipleSinks) {
}

ZebAsyncRenderThread::~ZebAsyncRenderThread() = default;

// Keeps the first error and completes the context once. For an invalid render type, run adds error
// 203, completes the context and throws; the handler then finds the error list filled and returns
// here. Without a context the error is dropped.
void ZebAsyncRenderThread::recordUnlessRecorded(const VxcError& error) {
    if (!m_context || !m_context->getErrors().empty())
        return; // the render recorded its failure and completed the context
    m_context->addError(error);
    m_context->renderComplete();
}

namespace {

// The whole text of the error that stands for an exception of unknown kind.
ZebError unrecognizedException() {
    ZebError error(10, nullptr, zebSourceName(__FILE__), __LINE__);
    error.setText("\nUnrecognized exception caught in ZebAsyncRenderThread::run" +
                  zebSystemErrorNote());
    return error;
}

// Limits the value to what zebSetRenderThreadPriority knows: 5 becomes 2 and -7 becomes -2.
int32_t clampedPriority(int32_t priority) {
    return priority < -2 ? -2 : priority > 2 ? 2 : priority;
}

} // namespace

void ZebAsyncRenderThread::run() {
    const DWORD threadId = GetCurrentThreadId();
    ZebTransformJoinList joinList;
    auto eachSink = [this](auto&& action) {
        if (m_renderType == kMultipleSinks) {
            for (const ZebSinkPtr& sink : m_sinks)
                if (sink)
                    action(*sink);
        } else if (m_sink) {
            action(*m_sink);
        }
    };
    try {
        eachSink([&](ZebSink& sink) {
            sink.notifyRenderThreadStarting(threadId, ZebTransform::kAsyncRenderThread, joinList);
        });
        int32_t priority = m_context && m_context->hasPriority() ? m_context->priority()
                                                                 : zebDefaultRenderPriority;
        priority = clampedPriority(priority);
        // At 0 the thread keeps the priority it started with, and the wait for the registry is
        // skipped as well.
        if (priority != 0) {
            // The starter enters this thread in the registry just after the
            // start returns; wait for that before looking the handle up.
            while (getState() == kConstructed)
                Sleep(1);
            zebSetRenderThreadPriority(threadId, priority); // a refusal is not an error
        }
        if (m_renderType == kSingleSink) {
            m_sink->render(m_descriptor, m_context);
        } else if (m_renderType == kMultipleSinks) {
            ZebSink::renderMultiple(m_sinks, m_descriptors, m_context);
        } else {
            ZebError error(203, "Invalid render type for async render thread",
                           zebSourceName(__FILE__), __LINE__);
            if (m_context) {
                m_context->addError(error);
                m_context->renderComplete();
            }
            throw error;
        }
    } catch (const VxcError& error) {
        recordUnlessRecorded(error);
    } catch (...) {
        recordUnlessRecorded(unrecognizedException());
    }
    // A second try block, so that the finish is reported after a failed render too, and a failure
    // of the report itself is still recorded.
    try {
        ZebTransform::notifyRenderThreadFinished(getThreadId(), ZebTransform::kAsyncRenderThread,
                                                 joinList);
    } catch (const VxcError& error) {
        recordUnlessRecorded(error);
    } catch (...) {
        recordUnlessRecorded(unrecognizedException());
    }
    // Comes after the last use of the context by recordUnlessRecorded. A thread object that is
    // kept after its run then no longer holds on to the sinks or the context.
    m_sink.release();
    m_descriptor.release();
    m_context.release();
    m_sinks.clear();
    m_descriptors.clear();
    joinList.clear();
}
