// The headless dialog and its controls: what typing, choosing and the
// program's own calls do to edits, combo boxes and list boxes, and which
// notifications reach the dialog.
#include <vxplatform/state.h>
#include <vxplatform/ui.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One WM_COMMAND as the dialog got it. The defaulted comparison lets whole lists be checked at
// once, and so the order of notifications too.
struct Notification {
    int id;
    int code;
    bool operator==(const Notification&) const = default;
};

// Global because a dialog procedure is a plain function that does not know the fixture. SetUp
// empties it after the dialog is made.
std::vector<Notification> g_notes;
LPARAM g_initParam = 0;
HWND g_initFocus = nullptr;

INT_PTR CALLBACK recordingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        g_initParam = lParam;
        g_initFocus = reinterpret_cast<HWND>(wParam);
        // TRUE asks for the focus to go to the control given in wParam; the template test checks
        // that it got there.
        return TRUE;
    case WM_COMMAND:
        // The control's id is in the low word and the notification code in the high word.
        g_notes.push_back({LOWORD(wParam), HIWORD(wParam)});
        (void)dialog;
        return TRUE;
    default:
        return FALSE;
    }
}

// The dialog is made from template 7 of the test program. Its controls are edits 10 (digits only)
// and 11, drop-down list 20, combo box 21 with an edit field, sorted list box 30 and static 40.
class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Counted before the dialog exists, so that TearDown can show that destroying it removes
        // its controls as well.
        liveBefore = VxUiLiveWindows();
        dialog = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(7), nullptr, recordingProc, 42);
        ASSERT_NE(dialog, nullptr);
        // Drops whatever was recorded while the dialog was being made, so tests see just what they
        // cause themselves.
        g_notes.clear();
    }
    void TearDown() override {
        EXPECT_TRUE(DestroyWindow(dialog));
        EXPECT_EQ(VxUiLiveWindows(), liveBefore);
    }
    // Holds at most 63 characters and the terminator; longer text would come back cut.
    std::u16string text(int id) {
        WCHAR buffer[64];
        GetDlgItemTextW(dialog, id, buffer, 64);
        return buffer;
    }
    HWND item(int id) { return GetDlgItem(dialog, id); }
    LRESULT send(int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
        return SendDlgItemMessageW(dialog, id, message, wParam, lParam);
    }
    // List boxes and combo boxes have different messages for adding. Id 30 is the list box here,
    // and other ids are taken for combo boxes.
    void add(int id, const char16_t* entry) {
        send(id, id == 30 ? LB_ADDSTRING : CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
    }

    HWND dialog = nullptr;
    int liveBefore = 0;
};

} // namespace

