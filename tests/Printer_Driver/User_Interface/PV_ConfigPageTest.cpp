// The "DICOM Configuration" page through the loaded plug-in and the
// stand-in's sheet: what it shows of a devmode, how typing is corrected,
// what leaving and applying write, and the address lookups over an
// injected resolver.
#include "UiPluginModule.h"
#include "UiSheetRun.h"

#include "../../support/TestHome.h"
#include "resource.h"

#include <vxplatform/resolver.h>

#include <cstring>
#include <functional>
#include <memory>

namespace {

// Compared character for character with the box shown when the minimum density is not below the
// maximum.
constexpr char16_t kRangeMessage[] =
    u"Image Density minimum value must be less than the maximum value.";

class ConfigPageTest : public UiPluginTest {
protected:
    void SetUp() override {
        UiPluginTest::SetUp();
        VxResolverTable table;
        // Two addresses for one host: the lookup by name is expected to show the first,
        // 10.20.30.40.
        table.addresses["filmprinter"] = {"10.20.30.40", "10.20.30.41"};
        table.names["10.20.30.40"] = "filmprinter.radiology";
        // These three names lie around the longest host name the page shows: 127 characters
        // appear, while 128 and 200 leave the field empty.
        table.names["10.20.30.50"] = std::string(127, 'n');
        table.names["10.20.30.51"] = std::string(128, 'n');
        table.names["10.20.30.52"] = std::string(200, 'n');
        VxPlatformSetResolverForTesting(&table);
        devmode = defaultDevmode();
        // Beeps and boxes gather outside the fixture; taking them here lets each test count only
        // its own.
        VxUiTakeBeeps();
        VxUiTakeMessageBoxes();
    }
    void TearDown() override {
        // The resolver and the Winsock switch are set outside the fixture object and would carry
        // over into the next test if they were not put back here.
        VxPlatformSetResolverForTesting(nullptr);
        VxPlatformSetWinsockAvailable(true);
        UiPluginTest::TearDown();
    }
    DicomDevmode& dm() { return *reinterpret_cast<DicomDevmode*>(devmode.data()); }
    // Fills a fixed devmode field the way a full one looks: zeros first, then at most size
    // characters. A 14-character title in a field of 17 leaves three zeros, while a text of 17
    // leaves no terminator at all.
    static void setText(WCHAR* field, size_t size, const std::u16string& text) {
        std::memset(field, 0, size * sizeof(WCHAR));
        std::memcpy(field, text.data(), std::min(text.size(), size) * sizeof(WCHAR));
    }

    TestHome home;
    std::vector<BYTE> devmode;
    std::u16string printer = u"Tamro Film";
};

// One user action on a control. The flag decides which of the last two members counts: index for a
// choice from a list, text for typing.
struct Step {
    bool choose; // else type
    int id;
    std::u16string text;
    int index;
};
Step type(int id, std::u16string text) {
    return {false, id, std::move(text), 0};
}
Step choose(int id, int index) {
    return {true, id, u"", index};
}

} // namespace

