// The document and printer sheets through the loaded plug-in, hosted by the
// stand-in's property sheet: the checks, the reasons, the page-data block
// and the two pages it adds.
#include "UiPluginModule.h"
#include "UiSheetRun.h"

#include "PV_PropPageData.h"
#include "resource.h"

#include <prsht.h>

#include <vxplatform/ui.h>

#include <cstring>

namespace {

class SheetsTest : public UiPluginTest {
protected:
    // Sets up what the spooler's sheet passes in: the sheet handle and the function for adding
    // pages go into info, and the printer name and devmode hang on lParamInit through psParam. The
    // count of live global blocks is taken last, so that the tests can measure how many blocks the
    // plug-in adds.
    void SetUp() override {
        UiPluginTest::SetUp();
        devmode = defaultDevmode();
        psParam.cbSize = sizeof psParam;
        psParam.pPrinterName = printer.data();
        psParam.pOEMDM = devmode.data();
        info.cbSize = sizeof info;
        info.Version = PROPSHEETUI_INFO_VERSION;
        info.hComPropSheet = sheet.handle();
        info.pfnComPropSheet = VxUiComPropSheet;
        info.lParamInit = reinterpret_cast<LPARAM>(&psParam);
        blocksBefore = VxPlatformLiveGlobalBlocksForTesting();
    }
    // Only the reason changes between calls. Result and UserData stay in info, and that is how the
    // block made at INIT finds its way to DESTROY.
    HRESULT document(WORD reason, LPARAM lParam = 0) {
        info.Reason = reason;
        return plugin->DocumentPropertySheets(&info, lParam);
    }
    // Same call for the printer's own sheet, sharing info with the document helper.
    HRESULT device(WORD reason, LPARAM lParam = 0) {
        info.Reason = reason;
        return plugin->DevicePropertySheets(&info, lParam);
    }

    std::vector<BYTE> devmode;
    std::u16string printer = u"Tamro Film";
    OEMUIPSPARAM psParam{};
    VxUiSheet sheet;
    PROPSHEETUI_INFO info{};
    long blocksBefore = 0;
};

} // namespace

TEST_F(SheetsTest, WrongSheetInformationIsRefused) {
    EXPECT_EQ(plugin->DocumentPropertySheets(nullptr, 0), E_FAIL);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // Both entry points follow the same rules here, so the test runs over pointers to the two
    // methods.
    for (auto method : {&IPrintOemUI::DocumentPropertySheets, &IPrintOemUI::DevicePropertySheets}) {
        SetLastError(kLastErrorSentinel);
        info.Version = 0x0101;
        info.Reason = PROPSHEETUI_REASON_INIT;
        // A refused call must not touch the result, so 9 has to survive it.
        info.Result = 9;
        EXPECT_EQ((plugin->*method)(&info, 0), E_FAIL);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        EXPECT_EQ(info.Result, 9u);
        EXPECT_EQ(sheet.pageCount(), 0u);
    }
}

TEST_F(SheetsTest, ReasonsGiveTheirResults) {
    SETRESULT_INFO setResult{};
    setResult.cbSize = sizeof setResult;
    setResult.Result = CPSUI_OK;
    PROPSHEETUI_INFO_HEADER header{};
    header.cbSize = sizeof header;
    header.Flags = 3;
    // The last column is what Result holds after the call. SET_RESULT passes on the value from its
    // structure, an unnamed reason passes on lParam itself, here 5, and a call refused for a null
    // parameter leaves the 77 set beforehand.
    struct Case {
        const char* name;
        WORD reason;
        LPARAM lParam;
        HRESULT hr;
        ULONG_PTR result;
    } cases[] = {
        {"set result", PROPSHEETUI_REASON_SET_RESULT, reinterpret_cast<LPARAM>(&setResult), S_OK,
         CPSUI_OK},
        {"get icon", PROPSHEETUI_REASON_GET_ICON, 0, S_OK, 0},
        {"unnamed reason 7", 7, 5, S_OK, 5},
        {"header", PROPSHEETUI_REASON_GET_INFO_HEADER, reinterpret_cast<LPARAM>(&header), S_OK, 1},
        {"null header", PROPSHEETUI_REASON_GET_INFO_HEADER, 0, E_FAIL, 77},
        {"null set-result", PROPSHEETUI_REASON_SET_RESULT, 0, E_FAIL, 77},
    };
    for (bool deviceSheet : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (deviceSheet ? ", device sheet" : ""));
            SetLastError(kLastErrorSentinel);
            info.Result = 77;
            // Cleared for each call, so that the title from the round before cannot satisfy the
            // check.
            header.pTitle = nullptr;
            EXPECT_EQ(deviceSheet ? device(c.reason, c.lParam) : document(c.reason, c.lParam),
                      c.hr);
            EXPECT_EQ(info.Result, c.result);
            // Success must leave the last error alone; only a refusal replaces the sentinel.
            EXPECT_EQ(GetLastError(),
                      c.hr == S_OK ? kLastErrorSentinel : DWORD(ERROR_INVALID_PARAMETER));
            if (c.reason == PROPSHEETUI_REASON_GET_INFO_HEADER && c.lParam) {
                ASSERT_NE(header.pTitle, nullptr);
                EXPECT_EQ(std::u16string(header.pTitle), u"OEM UI Page");
                // The header belongs to the caller: the title is filled in, while the flags set
                // above come back unchanged.
                EXPECT_EQ(header.Flags, 3);
            }
        }
    }
    EXPECT_EQ(sheet.pageCount(), 0u);
}

