// Resources: the section format, reading it from a module's file, strings
// and module file names.
#include <vxplatform/state.h>
#include <vxplatform/ui.h>

#include <gtest/gtest.h>

TEST(UiResourcesTest, MalformedSectionsAreRefusedWithTheLine) {
    struct Case {
        const char* name;
        const char* text;
        const char* error;
    } cases[] = {
        {"empty", "", "line 0: empty section"},
        {"no header", "string 1 0409 \"a\"\n", "line 1: not a vxrsrc 1 section"},
        {"other version", "vxrsrc 2\n", "line 1: not a vxrsrc 1 section"},
        {"bad id", "vxrsrc 1\nstring x 0409 \"a\"\n", "line 2: expected KIND ID LANG"},
        {"bad language", "vxrsrc 1\nstring 1 zz \"a\"\n", "line 2: expected KIND ID LANG"},
        {"string without text", "vxrsrc 1\nstring 1 0409\n", "line 2: a string takes one text"},
        {"open quote", "vxrsrc 1\nstring 1 0409 \"a\n", "line 2: unterminated quote"},
        {"short dialog", "vxrsrc 1\ndialog 1 0409 0 0\nend\n",
         "line 2: a dialog takes X Y CX CY STYLE FONT POINTS TITLE"},
        {"block without end", "vxrsrc 1\nversion 1 0409\nvalue \"a\" \"b\"\n",
         "line 3: block without end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts with one entry so that the check for an empty list proves that a failed parse
        // clears it.
        std::vector<VxResourceEntry> entries(1);
        std::string error;
        EXPECT_FALSE(VxParseResources(c.text, entries, &error));
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(entries.empty());
    }
}

TEST(UiResourcesTest, ProgramSectionIsReadFromItsFile) {
    std::vector<VxResourceEntry> entries;
    // A null module stands for the running test program, so the entries expected below are the
    // resources built into it and must change along with them.
    ASSERT_TRUE(VxReadResourcesFromFile(VxModulePath(nullptr), entries));
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[0].kind, "dialog");
    EXPECT_EQ(entries[0].lines.size(), 7u);
    // A kind the stand-in does not read is kept as a block for its reader.
    const VxResourceEntry* version = VxFindResource(nullptr, "version", 1);
    ASSERT_NE(version, nullptr);
    ASSERT_EQ(version->lines.size(), 1u);
    // A line is split into words and its quotes are removed: the value line becomes three words.
    EXPECT_EQ(version->lines[0], (std::vector<std::string>{"value", "FileVersion", "1.0.0.1"}));
    // The id has to match as well as the kind.
    EXPECT_EQ(VxFindResource(nullptr, "version", 2), nullptr);

    EXPECT_FALSE(VxReadResourcesFromFile("/nonexistent/file", entries));
    EXPECT_FALSE(VxReadResourcesFromFile("/proc/self/status", entries)); // no ELF file
}

TEST(UiResourcesTest, LoadStringCopiesAtMostSizeMinusOne) {
    // The count leaves out the terminator, which must still fit into size. "Hello" therefore needs
    // 6: size 5 gives "Hell" with count 4, and size 1 leaves room for the terminator alone. An
    // absent string gives an empty text and 0.
    struct Case {
        UINT id;
        int size;
        int count;
        std::u16string text;
    } cases[] = {
        {1, 100, 5, u"Hello"},
        {1, 6, 5, u"Hello"},
        {1, 5, 4, u"Hell"},
        {1, 1, 0, u""},
        {2, 100, 21, u"Line one\nLine \"two\"\t\u00e9"},
        {3, 100, 0, u""}, // absent
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + "/" + std::to_string(c.size));
        // One element more than the largest size in the table, so that buffer[c.size] always
        // exists.
        WCHAR buffer[101];
        // A mark that shows whether a call wrote beyond the size it was given.
        std::fill(std::begin(buffer), std::end(buffer), u'#');
        EXPECT_EQ(LoadStringW(nullptr, c.id, buffer, c.size), c.count);
        EXPECT_EQ(std::u16string(buffer), c.text);
        EXPECT_EQ(buffer[c.size], u'#'); // nothing beyond the buffer
    }
    // Without a buffer there is nothing to fill, and the call returns 0 even though string 1
    // exists.
    EXPECT_EQ(LoadStringW(nullptr, 1, nullptr, 10), 0);
    EXPECT_EQ(LoadStringW(reinterpret_cast<HINSTANCE>(0x10), 1, nullptr, 10), 0);
}

TEST(UiResourcesTest, ModuleFileNameOfTheProgramAndOfUnknownModules) {
    WCHAR name[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, name, MAX_PATH);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(VxPlatformToUtf8(name), VxModulePath(nullptr));
    WCHAR small[4] = {u'#', u'#', u'#', u'#'};
    // Three characters and the terminator fill the four elements; the cut name is still
    // terminated.
    EXPECT_EQ(GetModuleFileNameW(nullptr, small, 4), 3u);
    EXPECT_EQ(small[3], 0);
    SetLastError(0);
    // The address of a local variable serves as a handle that belongs to no module.
    EXPECT_EQ(GetModuleFileNameW(reinterpret_cast<HMODULE>(&n), name, MAX_PATH), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}
