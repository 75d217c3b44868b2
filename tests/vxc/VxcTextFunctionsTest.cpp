/*
 * Compares narrow/wide conversion, decimal appending and 16-bit word packing with fixed expected
 * values.
 */
#include "VxcTextFunctions.h"
#include "VxcWordPacking.h"

#include <gtest/gtest.h>

namespace {

TEST(VxcWideToNarrow, OneByteFormsDefaultsAndFallback) {
    EXPECT_EQ(VxcWideToNarrow(u"plain \u00e9", '?', nullptr), "plain \xe9");
    EXPECT_EQ(VxcWideToNarrow(u"a\u4e2db", '?', nullptr), "a?b");
    EXPECT_EQ(VxcWideToNarrow(u"a\u4e2db", 0, "fallback"), "fallback");
    EXPECT_EQ(VxcWideToNarrow(u"a\u4e2db", 0, nullptr), "");
    EXPECT_EQ(VxcWideToNarrow(u"", '?', nullptr), "");
}

TEST(VxcToWideString, StopsAtTheFirstNul) {
    EXPECT_EQ(vxcToWideString(""), u"");
    // The explicit length 5 keeps the embedded NUL in the argument; a bare literal would already
    // end there.
    EXPECT_EQ(vxcToWideString(std::string("ab\0cd", 5)), u"ab");
    EXPECT_EQ(vxcToWideString("\xff"), u"\u00ff");
}

TEST(AppendInt, SignedDecimal) {
    std::string text = "n=";
    appendInt(text, -5);
    appendInt(text, 0);
    appendInt(text, INT32_MIN);
    EXPECT_EQ(text, "n=-50-2147483648");
}

TEST(VxcWordPacking, LanesFromTheLowEnd) {
    EXPECT_EQ(vxcPackWords64(1, 2), 0x0002000100020001ull);
    // Only the low 16 bits count: -1 gives FFFF in lanes 0 and 2, 0x12345 gives 2345 in lanes 1
    // and 3.
    EXPECT_EQ(vxcPackWords64(-1, 0x12345), 0x2345FFFF2345FFFFull);
    EXPECT_EQ(vxcSplatWord64(0x1ABCD), 0xABCDABCDABCDABCDull);
}

} // namespace