TEST_F(SheetsTest, DocumentSheetAddsTwoPagesSharingOneBlock) {
    ASSERT_EQ(document(PROPSHEETUI_REASON_INIT), S_OK);
    EXPECT_EQ(info.Result, 1u);
    // Both pages and their shared data live in a single global allocation, so INIT adds exactly
    // one block.
    EXPECT_EQ(VxPlatformLiveGlobalBlocksForTesting(), blocksBefore + 1);
    auto* block = reinterpret_cast<PropPageData*>(info.UserData);
    ASSERT_NE(block, nullptr);
    // The start marker has 25 characters and is padded with three zeros to 28 bytes. The end
    // marker is 23 bytes long and closes flush with the end of the structure, without a
    // terminator.
    EXPECT_EQ(std::memcmp(block->StartMarker, "***PropPageData: Start***\0\0\0", 28), 0);
    EXPECT_EQ(std::memcmp(reinterpret_cast<char*>(block) + sizeof(PropPageData) - 23,
                          "***PropPageData: End***", 23),
              0);
    EXPECT_EQ(block->pOemUiPsParam, &psParam);
    EXPECT_EQ(block->pfnComPropSheet, &VxUiComPropSheet);
    EXPECT_EQ(block->hComPropSheet, sheet.handle());
    EXPECT_EQ(block->Text[0], 0);
    EXPECT_EQ(block->pExtra, nullptr);
    EXPECT_EQ(block->Applied, 0u);

    ASSERT_EQ(sheet.pageCount(), 2u);
    // The order is fixed: the configuration page is page 0 and the about page is page 1, and other
    // tests address them by these numbers.
    const WORD templates[] = {IDD_DICOM_CONFIG, IDD_ABOUT};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const PROPSHEETPAGEW& page = block->Pages[i];
        EXPECT_EQ(page.dwSize, 48u);
        EXPECT_EQ(page.dwFlags, 0u);
        EXPECT_EQ(page.hInstance, module.handle());
        // The template is a resource number carried in the pointer, not a string, so it may only
        // be compared as an integer. It is looked up in the plug-in's own module, hence the
        // hInstance check above.
        EXPECT_EQ(reinterpret_cast<ULONG_PTR>(page.pszTemplate), templates[i]);
        EXPECT_EQ(page.pszTitle, nullptr);
        // Both pages get the same block as lParam, which is how they come to share it.
        EXPECT_EQ(page.lParam, reinterpret_cast<LPARAM>(block));
        EXPECT_EQ(page.pfnCallback, nullptr);
        EXPECT_EQ(block->hPages[i], sheet.pageHandle(i));
    }

    // Each page keeps the block at initialisation and notes its window.
    for (size_t i = 0; i < 2; ++i) {
        // Activating a page creates its window. There is one hDlg for both pages, so it names the
        // page initialised last and has to be checked within the loop.
        ASSERT_TRUE(sheet.activate(i));
        HWND dialog = sheet.pageWindow(i);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(GetWindowLongPtrW(dialog, DWLP_USER), reinterpret_cast<LONG_PTR>(block));
        EXPECT_EQ(block->hDlg, dialog);
    }
    WCHAR title[32];
    GetWindowTextW(sheet.pageWindow(0), title, 32);
    EXPECT_EQ(std::u16string(title), u"DICOM Configuration");
    GetWindowTextW(sheet.pageWindow(1), title, 32);
    EXPECT_EQ(std::u16string(title), u"About");

    // The pages hold the block's address in DWLP_USER, so the sheet is closed before DESTROY frees
    // the block.
    sheet.close();
    // Stands for extra data hung on the block: the live count below returns to its start only if
    // DESTROY frees this allocation too.
    block->pExtra = GlobalAlloc(GPTR, 16);
    ASSERT_EQ(document(PROPSHEETUI_REASON_DESTROY), S_OK);
    EXPECT_EQ(info.Result, 1u);
    // Clearing UserData is what makes a second DESTROY harmless, as it then finds no block to
    // free.
    EXPECT_EQ(info.UserData, 0u);
    EXPECT_EQ(VxPlatformLiveGlobalBlocksForTesting(), blocksBefore);
    ASSERT_EQ(document(PROPSHEETUI_REASON_DESTROY), S_OK); // no block: left alone
}

