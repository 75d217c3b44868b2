// The threaded render: workers over independent and chained items, the
// starting thread's messages dispatched while it waits, priorities, and the
// failures that must neither be dropped nor reported as success.
#include "ZebThreadCoordinator.h"

#include "ZebSinkTestSupport.h"

#include <vxplatform/message_queue.h>
#include <vxplatform/testing.h>
#include <windows.h>
#include <winuser.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <set>
#include <stdexcept>
#include <thread>

namespace {

// Runs scripted renders with threading on and checks which items were computed, on which thread,
// in what order and at what priority. A test sets the item count, the chaining and the worker
// count on a ZebScriptedSink, installs an onRender hook that runs inside each item, and then calls
// render on its own thread. Hooks must be in place before render, since the items run during that
// call. Tests that check state, recorded errors or completions pass a fresh context, so those
// values belong to one render.
ZebTestRenderContextPtr newContext() {
    return ZebTestRenderContextPtr(new ZebTestRenderContext);
}

// Independent items finish in an order that depends on scheduling, so the test compares a sorted
// list. Duplicates stay in it: an item computed twice gives five entries and fails against 0, 1,
// 2, 3.
std::vector<int> sorted(std::vector<int> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// Waits until the thread handles the test made are all closed again.
void waitForThreadsToLetGo(int before) {
    // Gives up after 2000 rounds of at least about a millisecond without reporting anything, so
    // the caller has to compare the handle count itself afterwards.
    for (int i = 0; i < 2000 && VxPlatformOpenThreadHandlesForTesting() > before; ++i)
        Sleep(1);
}

TEST(ZebThreadedRender, TwoWorkersComputeFourIndependentItemsOffTheStartingThread) {
    ZebScriptedSinkPtr sink(new ZebScriptedSink);
    sink->itemCount = 4;
    // Without this call the items are chained, as the next test relies on, and would not be shared
    // out between the workers.
    sink->setChainItems(false);
    sink->setThreading(true, 2, 0);
    ASSERT_TRUE(sink->isThreaded());
    // Each item waits a little so that both workers get some.
    sink->onRender = [](int) { Sleep(5); };
    ZebTestRenderContextPtr context = newContext();
    sink->render(ZebDataDescPtr(), context);

    EXPECT_EQ(sorted(sink->renderedIndices()), (std::vector<int>{0, 1, 2, 3}));
    for (const auto& r : sink->rendered())
        EXPECT_NE(r.threadId, GetCurrentThreadId());
    EXPECT_EQ(context->state(), RENDER_DONE);
}

TEST(ZebThreadedRender, ChainedItemsAreComputedStrictlyOneAfterAnother) {
    ZebScriptedSinkPtr sink(new ZebScriptedSink);
    sink->itemCount = 4;
    sink->setThreading(true, 2, 0);
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    // An item that starts while another is inside raises the count to 2 and sets the flag. The
    // sleep widens the window in which an overlap would show.
    sink->onRender = [&](int) {
        if (++inside > 1)
            overlapped = true;
        Sleep(2);
        --inside;
    };
    sink->render(ZebDataDescPtr(), zebDefaultRenderContext);
    // Compared unsorted on purpose: chaining must hold the order even though two workers are
    // available.
    EXPECT_EQ(sink->renderedIndices(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_FALSE(overlapped);
}

TEST(ZebThreadedRender, StartingThreadDispatchesItsMessagesWhileItWaits) {
    MSG probe;
    // Peeking makes the system create a message queue for this thread; PostThreadMessageW fails
    // for a thread that has none. PM_NOREMOVE takes nothing out.
    PeekMessageW(&probe, nullptr, 0, 0, PM_NOREMOVE); // this thread's queue
    const DWORD starter = GetCurrentThreadId();
    // The counter covers earlier dispatches too, so the hook looks at the difference from this
    // value.
    const unsigned long before = VxPlatformDispatchedMessagesForTesting();
    ZebScriptedSinkPtr sink(new ZebScriptedSink);
    sink->setThreading(true, 1, 0);
    bool dispatchedDuringRender = false;
    // The item cannot finish before both messages are dispatched or about five seconds have
    // passed. A starter that waited without dispatching would therefore leave the flag false, not
    // hang.
    sink->onRender = [&](int) {
        PostThreadMessageW(starter, 0x0400, 1, 2);
        PostThreadMessageW(starter, 0x0401, 3, 4);
        // The worker stays until the starter has dispatched both.
        for (int i = 0; i < 5000; ++i) {
            if (VxPlatformDispatchedMessagesForTesting() - before >= 2) {
                dispatchedDuringRender = true;
                break;
            }
            Sleep(1);
        }
    };
    sink->render(ZebDataDescPtr(), zebDefaultRenderContext);
    EXPECT_TRUE(dispatchedDuringRender);
    // Both posted messages must also have been taken off the queue.
    EXPECT_FALSE(PeekMessageW(&probe, nullptr, 0, 0, PM_NOREMOVE));
}

TEST(ZebThreadedRender, CoordinatorPriorityAppliesOnlyOnTheRenderScale) {
    struct Case {
        int32_t priority;
        int expected;
    };
    // 2 and -1 map to the matching thread priority. 3 lies outside the scale and leaves the worker
    // at normal, the same result as 0.
    const Case cases[] = {{2, THREAD_PRIORITY_HIGHEST},
                          {-1, THREAD_PRIORITY_BELOW_NORMAL},
                          {3, THREAD_PRIORITY_NORMAL},
                          {0, THREAD_PRIORITY_NORMAL}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.priority);
        ZebScriptedSinkPtr sink(new ZebScriptedSink);
        sink->setThreading(true, 1, c.priority);
        sink->readPriority = true;
        // The coordinator reports the number as it was given, even 3, which has no effect on the
        // thread.
        EXPECT_EQ(sink->threadCoordinator()->priority(), c.priority);
        // The starter sets the priority right after the start; give it time.
        sink->onRender = [](int) { Sleep(50); };
        // One worker computes two items, so the first item's 50 ms pass before the second begins.
        // Only the second one's priority is checked.
        sink->itemCount = 2;
        sink->render(ZebDataDescPtr(), zebDefaultRenderContext);
        auto rendered = sink->rendered();
        ASSERT_EQ(rendered.size(), 2u);
        EXPECT_EQ(rendered.back().priority, c.expected);
    }
}

TEST(ZebThreadedRender, ItemsNoWorkerTookAreComputedByTheStartingThread) {
    const int handlesBefore = VxPlatformOpenThreadHandlesForTesting();
    struct Case {
        const char* name;
        int32_t threads;
        int failedStarts;
    };
    // Two ways to end up without workers: none asked for, or two asked for and both starts failing
    // with EAGAIN.
    const Case cases[] = {{"no workers", 0, 0}, {"no worker could start", 2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZebScriptedSinkPtr sink(new ZebScriptedSink);
        sink->itemCount = 3;
        sink->setThreading(true, c.threads, 0);
        VxPlatformFailThreadStartsForTesting(c.failedStarts, EAGAIN);
        ZebTestRenderContextPtr context = newContext();
        sink->render(ZebDataDescPtr(), context);
        // Cleared before the checks so that no forced failure is left over for a later thread
        // start.
        VxPlatformFailThreadStartsForTesting(0, 0);
        EXPECT_EQ(sink->renderedIndices(), (std::vector<int>{0, 1, 2}));
        for (const auto& r : sink->rendered())
            EXPECT_EQ(r.threadId, GetCurrentThreadId());
        EXPECT_EQ(context->state(), RENDER_DONE);
    }
    waitForThreadsToLetGo(handlesBefore);
    EXPECT_EQ(VxPlatformOpenThreadHandlesForTesting(), handlesBefore);
}

TEST(ZebThreadedRender, AWorkersExceptionIsRaisedOnTheStarterAndRecordedOnce) {
    // A core error keeps its code 42 and its text, followed by a rethrow note. A foreign exception
    // becomes code 203 with a text naming the sink, the exception class and the message. The texts
    // are searched for as parts, so the line number after "near line" does not matter.
    const ZebThrowerCase cases[] = {
        {"core error", [] { ZEB_THROW(42, "worker failed"); }, 42,
         "worker failed\n[exception caught and rethrown near line "},
        {"foreign", [] { throw std::runtime_error("worker failed"); }, 203,
         "C++ Exception during preRender/doRender in sink ZebScriptedSink with label scripted"
         "\nException Class = runtime_error\nMessage String = worker failed"},
    };
    for (const ZebThrowerCase& c : cases) {
        SCOPED_TRACE(c.name);
        ZebScriptedSinkPtr sink(new ZebScriptedSink);
        sink->itemCount = 4;
        sink->setChainItems(false);
        sink->setThreading(true, 2, 0);
        sink->onRender = [&](int index) {
            if (index == 1)
                c.raise();
        };
        ZebTestRenderContextPtr context = newContext();
        try {
            sink->render(ZebDataDescPtr(), context);
            ADD_FAILURE() << "the worker's failure was dropped";
        } catch (const VxcError& error) {
            EXPECT_EQ(error.getCode(), c.code);
            EXPECT_NE(std::string(error.getText()).find(c.text), std::string::npos)
                << error.getText();
        }
        // The failure passes from the worker to the starter, yet the context must hold it once and
        // complete once.
        EXPECT_EQ(context->getErrors().size(), 1u);
        EXPECT_EQ(context->state(), RENDER_ERROR);
        EXPECT_EQ(context->completions(), 1);
        EXPECT_FALSE(sink->isRendering());
    }
}

// The third worker cannot be made once two are computing: the two finish
// the item in hand, take no other, and have ended before the render raises.
TEST(ZebThreadedRender, FailureToMakeAWorkerStopsAndWaitsForTheStartedOnes) {
    const int handlesBefore = VxPlatformOpenThreadHandlesForTesting();
    ZebScriptedSinkPtr sink(new ZebScriptedSink);
    sink->itemCount = 8;
    sink->setChainItems(false);
    sink->setThreading(true, 3, 0);
    std::mutex mutex;
    std::condition_variable signal;
    int inside = 0;
    bool renderLeft = false;
    int renderedAfterLeaving = 0;
    // Workers 0 and 1 are made normally. For index 2 the hook waits until both are inside an item,
    // so the failure strikes while they compute; waiting releases the mutex, which they need to
    // get in.
    sink->threadCoordinator()->setWorkerCreationHookForTesting([&](int32_t index) {
        if (index < 2)
            return;
        std::unique_lock<std::mutex> lock(mutex);
        signal.wait_for(lock, std::chrono::seconds(5), [&] { return inside == 2; });
        throw std::bad_alloc();
    });
    // Each worker holds its item until the render has left, or for a short
    // while when the render waits for it instead.
    sink->onRender = [&](int) {
        // If render left too early, the worker would still be inside when the catch block reads
        // the count. If render waits as it must, the 200 ms run out and the count falls back to 0.
        std::unique_lock<std::mutex> lock(mutex);
        if (renderLeft)
            ++renderedAfterLeaving;
        ++inside;
        signal.notify_all();
        signal.wait_for(lock, std::chrono::milliseconds(200), [&] { return renderLeft; });
        --inside;
    };
    ZebTestRenderContextPtr context = newContext();
    // Stays -1 if the catch block is never reached, so a dropped failure cannot pass for 0 workers
    // inside.
    int insideWhenLeft = -1;
    try {
        sink->render(ZebDataDescPtr(), context);
        ADD_FAILURE() << "the failure to make a worker was dropped";
    } catch (const VxcError& error) {
        // Reading the count and setting renderLeft under one lock leaves no gap in which a worker
        // could enter or leave unnoticed.
        std::lock_guard<std::mutex> lock(mutex);
        insideWhenLeft = inside;
        renderLeft = true;
        EXPECT_EQ(error.getCode(), 203);
        EXPECT_NE(std::string(error.getText()).find("Exception Class = bad_alloc"),
                  std::string::npos)
            << error.getText();
    }
    signal.notify_all();
    // The hooks use this test's locals by reference, so the threads should be gone before the test
    // returns.
    waitForThreadsToLetGo(handlesBefore);
    EXPECT_EQ(insideWhenLeft, 0);
    EXPECT_EQ(renderedAfterLeaving, 0);
    // Two of the eight items: the ones in hand when the third worker failed.
    EXPECT_EQ(sink->renderedIndices().size(), 2u);
    EXPECT_EQ(context->getErrors().size(), 1u);
    EXPECT_EQ(context->completions(), 1);
    EXPECT_FALSE(sink->isRendering());
    EXPECT_EQ(VxPlatformOpenThreadHandlesForTesting(), handlesBefore);
}

TEST(ZebThreadedRender, ThreadingOffDropsTheCoordinatorAndACopySharesIt) {
    ZebScriptedSinkPtr sink(new ZebScriptedSink);
    sink->setThreading(true, 3, 1);
    ZebScriptedSinkPtr copy(dynamic_cast<ZebScriptedSink*>(sink->clone().get()));
    EXPECT_TRUE(copy->isThreaded());
    // The clone points to the same coordinator but has its own compute order list.
    EXPECT_EQ(copy->threadCoordinator(), sink->threadCoordinator());
    EXPECT_NE(copy->computeOrderList(), sink->computeOrderList());
    sink->setThreading(false, 3, 1);
    EXPECT_FALSE(sink->isThreaded());
    EXPECT_FALSE(sink->threadCoordinator());
    // Switching threading off releases only the sink's hold; the copy keeps the coordinator with
    // its 3 threads.
    EXPECT_EQ(copy->threadCoordinator()->threadCount(), 3);
}

} // namespace
