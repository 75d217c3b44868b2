// The synchronous sink render: the refusals, the status test, the handlers
// that record every failure and complete the context, the item order, and
// the multi-sink render's checks.
#include "ZebSink.h"

#include "ZebImageSinkTestSupport.h"
#include "ZebSinkTestSupport.h"

#include "ZebErrorExpect.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

ZebTestRenderContextPtr newContext() {
    return ZebTestRenderContextPtr(new ZebTestRenderContext);
}

// Renders and answers the raised core error's code; -1 when nothing was raised.
int32_t renderFailure(const ZebScriptedSinkPtr& sink, const ZebRenderContextPtr& context) {
    // Exceptions of another type pass through and fail the test, since render is expected to turn
    // them into core errors.
    try {
        sink->render(ZebDataDescPtr(), context);
    } catch (const VxcError& error) {
        return error.getCode();
    }
    return -1;
}

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    // The search moves on by one character, so overlapping matches count: "aa" is found twice in
    // "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Tells the meeting when it is cloned. The copy has no meeting, so a clone of the copy does not
// report a second time.
class ZebMeetingDesc final : public ZebDataDesc {
public:
    explicit ZebMeetingDesc(ZebRenderMeeting* meeting) : m_meeting(meeting) {}
    ZebDataDescPtr clone() const override {
        if (m_meeting)
            m_meeting->arrive();
        return ZebDataDescPtr(new ZebMeetingDesc(nullptr));
    }

private:
    ZebRenderMeeting* m_meeting;
};

// A sink that counts its destructions, to show what a render leaves held.
class ZebFreedSink final : public ZebScriptedSink {
public:
    explicit ZebFreedSink(int* freed) : m_freed(freed) {}
    ~ZebFreedSink() override { ++*m_freed; }

private:
    // Points at the caller's counter, which must live longer than the sink because the destructor
    // writes to it.
    int* m_freed;
};

TEST(ZebSinkRender, BadStatusIsRecordedCompletedAndRaisedBeforeAnyPreRender) {
    ZebScriptedSinkPtr sink(new ZebScriptedSink);
    sink->good = false;
    ZebTestRenderContextPtr context = newContext();
    try {
        sink->render(ZebDataDescPtr(), context);
        ADD_FAILURE() << "no error";
    } catch (const VxcError& error) {
        EXPECT_EQ(error.getCode(), 67);
        EXPECT_NE(std::string(error.getText()).find("is not connected"), std::string::npos);
    }
    // The status is tested before anything is prepared, but the context is already in use: it
    // receives the error and a completion, so a caller waiting on it is not left hanging.
    EXPECT_EQ(sink->log->preRenders, 0);
    EXPECT_EQ(context->state(), RENDER_ERROR);
    EXPECT_EQ(context->completions(), 1);
    ASSERT_EQ(context->getErrors().size(), 1u);
    EXPECT_EQ(context->getErrors()[0].getCode(), 67);
}

TEST(ZebSinkRender, SecondRenderWhileRenderingIsRefusedAndLeavesTheFirstAlone) {
    ZebScriptedSinkPtr sink(new ZebScriptedSink);
    bool refused = false;
    // The hook runs inside the outer render, on the same thread, so the refusal must be raised at
    // once; waiting there for the first render to end would never finish.
    sink->onRender = [&](int) {
        EXPECT_ZEB_ERROR(sink->render(ZebDataDescPtr(), zebDefaultRenderContext), 1,
                         "Can't render to the same sink concurrently");
        refused = true;
    };
    ZebTestRenderContextPtr context = newContext();
    sink->render(ZebDataDescPtr(), context);
    EXPECT_TRUE(refused);
    EXPECT_EQ(context->state(), RENDER_DONE);
    EXPECT_TRUE(context->getErrors().empty());
    EXPECT_FALSE(sink->isRendering());
}

