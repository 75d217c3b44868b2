// Version information read from the ".vxrsrc" section of files that are not
// loaded: sizes, the translation table, string values, where bare names are
// looked for, and what a short or foreign block gives.
#include <winver.h>

#include "../support/TestHome.h"

#include <vxplatform/state.h>
#include <vxplatform/version.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <vector>

namespace {

// Tests share one description in info and change it before calling VxWriteVersionFile, since the
// file is made from what info holds at that call. They then go through the public calls: read()
// fetches the block, value() queries it.
class VersionInfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(home.path() + "/system");
        // Each pair is a language and a code page. Written as eight hex digits they form the key
        // in a query, so {0x0409, 0x04B0} is asked for as 040904B0.
        info.translations = std::vector<std::pair<WORD, WORD>>{{0x0409, 0x04B0}, {0x8000, 0xFDE9}};
        // FileVersion differs between the two translations, so a lookup that mixes them up shows.
        // The empty Comments value is there to tell a present but empty value from an absent one.
        info.values = {{0x0409, 0x04B0, "FileVersion", "2.5.1"},
                       {0x8000, 0xFDE9, "FileVersion", "8000-version"},
                       {0x0409, 0x04B0, "Comments", ""}};
    }
    // The information of a file as the reader gets it; empty when none.
    std::vector<BYTE> read(const std::u16string& name) {
        // Starts nonzero so that the check below proves the size call stored 0, also for a file
        // without information.
        DWORD handle = 7;
        DWORD size = GetFileVersionInfoSizeW(name.c_str(), &handle);
        EXPECT_EQ(handle, 0u);
        if (size == 0)
            return {};
        std::vector<BYTE> block(size);
        EXPECT_TRUE(GetFileVersionInfoW(name.c_str(), 0, size, block.data()));
        return block;
    }
    // Gives "<absent>" when the query fails, which no value in info equals, so an empty value
    // stays distinct from a missing one. On failure *length keeps its old content.
    static std::u16string value(const std::vector<BYTE>& block, const std::u16string& sub,
                                UINT* length = nullptr) {
        void* found = nullptr;
        UINT n = 0;
        if (!VerQueryValueW(block.data(), sub.c_str(), &found, &n))
            return u"<absent>";
        if (length)
            *length = n;
        // The text is copied up to its terminator, so the result does not depend on how long the
        // block lives.
        return std::u16string(static_cast<const WCHAR*>(found));
    }

    TestHome home;
    VxVersionInfo info;
};

} // namespace

TEST_F(VersionInfoTest, TranslationsAndValuesOfABareName) {
    ASSERT_TRUE(VxWriteVersionFile(home.path() + "/system/netAcse.dll", info));
    std::vector<BYTE> block = read(u"netAcse.dll");
    ASSERT_FALSE(block.empty());
    void* table = nullptr;
    UINT bytes = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &table, &bytes));
    // Two pairs of two 16-bit words: 2 * 2 * 2 = 8 bytes.
    ASSERT_EQ(bytes, 8u);
    // Within a pair the language comes first and the code page second, in the order in which info
    // lists them.
    const WORD expected[] = {0x0409, 0x04B0, 0x8000, 0xFDE9};
    EXPECT_EQ(std::memcmp(table, expected, sizeof expected), 0);

    UINT length = 0;
    EXPECT_EQ(value(block, u"\\StringFileInfo\\040904B0\\FileVersion", &length), u"2.5.1");
    EXPECT_EQ(length, 6u); // characters with the terminator
    // Block name, translation key and value name all match without regard to case.
    EXPECT_EQ(value(block, u"\\stringfileinfo\\8000fde9\\fileversion"), u"8000-version");
    EXPECT_EQ(value(block, u"\\StringFileInfo\\040904B0\\Comments", &length), u"");
    // An empty value still has its terminator, so its length is 1 and not 0.
    EXPECT_EQ(length, 1u);
    EXPECT_EQ(value(block, u"\\StringFileInfo\\040904B0\\ProductVersion"), u"<absent>");
    // 0407 is not among the values. The query must not fall back to another language with the same
    // code page.
    EXPECT_EQ(value(block, u"\\StringFileInfo\\040704B0\\FileVersion"), u"<absent>");
    // The root query, which on Windows gives the fixed file information, finds nothing in these
    // blocks.
    EXPECT_EQ(value(block, u"\\"), u"<absent>");
}

TEST_F(VersionInfoTest, TranslationTableAbsentOrEmpty) {
    // No table and an empty table are different states: the first makes the query fail, the second
    // makes it succeed with 0 bytes.
    info.translations.reset();
    ASSERT_TRUE(VxWriteVersionFile(home.path() + "/system/a.dll", info));
    info.translations = std::vector<std::pair<WORD, WORD>>{};
    ASSERT_TRUE(VxWriteVersionFile(home.path() + "/system/b.dll", info));
    void* table = nullptr;
    UINT bytes = 9;
    // The temporary block lives until the end of this full expression, which is enough because the
    // pointer stored in table is not used afterwards.
    EXPECT_FALSE(
        VerQueryValueW(read(u"a.dll").data(), u"\\VarFileInfo\\Translation", &table, &bytes));
    std::vector<BYTE> empty = read(u"b.dll");
    EXPECT_TRUE(VerQueryValueW(empty.data(), u"\\VarFileInfo\\Translation", &table, &bytes));
    EXPECT_EQ(bytes, 0u);
    // Values are found by the key in the query, even when the table lists no translation.
    EXPECT_EQ(value(empty, u"\\StringFileInfo\\040904B0\\FileVersion"), u"2.5.1");
}

