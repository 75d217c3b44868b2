// INI files with the Windows semantics the driver relies on.
#include <windows.h>

#include "TestHome.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

// Drives the private profile calls against small INI files and checks both what the calls return
// and the bytes left on disk. Most tests write a file as raw text, build its wide path and then
// read or change it by section and key. The reading tests fix how names match and how values are
// trimmed, cut or replaced by a default. The writing tests fix which lines change, which input is
// refused, and that a refused write leaves the file as it was, also when threads compete for it.
TEST(ProfileTest, SectionsAndKeysIgnoreCaseAndValuesLoseBlanksAndQuotes) {
    TestHome home;
    home.write("a.ini", "; comment\r\n[Renderer]\r\n  OEMStretchBlt = 0 \r\nName=\"Film A\"\r\n"
                        "[Other]\r\nOEMStretchBlt=5\n");
    std::u16string file = home.widePath("a.ini");
    EXPECT_EQ(GetPrivateProfileIntW(u"renderer", u"oemstretchblt", 9, file.c_str()), 0u);
    EXPECT_EQ(GetPrivateProfileIntW(u"OTHER", u"OEMStretchBlt", 9, file.c_str()), 5u);
    EXPECT_EQ(GetPrivateProfileIntW(u"Renderer", u"Missing", 9, file.c_str()), 9u);
    // The function returns an unsigned number, so a default of -1 arrives as the largest UINT and
    // has to be cast back before comparing.
    EXPECT_EQ(static_cast<INT>(GetPrivateProfileIntW(u"Nowhere", u"x", -1, file.c_str())), -1);
    WCHAR text[16];
    // The count leaves out the terminator and the stripped quotes: "Film A" gives 6.
    EXPECT_EQ(GetPrivateProfileStringW(u"Renderer", u"Name", u"", text, 16, file.c_str()), 6u);
    EXPECT_EQ(std::u16string(text), u"Film A");
}

// A key that is present but holds no number reads as 0, not as the default, so "abc" gives 0. An
// empty value counts as absent and gives the default 99. Text after the digits is ignored, so
// "42abc" gives 42, and a 0x prefix switches to hexadecimal, so "0x1F" gives 31.
TEST(ProfileTest, IntegersReadTheirLeadingNumber) {
    TestHome home;
    home.write("n.ini", "[S]\r\na=42abc\r\nb=-7\r\nc=abc\r\nd=0x1F\r\ne=\r\n");
    std::u16string file = home.widePath("n.ini");
    struct Case {
        const char16_t* key;
        INT expected;
    };
    for (const Case& c :
         {Case{u"a", 42}, Case{u"b", -7}, Case{u"c", 0}, Case{u"d", 31}, Case{u"e", 99}}) {
        SCOPED_TRACE(std::string(c.key, c.key + 1));
        EXPECT_EQ(static_cast<INT>(GetPrivateProfileIntW(u"S", c.key, 99, file.c_str())),
                  c.expected);
    }
}

TEST(ProfileTest, StringsAreCutToTheBufferAndDefaultsTrimmed) {
    TestHome home;
    home.write("s.ini", "[S]\r\nkey=abcdefgh\r\n");
    std::u16string file = home.widePath("s.ini");
    WCHAR text[6];
    // A guard one place past the size of 5 passed below. It must survive, which shows that the cut
    // counts the terminator within the size: four characters and a zero.
    text[5] = 0xBEEF;
    EXPECT_EQ(GetPrivateProfileStringW(u"S", u"key", u"", text, 5, file.c_str()), 4u);
    EXPECT_EQ(std::u16string(text), u"abcd");
    EXPECT_EQ(text[5], 0xBEEF);
    // The default loses its trailing blanks before it is measured. "dflt" then fits the five
    // places exactly, and the result is 4 rather than a cut string.
    EXPECT_EQ(GetPrivateProfileStringW(u"S", u"none", u"dflt  ", text, 5, file.c_str()), 4u);
    EXPECT_EQ(std::u16string(text), u"dflt");
    // A null default acts as an empty string, so the buffer is still terminated.
    EXPECT_EQ(GetPrivateProfileStringW(u"S", u"none", nullptr, text, 5, file.c_str()), 0u);
    EXPECT_EQ(text[0], 0);
    // With a size of 0 there is no room even for the terminator, and the result is 0.
    EXPECT_EQ(GetPrivateProfileStringW(u"S", u"key", u"", text, 0, file.c_str()), 0u);
    std::u16string missing = home.widePath("missing.ini");
    EXPECT_EQ(GetPrivateProfileStringW(u"S", u"key", u"104", text, 5, missing.c_str()), 3u);
    EXPECT_EQ(std::u16string(text), u"104");
}

