// A sink whose setup, items and item rendering a test scripts, and render
// contexts that a test can cancel, give a priority or wait on.
#pragma once

#include "ZebRenderContext.h"
#include "ZebSink.h"
#include "ZebSinkRenderedItem.h"

#include "ZebError.h"
#include "ZebErrorExpect.h"

#include "VxcThreadRegistry.h"

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// An item that knows its place among the sink's items.
class ZebNumberedSinkItem final : public ZebSinkRenderedItem {
public:
    ZebNumberedSinkItem(ZebSink* sink, int index) : ZebSinkRenderedItem(sink), m_index(index) {}
    int index() const { return m_index; }

private:
    int m_index;
};

// The priority of the calling thread, read through the thread registry.
// The starter enters a new thread just after the start returns: wait for it.
inline int zebCurrentThreadPriorityForTesting() {
    HANDLE handle = nullptr;
    for (int i = 0; i < 1000 && !handle; ++i) {
        handle = VxcThreadRegistry::findDuplicate(GetCurrentThreadId());
        if (!handle)
            Sleep(1);
    }
    if (!handle)
        return -99;
    int priority = GetThreadPriority(handle);
    CloseHandle(handle);
    return priority;
}

class ZebScriptedSink : public ZebSink {
public:
    struct Rendered {
        int index;
        DWORD threadId;
        int priority;
    };

    ZebScriptedSink() { setLabel("scripted"); }
    ZebScriptedSink(const ZebScriptedSink& other)
        : VxcRefCount<VxcMutex>(), ZebTransform(other), ZebSink(other), itemCount(other.itemCount),
          onRender(other.onRender), onCreateItems(other.onCreateItems), onCommit(other.onCommit),
          good(other.good), readPriority(other.readPriority), cloneThrows(other.cloneThrows),
          log(other.log) {}

    using ZebSink::printSinkItems;

    ZebTransformPtr clone() const override { return ZebTransformPtr(new ZebScriptedSink(*this)); }

    // The copy an asynchronous render works on: no graph to copy here.
    ZebTransformPtr cloneSinkGraph() override {
        if (!copyWithoutGraph)
            return ZebSink::cloneSinkGraph();
        return cloneSink();
    }
    ZebTransformPtr cloneSink() override {
        if (cloneThrows)
            cloneThrows();
        return ZebSink::cloneSink();
    }

    void setupTransform() override {
        if (good)
            setStatusOK();
        else
            setStatusBad(
                ZebError(67, "Input in of transform scripted is not connected", "test", 1));
    }

    void preRender(const ZebRenderContextPtr& context) override {
        ++log->preRenders;
        ZebSink::preRender(context);
    }

    void commitOutputFile() override {
        if (onCommit)
            onCommit();
    }

    void createItems(const ZebDataDescPtr&, ZebSmartRenderedItemVector& items) override {
        if (onCreateItems)
            onCreateItems();
        for (int i = 0; i < itemCount; ++i)
            items.add(new ZebNumberedSinkItem(this, i));
    }

    void renderItem(ZebSinkRenderedItem& item) override {
        const int index = static_cast<ZebNumberedSinkItem&>(item).index();
        {
            std::lock_guard<std::mutex> guard(log->mutex);
            log->rendered.push_back({index, GetCurrentThreadId(),
                                     readPriority ? zebCurrentThreadPriorityForTesting() : 0});
        }
        log->renderedSignal.notify_all();
        if (onRender)
            onRender(index);
    }

    // Shared with the copies an asynchronous render makes.
    struct Log {
        std::mutex mutex;
        std::condition_variable renderedSignal;
        std::vector<Rendered> rendered;
        int preRenders = 0;
    };

    std::vector<int> renderedIndices() const {
        std::lock_guard<std::mutex> guard(log->mutex);
        std::vector<int> indices;
        for (const Rendered& r : log->rendered)
            indices.push_back(r.index);
        return indices;
    }
    std::vector<Rendered> rendered() const {
        std::lock_guard<std::mutex> guard(log->mutex);
        return log->rendered;
    }

    int itemCount = 1;
    std::function<void(int)> onRender;
    std::function<void()> onCreateItems;
    std::function<void()> onCommit;
    bool good = true;
    bool copyWithoutGraph = true;
    // Record the rendering thread's priority (that thread must be one the
    // framework started).
    bool readPriority = false;
    std::function<void()> cloneThrows;
    std::shared_ptr<Log> log = std::make_shared<Log>();
};

using ZebScriptedSinkPtr = VxcSmartPtr<ZebScriptedSink>;

// A context a test can cancel, give a priority and wait on.
class ZebTestRenderContext : public ZebRenderContext {
public:
    void cancel() { requestCancel(); }
    void prioritise(int32_t priority) { setPriority(priority); }

    // True once renderComplete was called, within the time limit.
    bool waitForCompletion(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_signal.wait_for(lock, limit, [this] { return m_completions > 0; });
    }
    int completions() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_completions;
    }

protected:
    void onComplete() override {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_completions;
        }
        m_signal.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_signal;
    int m_completions = 0;
};

using ZebTestRenderContextPtr = VxcSmartPtr<ZebTestRenderContext>;

// Where two callers of render meet. A render clones its descriptor right
// after the refusal test; the clone waits there until the other caller has
// got as far or has left render, so both callers are past the refusal test
// at once wherever it lets them.
struct ZebRenderMeeting {
    std::mutex mutex;
    std::condition_variable signal;
    int arrived = 0;
    int left = 0;

    void arrive() {
        std::unique_lock<std::mutex> lock(mutex);
        ++arrived;
        signal.notify_all();
        signal.wait_for(lock, std::chrono::seconds(5), [this] { return arrived + left >= 2; });
    }
    void leave() {
        std::lock_guard<std::mutex> lock(mutex);
        ++left;
        signal.notify_all();
    }
};

// A row of a failure table: what to raise, and the code and key text the
// render must record and raise for it.
struct ZebThrowerCase {
    const char* name;
    std::function<void()> raise;
    int32_t code;
    std::string text;
};