TEST_F(VersionInfoTest, BareNamesAreLookedForInTheSystemFolderOnly) {
    // The file lies in the home folder itself, not in its system folder, so a bare name must not
    // find it.
    ASSERT_TRUE(VxWriteVersionFile(home.path() + "/here.dll", info));
    // The current directory belongs to the whole process and is put back at the end. The checks in
    // between are EXPECT, not ASSERT, so that a failure cannot leave the test before that.
    std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(home.path());
    // Cleared so that the code checked below comes from the size call.
    SetLastError(0);
    EXPECT_EQ(GetFileVersionInfoSizeW(u"here.dll", nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // A path, in Windows form or not, is read where it points.
    std::u16string windowsForm = VxPlatformFromUtf8(home.path()) + u"\\here.dll";
    EXPECT_FALSE(read(windowsForm).empty());
    // Works only while the home folder is the current directory, so it has to stand before the
    // restore.
    EXPECT_FALSE(read(u".\\here.dll").empty());
    std::filesystem::current_path(before);
}

TEST_F(VersionInfoTest, FilesWithoutInformationAreRefused) {
    home.write("system/plain.dll", "not an ELF file");
    ASSERT_TRUE(VxWriteVersionFile(home.path() + "/system/good.dll", info));
    // The foreign file is made from a valid one, so that it remains an ELF file and differs only
    // in the text of its section.
    std::string elf = TestHome::readText(home.path() + "/system/good.dll");
    // Same file, the block's kind renamed: a section without version block.
    size_t at = elf.find("version 1 0");
    // Without this stop, replace() would throw for a position of npos.
    ASSERT_NE(at, std::string::npos);
    // "version" and "strings" both have seven characters, so the file keeps its length and its
    // offsets stay valid.
    elf.replace(at, 7, "strings");
    home.write("system/other.dll", elf);
    // A name that leads to no file, the empty name included, gives "file not found". A file that
    // exists but holds no version block gives "resource type not found".
    struct Case {
        const char16_t* name;
        DWORD error;
    } cases[] = {
        {u"missing.dll", ERROR_FILE_NOT_FOUND},
        {u"", ERROR_FILE_NOT_FOUND},
        {u"plain.dll", ERROR_RESOURCE_TYPE_NOT_FOUND},
        {u"other.dll", ERROR_RESOURCE_TYPE_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(VxPlatformToUtf8(c.name));
        SetLastError(0);
        EXPECT_EQ(GetFileVersionInfoSizeW(c.name, nullptr), 0u);
        EXPECT_EQ(GetLastError(), c.error);
        // 64 bytes are more than the 34 that the short-buffer test gets accepted, so the refusal
        // is due to the file and not to the size.
        BYTE buffer[64];
        EXPECT_FALSE(GetFileVersionInfoW(c.name, 0, sizeof buffer, buffer));
    }
    EXPECT_EQ(GetFileVersionInfoSizeW(nullptr, nullptr), 0u);
}

TEST_F(VersionInfoTest, ShortBufferKeepsTheStartAndIsReadWithinIt) {
    ASSERT_TRUE(VxWriteVersionFile(home.path() + "/system/x.dll", info));
    DWORD size = GetFileVersionInfoSizeW(u"x.dll", nullptr);
    // Makes sure that the 34 bytes used below really cut the block short.
    ASSERT_GT(size, 40u);
    // The header, the translations and part of the first value: the
    // translations are there, no value is.
    std::vector<BYTE> part(16 + 8 + 10);
    // The call succeeds although the buffer is smaller than the reported size; it fills the 34
    // bytes it was given.
    ASSERT_TRUE(GetFileVersionInfoW(u"x.dll", 0, static_cast<DWORD>(part.size()), part.data()));
    void* table = nullptr;
    UINT bytes = 0;
    EXPECT_TRUE(VerQueryValueW(part.data(), u"\\VarFileInfo\\Translation", &table, &bytes));
    // The first value begins inside the buffer but ends beyond it, so it has to count as absent
    // rather than be read past the end.
    EXPECT_EQ(value(part, u"\\StringFileInfo\\040904B0\\FileVersion"), u"<absent>");
    std::vector<BYTE> tiny(8);
    SetLastError(0);
    // 8 bytes do not even hold the 16 bytes of the header, so here the call fails instead of
    // cutting.
    EXPECT_FALSE(GetFileVersionInfoW(u"x.dll", 0, 8, tiny.data()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // A filled buffer that does not start like a block must be refused before its contents are
    // taken for lengths or offsets.
    std::vector<BYTE> foreign(64, 0x5A);
    EXPECT_FALSE(VerQueryValueW(foreign.data(), u"\\VarFileInfo\\Translation", &table, &bytes));
}

TEST_F(VersionInfoTest, BlockTextRoundTripsQuotedValues) {
    // The value contains quotes and ends in a backslash. Written unescaped, that backslash would
    // run into the closing quote and the text could not be read back.
    info.values.push_back({0x0409, 0x04B0, "Legal", "say \"hi\"\\"});
    // 44 is the length of the first two lines with their line ends: 12 + 32.
    EXPECT_EQ(VxVersionBlockText(info).substr(0, 44),
              "version 1 0\ntranslation 0409 04B0 8000 FDE9\n");
    ASSERT_TRUE(VxWriteVersionFile(home.path() + "/system/q.dll", info));
    EXPECT_EQ(value(read(u"q.dll"), u"\\StringFileInfo\\040904B0\\Legal"), u"say \"hi\"\\");
}
