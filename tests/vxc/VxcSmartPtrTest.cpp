/*
 * Checks the smart pointers and the reference count they rely on, which lives inside the object
 * itself, and the reentrant mutex given to that count as its lock. Because the count is in the
 * object, a raw pointer can be assigned to a holder again without starting a second count. The
 * test types track their live instances: a leak leaves the number too high, a double delete too
 * low. Some tests race threads against each other and then check the totals after joining them.
 */
#include "VxcMutex.h"
#include "VxcRefCount.h"
#include "VxcSmartPtr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Counts live instances, so leaks and double deletes show.
struct Counted : VxcRefCount<VxcMutex> {
    // Atomic because in the threaded test the last release, and with it the destructor, can run on
    // any of the threads.
    static inline std::atomic<int> live{0};
    Counted() { ++live; }
    Counted(const Counted& other) : VxcRefCount<VxcMutex>(other) { ++live; }
    Counted& operator=(const Counted&) = default;
    // Virtual, so a Derived released through a VxcSmartPtr<Counted> is destroyed completely.
    virtual ~Counted() { --live; }
    int payload = 0;
};

struct Derived : Counted {};

struct VirtualCounted : VVxcRefCount<VxcMutex> {
    // A plain int is enough, since only one thread creates and destroys these.
    static inline int live = 0;
    VirtualCounted() { ++live; }
    ~VirtualCounted() override { --live; }
};

// A count held as a virtual base, as transforms and rendered items hold it.
struct VirtualBaseCounted : virtual VxcRefCount<VxcMutex> {
    static inline int live = 0;
    VirtualBaseCounted() { ++live; }
    virtual ~VirtualBaseCounted() { --live; }
};

TEST(VxcSmartPtr, NullOwnsNothing) {
    VxcSmartPtr<Counted> p;
    p = nullptr;
    // Releasing an empty pointer has no effect, so callers need not test it first.
    p.release();
    EXPECT_FALSE(p);
    VxcSmartPtr<Counted> q(static_cast<Counted*>(nullptr));
    EXPECT_EQ(q.get(), nullptr);
}

TEST(VxcSmartPtr, LastReleaseDestroysOthersDecrement) {
    Counted::live = 0;
    auto* raw = new Counted;
    VxcSmartPtr<Counted> a(raw);
    {
        VxcSmartPtr<Counted> b = a;
        EXPECT_EQ(raw->referenceCountValue(), 2);
        b = a; // the object it already holds
        EXPECT_EQ(raw->referenceCountValue(), 2);
        // Assigning the raw pointer must neither add a holder nor drop the object on the way.
        b = raw;
        EXPECT_EQ(raw->referenceCountValue(), 2);
    }
    EXPECT_EQ(raw->referenceCountValue(), 1);
    EXPECT_EQ(Counted::live, 1);
    // The last holder lets go here, so raw dangles from now on.
    a.release();
    EXPECT_EQ(Counted::live, 0);
    EXPECT_EQ(a.get(), nullptr);
}

TEST(VxcSmartPtr, AssignmentAddsBeforeItDrops) {
    Counted::live = 0;
    // Reassigning from a pointer that only the old object keeps alive must
    // not destroy the new one first.
    VxcSmartPtr<Counted> a(new Counted);
    VxcSmartPtr<Counted> b(new Counted);
    // The object a held before loses its only holder and dies, so live falls from 2 to 1, and the
    // other object now has two holders.
    a = b;
    EXPECT_EQ(Counted::live, 1);
    EXPECT_EQ(b->referenceCountValue(), 2);
}

TEST(VxcSmartPtr, CopiedObjectStartsWithNoHolders) {
    Counted::live = 0;
    VxcSmartPtr<Counted> a(new Counted);
    VxcSmartPtr<Counted> b = a;
    // The copy lives on the stack with no pointer holding it; taking over the count of 2 would
    // claim holders that it does not have.
    Counted copy(*a);
    EXPECT_EQ(copy.referenceCountValue(), 0);
    VxcSmartPtr<Counted> held(new Counted);
    *held = *a; // assigning never copies the count
    // Still 1, its own single holder, although the assigned object has a count of 2.
    EXPECT_EQ(held->referenceCountValue(), 1);
}

