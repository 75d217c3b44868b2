// Bounded text copies: the limit, one either side of it, empty texts and a
// guard after the buffer.
#include "PV_SafeString.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Fills a buffer with a marker, runs a bounded copy or append, and checks both the text and the
// unit just past the limit, which must still hold the marker. Sizes count characters including the
// terminator, so a size of 5 holds four characters of text. Appending first has to find the
// terminator within the size and leaves the buffer alone when there is none.
constexpr WCHAR kGuard = 0xBEEF;

} // namespace

TEST(SafeStringTest, CopyCutsAtTheLimitAndAlwaysTerminates) {
    struct Case {
        const char16_t* source;
        size_t size;
        const char16_t* expected;
    };
    // "abcde" loses its last letter at size 5, size 1 has room for the terminator only, and a null
    // source acts like an empty text.
    const Case cases[] = {
        {u"abcd", 5, u"abcd"}, {u"abcde", 5, u"abcd"}, {u"abc", 5, u"abc"},
        {u"", 5, u""},         {u"abcd", 1, u""},      {nullptr, 5, u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        // Longer than the largest size used, so buffer[c.size] is a valid element.
        WCHAR buffer[8];
        std::fill(std::begin(buffer), std::end(buffer), kGuard);
        SafeCopyW(buffer, c.size, c.source);
        EXPECT_EQ(std::u16string(buffer), c.expected);
        EXPECT_EQ(buffer[c.size], kGuard);
    }
}

TEST(SafeStringTest, CopyIgnoresZeroAndHugeSizes) {
    WCHAR buffer[4] = {kGuard, kGuard, kGuard, kGuard};
    SafeCopyW(buffer, 0, u"abc");
    // One above the largest accepted size; nothing is written, not even a terminator.
    SafeCopyW(buffer, 0x80000000u, u"abc");
    EXPECT_EQ(buffer[0], kGuard);
    SafeCopyW(buffer, 0x7FFFFFFF, u"abc"); // the largest size still copies
    EXPECT_EQ(std::u16string(buffer), u"abc");
}

TEST(SafeStringTest, AppendUsesTheRoomLeft) {
    struct Case {
        const char16_t* start;
        const char16_t* tail;
        size_t size;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"ab", u"cd", 5, u"abcd"}, {u"ab", u"cde", 5, u"abcd"}, {u"abcd", u"e", 5, u"abcd"},
        {u"", u"abc", 5, u"abc"},   {u"ab", u"", 5, u"ab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        WCHAR buffer[8];
        std::fill(std::begin(buffer), std::end(buffer), kGuard);
        SafeCopyW(buffer, c.size, c.start);
        // With "ab" in place and size 5, two characters fit before the terminator, so "cde" adds
        // "cd".
        SafeAppendW(buffer, c.size, c.tail);
        EXPECT_EQ(std::u16string(buffer), c.expected);
        EXPECT_EQ(buffer[c.size], kGuard);
    }
}

TEST(SafeStringTest, AppendToAFullPathKeepsItsTerminator) {
    WCHAR path[261];
    std::fill(std::begin(path), std::end(path), u'x');
    // The text fills all 259 usable characters, leaving no room for even one more.
    path[259] = 0;
    path[260] = kGuard;
    SafeAppendW(path, 260, u"\\3\\VXdicom.ini", __LINE__, __FILE__);
    EXPECT_EQ(path[258], u'x');
    EXPECT_EQ(path[259], 0);
    EXPECT_EQ(path[260], kGuard);
}

TEST(SafeStringTest, AppendWithoutTerminatorDoesNothing) {
    // No zero among the first four units, the only ones the append may search.
    WCHAR buffer[5] = {u'a', u'b', u'c', u'd', kGuard};
    SafeAppendW(buffer, 4, u"e");
    EXPECT_EQ(buffer[3], u'd');
    EXPECT_EQ(buffer[4], kGuard);
}

TEST(SafeStringTest, NarrowCopyCutsLikeTheWideOne) {
    char buffer[6];
    std::fill(std::begin(buffer), std::end(buffer), '#');
    SafeCopyA(buffer, 5, "MAGAZINE");
    EXPECT_STREQ(buffer, "MAGA");
    EXPECT_EQ(buffer[5], '#');
}