TEST_F(ControlsTest, DialogIsBuiltFromItsTemplate) {
    EXPECT_EQ(g_initParam, 42);
    EXPECT_EQ(g_initFocus, item(10)); // the first tab stop
    EXPECT_EQ(GetFocus(), item(10));
    EXPECT_EQ(text(10), u"12");
    EXPECT_EQ(text(40), u"value");
    EXPECT_EQ(GetParent(item(40)), dialog);
    EXPECT_EQ(GetDlgCtrlID(item(30)), 30);
    EXPECT_EQ(item(99), nullptr);
    // A missing template yields no window, so there is nothing to destroy and the count in
    // TearDown still fits.
    EXPECT_EQ(CreateDialogParamW(nullptr, MAKEINTRESOURCEW(99), nullptr, recordingProc, 0),
              nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    // A control without an id of its own is shown as "-", and sel=-1 means that nothing is
    // selected.
    EXPECT_EQ(VxUiDump(dialog), "dialog 7 \"Controls\"\n"
                                "  -     static    \"Label:\"\n"
                                "  10    edit      \"12\" focus\n"
                                "  11    edit      \"\"\n"
                                "  20    droplist  \"\" sel=-1\n"
                                "  21    combobox  \"\" sel=-1\n"
                                "  30    listbox   \"\"\n"
                                "  40    static    \"value\"\n");
}

TEST_F(ControlsTest, TypingIntoEditsFiltersDigitsAndLimitsLength) {
    // Accepted characters send one EN_CHANGE apiece and dropped ones send none: "4a5-0" keeps 4, 5
    // and 0, hence 3. Typing an empty text clears the field, which is a single change.
    struct Case {
        const char* name;
        int id;
        int limit; // 0: none set
        std::u16string typed;
        std::u16string shown;
        size_t changes;
    } cases[] = {
        {"digits only drops others", 10, 0, u"4a5-0", u"450", 3},
        {"limit 3 drops the rest", 10, 3, u"12345", u"123", 3},
        {"plain edit takes everything", 11, 0, u"-3 x", u"-3 x", 4},
        {"empty text clears once", 11, 0, u"", u"", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Old text that must be gone afterwards, since VxUiType replaces the content instead of
        // adding to it.
        SetDlgItemTextW(dialog, c.id, u"77");
        if (c.limit)
            send(c.id, EM_LIMITTEXT, static_cast<WPARAM>(c.limit));
        // Setting the text above has sent an EN_CHANGE of its own, which must not be counted.
        g_notes.clear();
        ASSERT_TRUE(VxUiType(item(c.id), c.typed));
        EXPECT_EQ(text(c.id), c.shown);
        ASSERT_EQ(g_notes.size(), c.changes);
        for (const Notification& n : g_notes)
            EXPECT_EQ(n, (Notification{c.id, EN_CHANGE}));
        // A limit of 0 lifts the one set before, so no row passes its limit on to a later one.
        send(c.id, EM_LIMITTEXT, 0);
    }
    EXPECT_FALSE(VxUiType(item(40), u"1")); // a static takes no typing
}

TEST_F(ControlsTest, ProgramTextIsNotLimitedAndSendsChange) {
    send(10, EM_LIMITTEXT, 3);
    // The limit of 3 holds for typing only; the six characters set by the program all stay.
    ASSERT_TRUE(SetDlgItemTextW(dialog, 10, u"123456"));
    EXPECT_EQ(text(10), u"123456");
    EXPECT_EQ(g_notes, (std::vector<Notification>{{10, EN_CHANGE}}));
    // Typing after a correction goes where the program put the caret.
    send(10, EM_LIMITTEXT, 5);
    SetDlgItemTextW(dialog, 10, u"39");
    // Equal start and end give a caret without a selection, here behind both characters of "39".
    send(10, EM_SETSEL, 2, 2);
    DWORD start = 9, end = 9;
    send(10, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 2u);
    EXPECT_EQ(end, 2u);
}

TEST_F(ControlsTest, ComboBoxSelectionAndEditField) {
    // Added in an order that is not alphabetical. Sorting would put Grey at 1 and White at 2, so
    // the indexes used below also show that the order is kept.
    for (int id : {20, 21})
        for (const char16_t* entry : {u"Black", u"White", u"Grey"})
            add(id, entry);
    EXPECT_EQ(send(20, CB_GETCOUNT), 3);
    EXPECT_EQ(send(20, CB_SETCURSEL, 1), 1);
    EXPECT_EQ(send(20, CB_GETCURSEL), 1);
    EXPECT_EQ(text(20), u"White");
    // Index 3 is one past the last entry. The call reports an error and still removes the
    // selection made before.
    EXPECT_EQ(send(20, CB_SETCURSEL, 3), CB_ERR); // out of range clears
    EXPECT_EQ(send(20, CB_GETCURSEL), CB_ERR);
    EXPECT_EQ(text(20), u"");
    EXPECT_TRUE(g_notes.empty()); // the program's selection sends nothing

    // Acts for the user, so unlike CB_SETCURSEL it sends CBN_SELCHANGE.
    ASSERT_TRUE(VxUiChoose(item(20), 2));
    EXPECT_EQ(text(20), u"Grey");
    EXPECT_FALSE(VxUiChoose(item(20), 3));
    EXPECT_FALSE(VxUiType(item(20), u"x")); // a drop-down list has no edit field

    SetDlgItemTextW(dialog, 21, u"150"); // no CBN_EDITCHANGE for the program's text
    EXPECT_EQ(text(21), u"150");
    // Two typed characters send two CBN_EDITCHANGE, and "150" is replaced without a notification
    // of its own.
    ASSERT_TRUE(VxUiType(item(21), u"-3"));
    EXPECT_EQ(text(21), u"-3");
    EXPECT_EQ(g_notes, (std::vector<Notification>{
                           {20, CBN_SELCHANGE}, {21, CBN_EDITCHANGE}, {21, CBN_EDITCHANGE}}));
    WCHAR entry[16];
    // The result is the length without the terminator.
    EXPECT_EQ(send(21, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(entry)), 5);
    EXPECT_EQ(std::u16string(entry), u"Black");
    EXPECT_EQ(send(21, CB_GETLBTEXT, 5, reinterpret_cast<LPARAM>(entry)), CB_ERR);
    // Start and end are packed into lParam as low and high word, here the range from 0 to 1.
    send(21, CB_SETEDITSEL, 0, MAKELPARAM(0, 1));
    DWORD start = 9, end = 9;
    send(21, CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 1u);
}

TEST_F(ControlsTest, SortedListBoxIgnoresCaseAndKeepsTabStops) {
    // By plain character codes "Zeta" would come first, as capitals stand before small letters.
    // Ignoring case puts it last. The tab at the end of a row must survive.
    for (const char16_t* row : {u"netTypes.dll\t1", u"bridge.dll\t", u"Zeta", u"baseLang.dll"})
        add(30, row);
    std::vector<std::u16string> rows;
    for (LRESULT i = 0; i < send(30, LB_GETCOUNT); ++i) {
        WCHAR row[32];
        send(30, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(row));
        rows.push_back(row);
    }
    EXPECT_EQ(rows, (std::vector<std::u16string>{u"baseLang.dll", u"bridge.dll\t",
                                                 u"netTypes.dll\t1", u"Zeta"}));
    int stops[] = {155};
    EXPECT_EQ(send(30, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(stops)), TRUE);
    send(30, WM_SETREDRAW, FALSE);
    // The dump shows tab stops and the redraw state after the control, followed by its rows.
    EXPECT_NE(VxUiDump(dialog).find(" tabs=155 noredraw\n        row \"baseLang.dll\"\n"),
              std::string::npos)
        << VxUiDump(dialog);
    send(30, WM_SETREDRAW, TRUE);
    EXPECT_EQ(VxUiDump(dialog).find("noredraw"), std::string::npos);
    EXPECT_FALSE(VxUiChoose(item(30), 0)); // no selection in this list
    send(30, LB_RESETCONTENT);
    EXPECT_EQ(send(30, LB_GETCOUNT), 0);
}

TEST_F(ControlsTest, GetDlgItemIntReadsLeadingDigits) {
    // Leading blanks are skipped and reading stops at the first character that is not a digit. A
    // result outside the range counts as not translated and gives 0: unsigned ends at 4294967295,
    // signed runs from -2147483648 to 2147483647. A minus sign is accepted only for signed
    // reading.
    struct Case {
        std::u16string text;
        BOOL isSigned;
        UINT value;
        BOOL translated;
    } cases[] = {
        {u"15", FALSE, 15, TRUE},
        {u"  399", FALSE, 399, TRUE},
        {u"12abc", FALSE, 12, TRUE},
        {u"-5", TRUE, static_cast<UINT>(-5), TRUE},
        {u"-5", FALSE, 0, FALSE},
        {u"", FALSE, 0, FALSE},
        {u"Black", TRUE, 0, FALSE},
        {u"4294967295", FALSE, 4294967295u, TRUE},
        {u"4294967296", FALSE, 0, FALSE},
        {u"2147483648", TRUE, 0, FALSE},
        {u"-2147483648", TRUE, 0x80000000u, TRUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(VxPlatformToUtf8(c.text));
        SetDlgItemTextW(dialog, 11, c.text.c_str());
        // Neither TRUE nor FALSE, so the check fails if the call leaves it alone.
        BOOL translated = 7;
        EXPECT_EQ(GetDlgItemInt(dialog, 11, &translated, c.isSigned), c.value);
        EXPECT_EQ(translated, c.translated);
    }
    // The same 32 bits are written in two ways: -2 when signed, and 2^32 - 2 = 4294967294 when
    // not.
    ASSERT_TRUE(SetDlgItemInt(dialog, 11, static_cast<UINT>(-2), TRUE));
    EXPECT_EQ(text(11), u"-2");
    ASSERT_TRUE(SetDlgItemInt(dialog, 11, static_cast<UINT>(-2), FALSE));
    EXPECT_EQ(text(11), u"4294967294");
}

TEST_F(ControlsTest, WindowLongsAndMessageBoxes) {
    // The call returns the previous value, which is 0 in a new dialog.
    EXPECT_EQ(SetWindowLongPtrW(dialog, DWLP_USER, 5), 0);
    EXPECT_EQ(GetWindowLongPtrW(dialog, DWLP_USER), 5);
    EXPECT_EQ(SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 1), 0);
    EXPECT_EQ(GetWindowLongPtrW(dialog, DWLP_MSGRESULT), 1);
    // GWLP_USERDATA is a slot of its own and is not changed by writing DWLP_USER.
    EXPECT_EQ(GetWindowLongPtrW(dialog, GWLP_USERDATA), 0);

    // Taking the records also empties them, so this removes what earlier tests may have left.
    VxUiTakeMessageBoxes();
    VxUiTakeBeeps();
    // The box returns at once with IDOK and is recorded instead of waiting for a user.
    EXPECT_EQ(MessageBoxW(dialog, u"text", u"caption", MB_OK | MB_ICONWARNING), IDOK);
    EXPECT_TRUE(MessageBeep(MB_ICONEXCLAMATION));
    auto boxes = VxUiTakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].owner, dialog);
    EXPECT_EQ(boxes[0].text, u"text");
    EXPECT_EQ(boxes[0].caption, u"caption");
    // MB_OK is 0, so the icon flag is all that remains of the type.
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_ICONWARNING));
    EXPECT_EQ(VxUiTakeBeeps(), (std::vector<UINT>{MB_ICONEXCLAMATION}));
    EXPECT_TRUE(VxUiTakeMessageBoxes().empty());
}
