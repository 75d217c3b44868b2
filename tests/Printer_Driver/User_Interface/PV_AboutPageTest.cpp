// The About page through the loaded plug-in and the stand-in's sheet: the
// devmode's model and manufacturer, the plug-in's own product version, the
// component rows read from version information in the system and version
// folders, and apply; and the version information both plug-ins carry.
#include "UiPluginModule.h"
#include "UiSheetRun.h"

#include "../../support/TestHome.h"
#include "resource.h"

#include <vxplatform/state.h>
#include <vxplatform/version.h>
#include <winver.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

using Translations = std::vector<std::pair<WORD, WORD>>;
// Language 0x0409 with code page 0x04B0, which is 1200, Unicode.
const Translations kUsEnglish = {{0x0409, 0x04B0}};

// Gives each test a home folder with system and version folders and a devmode with known texts, so
// that the page's contents depend only on the files a test writes.
class AboutPageTest : public UiPluginTest {
protected:
    void SetUp() override {
        // The base fixture goes first here and last in TearDown, so the plug-in is there for the
        // whole life of this fixture's own setup.
        UiPluginTest::SetUp();
        std::filesystem::create_directories(home.path() + "/system");
        home.makeDriverDir();
        devmode = defaultDevmode();
        setText(dm().Printer_Model, u"Tamro Film 4000");
        setText(dm().Manufacturer, u"Harlowe Tamro Co.");
    }
    void TearDown() override {
        // Restored here and not in the test that switches it off, so it also happens when a fatal
        // check ends that test early.
        VxPlatformSetDriverDirectoryAvailable(true);
        UiPluginTest::TearDown();
    }
    // A view into the byte vector, valid until the vector is resized or replaced.
    DicomDevmode& dm() { return *reinterpret_cast<DicomDevmode*>(devmode.data()); }
    template <size_t N> static void setText(WCHAR (&field)[N], const std::u16string& text) {
        // Clearing the whole field first removes any longer earlier text and supplies the
        // terminator. A text of N characters or more fills the field and leaves none.
        std::memset(field, 0, sizeof field);
        std::memcpy(field, text.data(), std::min(text.size(), N) * sizeof(WCHAR));
    }
    // A component file under the home with one FileVersion value.
    void component(const std::string& relative, const std::string& fileVersion,
                   std::optional<Translations> translations = kUsEnglish, WORD language = 0x0409,
                   WORD codePage = 0x04B0) {
        VxVersionInfo info;
        // The table and the value's own language and code page are set separately, so a test can
        // store a value under a pair that the table lists second or not at all. Without a value
        // for the optional, the file gets no table; an empty list gives an empty one.
        info.translations = std::move(translations);
        info.values = {{language, codePage, "FileVersion", fileVersion}};
        ASSERT_TRUE(VxWriteVersionFile(home.path() + "/" + relative, info));
    }
    static std::vector<std::u16string> rows(const UiSheetRun& run) {
        std::vector<std::u16string> out;
        HWND list = run.control(1, IDC_COMPONENT_LIST);
        for (LRESULT i = 0; i < SendMessageW(list, LB_GETCOUNT, 0, 0); ++i) {
            // LB_GETTEXT is not told the buffer's size. The longest row expected here, netComm.dll
            // with a tab and 63 digits, takes 75 characters and fits easily.
            WCHAR row[300];
            SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(row));
            out.push_back(row);
        }
        return out;
    }

    TestHome home;
    std::vector<BYTE> devmode;
    std::u16string printer = u"Tamro Film";
};

