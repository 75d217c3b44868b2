/*
 * Checks the flags, dependency list, owner notice and printing of reference-counted items.
 * CountingItem makes lifetimes visible through its static live counter, and RecordingContainer
 * stands in as an owner that lists what it is told to discard. Items normally live behind
 * ZebRenderedItemPtr, and when the last reference goes the destructor reports to the owner. The
 * last two tests hit the flags and reference counts from several threads and compare the totals
 * only after joining them.
 */
#include "ZebRenderedItem.h"

#include "ZebBufferTestSupport.h"
#include "ZebSmartRenderedItemVector.h"

#include <gtest/gtest.h>

#include <sstream>
#include <thread>
#include <vector>

namespace {

TEST(ZebRenderedItem, StateBits) {
    ZebRenderedItemPtr item(new CountingItem);
    EXPECT_FALSE(item->testFlags(7));
    item->setFlags(ZebRenderedItem::QUEUED, true);
    EXPECT_FALSE(item->testFlags(ZebRenderedItem::COMPUTED));
    // A mask passes as soon as one of its bits is set: QUEUED alone satisfies QUEUED | COMPUTED.
    EXPECT_TRUE(item->testFlags(ZebRenderedItem::QUEUED | ZebRenderedItem::COMPUTED));
    item->setFlags(ZebRenderedItem::QUEUED, false);
    EXPECT_FALSE(item->testFlags(7));
}

TEST(ZebRenderedItem, SetComputedReleasesDependencies) {
    // The counter is shared by the whole process, so lifetimes are measured against its value at
    // the start, not against zero.
    const int liveBefore = CountingItem::live;
    ZebRenderedItemPtr item(new CountingItem);
    item->dependencies().add(new CountingItem);
    item->dependencies().add(new CountingItem);
    item->setFlags(ZebRenderedItem::DEPENDENCIES_GENERATED, true);
    EXPECT_EQ(CountingItem::live, liveBefore + 3);
    // Only a change to computed empties the list; passing false leaves both dependencies in place.
    item->setComputed(false);
    EXPECT_EQ(item->dependencies().size(), 2);
    item->setComputed(true);
    EXPECT_EQ(item->dependencies().size(), 0);
    // The list held the sole references to the two dependencies, so emptying it destroys them and
    // only the item itself remains.
    EXPECT_EQ(CountingItem::live, liveBefore + 1);
    EXPECT_TRUE(item->testFlags(ZebRenderedItem::COMPUTED));
    EXPECT_FALSE(item->testFlags(ZebRenderedItem::DEPENDENCIES_GENERATED));
}

TEST(ZebRenderedItem, CopyTakesOnlyTheComputedBit) {
    RecordingContainer owner;
    CountingItem original(&owner, 1);
    original.setFlags(7, true);
    original.dependencies().add(new CountingItem);
    {
        CountingItem copy(original);
        EXPECT_TRUE(copy.testFlags(ZebRenderedItem::COMPUTED));
        EXPECT_FALSE(
            copy.testFlags(ZebRenderedItem::QUEUED | ZebRenderedItem::DEPENDENCIES_GENERATED));
        EXPECT_EQ(copy.owner(), nullptr);
        EXPECT_EQ(copy.dependencies().size(), 0);
    }
    // The copy is already destroyed here, and having no owner it reported nothing.
    EXPECT_TRUE(owner.discarded.empty());
    // The original lives on the stack and still names an owner; detaching it keeps its destructor
    // from reporting to the container.
    original.setOwner(nullptr);
}

// The second constructor argument is the number shown in the box. Number -1 and a null entry each
// print " BAD ", which is why two spaces stand between the two words in the expected text.
TEST(ZebRenderedItem, PrintWritesBoxesAndMarksBadOnes) {
    CountingItem item(nullptr, 1);
    std::ostringstream lone;
    item.print(lone);
    EXPECT_EQ(lone.str(), "[1] --> ");
    item.dependencies().add(new CountingItem(nullptr, 2));
    item.dependencies().add(new CountingItem(nullptr, -1));
    item.dependencies().add(nullptr);
    item.dependencies().add(new CountingItem(nullptr, 3));
    std::ostringstream out;
    item.print(out);
    EXPECT_EQ(out.str(), "[1] --> [2] BAD  BAD [3]");
}

TEST(ZebRenderedItem, OwnerIsToldWhenTheLastReferenceGoes) {
    RecordingContainer owner;
    ZebRenderedItem* raw = new CountingItem(&owner);
    ZebRenderedItemPtr first(raw);
    ZebRenderedItemPtr second(first);
    first.release();
    EXPECT_TRUE(owner.discarded.empty());
    second.release();
    // Asserted rather than expected, because the next line indexes the vector. The item is gone by
    // then, so raw serves only as an address to compare.
    ASSERT_EQ(owner.discarded.size(), 1u);
    EXPECT_EQ(owner.discarded[0], raw);
}

TEST(ZebRenderedItem, FailingOwnerIsReportedAndSwallowed) {
    RecordingContainer owner;
    owner.failDiscard = true;
    testing::internal::CaptureStdout();
    // The braces end the handle's life inside the macro, so the destructor runs there. An
    // exception leaving a destructor would normally terminate the program, hence the failure has
    // to be caught and printed instead.
    EXPECT_NO_THROW({ ZebRenderedItemPtr item(new CountingItem(&owner)); });
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(owner.discarded.size(), 1u);
    EXPECT_NE(out.find("ZebRenderedItem destructor"), std::string::npos);
}

TEST(ZebRenderedItem, FlagsStayConsistentUnderSeveralThreads) {
    ZebRenderedItemPtr item(new CountingItem);
    std::vector<std::thread> threads;
    // Each thread toggles its own bit many times; the others' bits must never
    // be lost by an unguarded read-modify-write.
    const int32_t bits[] = {0x10, 0x20, 0x40, 0x80};
    for (int32_t bit : bits) {
        // The item is captured by reference and outlives the joins; the bit is copied because the
        // loop variable changes with each pass.
        threads.emplace_back([&item, bit] {
            for (int i = 0; i < 20000; ++i) {
                item->setFlags(bit, true);
                ASSERT_TRUE(item->testFlags(bit));
                item->setFlags(bit, false);
            }
            // Every thread finishes with its bit set, so a bit missing after the joins means
            // another thread's write overwrote it.
            item->setFlags(bit, true);
        });
    }
    for (std::thread& t : threads)
        t.join();
    for (int32_t bit : bits)
        EXPECT_TRUE(item->testFlags(bit)) << bit;
}

TEST(ZebRenderedItem, SharedDependenciesAreReleasedExactlyOnceAcrossThreads) {
    // Each thread fills and clears the dependency lists of its own items; all
    // of them depend on the same shared items, whose counts change from every
    // thread at once.
    const int liveBefore = CountingItem::live;
    std::vector<ZebRenderedItemPtr> shared;
    for (int i = 0; i < 8; ++i)
        shared.emplace_back(new CountingItem);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&shared] {
            for (int round = 0; round < 500; ++round) {
                ZebRenderedItemPtr item(new CountingItem);
                for (const ZebRenderedItemPtr& dependency : shared)
                    item->dependencies().add(dependency.get());
                item->setFlags(ZebRenderedItem::DEPENDENCIES_GENERATED, true);
                // Odd rounds release the list through setComputed, even rounds leave it to the
                // item's destructor, so both paths race on the shared counts.
                if (round % 2)
                    item->setComputed(true); // releases the list at once
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    // Each shared item was added 4 * 500 = 2000 times; with all lists gone only the vector's own
    // reference is left.
    for (const ZebRenderedItemPtr& dependency : shared)
        EXPECT_EQ(dependency->referenceCountValue(), 1);
    shared.clear();
    EXPECT_EQ(CountingItem::live, liveBefore);
}

} // namespace