TEST_F(SheetsTest, TwoSheetsHaveTwoBlocks) {
    VxUiSheet second;
    // Copied before the first INIT, while UserData is still zero; otherwise the second sheet would
    // seem to have a block already.
    PROPSHEETUI_INFO other = info;
    other.hComPropSheet = second.handle();
    ASSERT_EQ(document(PROPSHEETUI_REASON_INIT), S_OK);
    other.Reason = PROPSHEETUI_REASON_INIT;
    ASSERT_EQ(plugin->DocumentPropertySheets(&other, 0), S_OK);
    EXPECT_NE(other.UserData, info.UserData);
    EXPECT_EQ(second.pageCount(), 2u);
    // Each sheet owns its block, and the two are destroyed in the reverse order of their creation
    // to show that neither depends on the other.
    EXPECT_EQ(VxPlatformLiveGlobalBlocksForTesting(), blocksBefore + 2);
    other.Reason = PROPSHEETUI_REASON_DESTROY;
    EXPECT_EQ(plugin->DocumentPropertySheets(&other, 0), S_OK);
    EXPECT_EQ(document(PROPSHEETUI_REASON_DESTROY), S_OK);
    EXPECT_EQ(VxPlatformLiveGlobalBlocksForTesting(), blocksBefore);
}

TEST_F(SheetsTest, RepeatedInitKeepsTheFirstBlockAndItsPages) {
    ASSERT_EQ(document(PROPSHEETUI_REASON_INIT), S_OK);
    const ULONG_PTR first = info.UserData;
    ASSERT_NE(first, 0u);
    // Overwrites the 1 from the first INIT, so that the check below proves the repeated call sets
    // it again.
    info.Result = 77;
    ASSERT_EQ(document(PROPSHEETUI_REASON_INIT), S_OK);
    EXPECT_EQ(info.Result, 1u);
    // A non-zero UserData means the sheet is already set up: the repeated INIT succeeds but adds
    // neither a block nor pages, and so one DESTROY is enough.
    EXPECT_EQ(info.UserData, first);
    EXPECT_EQ(sheet.pageCount(), 2u);
    EXPECT_EQ(VxPlatformLiveGlobalBlocksForTesting(), blocksBefore + 1);
    ASSERT_EQ(document(PROPSHEETUI_REASON_DESTROY), S_OK);
    EXPECT_EQ(VxPlatformLiveGlobalBlocksForTesting(), blocksBefore);
}

TEST_F(SheetsTest, PagesSetTheMessageResultOfEveryNotificationTheyAnswer) {
    struct Case {
        const char* name;
        size_t page;
        UINT code;
    };
    const Case cases[] = {
        {"configuration, set active", 0, PSN_SETACTIVE},
        {"configuration, help", 0, PSN_HELP},
        {"configuration, reset", 0, PSN_RESET},
        {"configuration, kill active", 0, PSN_KILLACTIVE},
        {"configuration, apply", 0, PSN_APPLY},
        {"about, set active", 1, PSN_SETACTIVE},
        {"about, help", 1, PSN_HELP},
        {"about, reset", 1, PSN_RESET},
        {"about, kill active", 1, PSN_KILLACTIVE},
        {"about, apply", 1, PSN_APPLY},
    };
    UiSheetRun run(plugin, devmode, printer);
    // The about page gets its window only when it is activated, and both windows must exist before
    // the notifications are sent.
    ASSERT_TRUE(run.sheet.activate(1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND page = run.page(c.page);
        ASSERT_NE(page, nullptr);
        SetWindowLongPtrW(page, DWLP_MSGRESULT, 42); // left by an earlier notification
        PSHNOTIFY notify{};
        notify.hdr.hwndFrom = run.sheet.window();
        notify.hdr.code = c.code;
        // The leftover 42 would come back if a page answered without setting its result. Zero
        // accepts the notification; for kill active and apply it also relies on the default
        // density range, 15 to 399, being valid.
        EXPECT_EQ(SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notify)), 0);
    }
}

TEST_F(SheetsTest, DeviceSheetAddsNoPage) {
    ASSERT_EQ(device(PROPSHEETUI_REASON_INIT), S_OK);
    EXPECT_EQ(info.Result, 1u);
    // Without pages there is nothing to share, so INIT allocates no block, and DESTROY has to
    // succeed with UserData still zero.
    EXPECT_EQ(info.UserData, 0u);
    EXPECT_EQ(sheet.pageCount(), 0u);
    EXPECT_EQ(VxPlatformLiveGlobalBlocksForTesting(), blocksBefore);
    ASSERT_EQ(device(PROPSHEETUI_REASON_DESTROY), S_OK);
    EXPECT_EQ(info.Result, 1u);
}
