/*
 * Checks the helpers that shorten compiler type names, the cache over them, an integer base-2
 * logarithm and the packing of rounding constants. The name tests compare cleaned text and look
 * for writes past the given limit; the cache tests compare addresses, since callers must share one
 * stored text per name.
 */
#include "ZebCoreMiscFunctions.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

std::string clean(const std::string& raw) {
    // Filled with a letter rather than zeros, so a missing terminator would show up as extra text.
    std::vector<char> area(kZebCleanNameArea, 'x');
    ZebCleanTypeName(raw.c_str(), area.data(), area.size());
    return area.data();
}

TEST(ZebCleanTypeName, Table) {
    // Type keywords, std:: and __cdecl disappear, an allocator with its arguments shrinks to A,
    // and adjacent closing brackets are set apart by a space.
    struct Case {
        const char* raw;
        const char* cleaned;
    } cases[] = {
        {"class ZebXyBox", "ZebXyBox"},
        {"ZebXyBox", "ZebXyBox"},
        {"struct S", "S"},
        {"enum E", "E"},
        {"unsigned char", "unsigned char"},
        {"void (__cdecl*)(int)", "void (*)(int)"},
        {"class std::basic_string<char,struct std::char_traits<char>,class std::allocator<char>>",
         "basic_string<char,char_traits<char>,A>"},
        {"class std::vector<class std::vector<int,class std::allocator<int>>,class "
         "std::allocator<class std::vector<int,class std::allocator<int>>>>",
         "vector<vector<int,A>,A>"},
        {"class Foo<class Bar<int>>", "Foo<Bar<int> >"},
        {"A<B<C<int>>>", "A<B<C<int> > >"},
        {"X<allocator", "X<A"},
        // A removal that brings a new occurrence together at the same place.
        {"class class Z", "Z"},
        {"std::std::pair", "pair"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(clean(c.raw), c.cleaned);
    }
}

TEST(ZebCleanTypeName, NeverWritesPastItsArea) {
    // Longer than the work area, and cut at a limit of 8 with a guard after.
    const std::string longName = "class " + std::string(3 * kZebCleanNameArea, 'N');
    std::vector<char> area(kZebCleanNameArea + 1, 'G');
    ZebCleanTypeName(longName.c_str(), area.data(), kZebCleanNameArea);
    EXPECT_EQ(std::string(area.data()).size(), kZebCleanNameArea - 1);
    EXPECT_EQ(area[kZebCleanNameArea], 'G');

    char small[9];
    small[8] = 'G';
    // The keyword goes before the cut is made: a limit of 8 leaves seven letters of the cleaned
    // name and the terminator.
    ZebCleanTypeName("class ZebXySimpleRegion", small, 8);
    EXPECT_STREQ(small, "ZebXySi");
    EXPECT_EQ(small[8], 'G');
    char one[1] = {'G'};
    ZebCleanTypeName("class X", one, 1);
    EXPECT_EQ(one[0], '\0');
}

TEST(ZebDemangledName, CachesOneTextPerName) {
    const char* first = ZebDemangledName("class ZebXyBox");
    EXPECT_STREQ(first, "ZebXyBox");
    // Compares addresses, not text: the second call must return the stored string.
    EXPECT_EQ(ZebDemangledName("class ZebXyBox"), first);
    EXPECT_STREQ(ZebDemangledName("ZebXyBox"), "ZebXyBox");
    const std::string longName = "class " + std::string(2 * kZebCleanNameArea, 'L');
    EXPECT_EQ(std::string(ZebDemangledName(longName.c_str())).size(), kZebCleanNameArea - 1);
}

TEST(ZebDemangledName, ConcurrentCallersGetTheSameText) {
    // Sized in advance, so each thread writes its own element and the vector does not move.
    std::vector<const char*> seen(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = ZebDemangledName("class ZebConcurrentName"); });
    for (auto& t : threads)
        t.join();
    for (const char* text : seen)
        EXPECT_EQ(text, seen[0]);
    EXPECT_STREQ(seen[0], "ZebConcurrentName");
}

TEST(ZebLog2, Table) {
    // The result is rounded down, so 2047 gives 10 and 2048 gives 11. Zero and negative input give
    // 0.
    const int32_t cases[][2] = {{-5, 0},    {0, 0},     {1, 0},     {2, 1},         {3, 1},
                                {1024, 10}, {2047, 10}, {2048, 11}, {INT32_MAX, 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        EXPECT_EQ(ZebLog2(c[0]), c[1]);
    }
}

TEST(ZebMakeMmxRoundingConstants, LanesWrapModulo16Bits) {
    uint64_t out[4] = {1, 1, 1, 1};
    // Each value fills four 16-bit lanes. For 8 and 2 the second is 0x7FFF - 2 = 0x7FFD, the third
    // 8 - 2 - 1 = 5, and the last is the first argument itself.
    ZebMakeMmxRoundingConstants(8, 2, out);
    EXPECT_EQ(out[0], 0x8000800080008000ull);
    EXPECT_EQ(out[1], 0x7FFD7FFD7FFD7FFDull);
    EXPECT_EQ(out[2], 0x0005000500050005ull);
    EXPECT_EQ(out[3], 0x0008000800080008ull);
    ZebMakeMmxRoundingConstants(0, 255, out);
    EXPECT_EQ(out[1], 0x7F007F007F007F00ull);
    EXPECT_EQ(out[2], 0xFF00FF00FF00FF00ull); // 0 - 255 - 1 = -256
    EXPECT_EQ(out[3], 0ull);
}

} // namespace