// A copy of the plug-in whose own version information holds only the given
// ProductVersion, loaded beside the original.
class PatchedPlugin final {
public:
    // Any step that fails before the object is created returns early and leaves plugin null, which
    // the caller has to check.
    PatchedPlugin(const std::string& path, const std::string& productVersion) {
        std::string bytes = TestHome::readText(VXDICOM_UI_PATH);
        size_t start = bytes.find("version 1 0\ntranslation");
        size_t end = bytes.find("end\n", start);
        // The block must be found exactly once; with a second match it would be unclear which one
        // the plug-in reads.
        if (start == std::string::npos || end == std::string::npos ||
            bytes.find("version 1 0\ntranslation", start + 1) != std::string::npos)
            return;
        // Moves past the four characters of the end line, so that the whole block is replaced.
        end += 4;
        std::string block =
            "version 1 0\ntranslation 0409 04B0\nvalue 0409 04B0 \"ProductVersion\" \"" +
            productVersion + "\"\nend\n";
        // The new block may be shorter but not longer: the replacement has to keep the file's
        // length, or everything behind it would move and the offsets in the library would no
        // longer match.
        if (block.size() > end - start)
            return;
        block.resize(end - start, '\0'); // the section's text ends at its first zero
        bytes.replace(start, end - start, block);
        // The temporary stream closes at the end of this statement, so the file is complete before
        // dlopen reads it.
        std::ofstream(path, std::ios::binary) << bytes;
        // RTLD_LOCAL keeps the copy's symbols from being used to resolve those of libraries loaded
        // later.
        m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!m_handle)
            return;
        auto dllMain = reinterpret_cast<UiPluginModule::DllMainFn>(dlsym(m_handle, "DllMain"));
        auto getClassObject = reinterpret_cast<UiPluginModule::GetClassObjectFn>(
            dlsym(m_handle, "DllGetClassObject"));
        if (!dllMain || !getClassObject)
            return;
        // dlopen does not call DllMain itself, so the attach call is made by hand before any other
        // entry point is used.
        dllMain(m_handle, DLL_PROCESS_ATTACH, nullptr);
        IClassFactory* factory = nullptr;
        if (getClassObject(kUiPluginClsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)) !=
            S_OK)
            return;
        factory->CreateInstance(nullptr, IID_IPrintOemUI, reinterpret_cast<void**>(&plugin));
        // The object holds its own reference and outlives the factory.
        factory->Release();
    }
    // The class owns a reference and a library handle; a copy would give both back twice.
    PatchedPlugin(const PatchedPlugin&) = delete;
    PatchedPlugin& operator=(const PatchedPlugin&) = delete;
    ~PatchedPlugin() {
        // The object goes before the library, because the code of its Release lives there.
        if (plugin)
            plugin->Release();
        if (m_handle)
            dlclose(m_handle);
    }
    IPrintOemUI* plugin = nullptr;

private:
    void* m_handle = nullptr;
};

} // namespace

// Each file stands for one way a version can be found or missed. Only the first entry of the
// translation table counts, and a component without a usable version keeps its row with nothing
// after the tab.
TEST_F(AboutPageTest, ShowsTheDevmodeTheOwnVersionAndEveryComponentRow) {
    component("system/bridge.dll", "4.1.0.7");
    // The same name in both folders, with different texts, shows which one wins: the vxdicom files
    // are read from the version folder. They are written in both orders, so the later file does
    // not win by chance.
    component("driver/3/vxdicom_gdi.dll", "6.0 from the version folder");
    component("system/vxdicom_gdi.dll", "6.0 from the search folder");
    component("system/vxdicom_ui.dll", "7.0 from the search folder");
    component("driver/3/vxdicom_ui.dll", "7.0 from the version folder");
    // The limit lies between these two: 63 characters are shown in full, while 64 give an empty
    // version and not a shortened one.
    component("system/netComm.dll", std::string(63, '3'));
    component("system/netCoding.dll", std::string(64, '4'));
    // The value is stored only under the first entry, so it is found only if the lookup builds its
    // key from 0x8000 and 0xFDE9 and not from a fixed US English pair.
    component("system/utilCore.dll", "8000.FDE9", Translations{{0x8000, 0xFDE9}, {0x0409, 0x04B0}},
              0x8000, 0xFDE9);
    // The value lies under US English in both this file and the next, but without a table entry
    // the page does not guess that pair.
    component("system/utilWin.dll", "no table", std::nullopt);
    component("system/netElement.dll", "empty table", Translations{});
    // The first entry, 0x0407 with 0x04E4, has no value and the second is not tried, so the row
    // stays empty.
    component("system/baseLang.dll", "under the second entry",
              Translations{{0x0407, 0x04E4}, {0x0409, 0x04B0}});
    home.write("system/netPrint.dll", "a file without version information");

    UiSheetRun run(plugin, devmode, printer, 1);
    EXPECT_EQ(run.text(1, IDC_PRINTER_MODEL), u"Tamro Film 4000");
    EXPECT_EQ(run.text(1, IDC_MANUFACTURER), u"Harlowe Tamro Co.");
    EXPECT_EQ(run.text(1, IDC_DRIVER_VERSION), VxPlatformFromUtf8(VX_PROJECT_VERSION));
    // The list's own order, ignoring case.
    EXPECT_EQ(rows(run), (std::vector<std::u16string>{
                             u"baseLang.dll\t",
                             u"baseTypes.dll\t",
                             u"bridge.dll\t4.1.0.7",
                             u"dcmport.dll\t",
                             u"dcmportui.dll\t",
                             u"netAcse.dll\t",
                             u"netCoding.dll\t",
                             u"netComm.dll\t" + std::u16string(63, u'3'),
                             u"netElement.dll\t",
                             u"netInterface.dll\t",
                             u"netPrint.dll\t",
                             u"netQuery.dll\t",
                             u"netTypes.dll\t",
                             u"utilCore.dll\t8000.FDE9",
                             u"utilWin.dll\t",
                             u"vxdicom_gdi.dll\t6.0 from the version folder",
                             u"vxdicom_gpd.dll\t",
                             u"vxdicom_ui.dll\t7.0 from the version folder",
                         }));
    std::string dump = VxUiDump(run.page(1));
    // The tab stop lines up the versions behind the names, and the finished list must not be left
    // with redrawing switched off.
    EXPECT_NE(dump.find("1017  listbox   \"\" tabs=155"), std::string::npos) << dump;
    EXPECT_EQ(dump.find("noredraw"), std::string::npos);
    EXPECT_EQ(run.block()->hDlg, run.page(1));
}

