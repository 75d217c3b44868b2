/*
 * Exercises VxString's shared text blocks: when strings share one, when a change moves a string to
 * a new one, how block sizes round, and what a refused length leaves behind. The tests compare
 * c_str() pointers to tell sharing from copying, and compare contents separately. Errors arrive as
 * thrown const char* texts, so the tests catch that type and not std::exception.
 */
#include "VxString.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

// Goes by the length and not by the terminator, so an embedded nul or a wrong length shows in the
// comparison.
std::string text(const VxString& s) {
    return std::string(s.c_str(), s.length());
}

TEST(VxString, EmptyFormsShareTheEmptyRepresentation) {
    VxString fromNull(nullptr, 5);
    VxString fromZero("abc", 0);
    VxString source("abc");
    // A start equal to the length is accepted: nothing is left after position 3 of "abc", so the
    // result is empty.
    VxString past = source.substr(3, 2);
    for (const VxString* s : {&fromNull, &fromZero, &past}) {
        EXPECT_EQ(s->c_str(), VxString::emptyRep());
        EXPECT_EQ(s->length(), 0u);
        // The empty representation is not counted: it reports 0 although three strings use it
        // here.
        EXPECT_EQ(s->shareCount(), 0);
    }
    VxString nul('\0');
    EXPECT_EQ(nul.length(), 1u);

    // A null text with a length takes no characters, also from a string
    // that holds some.
    VxString held("abc");
    held.append(nullptr, 5);
    EXPECT_EQ(text(held), "abc");
    held.assign(nullptr, 5);
    EXPECT_EQ(held.c_str(), VxString::emptyRep());
}

TEST(VxString, BlockSizesRoundAtTheirBoundaries) {
    // The sizes fit length plus 9 bytes, rounded up to a power of two of at least 16: 7 + 9 = 16
    // stays at 16, while 8 + 9 = 17 takes 32.
    struct Case {
        uint32_t length;
        uint32_t block;
    } cases[] = {{1, 16},   {7, 16},      {8, 32},      {23, 32},     {24, 64},    {55, 64},
                 {56, 128}, {2039, 2048}, {2040, 4096}, {4087, 4096}, {4088, 8192}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        EXPECT_EQ(VxString::blockSize(c.length), c.block);
    }
    // The next power of two would be 2^32, which 32 bits cannot hold, so the size comes back as 0.
    EXPECT_EQ(VxString::blockSize(0xFFFFFFF0u), 0u);
}

TEST(VxString, CopiesShareUntilOneChanges) {
    VxString a("hello");
    VxString b(a);
    EXPECT_EQ(a.c_str(), b.c_str());
    EXPECT_EQ(a.shareCount(), 2);
    b.assign("world", 5); // same block size, but shared: a new block
    EXPECT_NE(a.c_str(), b.c_str());
    EXPECT_EQ(text(a), "hello");
    EXPECT_EQ(text(b), "world");
    EXPECT_EQ(a.shareCount(), 1);
    EXPECT_EQ(b.shareCount(), 1);
}

TEST(VxString, UnsharedAssignOfTheSameBlockSizeWritesInPlace) {
    VxString a("hello");
    const char* before = a.c_str();
    a.assign("hi there", 8); // from a 16-byte block to a 32-byte one
    EXPECT_NE(a.c_str(), before);
    const char* block = a.c_str();
    // Nine characters still need a 32-byte block and nobody else holds this one, so the pointer
    // must not change.
    a.assign("shorter!!", 9);
    EXPECT_EQ(a.c_str(), block);
    EXPECT_EQ(text(a), "shorter!!");
}

TEST(VxString, AssignFromItsOwnCharacters) {
    VxString a("abcdefghij");
    a.assign(a.c_str() + 2, 5); // overlapping, in place
    EXPECT_EQ(text(a), "cdefg");
    VxString b("0123456789012345678901234567890123456789");
    // The source lies in the block being replaced (40 characters use 64 bytes, 10 use 32), so that
    // block must stay alive until they are copied.
    b.assign(b.c_str() + 30, 10); // other block size
    EXPECT_EQ(text(b), "0123456789");
    VxString c("xyz");
    c.assign(c.c_str(), c.length());
    EXPECT_EQ(text(c), "xyz");
}

TEST(VxString, AppendGrowsAndDoublesItself) {
    VxString s("ab");
    s.append("cd", 2);
    EXPECT_EQ(text(s), "abcd");
    s.append(s.c_str(), s.length());
    EXPECT_EQ(text(s), "abcdabcd");
    std::string expected = "abcdabcd";
    // Each pass turns length n into 2n - 1 (8, 15, 29, up to 3585) while reading from the string
    // that grows.
    for (int i = 0; i < 9; ++i) { // crosses 16, 32, 64... and 4096
        s.append(s.c_str() + 1, s.length() - 1);
        expected += expected.substr(1);
    }
    EXPECT_EQ(text(s), expected);
    s.append(nullptr);
    EXPECT_EQ(s.length(), expected.size());
    VxString shared(s);
    shared.append("!", 1);
    EXPECT_EQ(text(s), expected);
    EXPECT_EQ(text(shared), expected + "!");
}

TEST(VxString, ThrowsItsTextsAndStaysUnchanged) {
    VxString s("keep");
    try {
        s.assign("x", VxString::npos);
        FAIL();
    } catch (const char* what) {
        EXPECT_STREQ(what, "Attempted to malloc npos bytes.");
    }
    EXPECT_EQ(text(s), "keep");
    try {
        VxString huge("x", VxString::npos);
        FAIL();
    } catch (const char* what) {
        EXPECT_STREQ(what, "Attempted to malloc npos bytes.");
    }
    // A length whose sum no longer fits is an overflow, not a wrap.
    try {
        // 4 + 0xFFFFFFFE would wrap to 2 in 32 bits and pass for a tiny string.
        s.append("y", 0xFFFFFFFEu);
        FAIL();
    } catch (const char* what) {
        EXPECT_STREQ(what, "String overflow");
    }
    EXPECT_EQ(text(s), "keep");
}

TEST(VxString, SubstrSharesTheWholeAndCopiesParts) {
    VxString s("abcdef");
    VxString whole = s.substr(0, 100);
    EXPECT_EQ(whole.c_str(), s.c_str());
    EXPECT_EQ(text(s.substr(2, 3)), "cde");
    EXPECT_EQ(text(s.substr(4, 100)), "ef");
    EXPECT_EQ(s.substr(2, 0).c_str(), VxString::emptyRep());
}

// Nothing is expected explicitly: a block freed twice shows as a crash or in a memory checker, and
// the rounds give the race many chances.
TEST(VxString, CopiesReleasedOnTwoThreadsFreeOnce) {
    for (int round = 0; round < 200; ++round) {
        VxString* a = new VxString("shared text");
        VxString* b = new VxString(*a);
        std::thread t1([a] { delete a; });
        std::thread t2([b] { delete b; });
        t1.join();
        t2.join();
    }
}

} // namespace