TEST_F(ConfigPageTest, ShowsTheDevmodeAndTheFixedTexts) {
    setText(dm().Driver_AE_Title, 17, u"VXDICOM_DRIVER");
    setText(dm().Implementation_UID, 32, u"1.2.826.0.1.3680043.2.1");
    setText(dm().Implementation_Name, 32, u"VXDICOM");
    setText(dm().Printer_AE_Title, 17, u"TAMRO_FILM_4000_X"); // all 17, no terminator
    setText(dm().Port_Number, 8, u"104");
    setText(dm().IP_Address, 16, u"10.20.30.40");
    // Flag 1 makes the address the leading field, so the network name expected below comes from
    // the resolver and not from the devmode.
    dm().IP_Address_Flag = 1;
    // The page is filled from the devmode when the sheet opens, so the fields have to be set
    // before this line.
    UiSheetRun run(plugin, devmode, printer);
    const std::pair<int, std::u16string> shown[] = {
        {IDC_DRIVER_AE_TITLE, u"VXDICOM_DRIVER"},
        {IDC_IMPLEMENTATION_UID, u"1.2.826.0.1.3680043.2.1"},
        {IDC_IMPLEMENTATION_NAME, u"VXDICOM"},
        {IDC_PRINTER_AE_TITLE, u"TAMRO_FILM_4000_X"},
        {IDC_PORT_NUMBER, u"104"},
        {IDC_IP_ADDRESS, u"10.20.30.40"},
        {IDC_NETWORK_NAME, u"filmprinter.radiology"},
        {IDC_PRINT_PRIORITY, u"Medium"},
        {IDC_MAGNIFICATION, u"Cubic Spline"},
        {IDC_BORDER_DENSITY, u"Black"},
        {IDC_MIN_DENSITY, u"15"},
        {IDC_MAX_DENSITY, u"399"},
    };
    for (const auto& [id, text] : shown) {
        SCOPED_TRACE(id);
        EXPECT_EQ(run.text(0, id), text);
    }
    // The dump shows what the plain texts cannot: the entries of each list, the selected one, the
    // focus and the length limit of the edit fields.
    std::string dump = VxUiDump(run.page(0));
    EXPECT_NE(dump.find("1002  droplist  \"Medium\" sel=1 of \"High\" \"Medium\" \"Low\" focus\n"),
              std::string::npos)
        << dump;
    EXPECT_NE(dump.find("sel=1 of \"Bilinear\" \"Cubic Spline\" \"Replicate\"\n"),
              std::string::npos);
    EXPECT_NE(dump.find("1005  combobox  \"Black\" sel=0 of \"Black\" \"White\"\n"),
              std::string::npos);
    // The limit of three lets the density fields hold up to 999, so the cut to 399 still has to
    // happen while typing. The border combobox has no such limit in its dump, which is why "4000"
    // can be typed there.
    EXPECT_NE(dump.find("1007  edit      \"15\" limit=3\n"), std::string::npos);
    EXPECT_NE(dump.find("1006  edit      \"399\" limit=3\n"), std::string::npos);
    EXPECT_EQ(run.block()->hDlg, run.page(0));
    // Values within range must fill the page silently; a stored maximum of 450 would beep once
    // even without typing.
    EXPECT_TRUE(VxUiTakeBeeps().empty());
    EXPECT_TRUE(VxUiTakeMessageBoxes().empty());
}

