// Thread message queues: posting, filtering, dispatching, and the wait that
// wakes on a thread's end or on a waiting message.
#include <process.h>
#include <windows.h>
#include <winuser.h>
#include <vxplatform/message_queue.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Tests add small offsets to this, so each posted message can be recognised by its number.
constexpr UINT kFirstPrivate = 0x0400;

// Makes the calling thread's queue, as a system thread does by peeking.
void ensureQueue() {
    MSG probe;
    // PM_NOREMOVE leaves a message that is already waiting in place.
    PeekMessageW(&probe, nullptr, 0, 0, PM_NOREMOVE);
}

// Tests that run on the same thread share its queue, so leftovers from one could answer another's
// peek or wait. The zero filters let every message through, and the loop ends when nothing is
// left.
void drainQueue() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
}

struct Started {
    HANDLE handle;
    unsigned id;
};

// The caller owns the handle and must close it. If the start fails the handle is null.
Started startThread(unsigned(__stdcall* body)(void*), void* arg) {
    unsigned id = 0;
    auto handle = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, body, arg, 0, &id));
    return {handle, id};
}

TEST(MessageQueue, PeekKeepsOrderAndHonoursFilters) {
    ensureQueue();
    drainQueue();
    const DWORD self = GetCurrentThreadId();
    for (UINT i = 0; i < 3; ++i)
        ASSERT_TRUE(PostThreadMessageW(self, kFirstPrivate + i, i, -static_cast<LPARAM>(i)));

    MSG message{};
    ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(message.message, kFirstPrivate); // still there
    // Both ends of the range count. This takes the second message out of the middle and leaves the
    // first and third in their order.
    ASSERT_TRUE(PeekMessageW(&message, nullptr, kFirstPrivate + 1, kFirstPrivate + 2, PM_REMOVE));
    EXPECT_EQ(message.message, kFirstPrivate + 1);
    EXPECT_EQ(message.wParam, 1u);
    EXPECT_EQ(message.lParam, -1);
    EXPECT_EQ(message.hwnd, nullptr);

    // A window filter never matches thread messages; (HWND)-1 takes them.
    EXPECT_FALSE(PeekMessageW(&message, reinterpret_cast<HWND>(0x1000), 0, 0, PM_REMOVE));
    ASSERT_TRUE(
        PeekMessageW(&message, reinterpret_cast<HWND>(static_cast<intptr_t>(-1)), 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, kFirstPrivate);
    ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, kFirstPrivate + 2);
    EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_FALSE(PeekMessageW(nullptr, nullptr, 0, 0, PM_REMOVE));
}

TEST(MessageQueue, PostNeedsALiveThreadWithAQueue) {
    std::atomic<DWORD> id{0};
    // This thread never peeks, so it ends without having made a queue.
    std::thread withoutQueue([&] { id = GetCurrentThreadId(); });
    withoutQueue.join();
    SetLastError(0);
    EXPECT_FALSE(PostThreadMessageW(id, kFirstPrivate, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID));

    std::thread ended([&] {
        ensureQueue();
        id = GetCurrentThreadId();
    });
    ended.join();
    EXPECT_FALSE(PostThreadMessageW(id, kFirstPrivate, 0, 0)); // its queue went with it
}

TEST(MessageQueue, DispatchCountsEveryMessageHandedToIt) {
    // The counter keeps running between tests, so only the difference is checked. Two calls are
    // made, but the null one does not count.
    const unsigned long before = VxPlatformDispatchedMessagesForTesting();
    MSG message{};
    message.message = kFirstPrivate;
    EXPECT_EQ(DispatchMessageW(&message), 0);
    EXPECT_EQ(DispatchMessageW(nullptr), 0);
    EXPECT_EQ(VxPlatformDispatchedMessagesForTesting() - before, 1u);
}

// Works in step with the starter through one shared number: 0 means wait, a positive value is the
// thread id to post to, and -1 means finish. Staying alive after the post keeps the thread's
// handle unsignalled, so the starter's first wait can only be ended by the message.
unsigned __stdcall postToStarterThenWait(void* arg) {
    auto* state = static_cast<std::atomic<int>*>(arg);
    while (state->load() == 0) // the starter's id
        Sleep(1);
    PostThreadMessageW(static_cast<DWORD>(state->load()), kFirstPrivate + 7, 0, 0);
    while (state->load() != -1) // released by the starter
        Sleep(1);
    return 0;
}

TEST(MsgWaitForMultipleObjects, AnswersOnePastTheHandlesForAMessageThenTheHandleAtItsEnd) {
    ensureQueue();
    drainQueue();
    std::atomic<int> state{0};
    Started worker = startThread(&postToStarterThenWait, &state);
    ASSERT_NE(worker.handle, nullptr);
    state = static_cast<int>(GetCurrentThreadId());

    // With one handle, index 0 stands for the thread and index 1 for a waiting message.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &worker.handle, FALSE, INFINITE, QS_ALLINPUT),
              WAIT_OBJECT_0 + 1);
    MSG message{};
    // Takes the message out, so the next wait finds neither a message nor an ended thread and runs
    // out its 20 ms.
    ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, kFirstPrivate + 7);

    EXPECT_EQ(MsgWaitForMultipleObjects(1, &worker.handle, FALSE, 20, QS_ALLINPUT), WAIT_TIMEOUT);
    state = -1;
    // Also protects state, a local the worker reads until it ends: the test may not return before
    // this wait is over.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &worker.handle, FALSE, INFINITE, QS_ALLINPUT),
              WAIT_OBJECT_0);
    CloseHandle(worker.handle);
}

TEST(MsgWaitForMultipleObjects, IgnoresMessagesOutsideTheWakeMask) {
    ensureQueue();
    drainQueue();
    ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), kFirstPrivate, 0, 0));
    // The posted message is waiting, but QS_KEY does not ask for posted messages.
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_KEY), WAIT_TIMEOUT);
    // With no handles, one past the last is index 0, so the message answers WAIT_OBJECT_0 itself.
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT), WAIT_OBJECT_0);
    drainQueue();
}

TEST(MsgWaitForMultipleObjects, RefusesBadArguments) {
    struct Case {
        const char* name;
        DWORD count;
        bool nullArray;
        DWORD error;
    };
    // The full MAXIMUM_WAIT_OBJECTS is already one too many, because the wait for messages takes
    // up a place of its own.
    HANDLE handles[MAXIMUM_WAIT_OBJECTS] = {};
    handles[0] = reinterpret_cast<HANDLE>(0x1230); // not a handle of this process
    const Case cases[] = {
        {"foreign handle", 1, false, ERROR_INVALID_HANDLE},
        {"null array", 1, true, ERROR_INVALID_PARAMETER},
        {"too many handles", MAXIMUM_WAIT_OBJECTS, false, ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetLastError(0);
        // A timeout of 0 keeps the test from hanging should an argument be accepted after all.
        EXPECT_EQ(MsgWaitForMultipleObjects(c.count, c.nullArray ? nullptr : handles, FALSE, 0,
                                            QS_ALLINPUT),
                  WAIT_FAILED);
        EXPECT_EQ(GetLastError(), c.error);
    }
}

} // namespace
