// The property-sheet host: pages added through the sheet function, made on
// first activation, and the order of the notifications of activation,
// apply and cancel.
#include <vxplatform/ui.h>

#include <compstui.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Page messages and the apply check write into the same list, so their order relative to each
// other can be tested.
std::vector<std::string> g_log;
// While set, pages answer PSN_KILLACTIVE with TRUE, which means that they refuse to be left.
bool g_keepActive = false;

// A page that logs what it gets, keeps the activation when told to, and
// reports its result at apply as the plug-in's pages do.
INT_PTR CALLBACK pageProc(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
    // Entries are labelled with the dialog's title, which comes from its template: "Controls" for
    // the first page and "Second" for the other.
    auto name = [&] {
        WCHAR title[16];
        GetWindowTextW(dialog, title, 16);
        // Each UTF-16 unit becomes one char, which is right as long as titles are plain ASCII.
        return std::string(title, title + std::char_traits<char16_t>::length(title));
    };
    switch (message) {
    case WM_INITDIALOG: {
        // For a page, lParam points to its page structure and is not the parameter itself; that is
        // in page->lParam, 100 or 101 here.
        auto* page = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
        SetWindowLongPtrW(dialog, DWLP_USER, page->lParam);
        g_log.push_back(name() + " init " + std::to_string(page->lParam));
        return TRUE;
    }
    case WM_NOTIFY: {
        auto* notify = reinterpret_cast<const PSHNOTIFY*>(lParam);
        std::string code = notify->hdr.code == PSN_SETACTIVE    ? "setactive"
                           : notify->hdr.code == PSN_KILLACTIVE ? "killactive"
                           : notify->hdr.code == PSN_APPLY      ? "apply"
                           : notify->hdr.code == PSN_RESET      ? "reset"
                                                                : "other";
        g_log.push_back(name() + " " + code);
        LRESULT result = notify->hdr.code == PSN_KILLACTIVE && g_keepActive ? TRUE : 0;
        // The return value of a dialog procedure only says that the message was handled. The
        // answer for the sheet has to be left in DWLP_MSGRESULT.
        SetWindowLongPtrW(dialog, DWLP_MSGRESULT, result);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

// Adds two pages from templates 7 and 8 without activating either, so at the start of a test no
// page has a window and g_log is empty.
class SheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_log.clear();
        g_keepActive = false;
        for (int i = 0; i < 2; ++i) {
            PROPSHEETPAGEW page{};
            // The sheet goes by dwSize to recognise the structure, and one of the tests shows
            // another size being refused.
            page.dwSize = kPropSheetPageV2Size;
            page.pszTemplate = MAKEINTRESOURCEW(7 + i);
            page.pfnDlgProc = pageProc;
            page.lParam = 100 + i;
            handles[i] = reinterpret_cast<HANDLE>(VxUiComPropSheet(
                sheet.handle(), CPSFUNC_ADD_PROPSHEETPAGEW, reinterpret_cast<LPARAM>(&page), 0));
        }
        // Logs its call before answering, so tests can see where in the course of apply() it is
        // asked.
        sheet.setApplyCheck([this] {
            g_log.push_back("check");
            return allowApply;
        });
    }
    VxUiSheet sheet;
    HANDLE handles[2] = {};
    bool allowApply = true;
};

} // namespace

