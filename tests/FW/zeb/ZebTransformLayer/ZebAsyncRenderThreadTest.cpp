// The asynchronous render: its refusals, the copy it renders on a thread of
// its own, the thread's priority and the failures its thread records.
#include "ZebAsyncRenderThread.h"

#include "ZebSinkTestSupport.h"

#include "ZebErrorExpect.h"

#include <vxplatform/testing.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <new>

namespace {

ZebTestRenderContextPtr newContext() {
    return ZebTestRenderContextPtr(new ZebTestRenderContext);
}

// Waits for the render's thread to end and let go of its handle.
void waitForThread(DWORD threadId) {
    // The handle found belongs to this function, which must close it. A null result means no
    // thread is registered under that id any more, so there is nothing to wait for.
    if (HANDLE handle = VxcThreadRegistry::findDuplicate(threadId)) {
        WaitForSingleObject(handle, INFINITE);
        CloseHandle(handle);
    }
}

TEST(ZebAsyncRender, RendersACopyOnAThreadOfItsOwn) {
    ZebScriptedSinkPtr sink(new ZebScriptedSink);
    sink->itemCount = 3;
    ZebTestRenderContextPtr context = newContext();
    const DWORD id = sink->renderAsync(ZebDataDescPtr(), context);
    EXPECT_NE(id, 0u);
    // The context is completed from inside the render's thread, so this wait can return while the
    // thread is still finishing. The second wait, on the thread itself, comes before the checks on
    // what it left behind.
    ASSERT_TRUE(context->waitForCompletion());
    waitForThread(id);
    EXPECT_EQ(context->state(), RENDER_DONE);
    // An item count of 3 gives indices 0 to 2. They are read through the caller's sink although a
    // copy rendered them, so the two must share one record.
    EXPECT_EQ(sink->renderedIndices(), (std::vector<int>{0, 1, 2}));
    for (const auto& r : sink->rendered())
        EXPECT_EQ(r.threadId, id);
    EXPECT_EQ(sink->log->preRenders, 1); // the copy's, not the caller's sink
    EXPECT_FALSE(sink->isRendering());
}

TEST(ZebAsyncRender, NeedsTheCallersContextAndStartsNothingWithout) {
    ZebScriptedSinkPtr sink(new ZebScriptedSink);
    // Comparing the number of open thread handles before and after the call shows that the refusal
    // comes before a thread is made.
    const int handles = VxPlatformOpenThreadHandlesForTesting();
    // The default context counts as no context here: an asynchronous render needs one the caller
    // can wait on and read errors from.
    EXPECT_ZEB_ERROR(sink->renderAsync(ZebDataDescPtr(), zebDefaultRenderContext), 200,
                     "Null render context for async render in ZebScriptedSink with label scripted");
    EXPECT_EQ(VxPlatformOpenThreadHandlesForTesting(), handles);
    EXPECT_TRUE(sink->rendered().empty());
}

TEST(ZebAsyncRender, BadStatusOrAFailedCopyOrStartIsRecordedCompletedAndRaised) {
    // Each row upsets one step of renderAsync through arrange. The code must match exactly, while
    // text need only occur somewhere in the message, so a row can stop short of parts that vary,
    // such as a source line number.
    struct Case {
        const char* name;
        std::function<void(ZebScriptedSink&)> arrange;
        int32_t code;
        const char* text;
    };
    // The rows follow the kinds of failure: a bad status and a missing upstream graph both give
    // 67, an exception that is not a VxcError, here bad_alloc, is turned into 202, and a refused
    // thread start keeps the platform's own code, EAGAIN.
    const Case cases[] = {
        {"bad status", [](ZebScriptedSink& s) { s.good = false; }, 67, "is not connected"},
        {"copy without an upstream graph", [](ZebScriptedSink& s) { s.copyWithoutGraph = false; },
         67,
         "No input provider on sink ZebScriptedSink with label scripted\n[exception caught and "
         "rethrown near line "},
        {"foreign failure of the copy",
         [](ZebScriptedSink& s) { s.cloneThrows = [] { throw std::bad_alloc(); }; }, 202,
         "Non-VXC exception during cloning of sink ZebScriptedSink with label scripted"},
        {"thread start", [](ZebScriptedSink&) { VxPlatformFailThreadStartsForTesting(1, EAGAIN); },
         EAGAIN, "VxcError - VXC:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZebScriptedSinkPtr sink(new ZebScriptedSink);
        c.arrange(*sink);
        ZebTestRenderContextPtr context = newContext();
        try {
            sink->renderAsync(ZebDataDescPtr(), context);
            // Reached only when nothing was raised. It marks the test as failed without leaving
            // the loop, so the checks on the context still run.
            ADD_FAILURE() << "no error";
        } catch (const VxcError& error) {
            EXPECT_EQ(error.getCode(), c.code);
            EXPECT_NE(std::string(error.getText()).find(c.text), std::string::npos)
                << error.getText();
        }
        // The forced start failure is set through a free function and not on the sink, so it is
        // cleared here to keep it from reaching the next case or test.
        VxPlatformFailThreadStartsForTesting(0, 0);
        // The caller gets the exception and the context gets the same failure once. The single
        // completion matters too: without it, someone waiting on the context would never wake.
        EXPECT_EQ(context->getErrors().size(), 1u);
        EXPECT_EQ(context->completions(), 1);
        EXPECT_EQ(context->state(), RENDER_ERROR);
    }
}

TEST(ZebAsyncRender, ContextPriorityIsClampedToTheRenderScale) {
    struct Case {
        const char* name;
        bool set;
        int32_t priority;
        int expected;
    };
    // The render scale runs from lowest to highest, so 7 ends at the top, -5 at the bottom, and -1
    // lies inside and maps to one step below normal. In the last row prioritise is never called,
    // so its 0 is not used.
    const Case cases[] = {
        {"seven", true, 7, THREAD_PRIORITY_HIGHEST},
        {"minus five", true, -5, THREAD_PRIORITY_LOWEST},
        {"minus one", true, -1, THREAD_PRIORITY_BELOW_NORMAL},
        {"none asked", false, 0, THREAD_PRIORITY_NORMAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZebScriptedSinkPtr sink(new ZebScriptedSink);
        sink->readPriority = true;
        ZebTestRenderContextPtr context = newContext();
        if (c.set)
            context->prioritise(c.priority);
        const DWORD id = sink->renderAsync(ZebDataDescPtr(), context);
        ASSERT_TRUE(context->waitForCompletion());
        waitForThread(id);
        auto rendered = sink->rendered();
        // This must be an ASSERT, because the next line indexes the first record.
        ASSERT_EQ(rendered.size(), 1u);
        EXPECT_EQ(rendered[0].priority, c.expected);
    }
}

// The exception is thrown after renderAsync has handed back a thread id, so it can't reach the
// caller and has to arrive through the context. One error and one completion show that the render
// and the thread around it don't both report it.
TEST(ZebAsyncRender, FailureInsideTheCopiesRenderIsRecordedOnceByTheRender) {
    ZebScriptedSinkPtr sink(new ZebScriptedSink);
    sink->onRender = [](int) { throw std::runtime_error("late"); };
    ZebTestRenderContextPtr context = newContext();
    const DWORD id = sink->renderAsync(ZebDataDescPtr(), context);
    ASSERT_TRUE(context->waitForCompletion());
    waitForThread(id);
    ASSERT_EQ(context->getErrors().size(), 1u);
    EXPECT_EQ(context->getErrors()[0].getCode(), 203);
    EXPECT_EQ(context->completions(), 1);
}

TEST(ZebAsyncRenderThread, UnknownRenderTypeIsRecordedAndCompletes) {
    ZebScriptedSinkPtr sink(new ZebScriptedSink);
    ZebTestRenderContextPtr context = newContext();
    // The thread object is built directly, since renderAsync offers no way to choose a render
    // type. The smart pointer keeps it alive past completion, so its id can still be asked for
    // below.
    VxcSmartPtr<ZebAsyncRenderThread> thread(
        new ZebAsyncRenderThread(ZebSinkPtr(sink.get()), ZebDataDescPtr(), context));
    // The type has to be changed before start, because the new thread reads it to decide what to
    // render.
    thread->setRenderTypeForTesting(5);
    thread->start();
    ASSERT_TRUE(context->waitForCompletion());
    waitForThread(thread->getThreadId());
    ASSERT_EQ(context->getErrors().size(), 1u);
    EXPECT_EQ(context->getErrors()[0].getCode(), 203);
    EXPECT_NE(std::string(context->getErrors()[0].getText())
                  .find("Invalid render type for async render thread"),
              std::string::npos);
    EXPECT_TRUE(sink->rendered().empty());
}

TEST(ZebAsyncRenderThread, NullSinkIsRefusedAndRecordsNothing) {
    ZebTestRenderContextPtr context = newContext();
    EXPECT_ZEB_ERROR(VxcSmartPtr<ZebAsyncRenderThread>(
                         new ZebAsyncRenderThread(ZebSinkPtr(), ZebDataDescPtr(), context)),
                     4, "NULL sink passed to ZebAsyncRenderThread constructor");
    // Unlike the failures of renderAsync, this one leaves the context untouched: no error, no
    // completion, still in its initial state. The constructor raises before any render exists that
    // could be completed.
    EXPECT_TRUE(context->getErrors().empty());
    EXPECT_EQ(context->completions(), 0);
    EXPECT_EQ(context->state(), RENDER_INIT);
}

TEST(ZebAsyncRenderThread, MultiSinkWorkRendersEverySink) {
    ZebScriptedSinkPtr a(new ZebScriptedSink), b(new ZebScriptedSink);
    b->itemCount = 2;
    ZebTestRenderContextPtr context = newContext();
    // The constructor taking vectors is what selects the multiple-sink type. The two vectors run
    // in parallel, with one data description, here null, for each sink.
    VxcSmartPtr<ZebAsyncRenderThread> thread(new ZebAsyncRenderThread(
        std::vector<ZebSinkPtr>{ZebSinkPtr(a.get()), ZebSinkPtr(b.get())},
        std::vector<ZebDataDescPtr>{ZebDataDescPtr(), ZebDataDescPtr()}, context));
    EXPECT_EQ(thread->renderType(), ZebAsyncRenderThread::kMultipleSinks);
    thread->start();
    ASSERT_TRUE(context->waitForCompletion());
    waitForThread(thread->getThreadId());
    EXPECT_EQ(context->state(), RENDER_DONE);
    // Sink a keeps its single default item and b has 2, so 3 records are expected. Only the sum is
    // checked, which leaves the order of the sinks open.
    EXPECT_EQ(a->rendered().size() + b->rendered().size(), 3u);
}

} // namespace