TEST(ProfileTest, WriteCreatesFileAndSectionAndReplacesKeys) {
    TestHome home;
    std::u16string file = home.widePath("w.ini");
    ASSERT_TRUE(
        WritePrivateProfileStringW(u"Renderer", u"Internal_Job_Number", u"1", file.c_str()));
    EXPECT_EQ(TestHome::readText(home.path() + "/w.ini"),
              "[Renderer]\r\nInternal_Job_Number=1\r\n");
    ASSERT_TRUE(
        WritePrivateProfileStringW(u"renderer", u"internal_job_number", u"2", file.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(u"Renderer", u"OEMStretchBlt", u"0", file.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(u"Film A", u"Port_Number", u"104", file.c_str()));
    // Replacing a key takes the spelling of the latest write, while the section header keeps its
    // first one. A new key goes to the end of its own section, and a new section to the end of the
    // file.
    EXPECT_EQ(TestHome::readText(home.path() + "/w.ini"),
              "[Renderer]\r\ninternal_job_number=2\r\nOEMStretchBlt=0\r\n[Film "
              "A]\r\nPort_Number=104\r\n");
    // A null value deletes one key; a null key, as in the next call, deletes the section together
    // with its header.
    ASSERT_TRUE(WritePrivateProfileStringW(u"Renderer", u"OEMStretchBlt", nullptr, file.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(u"Film A", nullptr, nullptr, file.c_str()));
    EXPECT_EQ(TestHome::readText(home.path() + "/w.ini"),
              "[Renderer]\r\ninternal_job_number=2\r\n");
}

TEST(ProfileTest, WindowsPathsAreMappedAndMissingFoldersFail) {
    TestHome home;
    std::filesystem::create_directories(home.path() + "/driver/3");
    std::u16string file = home.widePath("driver") + u"\\3\\VXdicom.ini";
    ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"k", u"v", file.c_str()));
    EXPECT_TRUE(std::filesystem::exists(home.path() + "/driver/3/VXdicom.ini"));
    // Folders are not created on the way: only the file itself may be missing, so this write has
    // to fail and set an error.
    std::u16string nowhere = home.widePath("no") + u"\\such\\x.ini";
    SetLastError(0);
    EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"k", u"v", nowhere.c_str()));
    EXPECT_NE(GetLastError(), 0u);
}

TEST(ProfileTest, NullKeyListsKeysAndNullSectionListsSections) {
    TestHome home;
    home.write("l.ini", "[A]\r\nx=1\r\nyy=2\r\n[B]\r\n");
    std::u16string file = home.widePath("l.ini");
    WCHAR list[16];
    DWORD n = GetPrivateProfileStringW(u"A", nullptr, u"", list, 16, file.c_str());
    // The names are separated by zeros, so the comparison needs explicit lengths. The count
    // includes the zero after each name but not the extra one that closes the list: "x", zero,
    // "yy", zero makes 5.
    EXPECT_EQ(std::u16string(list, n), std::u16string(u"x\0yy\0", 5));
    n = GetPrivateProfileStringW(nullptr, nullptr, u"", list, 16, file.c_str());
    EXPECT_EQ(std::u16string(list, n), std::u16string(u"A\0B\0", 4));
    // The whole list needs 6 places. With 4, the result is the size less two, and the last two
    // places are zeros, so a caller walking the list still finds its end.
    n = GetPrivateProfileStringW(u"A", nullptr, u"", list, 4, file.c_str());
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(list[2], 0);
    EXPECT_EQ(list[3], 0);
}

TEST(ProfileTest, ConcurrentWritersKeepEveryKeyAndAWholeFile) {
    TestHome home;
    std::u16string file = home.widePath("c.ini");
    constexpr int kThreads = 8;
    constexpr int kKeys = 40;
    std::vector<std::thread> writers;
    // Each write rereads and rewrites the whole file, so without a lock around both halves one
    // thread would drop keys another had just added. Every thread uses keys of its own, which
    // makes any of the 320 that is lost show up below. The thread number is captured by value
    // because the loop goes on changing it.
    for (int t = 0; t < kThreads; ++t)
        writers.emplace_back([&file, t] {
            for (int k = 0; k < kKeys; ++k) {
                std::string key = "K" + std::to_string(t) + "_" + std::to_string(k);
                std::u16string wideKey(key.begin(), key.end());
                WritePrivateProfileStringW(u"S", wideKey.c_str(), u"1", file.c_str());
            }
        });
    for (auto& writer : writers)
        writer.join();
    for (int t = 0; t < kThreads; ++t)
        for (int k = 0; k < kKeys; ++k) {
            std::string key = "K" + std::to_string(t) + "_" + std::to_string(k);
            std::u16string wideKey(key.begin(), key.end());
            EXPECT_EQ(GetPrivateProfileIntW(u"S", wideKey.c_str(), 0, file.c_str()), 1u) << key;
        }
    // No temporary file is left beside it.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(home.path()))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 1);
}