// Two threads reach render together: one renders, the other is refused
// without touching the sink, whatever the timing.
TEST(ZebSinkRender, TwoThreadsCallingRenderAtOnceLetOnlyOneIn) {
    ZebScriptedSinkPtr sink(new ZebScriptedSink);
    sink->itemCount = 6;
    ZebRenderMeeting meeting;
    struct Outcome {
        int32_t code = 0; // 0: rendered
        std::string text;
        // Each thread has its own context, so what the refused call does to its context can be
        // told apart from the render.
        ZebTestRenderContextPtr context = ZebTestRenderContextPtr(new ZebTestRenderContext);
    } outcomes[2];
    auto call = [&](Outcome& outcome) {
        try {
            sink->render(ZebDataDescPtr(new ZebMeetingDesc(&meeting)), outcome.context);
        } catch (const VxcError& error) {
            outcome.code = error.getCode();
            outcome.text = error.getText();
        }
        // Reached whether render returned or raised a core error, so the meeting hears of both
        // threads.
        meeting.leave();
    };
    std::thread first(call, std::ref(outcomes[0]));
    std::thread second(call, std::ref(outcomes[1]));
    // The outcomes are read only after both joins, so they need no lock.
    first.join();
    second.join();

    int rendered = 0;
    for (const Outcome& outcome : outcomes) {
        if (outcome.code == 0) {
            ++rendered;
            EXPECT_EQ(outcome.context->state(), RENDER_DONE);
            continue;
        }
        EXPECT_EQ(outcome.code, 1);
        EXPECT_NE(outcome.text.find("Can't render to the same sink concurrently"),
                  std::string::npos);
        // The refused call neither records nor completes: its context is as it was. renderMultiple
        // differs here and does both.
        EXPECT_EQ(outcome.context->completions(), 0);
        EXPECT_TRUE(outcome.context->getErrors().empty());
    }
    EXPECT_EQ(rendered, 1);
    // One preRender and each index once: the refused thread added no items of its own.
    EXPECT_EQ(sink->log->preRenders, 1);
    EXPECT_EQ(sink->renderedIndices(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_FALSE(sink->isRendering());
}

TEST(ZebSinkRender, CoreErrorWhileCancelledEndsTheRenderNormally) {
    ZebScriptedSinkPtr sink(new ZebScriptedSink);
    ZebTestRenderContextPtr context = newContext();
    sink->onRender = [&](int) {
        context->cancel();
        ZEB_THROW(42, "met while cancelled");
    };
    sink->render(ZebDataDescPtr(), context); // returns normally
    EXPECT_EQ(context->state(), RENDER_CANCELLED_DONE);
    // The error is still recorded, but as the context is already cancelled it is not raised, and
    // its text has no "rethrown" note.
    ASSERT_EQ(context->getErrors().size(), 1u);
    EXPECT_EQ(context->getErrors()[0].getCode(), 42);
    EXPECT_EQ(count(context->getErrors()[0].getText(), "rethrown"), 0u);
    EXPECT_FALSE(sink->isRendering());
}

TEST(ZebSinkRender, EveryKindOfFailureIsRecordedOnceCompletedAndRaised) {
    // Static, so the lambda can use it without a capture, and not const, so that a char* and not a
    // const char* is thrown.
    static char mutableText[] = "mutable";
    const std::string sink = "sink ZebScriptedSink with label scripted";
    // A core error keeps its code and text and gains a note; the foreign kinds become 203 with a
    // text saying what was thrown and in which sink. LONG has its own row because it need not be
    // the same type as long, and a handler for an integer matches the exact type only. The last
    // row throws a double, which is reported as unknown, with the last system error, 5, added to
    // the text.
    const ZebThrowerCase cases[] = {
        {"core error", [] { ZEB_THROW(42, "boom"); }, 42,
         "boom\n[exception caught and rethrown near line "},
        {"standard exception", [] { throw std::runtime_error("bad thing"); }, 203,
         "C++ Exception during preRender/doRender in " + sink +
             "\nException Class = runtime_error\nMessage String = bad thing"},
        {"const char string", [] { throw "plain text"; }, 203,
         "(char *) Exception during preRender/doRender in " + sink +
             "\nMessage String = plain text"},
        {"char string", [] { throw static_cast<char*>(mutableText); }, 203,
         "(char *) Exception during preRender/doRender in " + sink + "\nMessage String = mutable"},
        {"long", [] { throw 7L; }, 203,
         "(long) Exception during preRender/doRender in " + sink + "\nInteger Value = 7"},
        {"LONG", [] { throw static_cast<LONG>(-3); }, 203,
         "(long) Exception during preRender/doRender in " + sink + "\nInteger Value = -3"},
        {"other with last error",
         [] {
             SetLastError(5);
             throw 2.5;
         },
         203,
         "Unknown exception during preRender/doRender in " + sink +
             "\nWindows function GetLastError() returned error code value 5"},
    };
    for (const ZebThrowerCase& c : cases) {
        SCOPED_TRACE(c.name);
        ZebScriptedSinkPtr scripted(new ZebScriptedSink);
        scripted->onRender = [&](int) { c.raise(); };
        ZebTestRenderContextPtr context = newContext();
        std::string raisedText;
        try {
            scripted->render(ZebDataDescPtr(), context);
            ADD_FAILURE() << "no error";
        } catch (const VxcError& error) {
            EXPECT_EQ(error.getCode(), c.code);
            raisedText = error.getText();
        }
        EXPECT_NE(raisedText.find(c.text), std::string::npos) << raisedText;
        EXPECT_EQ(context->state(), RENDER_ERROR);
        EXPECT_EQ(context->completions(), 1);
        ASSERT_EQ(context->getErrors().size(), 1u);
        // The recorded error is the raised one, note included, so the context and the caller
        // report the same text.
        EXPECT_EQ(std::string(context->getErrors()[0].getText()), raisedText);
        EXPECT_FALSE(scripted->isRendering()); // postRender ran
    }
}

TEST(ZebSinkRender, UnknownExceptionWithoutLastErrorHasNoSystemTail) {
    ZebScriptedSinkPtr sink(new ZebScriptedSink);
    sink->onRender = [](int) {
        // The last error outlives the call that set it, and an earlier test may have left 5 on
        // this thread; zero is the value for which no tail is added.
        SetLastError(0);
        throw 2.5;
    };
    try {
        sink->render(ZebDataDescPtr(), zebDefaultRenderContext);
        ADD_FAILURE() << "no error";
    } catch (const VxcError& error) {
        const std::string text = error.getText();
        EXPECT_NE(text.find("Unknown exception during preRender/doRender in sink ZebScriptedSink "
                            "with label scripted"),
                  std::string::npos);
        EXPECT_EQ(text.find("GetLastError"), std::string::npos) << text;
    }
}

TEST(ZebSinkRender, FailureWhileGeneratingItemsIsRecordedTwiceWithTwoNotes) {
    ZebScriptedSinkPtr sink(new ZebScriptedSink);
    sink->onCreateItems = [] { ZEB_THROW(42, "no items"); };
    ZebTestRenderContextPtr context = newContext();
    EXPECT_EQ(renderFailure(sink, context), 42);
    const auto errors = context->getErrors();
    ASSERT_EQ(errors.size(), 2u);
    // The error passes two handlers on its way out. Each adds its note and records the result, so
    // the first entry has one note and the second two, and the second begins with the whole text
    // of the first.
    EXPECT_EQ(count(errors[0].getText(), "[exception caught and rethrown near line "), 1u);
    EXPECT_EQ(count(errors[1].getText(), "[exception caught and rethrown near line "), 2u);
    EXPECT_EQ(std::string(errors[1].getText()).find(errors[0].getText()), 0u);
    EXPECT_NE(std::string(errors[1].getText()).find(" in file ZebSink.cpp]"), std::string::npos);

    // A foreign exception there becomes 3, recorded by both as well.
    ZebScriptedSinkPtr foreign(new ZebScriptedSink);
    foreign->onCreateItems = [] {
        SetLastError(0);
        throw std::runtime_error("no items");
    };
    ZebTestRenderContextPtr second = newContext();
    // The outer handler then meets a core error, so the code stays 3 and does not become 203 as it
    // does for a foreign exception from renderItem.
    EXPECT_EQ(renderFailure(foreign, second), 3);
    ASSERT_EQ(second->getErrors().size(), 2u);
    EXPECT_EQ(second->getErrors()[0].getCode(), 3);
    EXPECT_NE(std::string(second->getErrors()[0].getText())
                  .find("Non_VXC exception generating sink rendered items OR dependencies (sink "
                        "name =ZebScriptedSink, label = scripted)."),
              std::string::npos);
}

TEST(ZebSinkRender, FailedOutputFileCommitIsRecordedAndCompletesTheContext) {
    ZebScriptedSinkPtr sink(new ZebScriptedSink);
    // The commit comes after the items are computed, so this fails a render whose own work
    // succeeded; it must still end as failed and leave the sink free for another.
    sink->onCommit = [] { ZEB_THROW(130, "commit failed"); };
    ZebTestRenderContextPtr context = newContext();
    EXPECT_EQ(renderFailure(sink, context), 130);
    EXPECT_EQ(context->completions(), 1); // a caller waiting on onComplete is woken
    ASSERT_EQ(context->getErrors().size(), 1u);
    EXPECT_EQ(context->getErrors()[0].getCode(), 130);
    EXPECT_FALSE(sink->isRendering());
}

TEST(ZebSinkRender, ItemsAreComputedOnceInTheOrderTheyWereMadeOnTheCallingThread) {
    ZebScriptedSinkPtr sink(new ZebScriptedSink);
    sink->itemCount = 5;
    sink->render(ZebDataDescPtr(), zebDefaultRenderContext);
    EXPECT_EQ(sink->renderedIndices(), (std::vector<int>{0, 1, 2, 3, 4}));
    for (const auto& r : sink->rendered())
        EXPECT_EQ(r.threadId, GetCurrentThreadId());
    EXPECT_EQ(sink->sinkItems().size(), 0); // dropped by postRender

    sink->render(ZebDataDescPtr(), zebDefaultRenderContext); // a second render starts afresh
    // The log keeps growing over renders: 5 entries from the first and 5 from the second.
    EXPECT_EQ(sink->renderedIndices().size(), 10u);
}

// A plain sink over an image input: its items depend on what the input's
// provider holds.
class HeldTilesSink final : public ZebSink {
public:
    HeldTilesSink() { addConnectionPoint(new ZebImageInputCP("in")); }
    // The reference count is a virtual base and is built anew instead of copied, so the clone
    // starts with its own count and not with that of its source.
    HeldTilesSink(const HeldTilesSink& other)
        : VxcRefCount<VxcMutex>(), ZebTransform(other), ZebSink(other) {}
    ZebTransformPtr clone() const override { return ZebTransformPtr(new HeldTilesSink(*this)); }
    // The base version adds one item per call here, so calling it twice gives two items to
    // compare.
    void createItems(const ZebDataDescPtr& descriptor, ZebSmartRenderedItemVector& items) override {
        ZebSink::createItems(descriptor, items);
        ZebSink::createItems(descriptor, items);
    }
    void renderItem(ZebSinkRenderedItem& item) override {
        dependencyCounts.push_back(item.dependencies().size());
    }
    std::vector<int32_t> dependencyCounts;
};

TEST(ZebSinkRender, ItemsDependOnThePreviousItemAndOnWhatTheProviderHolds) {
    ZebPatternSourcePtr source(new ZebPatternSource(256, 256, 128, 1));
    VxcSmartPtr<HeldTilesSink> sink(new HeldTilesSink);
    sink->getInputCP(0)->connect(source->primaryOutput());
    ASSERT_TRUE(sink->isStatusOK());
    auto* output = source->primaryImageOutput();
    // The two pointers keep their tiles alive until the render is over; without them the provider
    // might hold nothing for the items to depend on.
    ZebTilePtr first = output->createTile(ZebTileId(0, 0, 256, 256));
    ZebTilePtr second = output->createTile(ZebTileId(1, 1, 256, 256));
    sink->render(ZebDataDescPtr(), zebDefaultRenderContext);
    // The first item depends on the 2 held tiles, the second on the same 2 and on the item before
    // it, which makes 3.
    EXPECT_EQ(sink->dependencyCounts, (std::vector<int32_t>{2, 3}));
}

TEST(ZebSinkRender, BadInputStatusNamesTheSink) {
    VxcSmartPtr<HeldTilesSink> sink(new HeldTilesSink);
    sink->setLabel("lonely");
    EXPECT_FALSE(sink->isStatusOK());
    // The cause found at the input comes first, followed by the sink's label and then its class,
    // so one of several sinks of a class can be told from the others.
    const std::string text = sink->getStatusError().getText();
    EXPECT_NE(text.find("is not connectedInput to lonely("), std::string::npos) << text;
    EXPECT_NE(text.find("HeldTilesSink) has bad status"), std::string::npos) << text;
}

TEST(ZebSinkRender, PrintListsTheItemsOfTheRenderInProgress) {
    ZebScriptedSinkPtr sink(new ZebScriptedSink);
    std::ostringstream idle;
    sink->printSinkItems(idle);
    EXPECT_EQ(idle.str(), "    sink rendered items:  <none>\n");

    std::string during;
    sink->itemCount = 2;
    sink->onRender = [&](int index) {
        // One listing is enough, and it has to be made here, since the items are gone once the
        // render returns.
        if (index != 0)
            return;
        std::ostringstream out;
        sink->printSinkItems(out);
        during = out.str();
    };
    sink->render(ZebDataDescPtr(), zebDefaultRenderContext);
    // A plain sink item prints no box; the second depends on the first.
    EXPECT_EQ(during, "    sink rendered items:  \n" + std::string(17, ' ') + " --> \n" +
                          std::string(17, ' ') + " --> \n");
}

TEST(ZebSinkRenderMultiple, RefusesBadArgumentsRecordingAndCompleting) {
    ZebScriptedSinkPtr a(new ZebScriptedSink), b(new ZebScriptedSink);
    struct Case {
        const char* name;
        std::vector<ZebSinkPtr> sinks;
        std::vector<ZebDataDescPtr> descriptors;
        int32_t code;
        const char* text;
    };
    // A null descriptor still counts as one, so the first case fails for its sinks alone and the
    // last for 2 sinks against 1 descriptor.
    const Case cases[] = {
        {"no sinks",
         {},
         {ZebDataDescPtr()},
         203,
         "Empty sink or descriptor vector for multi-sink render"},
        {"no descriptors", {a}, {}, 203, "Empty sink or descriptor vector for multi-sink render"},
        {"unequal",
         {a, b},
         {ZebDataDescPtr()},
         203,
         "Number of sinks and descriptors do not match for multi-sink render"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZebTestRenderContextPtr context = newContext();
        EXPECT_ZEB_ERROR(ZebSink::renderMultiple(c.sinks, c.descriptors, context), c.code, c.text);
        // A refusal for bad arguments still goes to the context and completes it, though no sink
        // was started.
        EXPECT_EQ(context->getErrors().size(), 1u);
        EXPECT_EQ(context->completions(), 1);
    }
    EXPECT_EQ(a->log->preRenders + b->log->preRenders, 0);
}

TEST(ZebSinkRenderMultiple, RendersEverySinkUnderOneContextAndRefusesOneAlreadyRendering) {
    ZebScriptedSinkPtr a(new ZebScriptedSink), b(new ZebScriptedSink);
    a->itemCount = 2;
    b->itemCount = 3;
    ZebTestRenderContextPtr context = newContext();
    ZebSink::renderMultiple({a, b}, {ZebDataDescPtr(), ZebDataDescPtr()}, context);
    EXPECT_EQ(a->renderedIndices().size(), 2u);
    EXPECT_EQ(b->renderedIndices().size(), 3u);
    EXPECT_EQ(context->state(), RENDER_DONE);
    // Both sinks share the context, so it may be completed only once, not once for each sink.
    EXPECT_EQ(context->completions(), 1);

    // b renders again from inside a's render: refused before b is touched.
    ZebTestRenderContextPtr nested = newContext();
    bool refused = false;
    a->onRender = [&](int) {
        // b stands first in the list and is free; a is the one that is rendering. The count of b's
        // preRenders, unchanged below, shows that the refusal came before b was prepared.
        EXPECT_ZEB_ERROR(
            ZebSink::renderMultiple({b, a}, {ZebDataDescPtr(), ZebDataDescPtr()}, nested), 1,
            "Can't render to the same sink concurrently");
        refused = true;
    };
    // One item means one call of the hook, and so one nested render and one error in its context.
    a->itemCount = 1;
    const int bPreRenders = b->log->preRenders;
    a->render(ZebDataDescPtr(), zebDefaultRenderContext);
    EXPECT_TRUE(refused);
    EXPECT_EQ(b->log->preRenders, bPreRenders);
    EXPECT_EQ(nested->getErrors().size(), 1u);
    EXPECT_EQ(nested->completions(), 1);
}

TEST(ZebSinkRenderMultiple, FailureOfOneSinkEndsEveryRenderAndIsRaisedOnce) {
    const ZebThrowerCase cases[] = {
        {"core error", [] { ZEB_THROW(42, "second sink failed"); }, 42, "second sink failed"},
        {"foreign", [] { throw std::runtime_error("second sink failed"); }, 203,
         "Non-VXC exception during multi-sink render"},
    };
    for (const ZebThrowerCase& c : cases) {
        SCOPED_TRACE(c.name);
        ZebScriptedSinkPtr a(new ZebScriptedSink), b(new ZebScriptedSink);
        b->onRender = [&](int) { c.raise(); };
        ZebTestRenderContextPtr context = newContext();
        try {
            ZebSink::renderMultiple({a, b}, {ZebDataDescPtr(), ZebDataDescPtr()}, context);
            ADD_FAILURE() << "no error";
        } catch (const VxcError& error) {
            EXPECT_EQ(error.getCode(), c.code);
            EXPECT_NE(std::string(error.getText()).find(c.text), std::string::npos);
            // Unlike a single render, this one raises the core error without adding a note.
            EXPECT_EQ(count(error.getText(), "rethrown"), 0u);
        }
        EXPECT_EQ(context->getErrors().size(), 1u);
        EXPECT_EQ(context->completions(), 1);
        // a itself did not fail, but it belongs to the same render and has to be let go together
        // with b.
        EXPECT_FALSE(a->isRendering());
        EXPECT_FALSE(b->isRendering());
    }
}

// A sink given twice prepares both descriptors but is computed once, and
// nothing of the render holds it afterwards, whichever way the render ends.
TEST(ZebSinkRenderMultiple, SinkGivenTwiceIsLetGoOnEveryWayOut) {
    struct Case {
        const char* name;
        bool laterSinkFails;
    };
    const Case cases[] = {{"rendered", false}, {"a later sink fails", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Read only after the inner block has ended. The test's own pointers are gone by then, so
        // a reference still kept by the render would leave it at 0.
        int freed = 0;
        {
            VxcSmartPtr<ZebFreedSink> twice(new ZebFreedSink(&freed));
            twice->itemCount = 2;
            ZebScriptedSinkPtr later(new ZebScriptedSink);
            if (c.laterSinkFails)
                later->onRender = [](int) { ZEB_THROW(42, "later sink failed"); };
            // The same object may be wrapped twice because the count lives in the sink itself.
            std::vector<ZebSinkPtr> sinks{ZebSinkPtr(twice.get()), ZebSinkPtr(twice.get()),
                                          ZebSinkPtr(later.get())};
            std::vector<ZebDataDescPtr> descriptors(3);
            ZebTestRenderContextPtr context = newContext();
            if (c.laterSinkFails)
                EXPECT_VXC_ERROR(ZebSink::renderMultiple(sinks, descriptors, context), 42,
                                 "later sink failed");
            else
                ZebSink::renderMultiple(sinks, descriptors, context);
            // Each of the two descriptors makes 2 items, so the indices run 0, 1 twice: 4 items,
            // each rendered once. They are all done before the later sink fails.
            EXPECT_EQ(twice->renderedIndices(), (std::vector<int>{0, 1, 0, 1}));
            EXPECT_EQ(context->completions(), 1);
            EXPECT_FALSE(twice->isRendering());
            // The list must be empty while the sink is still alive: an item in it that referred
            // back to the sink would keep the sink from being freed.
            EXPECT_EQ(twice->computeOrderList()->count(), 0);
        }
        EXPECT_EQ(freed, 1);
    }
}

} // namespace