TEST(VxcSmartPtr, ConvertsToBaseAndWorksOverEveryCountKind) {
    Counted::live = 0;
    VxcSmartPtr<Derived> derived(new Derived);
    VxcSmartPtr<Counted> base(derived);
    // The converted pointer is a second holder on the same count, not a new owner with a count of
    // its own.
    EXPECT_EQ(base->referenceCountValue(), 2);
    derived.release();
    base.release();
    EXPECT_EQ(Counted::live, 0);

    { VxcSmartPtr<VirtualCounted> v(new VirtualCounted); }
    EXPECT_EQ(VirtualCounted::live, 0);
    { VxcSmartPtr<VirtualBaseCounted> v(new VirtualBaseCounted); }
    EXPECT_EQ(VirtualBaseCounted::live, 0);
    ConstVxcSmartPtr<Counted> c(new Counted);
    ConstVxcSmartPtr<Counted> c2 = c;
    EXPECT_EQ(c->referenceCountValue(), 2);
}

TEST(VxcRefCount, RemoveReferenceIsTrueOnceAtZero) {
    struct Plain : VxcRefCount<VxcMutex> {};
    // On the stack, so removeReference must only report that the count reached 0; deleting is left
    // to the holder.
    Plain p;
    p.addReference();
    p.addReference();
    EXPECT_FALSE(p.removeReference());
    EXPECT_TRUE(p.removeReference());
}

// A count that has reached 0 is never raised again (its object is being
// destroyed); a held one gains a reference, also when many threads add at
// once.
TEST(VxcRefCount, AddReferenceUnlessZeroLeavesAReleasedCountAtZero) {
    struct Plain : VxcRefCount<VxcMutex> {};
    Plain p;
    EXPECT_FALSE(p.addReferenceUnlessZero());
    EXPECT_EQ(p.referenceCountValue(), 0);
    p.addReference();
    EXPECT_TRUE(p.addReferenceUnlessZero());
    EXPECT_EQ(p.referenceCountValue(), 2);
    EXPECT_FALSE(p.removeReference());
    EXPECT_TRUE(p.removeReference());
    EXPECT_FALSE(p.addReferenceUnlessZero());
    EXPECT_EQ(p.referenceCountValue(), 0);

    // Unlike addReferenceUnlessZero, addReference does raise a count from 0. This one reference
    // keeps the count above 0 during the loops, so no conditional add may be refused.
    p.addReference();
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&p] {
            for (int k = 0; k < 2000; ++k)
                if (p.addReferenceUnlessZero())
                    p.addReference();
        });
    for (auto& t : threads)
        t.join();
    // Each of the 4 * 2000 passes adds two references, giving 16001 with the first one. A lost
    // update or a refused add would make it smaller.
    EXPECT_EQ(p.referenceCountValue(), 1 + 4 * 2000 * 2);
}

TEST(VxcSmartPtr, CopiesReleasedOnManyThreadsDestroyOnce) {
    Counted::live = 0;
    for (int round = 0; round < 50; ++round) {
        VxcSmartPtr<Counted> shared(new Counted);
        std::vector<std::thread> threads;
        // The capture copies the pointer in this thread, before the new one runs, so each thread
        // already has its reference when shared lets go below.
        for (int i = 0; i < 4; ++i)
            threads.emplace_back([copy = shared]() mutable {
                for (int k = 0; k < 200; ++k) {
                    VxcSmartPtr<Counted> local = copy;
                    local->payload;
                }
                copy.release();
            });
        // Races with the releases in the threads, so the last holder may be this thread or one of
        // them.
        shared.release();
        for (auto& t : threads)
            t.join();
    }
    EXPECT_EQ(Counted::live, 0);
}

TEST(VxcMutex, IsReentrantForItsOwner) {
    VxcMutex mutex;
    VxcMutexLock outer(mutex);
    // Locking again on the same thread would hang here if the mutex were not reentrant.
    VxcMutexLock inner(mutex);
    std::atomic<bool> entered{false};
    std::thread other([&] {
        // The try returns at once instead of waiting, so the join below cannot hang although this
        // test keeps both locks until its end.
        EXPECT_FALSE(TryEnterCriticalSection(mutex.criticalSection()));
        entered = true;
    });
    other.join();
    EXPECT_TRUE(entered);
}

} // namespace
