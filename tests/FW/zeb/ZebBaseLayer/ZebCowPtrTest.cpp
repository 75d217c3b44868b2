/*
 * Follows the `holders` count of a representation as copy-on-write pointers are built, reassigned
 * and destroyed, while the static `live` counter shows when a representation is really deleted.
 */
#include "ZebCowPtr.h"

#include <gtest/gtest.h>

namespace {

struct CountedRep {
    LONG holders = 0;
    static int live;
    CountedRep() { ++live; }
    ~CountedRep() { --live; }
};
int CountedRep::live = 0;

TEST(ZebCowPtr, HoldersFollowAssignmentAndLastReleaseDestroys) {
    {
        ZebCowPtr<CountedRep> a(new CountedRep);
        EXPECT_EQ(a.holders(), 1);
        ZebCowPtr<CountedRep> b(a);
        EXPECT_EQ(a.holders(), 2);

        b = a.get(); // its own representation: no change
        EXPECT_EQ(a.holders(), 2);

        CountedRep* fresh = new CountedRep;
        b = fresh;
        // b left the shared representation for the new one, so each object has one holder and
        // neither is deleted.
        EXPECT_EQ(a.holders(), 1);
        EXPECT_EQ(b.holders(), 1);
        EXPECT_EQ(CountedRep::live, 2);

        b = a;
        EXPECT_EQ(CountedRep::live, 1) << "the old representation's last holder left";
        EXPECT_EQ(a.holders(), 2);
        ZebCowPtr<CountedRep> empty;
        EXPECT_EQ(empty.holders(), 0);
    }
    EXPECT_EQ(CountedRep::live, 0);
}

} // namespace