TEST_F(ConfigPageTest, InputIsCheckedAndAppliedToTheFiveFields) {
    using Edit = std::function<void(DicomDevmode&)>;
    // Serves both ends of a case: as the stored edit it leaves the default devmode alone, as the
    // written edit it says that applying changes nothing.
    const Edit none = [](DicomDevmode&) {};
    // A case runs from a stored devmode through the user's steps to what applying writes. Typing
    // is checked key by key: "450" passes as 4 and 45, then 450 is cut to 399 with one beep. The
    // minimum must lie strictly below the maximum, so 399 against 399 is refused, and so are two
    // empty fields, whereas 15 against 399 passes.
    struct Case {
        const char* name;
        // Applied to the default devmode before the sheet opens, to bring in values the page
        // itself would not produce, such as priority 7.
        Edit stored;
        std::vector<Step> steps;
        std::vector<std::pair<int, std::u16string>> shown; // after the steps
        // Counts filling and typing together, but not what applying adds, as the beeps are taken
        // before the apply.
        size_t beeps;                                      // from opening on
        bool applies;
        // For a refused case this edit is not used; the devmode must then equal the stored one.
        Edit written; // on the stored devmode, what applying changes
    } cases[] = {
        {"priority 7 shows Medium",
         [](DicomDevmode& d) { d.Print_Priority = 7; },
         {},
         {{IDC_PRINT_PRIORITY, u"Medium"}},
         0,
         true,
         [](DicomDevmode& d) { d.Print_Priority = 1; }},
        {"magnification 3 shows nothing and is kept",
         [](DicomDevmode& d) { d.Magnification_Type = 3; },
         {},
         {{IDC_MAGNIFICATION, u""}},
         0,
         true,
         none},
        {"border -5 shows 0",
         [](DicomDevmode& d) { d.Border_Density = -5; },
         {},
         {{IDC_BORDER_DENSITY, u"0"}},
         0,
         true,
         [](DicomDevmode& d) { d.Border_Density = 0; }},
        {"stored max 450 is cut while filling",
         [](DicomDevmode& d) { d.Max_Density = 450; },
         {},
         {{IDC_MAX_DENSITY, u"399"}},
         1,
         true,
         [](DicomDevmode& d) { d.Max_Density = 399; }},
        {"max 450 typed becomes 399",
         [](DicomDevmode& d) { d.Max_Density = 300; },
         {type(IDC_MAX_DENSITY, u"450")},
         {{IDC_MAX_DENSITY, u"399"}},
         1,
         true,
         [](DicomDevmode& d) { d.Max_Density = 399; }},
        {"max 12 typed stays",
         [](DicomDevmode& d) { d.Min_Density = 5; },
         {type(IDC_MAX_DENSITY, u"12")},
         {{IDC_MAX_DENSITY, u"12"}},
         0,
         true,
         [](DicomDevmode& d) { d.Max_Density = 12; }},
        {"min 999 typed becomes 399 and is refused",
         none,
         {type(IDC_MIN_DENSITY, u"999")},
         {{IDC_MIN_DENSITY, u"399"}},
         1,
         false,
         none},
        {"border -3 typed becomes 0",
         none,
         {type(IDC_BORDER_DENSITY, u"-3")},
         {{IDC_BORDER_DENSITY, u"0"}},
         1,
         true,
         [](DicomDevmode& d) { d.Border_Density = 0; }},
        // Key by key: "400" is cut to "399", the next key makes "3990".
        {"border 4000 typed becomes 399",
         none,
         {type(IDC_BORDER_DENSITY, u"4000")},
         {{IDC_BORDER_DENSITY, u"399"}},
         2,
         true,
         [](DicomDevmode& d) { d.Border_Density = 399; }},
        {"border 250 typed",
         none,
         {type(IDC_BORDER_DENSITY, u"250")},
         {{IDC_BORDER_DENSITY, u"250"}},
         0,
         true,
         [](DicomDevmode& d) { d.Border_Density = 250; }},
        {"black in lower case",
         [](DicomDevmode& d) { d.Border_Density = 100; },
         {type(IDC_BORDER_DENSITY, u"black")},
         {{IDC_BORDER_DENSITY, u"black"}},
         0,
         true,
         [](DicomDevmode& d) { d.Border_Density = -2; }},
        {"WHITE",
         none,
         {type(IDC_BORDER_DENSITY, u"WHITE")},
         {},
         0,
         true,
         [](DicomDevmode& d) { d.Border_Density = -1; }},
        {"a word is no number",
         [](DicomDevmode& d) { d.Border_Density = 100; },
         {type(IDC_BORDER_DENSITY, u"grey")},
         {{IDC_BORDER_DENSITY, u"grey"}},
         0,
         true,
         [](DicomDevmode& d) { d.Border_Density = 0; }},
        {"entries chosen",
         none,
         {choose(IDC_PRINT_PRIORITY, 0), choose(IDC_MAGNIFICATION, 2),
          choose(IDC_BORDER_DENSITY, 1)},
         {{IDC_PRINT_PRIORITY, u"High"},
          {IDC_MAGNIFICATION, u"Replicate"},
          {IDC_BORDER_DENSITY, u"White"}},
         0,
         true,
         [](DicomDevmode& d) {
             // The priority list runs High, Medium, Low while the stored values run 2, 1, 0, so
             // entry 0 is stored as 2. Magnification stores the entry's index unchanged. White is
             // stored as -1 and Black as -2, which keeps both apart from the densities 0 to 399.
             d.Print_Priority = 2;
             d.Magnification_Type = 2;
             d.Border_Density = -1;
         }},
        {"low priority, bilinear",
         none,
         {choose(IDC_PRINT_PRIORITY, 2), choose(IDC_MAGNIFICATION, 0)},
         {},
         0,
         true,
         [](DicomDevmode& d) {
             // The other end of both lists: entry 2, "Low", is stored as 0, and entry 0,
             // "Bilinear", as 0 too.
             d.Print_Priority = 0;
             d.Magnification_Type = 0;
         }},
        {"min 399 and max 399 are refused",
         none,
         {type(IDC_MIN_DENSITY, u"399"), type(IDC_MAX_DENSITY, u"399")},
         {},
         0,
         false,
         none},
        {"two empty fields are refused",
         none,
         {type(IDC_MIN_DENSITY, u""), type(IDC_MAX_DENSITY, u"")},
         {{IDC_MIN_DENSITY, u""}, {IDC_MAX_DENSITY, u""}},
         0,
         false,
         none},
        {"min 15 and max 399 pass",
         [](DicomDevmode& d) { d.Min_Density = 20; },
         {type(IDC_MIN_DENSITY, u"15"), type(IDC_MAX_DENSITY, u"399")},
         {},
         0,
         true,
         [](DicomDevmode& d) { d.Min_Density = 15; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        devmode = defaultDevmode();
        c.stored(dm());
        // Copied after the stored edit and before the sheet opens, so a byte changed by merely
        // opening the page is caught in the comparison at the end.
        std::vector<BYTE> expected = devmode;
        if (c.applies)
            c.written(*reinterpret_cast<DicomDevmode*>(expected.data()));
        UiSheetRun run(plugin, devmode, printer);
        for (const Step& s : c.steps)
            ASSERT_TRUE(s.choose ? VxUiChoose(run.control(0, s.id), s.index)
                                 : VxUiType(run.control(0, s.id), s.text));
        for (const auto& [id, text] : c.shown) {
            SCOPED_TRACE(id);
            EXPECT_EQ(run.text(0, id), text);
        }
        // Taken before the apply, because a successful apply fills the page again and might add
        // beeps of its own.
        std::vector<UINT> beeps = VxUiTakeBeeps();
        EXPECT_EQ(beeps.size(), c.beeps);
        for (UINT beep : beeps)
            EXPECT_EQ(beep, static_cast<UINT>(MB_ICONEXCLAMATION));
        // Only user steps are expected to mark the sheet as changed. Cases without steps make no
        // claim about it, though filling may correct a value.
        if (!c.steps.empty()) {
            EXPECT_TRUE(run.sheet.changed());
        }

        // Applying runs even where nothing was typed: that is how a stored priority of 7 becomes 1
        // and a border of -5 becomes 0.
        EXPECT_EQ(run.sheet.apply(), c.applies);
        std::vector<VxUiMessageBox> boxes = VxUiTakeMessageBoxes();
        if (c.applies) {
            EXPECT_TRUE(boxes.empty());
            ASSERT_EQ(run.sheet.results().size(), 1u);
            // A successful apply reports CPSUI_OK exactly once, under the handle of the page that
            // was applied, and the shared block notes it in Applied.
            EXPECT_EQ(run.sheet.results()[0].page, run.sheet.pageHandle(0));
            EXPECT_EQ(run.sheet.results()[0].result, CPSUI_OK);
            EXPECT_EQ(run.block()->Applied, 1u);
        } else {
            ASSERT_EQ(boxes.size(), 1u);
            // The range message belongs to the page's own window. A refusal reports no result to
            // the sheet and leaves Applied at 0.
            EXPECT_EQ(boxes[0].owner, run.page(0));
            EXPECT_EQ(boxes[0].text, kRangeMessage);
            EXPECT_EQ(boxes[0].caption, u"Tamro Film");
            EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK));
            EXPECT_TRUE(run.sheet.results().empty());
            EXPECT_EQ(run.block()->Applied, 0u);
        }
        // Every byte but those of the five fields as it was.
        for (size_t i = 0; i < devmode.size(); ++i)
            ASSERT_EQ(devmode[i], expected[i]) << "byte " << i;
        // Drops beeps made during the apply, so that they are not counted in the next case.
        VxUiTakeBeeps();
    }
}

