#include "VxcMutex.h"
#include "VxcThread.h"

#include <vxplatform/testing.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

using namespace std::chrono_literals;

// A thread whose work waits for a go signal and records where it ran and
// where it was deleted.
class ProbeThread : public VxcThread<VxcMutex> {
public:
    static inline std::atomic<int> live{0};
    static inline std::atomic<DWORD> deletedOn{0};
    std::atomic<bool> go{true};
    std::atomic<bool> ran{false};
    std::atomic<DWORD> ranOn{0};

    ProbeThread() { ++live; }
    ~ProbeThread() override {
        deletedOn = GetCurrentThreadId();
        --live;
    }

protected:
    void run() override {
        while (!go)
            std::this_thread::sleep_for(1ms);
        ranOn = GetCurrentThreadId();
        ran = true;
    }
};

void waitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 5000 && !done(); ++i)
        std::this_thread::sleep_for(1ms);
}

// Whether the id has an entry; closes the handle that find hands out.
bool isEntered(DWORD id) {
    HANDLE handle = VxcThreadRegistry::find(id);
    if (handle)
        CloseHandle(handle);
    return handle != nullptr;
}

// The handle and id of a thread that has already ended.
struct EndedThread {
    HANDLE handle;
    DWORD id;
};
EndedThread startAndEnd() {
    unsigned id = 0;
    uintptr_t handle = _beginthreadex(
        nullptr, 0, [](void*) -> unsigned { return 0; }, nullptr, 0, &id);
    EXPECT_NE(handle, 0u);
    WaitForSingleObject(reinterpret_cast<HANDLE>(handle), INFINITE);
    return {reinterpret_cast<HANDLE>(handle), static_cast<DWORD>(id)};
}

TEST(VxcThread, QuickThreadEndsAndClosesItsHandle) {
    int handlesBefore = VxPlatformOpenThreadHandlesForTesting();
    VxcSmartPtr<ProbeThread> thread(new ProbeThread);
    thread->start();
    waitFor([&] {
        return thread->getState() == 2 && VxPlatformOpenThreadHandlesForTesting() == handlesBefore;
    });
    EXPECT_EQ(thread->getState(), 2);
    EXPECT_TRUE(thread->ran);
    EXPECT_FALSE(thread->getError());
    EXPECT_EQ(thread->getThreadId(), thread->ranOn.load());
    EXPECT_EQ(VxcThreadRegistry::find(thread->getThreadId()), nullptr);
    EXPECT_EQ(VxPlatformOpenThreadHandlesForTesting(), handlesBefore);
}

TEST(VxcThread, ObjectOutlivesItsStarterAndDiesOnItsOwnThread) {
    ProbeThread::live = 0;
    int handlesBefore = VxPlatformOpenThreadHandlesForTesting();
    auto* raw = new ProbeThread;
    raw->go = false;
    VxcSmartPtr<ProbeThread> thread(raw);
    thread->start();
    EXPECT_EQ(thread->getState(), 1);
    DWORD id = thread->getThreadId();
    EXPECT_TRUE(isEntered(id));
    thread.release(); // the starter lets go while the work still waits
    EXPECT_EQ(ProbeThread::live, 1);
    raw->go = true;
    // The thread deletes the object, then closes its handle and ends.
    waitFor([&] { return VxPlatformOpenThreadHandlesForTesting() == handlesBefore; });
    EXPECT_EQ(ProbeThread::live, 0);
    EXPECT_EQ(ProbeThread::deletedOn, id);
}

TEST(VxcThread, FailedStartIsRecordedForTheStarter) {
    VxPlatformFailThreadStartsForTesting(1, 11);
    VxcSmartPtr<ProbeThread> thread(new ProbeThread);
    thread->start();
    EXPECT_EQ(thread->getState(), 2);
    EXPECT_EQ(thread->referenceCountValue(), 1);
    VxcErrorPtr error = thread->getError();
    ASSERT_TRUE(error);
    EXPECT_STREQ(error->getName(), "VXC");
    EXPECT_EQ(error->getCode(), 11);
    EXPECT_EQ(error->getLine(), 266);
    EXPECT_STREQ(error->getFile(), "..\\..\\..\\vxc\\inc\\VxcThread");
    EXPECT_FALSE(thread->ran);
    EXPECT_EQ(thread->getThreadId(), 0u);

    VxPlatformFailThreadStartsForTesting(1, 0); // no error number: -1
    VxcSmartPtr<ProbeThread> second(new ProbeThread);
    second->start();
    EXPECT_EQ(second->getError()->getCode(), -1);
}

