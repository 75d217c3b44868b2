// The compute-order list: sequential and dependency order, the expansion of
// dependencies in front of the items that need them, and what stays listed.
#include "ZebComputeOrderList.h"

#include "ZebSmartRenderedItemVector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

class NamedItem : public ZebRenderedItem {
public:
    explicit NamedItem(std::string name) : m_name(std::move(name)) {}
    void compute() override { setComputed(true); }
    const std::string& name() const { return m_name; }

private:
    std::string m_name;
};

using NamedItemPtr = VxcSmartPtr<NamedItem>;

NamedItemPtr item(const std::string& name, std::initializer_list<NamedItemPtr> dependencies = {}) {
    NamedItemPtr made(new NamedItem(name));
    for (const NamedItemPtr& dependency : dependencies)
        made->dependencies().add(dependency.get());
    return made;
}

// Names handed out by next until it hands out nothing, computing each when
// asked to.
std::vector<std::string> drain(ZebComputeOrderList& list, bool compute) {
    std::vector<std::string> names;
    ZebRenderedItemPtr out;
    while (list.next(out)) {
        names.push_back(static_cast<NamedItem*>(out.get())->name());
        if (compute)
            out->compute();
    }
    return names;
}

ZebSmartRenderedItemVector vectorOf(std::initializer_list<NamedItemPtr> items) {
    ZebSmartRenderedItemVector vector;
    for (const NamedItemPtr& i : items)
        vector.add(i.get());
    return vector;
}

TEST(ZebComputeOrderList, SequentialModeHandsOutInListOrderAndLeavesComputedEntries) {
    NamedItemPtr a = item("a"), b = item("b"), c = item("c");
    ZebComputeOrderList list;
    list.setDependencyMode(0);
    list.fill(vectorOf({a, b, c}));
    EXPECT_EQ(list.count(), 3);
    EXPECT_TRUE(a->testFlags(ZebRenderedItem::QUEUED));
    b->setComputed(true);

    EXPECT_EQ(drain(list, false), (std::vector<std::string>{"a", "c"}));
    EXPECT_FALSE(a->testFlags(ZebRenderedItem::QUEUED));
    EXPECT_EQ(list.count(), 1); // b was skipped and stays listed
    ZebRenderedItemPtr out(item("sentinel").get());
    EXPECT_FALSE(list.next(out));
    EXPECT_FALSE(out);

    // A later render's fill keeps the computed entry and appends behind it.
    NamedItemPtr d = item("d");
    list.fill(vectorOf({d}));
    EXPECT_EQ(drain(list, true), (std::vector<std::string>{"d"}));
}

TEST(ZebComputeOrderList, DependencyModePutsEveryDependencyFirstAndOnce) {
    // t1 and t2 are tiles shared by two chained items; t0 feeds t1.
    NamedItemPtr t0 = item("t0");
    NamedItemPtr t1 = item("t1", {t0});
    NamedItemPtr t2 = item("t2");
    NamedItemPtr first = item("first", {t1, t2});
    NamedItemPtr second = item("second", {first, t2, nullptr});
    ZebComputeOrderList list;
    list.fill(vectorOf({first, second}));

    // Nothing computed: only the items without dependencies are ready.
    EXPECT_EQ(drain(list, false), (std::vector<std::string>{"t0", "t2"}));
    EXPECT_TRUE(list.isExpanded());
    EXPECT_EQ(list.count(), 3);
    t0->compute();
    t2->compute();
    EXPECT_EQ(drain(list, true), (std::vector<std::string>{"t1", "first", "second"}));
    EXPECT_EQ(list.count(), 0);
    EXPECT_FALSE(list.isExpanded());
}

TEST(ZebComputeOrderList, ExpandsAChainLongerThanAnyStackCouldRecurse) {
    constexpr int kLength = 100000;
    std::vector<NamedItemPtr> chain;
    chain.push_back(item("0"));
    for (int i = 1; i < kLength; ++i)
        chain.push_back(item(std::to_string(i), {chain.back()}));
    ZebComputeOrderList list;
    list.fill(vectorOf({chain.back()}));

    ZebRenderedItemPtr out;
    for (int i = 0; i < kLength; ++i) {
        ASSERT_TRUE(list.next(out));
        ASSERT_EQ(out.get(), chain[i].get());
        out->compute(); // also drops its link, so the chain is not freed recursively
    }
    EXPECT_FALSE(list.next(out));
}