TEST_F(ConfigPageTest, ABadRangeKeepsThePageActiveAndCancelWritesNothing) {
    std::vector<BYTE> before = devmode;
    UiSheetRun run(plugin, devmode, printer);
    ASSERT_TRUE(VxUiType(run.control(0, IDC_MIN_DENSITY), u"399"));
    ASSERT_TRUE(VxUiType(run.control(0, IDC_MAX_DENSITY), u"12"));
    // Minimum 399 against maximum 12 fails the check made on leaving the page: the sheet stays on
    // page 0 and one message appears.
    EXPECT_FALSE(run.sheet.activate(1));
    EXPECT_EQ(run.sheet.activePage(), 0);
    ASSERT_EQ(VxUiTakeMessageBoxes().size(), 1u);
    // 10 is below 12, so the same page change now goes through without a message.
    ASSERT_TRUE(VxUiType(run.control(0, IDC_MIN_DENSITY), u"10"));
    EXPECT_TRUE(run.sheet.activate(1));
    EXPECT_TRUE(VxUiTakeMessageBoxes().empty());
    // The controls of page 0 still exist while page 1 is active, so a change there reaches the
    // block's Changed flag.
    ASSERT_TRUE(VxUiChoose(run.control(0, IDC_PRINT_PRIORITY), 0));
    EXPECT_EQ(run.block()->Changed, 1);
    run.sheet.cancel();
    // Neither the typed densities, which passed the check on leaving, nor the chosen priority may
    // reach the caller's devmode once the sheet is cancelled.
    EXPECT_EQ(devmode, before);
    EXPECT_TRUE(run.sheet.results().empty());
}