TEST(ProfileTest, UnreadableFileIsNotReplaced) {
    if (geteuid() == 0)
        GTEST_SKIP() << "the superuser reads every file";
    TestHome home;
    home.write("locked.ini", "[Renderer]\r\nInternal_Job_Number=41\r\nOEMStretchBlt=0\r\n");
    std::string path = home.path() + "/locked.ini";
    // The writer must read the old content to keep the other keys. Taking a failed read for an
    // empty file would lose OEMStretchBlt, so the write has to fail instead.
    std::filesystem::permissions(path, std::filesystem::perms::none);
    std::u16string file = home.widePath("locked.ini");
    SetLastError(0);
    EXPECT_FALSE(
        WritePrivateProfileStringW(u"Renderer", u"Internal_Job_Number", u"42", file.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // Access comes back first, or the check below could not read the file.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    EXPECT_EQ(TestHome::readText(path),
              "[Renderer]\r\nInternal_Job_Number=41\r\nOEMStretchBlt=0\r\n");
}

// After a write that succeeds the value reads back as written, whatever the
// file held before; a name or value the file cannot hold is refused.
TEST(ProfileTest, WrittenValueReadsBackWhateverTheFileHolds) {
    struct Case {
        const char* name;
        const char* before;
        const char16_t* section;
        const char16_t* key;
        const char16_t* value;
    };
    // Plain reading strips outer blanks and a pair of quotes, so such values cannot simply be
    // stored as given: "  v  " would read back as "v". Names are matched without their outer
    // blanks. Deleting has to remove all three copies of the key, as a surviving one would read
    // back in place of the default.
    const Case cases[] = {
        {"two byte-order marks", "\xEF\xBB\xBF\xEF\xBB\xBF[A]\r\nk=old\r\n", u"A", u"k", u"v"},
        {"blanks kept", "[A]\r\nk=old\r\n", u"A", u"k", u"  v  "},
        {"enclosing quotes kept", "[A]\r\nk=old\r\n", u"A", u"k", u"\"v\""},
        {"single quotes kept", "", u"A", u"k", u"'v'"},
        {"blanks around names", "[ A ]\r\n k =old\r\n", u" A", u"k ", u"v"},
        {"key in a later copy of the section", "[A]\r\nx=1\r\n[B]\r\n[a]\r\nk=old\r\n", u"A",
         u"k", u"v"},
        {"comment that looks like the key", "[A]\r\n;k=old\r\n", u"A", u"k", u"v"},
        {"empty value", "[A]\r\nk=old\r\n", u"A", u"k", u""},
        // A null value deletes the key: the default reads back.
        {"deleted key that occurs twice", "[A]\r\nk=1\r\nk=2\r\n[a]\r\nk=3\r\n", u"A", u"k",
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestHome home;
        home.write("r.ini", c.before);
        std::u16string file = home.widePath("r.ini");
        ASSERT_TRUE(WritePrivateProfileStringW(c.section, c.key, c.value, file.c_str()));
        WCHAR text[32] = {};
        GetPrivateProfileStringW(c.section, c.key, u"default", text, 32, file.c_str());
        EXPECT_EQ(std::u16string(text), std::u16string(c.value ? c.value : u"default"));
    }

    // Each of these would change meaning once written as a line. The line break would add a second
    // entry x=1, "k=x" would read back as key k with the value "x=v", and "]" would end the
    // section name early.
    const Case refused[] = {
        {"line break in the value", "", u"A", u"k", u"v\r\nx=1"},
        {"'=' in the key", "", u"A", u"k=x", u"v"},
        {"key read as a comment", "", u"A", u";k", u"v"},
        {"key read as a section", "", u"A", u"[k]", u"v"},
        {"']' in the section", "", u"A]x", u"k", u"v"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        TestHome home;
        home.write("r.ini", "[A]\r\nk=old\r\n");
        std::u16string file = home.widePath("r.ini");
        SetLastError(0);
        EXPECT_FALSE(WritePrivateProfileStringW(c.section, c.key, c.value, file.c_str()));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        EXPECT_EQ(TestHome::readText(home.path() + "/r.ini"), "[A]\r\nk=old\r\n");
    }
}
