/*
 * Checks a list that owns one reference per entry. Items go in by raw pointer, and reference
 * counts, CountingItem::live and the owner's record show when entries take, keep or give up their
 * hold. The same list is also walked through the container iterator and copied. Container
 * operations that make no sense for a plain list must raise an error.
 */
#include "ZebSmartRenderedItemVector.h"

#include "ZebBufferTestSupport.h"

#include "VxcError.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace {

TEST(ZebSmartRenderedItemVector, AddTwiceRemoveOnce) {
    ZebSmartRenderedItemVector vector;
    ZebRenderedItemPtr item(new CountingItem);
    vector.add(item.get());
    vector.add(item.get());
    EXPECT_EQ(vector.size(), 2);
    // One reference is held by the local handle and one by each of the two entries, since
    // duplicates are kept.
    EXPECT_EQ(item->referenceCountValue(), 3);
    vector.remove(item.get());
    EXPECT_EQ(vector.size(), 1);
    EXPECT_EQ(item->referenceCountValue(), 2);
    CountingItem absent;
    // Removing an item that was never added is a silent no-op, so this stack object loses no
    // reference.
    vector.remove(&absent);
    EXPECT_EQ(vector.size(), 1);
}

TEST(ZebSmartRenderedItemVector, ClearDestroysAndOwnersAreTold) {
    RecordingContainer owner;
    const int liveBefore = CountingItem::live;
    ZebSmartRenderedItemVector vector;
    vector.add(new CountingItem(&owner));
    vector.add(new CountingItem(&owner));
    // The entries hold the only references, so clearing destroys both items, and each destructor
    // reports to the owner.
    vector.clear();
    EXPECT_EQ(vector.size(), 0);
    EXPECT_EQ(CountingItem::live, liveBefore);
    EXPECT_EQ(owner.discarded.size(), 2u);
}

TEST(ZebSmartRenderedItemVector, ItemOutsideTheVectorRaises) {
    ZebSmartRenderedItemVector vector;
    vector.add(new CountingItem);
    EXPECT_TRUE(vector.item(0));
    // With one entry, -1 falls just below the valid range and 1 just past it.
    for (int32_t index : {-1, 1, 100}) {
        SCOPED_TRACE(index);
        try {
            vector.item(index);
            FAIL() << "no error";
        } catch (const VxcError& e) {
            EXPECT_EQ(e.getCode(), 7);
        }
    }
}

TEST(ZebSmartRenderedItemVector, WalkThroughTheHandle) {
    ZebSmartRenderedItemVector empty;
    ZebRenderedItemContainer::Iterator none(empty, 0, nullptr);
    // An iterator on an empty list is finished from the start, so done() must be asked before
    // current().
    EXPECT_TRUE(none.done());

    ZebSmartRenderedItemVector vector;
    ZebRenderedItemPtr a(new CountingItem), b(new CountingItem);
    vector.add(a.get());
    vector.add(b.get());
    std::vector<ZebRenderedItem*> seen;
    for (ZebRenderedItemContainer::Iterator it(vector, 3, nullptr); !it.done(); it.next())
        seen.push_back(it.current());
    EXPECT_EQ(seen, (std::vector<ZebRenderedItem*>{a.get(), b.get()}));
}

TEST(ZebSmartRenderedItemVector, InvalidateAllClearsComputedOnly) {
    ZebSmartRenderedItemVector vector;
    ZebRenderedItemPtr item(new CountingItem);
    // This has to come before the dependency is added, because setComputed(true) empties the
    // dependency list.
    item->setComputed(true);
    item->dependencies().add(new CountingItem);
    vector.add(item.get());
    vector.invalidateAll();
    EXPECT_FALSE(item->testFlags(ZebRenderedItem::COMPUTED));
    // Invalidating drops the flag but keeps the dependencies.
    EXPECT_EQ(item->dependencies().size(), 1);
}

TEST(ZebSmartRenderedItemVector, IllegalOperationsRaiseCode3) {
    ZebSmartRenderedItemVector vector;
    CountingItem item;
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* text;
    };
    // Both calls raise code 3, so the text is compared to make sure that the right operation
    // complained.
    const Case cases[] = {
        {"discardReference", [&] { vector.discardReference(&item); },
         "You (or someone) should not be calling discardReference on a ZebSmartRenderedItemVector"},
        {"setHoldAllTiles", [&] { vector.setHoldAllTiles(true); },
         "Illegal use of ZebSmartRenderedItemVector"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.call();
            FAIL() << "no error";
        } catch (const VxcError& e) {
            EXPECT_EQ(e.getCode(), 3);
            EXPECT_NE(std::string(e.getText()).find(c.text), std::string::npos);
        }
    }
    std::ostringstream out;
    // Printing, by contrast, is allowed and writes nothing for an empty list.
    vector.print(out);
    EXPECT_EQ(out.str(), "");
}

TEST(ZebSmartRenderedItemVector, CopyIsASnapshotOfReferences) {
    ZebSmartRenderedItemVector vector;
    ZebRenderedItemPtr item(new CountingItem);
    vector.add(item.get());
    ZebSmartRenderedItemVector copy(vector);
    EXPECT_EQ(copy.size(), 1);
    // The handle and the two lists hold one reference each; the item itself is not duplicated.
    EXPECT_EQ(item->referenceCountValue(), 3);
    vector.clear();
    // Clearing the source gave up only its own reference, so the copy still leads to the same
    // item.
    EXPECT_EQ(copy.item(0).get(), item.get());
}

} // namespace