TEST(VxcThreadRegistry, DuplicateForAWaiterOutlivesTheEndingThread) {
    int handlesBefore = VxPlatformOpenThreadHandlesForTesting();
    auto* raw = new ProbeThread;
    raw->go = false;
    VxcSmartPtr<ProbeThread> thread(raw);
    thread->start();
    DWORD id = thread->getThreadId();
    HANDLE waitOn = VxcThreadRegistry::findDuplicate(id);
    ASSERT_NE(waitOn, nullptr);
    raw->go = true;
    // The thread ends, removes its entry and closes its own handle while the
    // waiter still holds the duplicate.
    waitFor([&] { return !isEntered(id); });
    EXPECT_EQ(WaitForSingleObject(waitOn, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(VxcThreadRegistry::findDuplicate(id), nullptr);
    EXPECT_TRUE(CloseHandle(waitOn));
    waitFor([&] { return VxPlatformOpenThreadHandlesForTesting() == handlesBefore; });
    EXPECT_EQ(VxPlatformOpenThreadHandlesForTesting(), handlesBefore);
}

// The threaded render's waiter waits on what find returns, after the thread may have
// ended and closed its own handle.
TEST(VxcThreadRegistry, FoundHandleOutlivesTheEndingThread) {
    int handlesBefore = VxPlatformOpenThreadHandlesForTesting();
    auto* raw = new ProbeThread;
    raw->go = false;
    VxcSmartPtr<ProbeThread> thread(raw);
    thread->start();
    DWORD id = thread->getThreadId();
    HANDLE waitOn = VxcThreadRegistry::find(id);
    ASSERT_NE(waitOn, nullptr);
    raw->go = true;
    waitFor([&] { return !isEntered(id); });
    EXPECT_EQ(WaitForSingleObject(waitOn, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(CloseHandle(waitOn));
    thread.release();
    waitFor([&] { return VxPlatformOpenThreadHandlesForTesting() == handlesBefore; });
    EXPECT_EQ(VxPlatformOpenThreadHandlesForTesting(), handlesBefore);
}

TEST(VxcThreadRegistry, AddReplacesAndRemoveForgets) {
    EndedThread a = startAndEnd();
    EndedThread b = startAndEnd();
    VxcThreadRegistry::add(424242, a.handle);
    VxcThreadRegistry::add(424242, b.handle);
    HANDLE found = VxcThreadRegistry::find(424242);
    EXPECT_EQ(found, b.handle);
    CloseHandle(found);
    VxcThreadRegistry::remove(424242);
    EXPECT_EQ(VxcThreadRegistry::find(424242), nullptr);
    VxcThreadRegistry::remove(424242);
    CloseHandle(a.handle);
    CloseHandle(b.handle);
}

TEST(VxcThreadRegistry, ThreadEndingBeforeItsEntryLeavesNoEntryAndClosesTheHandle) {
    int before = VxPlatformOpenThreadHandlesForTesting();
    unsigned id = 0;
    uintptr_t handle = _beginthreadex(
        nullptr, 0, [](void*) -> unsigned { return 0; }, nullptr, 0, &id);
    ASSERT_NE(handle, 0u);
    WaitForSingleObject(reinterpret_cast<HANDLE>(handle), INFINITE);
    EXPECT_EQ(VxcThreadRegistry::takeAtThreadEnd(id), nullptr);   // ended first
    VxcThreadRegistry::add(id, reinterpret_cast<HANDLE>(handle)); // starter comes late
    EXPECT_EQ(VxcThreadRegistry::find(id), nullptr);
    // The ended thread lets go of its own reference just after it signals.
    waitFor([&] { return VxPlatformOpenThreadHandlesForTesting() == before; });
    EXPECT_EQ(VxPlatformOpenThreadHandlesForTesting(), before);
}

// The system gives an ended thread's id to the next thread at once. A newer
// thread entered under that id before the older thread's late add must keep
// its handle; the older handle is the one closed.
TEST(VxcThreadRegistry, ReusedIdNeverMatchesTheOlderThread) {
    int before = VxPlatformOpenThreadHandlesForTesting();
    EndedThread older = startAndEnd();
    EndedThread newer = startAndEnd();
    const DWORD reused = 434343;
    int olderStart = 0;
    int newerStart = 0;
    EXPECT_EQ(VxcThreadRegistry::takeAtThreadEnd(reused, &olderStart), nullptr);
    VxcThreadRegistry::add(reused, newer.handle, &newerStart);
    VxcThreadRegistry::add(reused, older.handle, &olderStart); // closes it
    HANDLE found = VxcThreadRegistry::find(reused);
    EXPECT_EQ(found, newer.handle);
    if (found)
        CloseHandle(found);
    EXPECT_EQ(VxcThreadRegistry::takeAtThreadEnd(reused, &newerStart), newer.handle);
    EXPECT_TRUE(CloseHandle(newer.handle));
    waitFor([&] { return VxPlatformOpenThreadHandlesForTesting() == before; });
    EXPECT_EQ(VxPlatformOpenThreadHandlesForTesting(), before);
}

} // namespace