// The version files do exist on disk, so the empty rows come from the missing directory alone. The
// system folder does not depend on it, and bridge.dll still shows its version.
TEST_F(AboutPageTest, WithoutTheDriverDirectoryTheVersionFolderRowsAreEmpty) {
    component("driver/3/vxdicom_gdi.dll", "6.0");
    component("driver/3/vxdicom_gpd.dll", "6.1");
    component("driver/3/vxdicom_ui.dll", "7.0");
    component("system/bridge.dll", "4.1");
    VxPlatformSetDriverDirectoryAvailable(false);
    UiSheetRun run(plugin, devmode, printer, 1);
    std::vector<std::u16string> shown = rows(run);
    ASSERT_EQ(shown.size(), 18u);
    EXPECT_EQ(shown[2], u"bridge.dll\t4.1");
    EXPECT_EQ(shown[15], u"vxdicom_gdi.dll\t");
    EXPECT_EQ(shown[16], u"vxdicom_gpd.dll\t");
    EXPECT_EQ(shown[17], u"vxdicom_ui.dll\t");
}

// The version folder's path is built in 260 characters, a piece added only
// when the whole of it fits: a driver directory of 242 characters leaves
// room for "\3\vxdicom_ui.dll" (259 characters and the terminator) but not
// for "\3\vxdicom_gdi.dll", one character longer.
TEST_F(AboutPageTest, VersionFolderPathsAreBuiltWithinTheirCapacity) {
    const size_t directoryLength = 242;
    // Counts all but the padding: the home, one more slash and "/driver". For a home of 20
    // characters that is 28, which leaves 214 characters to fill.
    const size_t used = home.path().size() + std::string("/driver").size() + 1;
    // The padding is a single folder name, and common file systems allow at most 255 bytes for
    // one. The first test also keeps the unsigned subtraction from wrapping.
    if (used >= directoryLength || directoryLength - used > 255)
        GTEST_SKIP() << "temporary folder path of unusual length: " << home.path();
    const std::string deepHome = home.path() + "/" + std::string(directoryLength - used, 'd');
    ASSERT_EQ((deepHome + "/driver").size(), directoryLength);
    std::filesystem::create_directories(deepHome + "/driver/3");
    VxVersionInfo info;
    info.translations = kUsEnglish;
    info.values = {{0x0409, 0x04B0, "FileVersion", "6.0"}};
    // Both files exist with the same version, so an empty row can only come from the length of its
    // path.
    ASSERT_TRUE(VxWriteVersionFile(deepHome + "/driver/3/vxdicom_ui.dll", info));
    ASSERT_TRUE(VxWriteVersionFile(deepHome + "/driver/3/vxdicom_gdi.dll", info));
    // Points the plug-in at the deep home. The sheet lives in a block of its own, so it is closed
    // before the variable is put back.
    setenv("VXDICOM_HOME", deepHome.c_str(), 1);
    std::vector<std::u16string> shown;
    {
        UiSheetRun run(plugin, devmode, printer, 1);
        shown = rows(run);
    }
    setenv("VXDICOM_HOME", home.path().c_str(), 1);
    ASSERT_EQ(shown.size(), 18u);
    EXPECT_EQ(shown[15], u"vxdicom_gdi.dll\t");
    EXPECT_EQ(shown[17], u"vxdicom_ui.dll\t6.0");
}

