// The render context: work counts and percentages, the state machine, the
// error list and the notifications.
#include "ZebRenderContext.h"

#include "ZebBaseLayerSettings.h"

#include "ZebErrorExpect.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Records every notification and calls back into the context from each, as
// a progress display may.
class RecordingContext : public ZebRenderContext {
public:
    void onAllWorkAdded() override {
        events.push_back("all work added " + std::to_string(percentDone()));
    }
    // The two queries discard their results; they are here because a notification must be able to
    // read the context it comes from. A context that held a non-recursive lock while notifying
    // would hang in them.
    void onProgress(uint32_t percent) override {
        events.push_back("progress " + std::to_string(percent));
        (void)state();
        (void)percentDone();
    }
    // The list size is read inside the call, so "error 204 of 1" also shows that the error was
    // stored before anyone was told about it.
    void onError(const VxcError& error) override {
        events.push_back("error " + std::to_string(error.getCode()) + " of " +
                         std::to_string(getErrors().size()));
    }
    // The state goes in as its number, so reordering the enumerators changes the text the tests
    // below expect.
    void onComplete() override { events.push_back("complete " + std::to_string(state())); }

    using ZebRenderContext::requestCancel;
    using ZebRenderContext::setPriority;

    std::vector<std::string> events;
};

using RecordingPtr = VxcSmartPtr<RecordingContext>;

} // namespace

// Percentages are cut, not rounded: of 3 units, 1 gives 33 and 2 give 66, where rounding would
// give 67. The later calls take the count to 4 and then to 9 of 3, and the percent stays at 100.
TEST(ZebRenderContextTest, PercentRisesByWholeStepsAndIsReportedOnce) {
    RecordingPtr context(new RecordingContext);
    EXPECT_EQ(context->percentDone(), 100u); // nothing announced
    context->addWork(3);
    context->allWorkAdded();
    const struct {
        uint32_t done;
        uint32_t percent;
    } steps[] = {{1, 33}, {1, 66}, {1, 100}, {1, 100}, {5, 100}};
    for (const auto& step : steps) {
        context->workDone(step.done);
        EXPECT_EQ(context->percentDone(), step.percent);
    }
    context->renderComplete();
    // Five workDone calls leave three progress entries, since a call that does not change the
    // whole percent notifies nobody.
    EXPECT_EQ(context->events,
              (std::vector<std::string>{"all work added 0", "progress 33", "progress 66",
                                        "progress 100", "complete 2"}));
}

TEST(ZebRenderContextTest, NoWorkMeansNoProgressNotification) {
    RecordingPtr context(new RecordingContext);
    context->allWorkAdded();
    context->renderComplete();
    EXPECT_EQ(context->percentDone(), 100u);
    EXPECT_EQ(context->events, (std::vector<std::string>{"all work added 100", "complete 2"}));
}

// Which operation each state allows, and how errors and completion move it.
TEST(ZebRenderContextTest, StatesAllowTheirOperationsOnly) {
    RecordingPtr context(new RecordingContext);
    // Work can be reported only after allWorkAdded and announced only before it. The refused call
    // raises 3 and leaves the context usable, as the next line needs.
    EXPECT_ZEB_ERROR(context->workDone(1), 3, "Invalid rendering state for workDone");
    context->allWorkAdded();
    EXPECT_EQ(context->state(), RENDER_IN_PROGRESS);
    EXPECT_ZEB_ERROR(context->addWork(1), 3, "Invalid rendering state for addWork");
    EXPECT_ZEB_ERROR(context->allWorkAdded(), 3, "Invalid rendering state for allWorkAdded");

    RecordingPtr failed(new RecordingContext);
    failed->addError(ZebError(13, "early", "a.cpp", 1));
    EXPECT_EQ(failed->state(), RENDER_ERROR);
    EXPECT_ZEB_ERROR(failed->addWork(1), 3, "Invalid rendering state for addWork");
    // Completion does not hide an error, but a cancel request after it still wins: only the second
    // renderComplete ends in RENDER_CANCELLED_DONE.
    failed->renderComplete();
    EXPECT_EQ(failed->state(), RENDER_ERROR);
    failed->requestCancel();
    failed->renderComplete();
    EXPECT_EQ(failed->state(), RENDER_CANCELLED_DONE);
}