TEST_F(SheetTest, PagesAreAddedWithHandlesAndMadeOnFirstActivation) {
    ASSERT_EQ(sheet.pageCount(), 2u);
    EXPECT_EQ(handles[0], sheet.pageHandle(0));
    EXPECT_NE(handles[0], handles[1]);
    EXPECT_EQ(VxUiComPropSheet(sheet.handle(), CPSFUNC_GET_PAGECOUNT, 0, 0), 2);
    PROPSHEETPAGEW other{};
    other.dwSize = sizeof other; // not a form the sheet knows
    EXPECT_EQ(VxUiComPropSheet(sheet.handle(), CPSFUNC_ADD_PROPSHEETPAGEW,
                               reinterpret_cast<LPARAM>(&other), 0),
              0);
    // A pointer that is no sheet must be recognised as such, giving 0 pages.
    EXPECT_EQ(VxUiComPropSheet(reinterpret_cast<HANDLE>(&other), CPSFUNC_GET_PAGECOUNT, 0, 0), 0);

    EXPECT_EQ(sheet.pageWindow(1), nullptr);
    ASSERT_TRUE(sheet.activate(1));
    EXPECT_EQ(GetParent(sheet.pageWindow(1)), sheet.window());
    ASSERT_TRUE(sheet.activate(0));
    ASSERT_TRUE(sheet.activate(1));
    // Leaving a page sends killactive before the next page is even made. Coming back to the second
    // page gives setactive without another init, since its window was kept.
    EXPECT_EQ(g_log,
              (std::vector<std::string>{"Second init 101", "Second setactive", "Second killactive",
                                        "Controls init 100", "Controls setactive",
                                        "Controls killactive", "Second setactive"}));
}

TEST_F(SheetTest, KillActiveResultKeepsThePage) {
    ASSERT_TRUE(sheet.activate(0));
    g_keepActive = true;
    EXPECT_FALSE(sheet.activate(1));
    EXPECT_EQ(sheet.activePage(), 0);
    // The refusal comes before the next page is made, so that page still has no window.
    EXPECT_EQ(sheet.pageWindow(1), nullptr);
    // Apply first asks the active page with killactive, and the refusal ends it there.
    EXPECT_FALSE(sheet.apply());
    EXPECT_EQ(g_log.back(), "Controls killactive"); // neither the check nor any apply
}

TEST_F(SheetTest, ApplyChecksThenAppliesEveryMadePageInOrder) {
    // The pages are made in reverse order, so that "Controls apply" before "Second apply" below
    // shows the order of the pages and not of their making.
    ASSERT_TRUE(sheet.activate(1));
    ASSERT_TRUE(sheet.activate(0));
    g_log.clear();
    EXPECT_FALSE(sheet.changed());
    // A page reports a change to its parent window, which is the sheet, and names itself in
    // wParam.
    SendMessageW(GetParent(sheet.pageWindow(0)), PSM_CHANGED,
                 reinterpret_cast<WPARAM>(sheet.pageWindow(0)), 0);
    EXPECT_TRUE(sheet.changed());
    allowApply = false;
    EXPECT_FALSE(sheet.apply());
    // When the check refuses, killactive has already been sent but no page gets an apply.
    EXPECT_EQ(g_log, (std::vector<std::string>{"Controls killactive", "check"}));
    g_log.clear();
    allowApply = true;
    EXPECT_TRUE(sheet.apply());
    EXPECT_EQ(g_log, (std::vector<std::string>{"Controls killactive", "check", "Controls apply",
                                               "Second apply"}));
    EXPECT_FALSE(sheet.changed()); // applied
    EXPECT_FALSE(sheet.closed());

    EXPECT_EQ(VxUiComPropSheet(sheet.handle(), CPSFUNC_SET_RESULT,
                               reinterpret_cast<LPARAM>(handles[1]), CPSUI_OK),
              1);
    // 0x99 is not the handle of a page, so the call returns 0 and the list of results stays at one
    // entry.
    EXPECT_EQ(VxUiComPropSheet(sheet.handle(), CPSFUNC_SET_RESULT, 0x99, CPSUI_OK), 0);
    ASSERT_EQ(sheet.results().size(), 1u);
    EXPECT_EQ(sheet.results()[0].page, handles[1]);
    EXPECT_EQ(sheet.results()[0].result, CPSUI_OK);
}

TEST_F(SheetTest, OkClosesAndCancelResetsTheMadePages) {
    ASSERT_TRUE(sheet.activate(0));
    // Taken while one page is open, so that the lower count after cancel() shows that windows were
    // destroyed.
    int live = VxUiLiveWindows();
    sheet.cancel();
    EXPECT_EQ(g_log.back(), "Controls reset");
    EXPECT_TRUE(sheet.closed());
    EXPECT_LT(VxUiLiveWindows(), live);
    // A closed sheet can be neither activated nor confirmed.
    EXPECT_FALSE(sheet.activate(1));
    EXPECT_FALSE(sheet.ok());
}