// The sixteen include the terminator: the first version has 15 characters and is shown, the second
// has 16 and leaves the field empty instead of being cut.
TEST_F(AboutPageTest, OwnProductVersionIsShownOnlyWhenItFitsSixteenCharacters) {
    struct Case {
        std::string version;
        std::u16string shown;
    } cases[] = {
        {"15.14.13.12.110", u"15.14.13.12.110"},
        {"16.15.14.13.1201", u""},
        {"", u""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        // Each case gets its own file name, so the loader maps a new library and does not hand
        // back one it already has.
        PatchedPlugin copy(home.path() + "/copy" + std::to_string(++n) + ".so", c.version);
        ASSERT_NE(copy.plugin, nullptr) << dlerror();
        // Declared after the copy and therefore destroyed first: the sheet closes while the
        // plug-in's code is still loaded.
        UiSheetRun run(copy.plugin, devmode, printer, 1);
        EXPECT_EQ(run.text(1, IDC_DRIVER_VERSION), c.shown);
        // The component rows do not depend on the plug-in's own version and stay complete in all
        // cases.
        EXPECT_EQ(rows(run).size(), 18u);
    }
}

TEST_F(AboutPageTest, ApplyReportsForTheSecondPageAndLeavesTheDevmode) {
    // A byte copy taken before the sheet opens, so a change made by showing the page would be
    // noticed as well as one made by apply.
    std::vector<BYTE> before = devmode;
    UiSheetRun run(plugin, devmode, printer, 1);
    ASSERT_TRUE(run.sheet.apply());
    ASSERT_EQ(run.sheet.results().size(), 1u);
    EXPECT_EQ(run.sheet.results()[0].page, run.sheet.pageHandle(1));
    EXPECT_EQ(run.sheet.results()[0].result, CPSUI_OK);
    EXPECT_EQ(run.block()->Applied, 1u);
    EXPECT_EQ(devmode, before);
    EXPECT_TRUE(run.sheet.activate(0)); // the page can always be left
    EXPECT_TRUE(VxUiTakeMessageBoxes().empty());
}

TEST(UiVersionResourcesTest, BothPluginsCarryTheProjectVersionInTwelveLanguages) {
    const std::vector<std::pair<WORD, WORD>> expected = {
        {0x0409, 0x04B0}, {0x0C0A, 0x04B0}, {0x0401, 0x04B0}, {0x0407, 0x04B0},
        {0x040C, 0x04B0}, {0x0410, 0x04B0}, {0x0412, 0x04B0}, {0x0415, 0x04B0},
        {0x0416, 0x04B0}, {0x0419, 0x04B0}, {0x041F, 0x04B0}, {0x0804, 0x04B0}};
    // At most 15 characters, the longest version that the About page shows in its own field.
    ASSERT_LT(std::strlen(VX_PROJECT_VERSION), 16u);
    for (const char* path : {VXDICOM_UI_PATH, VXDICOM_GDI_PATH}) {
        SCOPED_TRACE(path);
        std::u16string name = VxPlatformFromUtf8(path);
        DWORD size = GetFileVersionInfoSizeW(name.c_str(), nullptr);
        ASSERT_GT(size, 0u);
        std::vector<BYTE> block(size);
        ASSERT_TRUE(GetFileVersionInfoW(name.c_str(), 0, size, block.data()));
        void* table = nullptr;
        UINT bytes = 0;
        ASSERT_TRUE(VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &table, &bytes));
        // An entry is two WORDs, language and then code page, so twelve of them take 48 bytes.
        ASSERT_EQ(bytes, expected.size() * 4);
        for (size_t i = 0; i < expected.size(); ++i) {
            WORD entry[2];
            // Copied out because the pointer into the byte block need not be aligned for WORDs.
            std::memcpy(entry, static_cast<BYTE*>(table) + 4 * i, 4);
            // Compared by position, since order matters: the About page looks only under the first
            // entry, which is US English here.
            EXPECT_EQ(std::make_pair(entry[0], entry[1]), expected[i]) << i;
            for (const char* value : {"FileVersion", "ProductVersion"}) {
                char sub[64];
                // The first entry gives "\StringFileInfo\040904B0\FileVersion". The longest path
                // has 39 characters and fits the buffer.
                std::snprintf(sub, sizeof sub, "\\StringFileInfo\\%04X%04X\\%s", entry[0], entry[1],
                              value);
                void* text = nullptr;
                UINT length = 0;
                ASSERT_TRUE(
                    VerQueryValueW(block.data(), VxPlatformFromUtf8(sub).c_str(), &text, &length))
                    << sub;
                EXPECT_EQ(VxPlatformToUtf8(static_cast<const WCHAR*>(text)), VX_PROJECT_VERSION);
            }
        }
    }
}