TEST(ZebRenderContextTest, CancellationRaisesTheCancelledErrors) {
    const struct {
        const char* name;
        // workDone is accepted only once all work is announced, so its case must pass through
        // allWorkAdded before the cancel; the other two must not.
        bool startedWork;
        std::function<void(RecordingContext&)> call;
        const char* text;
    } cases[] = {
        {"addWork", false, [](RecordingContext& c) { c.addWork(1); },
         "Render cancelled during init state"},
        {"allWorkAdded", false, [](RecordingContext& c) { c.allWorkAdded(); },
         "Render cancelled at completion of init state"},
        {"workDone", true, [](RecordingContext& c) { c.workDone(1); },
         "Render cancelled in progress"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingPtr context(new RecordingContext);
        if (c.startedWork) {
            context->addWork(2);
            context->allWorkAdded();
        }
        context->requestCancel();
        EXPECT_ZEB_ERROR(c.call(*context), ZEB_ERR_RENDER_CANCELLED, c.text);
        EXPECT_EQ(context->state(), RENDER_CANCELLED);
        // A late error is stored but cannot turn a cancelled render into a failed one. It is the
        // only entry in the list below, because the cancellation itself was raised to the caller
        // and not added.
        context->addError(ZebError(13, "late", "a.cpp", 1));
        EXPECT_EQ(context->state(), RENDER_CANCELLED);
        context->renderComplete();
        EXPECT_EQ(context->state(), RENDER_CANCELLED_DONE);
        EXPECT_EQ(context->getErrors().size(), 1u);
    }
}

// Only the framework's own cancellation error is dropped.
TEST(ZebRenderContextTest, OnlyTheFrameworksCancellationIsIgnored) {
    RecordingPtr context(new RecordingContext);
    context->addError(ZebError(ZEB_ERR_RENDER_CANCELLED, "cancelled", "a.cpp", 1));
    EXPECT_EQ(context->state(), RENDER_INIT);
    EXPECT_TRUE(context->getErrors().empty());
    EXPECT_TRUE(context->events.empty());
    // Both of these are kept, in the order they came: one bears the name "VXC", the other is a
    // ZebError with the code 205.
    context->addError(VxcError("VXC", 204, "b.cpp", 2));
    context->addError(ZebError(205, "other", "c.cpp", 3));
    ASSERT_EQ(context->getErrors().size(), 2u);
    EXPECT_STREQ(context->getErrors()[0].getName(), "VXC");
    EXPECT_EQ(context->getErrors()[1].getCode(), 205);
    EXPECT_EQ(context->state(), RENDER_ERROR);
    EXPECT_EQ(context->events, (std::vector<std::string>{"error 204 of 1", "error 205 of 2"}));
}

TEST(ZebRenderContextTest, PriorityIsUnsetUntilChosen) {
    RecordingPtr context(new RecordingContext);
    EXPECT_FALSE(context->hasPriority());
    context->setPriority(-2);
    EXPECT_TRUE(context->hasPriority());
    EXPECT_EQ(context->priority(), -2);
    // The default context is a null pointer; the sink tests pass it to render without a context.
    EXPECT_EQ(zebDefaultRenderContext.get(), nullptr);
}

TEST(ZebRenderContextTest, TraceLinesFollowTheCounts) {
    // The flags are static and shared by the whole process, so the old value is put back before
    // the comparison.
    const int32_t saved = ZebBaseLayerSettings::traceFlags;
    ZebBaseLayerSettings::traceFlags = ZEB_TRACE_RENDER_CONTEXT;
    RecordingPtr context(new RecordingContext);
    testing::internal::CaptureStdout();
    context->addWork(3);
    context->allWorkAdded();
    context->workDone(1);
    // Completion does not require the announced work to be done: the last trace line reports 1 of
    // 3.
    context->renderComplete();
    const std::string out = testing::internal::GetCapturedStdout();
    ZebBaseLayerSettings::traceFlags = saved;
    EXPECT_EQ(out, "ALL WORK ADDED 3\nwork done 1 : 1 of 3\nALL work done 1 of 3\n");
}