TEST_F(ConfigPageTest, ApplyingShowsTheDevmodeAgain) {
    UiSheetRun run(plugin, devmode, printer);
    // Leading blanks are skipped and reading ends at the first character that is no digit, so this
    // text counts as 120.
    ASSERT_TRUE(VxUiType(run.control(0, IDC_BORDER_DENSITY), u"  120 units"));
    ASSERT_TRUE(run.sheet.apply());
    EXPECT_EQ(dm().Border_Density, 120);
    // The field shows the stored number and not the typed text, which proves that the page was
    // filled again from the devmode.
    EXPECT_EQ(run.text(0, IDC_BORDER_DENSITY), u"120");
    // Each filling starts Winsock once for its address lookup, so the counter tells whether the
    // second apply filled the page again.
    long startups = VxPlatformWinsockStartups();
    ASSERT_TRUE(run.sheet.apply());
    EXPECT_EQ(VxPlatformWinsockStartups(), startups + 1); // filled again, lookup included
}

TEST_F(ConfigPageTest, TheOtherAddressFieldIsLookedUp) {
    // The flag picks the field that is shown as stored; the other one is looked up and its stored
    // text, "ignored", must not appear. A failed lookup leaves that other field empty. Only flag 1
    // means by address; 0 and 7 both go by name. "FilmPrinter" is found regardless of case and
    // keeps its own spelling on the page.
    struct Case {
        const char* name;
        BYTE flag;
        std::u16string address;
        std::u16string hostName;
        bool winsock;
        std::u16string shownAddress;
        std::u16string shownName;
    } cases[] = {
        {"by address", 1, u"10.20.30.40", u"ignored", true, u"10.20.30.40",
         u"filmprinter.radiology"},
        {"by address, not found", 1, u"10.20.30.99", u"ignored", true, u"10.20.30.99", u""},
        {"by address, no dotted address", 1, u"printer", u"ignored", true, u"printer", u""},
        {"by name", 0, u"ignored", u"FilmPrinter", true, u"10.20.30.40", u"FilmPrinter"},
        {"by name, not found", 0, u"ignored", u"nosuchhost", true, u"", u"nosuchhost"},
        {"flag 7 is by name", 7, u"ignored", u"filmprinter", true, u"10.20.30.40", u"filmprinter"},
        {"no network service", 1, u"10.20.30.40", u"ignored", false, u"10.20.30.40", u""},
        {"no network service, by name", 0, u"ignored", u"filmprinter", false, u"", u"filmprinter"},
        {"127-byte host name", 1, u"10.20.30.50", u"", true, u"10.20.30.50",
         std::u16string(127, u'n')},
        {"128-byte host name", 1, u"10.20.30.51", u"", true, u"10.20.30.51", u""},
        {"200-byte host name", 1, u"10.20.30.52", u"", true, u"10.20.30.52", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        devmode = defaultDevmode();
        dm().IP_Address_Flag = c.flag;
        setText(dm().IP_Address, 16, c.address);
        setText(dm().Network_Printer_Name, 32, c.hostName);
        // Has to be set before the sheet opens, since the lookup runs while the page is filled.
        VxPlatformSetWinsockAvailable(c.winsock);
        // The counters run on across cases and tests, so only their growth is compared.
        long startups = VxPlatformWinsockStartups();
        long cleanups = VxPlatformWinsockCleanups();
        UiSheetRun run(plugin, devmode, printer);
        EXPECT_EQ(run.text(0, IDC_IP_ADDRESS), c.shownAddress);
        EXPECT_EQ(run.text(0, IDC_NETWORK_NAME), c.shownName);
        // A startup that succeeds must be matched by one cleanup. When Winsock is not available
        // neither counter moves, so a failed startup must not be followed by a cleanup.
        long expected = c.winsock ? 1 : 0;
        EXPECT_EQ(VxPlatformWinsockStartups(), startups + expected);
        EXPECT_EQ(VxPlatformWinsockCleanups(), cleanups + expected);
        VxPlatformSetWinsockAvailable(true);
    }
}

TEST_F(ConfigPageTest, WithoutABlockCommandsAndNotificationsDoNothing) {
    UiSheetRun run(plugin, devmode, printer);
    HWND page = run.page(0);
    // Takes away the block pointer that the page stored at its initialisation; the page window
    // itself stays alive and keeps receiving messages.
    SetWindowLongPtrW(page, DWLP_USER, 0);
    VxUiTakeBeeps();
    // With a block this text would be cut to 399 with a beep; without one it stays as typed.
    ASSERT_TRUE(VxUiType(run.control(0, IDC_MAX_DENSITY), u"450"));
    EXPECT_EQ(run.text(0, IDC_MAX_DENSITY), u"450");
    EXPECT_TRUE(VxUiTakeBeeps().empty());
    // 42 is a mark: a dialog answers WM_NOTIFY with DWLP_MSGRESULT when its procedure returns
    // TRUE, so getting 42 back shows that the page left the result alone.
    SetWindowLongPtrW(page, DWLP_MSGRESULT, 42);
    PSHNOTIFY notify{};
    notify.hdr.code = PSN_APPLY;
    EXPECT_EQ(SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notify)), 42);
    EXPECT_TRUE(run.sheet.results().empty());
    // The procedure answers the five messages it takes, and only those.
    auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrW(page, DWLP_DLGPROC));
    // The procedure is called directly from here on, because its own TRUE or FALSE is of interest
    // and SendMessageW does not return that.
    ASSERT_NE(proc, nullptr);
    EXPECT_EQ(proc(page, WM_HELP, 0, 0), TRUE);
    EXPECT_EQ(proc(page, WM_CONTEXTMENU, 0, 0), TRUE);
    EXPECT_EQ(proc(page, WM_SETTEXT, 0, 0), FALSE);
}