// A waiting item may be computed on demand by another worker (an upstream
// computation pulls a tile beyond the dependencies generated for it, or a
// second render shares the item), which empties its dependency list while
// next reads it: to see whether the item is ready, or, on a render's first
// next, to expand the list. Here the item holds the only references of its
// dependencies, so a read of the emptied list meets freed items.
TEST(ZebComputeOrderList, AWaitingItemComputedByAnotherWorkerIsSkippedSafely) {
    constexpr int kDependencies = 20000;
    for (bool expandFirst : {true, false}) {
        SCOPED_TRACE(expandFirst ? "list expanded" : "while the list expands");
        for (int round = 0; round < 10; ++round) {
            NamedItemPtr waiting = item("waiting");
            for (int i = 0; i < kDependencies; ++i) {
                NamedItemPtr dependency = item("dependency");
                // Queued elsewhere (not inserted by the expansion); the last
                // one is not computed, so next walks the whole list.
                dependency->setFlags(ZebRenderedItem::QUEUED, true);
                dependency->setFlags(ZebRenderedItem::COMPUTED, i + 1 < kDependencies);
                waiting->dependencies().add(dependency.get());
            }
            ZebComputeOrderList list;
            list.fill(vectorOf({waiting}));
            ZebRenderedItemPtr out;
            if (expandFirst) {
                EXPECT_FALSE(list.next(out)); // as by a render's first worker
            }
            std::atomic<bool> started{false};
            std::atomic<bool> computed{false};
            std::thread worker([&] {
                started = true;
                waiting->compute();
                computed = true;
            });
            while (!started) {
            }
            // Between the emptying of its list and its computed flag the
            // item looks ready and may be handed out; the worker that takes
            // it then finds it computed. Either way nothing freed is read.
            bool handedOut = false;
            do {
                if (!handedOut && list.next(out)) {
                    EXPECT_EQ(out.get(), waiting.get());
                    handedOut = true;
                }
            } while (!computed);
            worker.join();
            EXPECT_FALSE(list.next(out));
            EXPECT_EQ(waiting->dependencies().size(), 0);
            EXPECT_EQ(list.count(), handedOut ? 0 : 1); // a computed entry stays listed
        }
    }
}

TEST(ZebComputeOrderList, CopyIsEmpty) {
    ZebComputeOrderList list;
    list.append(item("a"));
    ZebComputeOrderList copy(list);
    EXPECT_EQ(copy.count(), 0);
    EXPECT_EQ(copy.dependencyMode(), 1);
    EXPECT_EQ(list.count(), 1);
}

} // namespace

namespace {

// An item whose destruction asks, from another thread, for the list's next
// item, and notes whether that call got in (the list's lock was free) within
// a while. The test joins the other thread once its own call has returned.
class ListProbingItem : public ZebRenderedItem {
public:
    ListProbingItem(ZebComputeOrderList& list, std::thread& probe, std::atomic<int>& lockFree)
        : m_list(list), m_probe(probe), m_lockFree(lockFree) {}
    ~ListProbingItem() override {
        auto done = std::make_shared<std::atomic<bool>>(false);
        ZebComputeOrderList& list = m_list;
        m_probe = std::thread([&list, done] {
            ZebRenderedItemPtr out;
            list.next(out);
            *done = true;
        });
        for (int i = 0; i < 2000 && !*done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        m_lockFree = *done ? 1 : 0;
    }
    void compute() override { setComputed(true); }

private:
    ZebComputeOrderList& m_list;
    std::thread& m_probe;
    std::atomic<int>& m_lockFree;
};

} // namespace

// next lets go of the caller's previous item after it has left the list's
// lock: the item's last release (which frees its tiles, whose images take
// their own locks) never keeps the other workers out of the list.
TEST(ZebComputeOrderList, NextReleasesThePreviousItemOutsideItsLock) {
    for (int32_t mode : {0, 1}) {
        SCOPED_TRACE(mode ? "dependency order" : "sequential");
        ZebComputeOrderListPtr list(new ZebComputeOrderList);
        list->setDependencyMode(mode);
        std::atomic<int> lockFree{-1};
        std::thread probe;
        list->append(ZebRenderedItemPtr(new ListProbingItem(*list, probe, lockFree)));
        ZebRenderedItemPtr out;
        ASSERT_TRUE(list->next(out));
        out->compute();
        EXPECT_FALSE(list->next(out)); // drops the probing item, its last holder
        if (probe.joinable())
            probe.join();
        EXPECT_EQ(lockFree.load(), 1);
    }
}

// In dependency order a worker that finds nothing ready while another worker
// computes what the waiting items need waits for that worker to come back,
// instead of ending while work is left: both items that need the first one
// are computed, one by each worker.
TEST(ZebComputeOrderList, AWorkerWaitsForItemsOthersAreComputing) {
    NamedItemPtr a = item("a");
    NamedItemPtr b = item("b", {a});
    NamedItemPtr c = item("c", {a});
    ZebComputeOrderList list;
    list.fill(vectorOf({b, c}));
    ZebRenderedItemPtr first;
    ASSERT_TRUE(list.next(first));
    ASSERT_EQ(first.get(), a.get());
    std::string second;
    std::thread other([&] {
        ZebRenderedItemPtr out;
        if (list.next(out)) { // nothing is ready until "a" is computed
            second = static_cast<NamedItem*>(out.get())->name();
            out->compute();
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    first->compute();
    ASSERT_TRUE(list.next(first)); // comes back with "a", takes the next
    const std::string third = static_cast<NamedItem*>(first.get())->name();
    first->compute();
    other.join();
    EXPECT_FALSE(list.next(first));
    std::vector<std::string> both{second, third};
    std::sort(both.begin(), both.end());
    EXPECT_EQ(both, (std::vector<std::string>{"b", "c"}));
}
