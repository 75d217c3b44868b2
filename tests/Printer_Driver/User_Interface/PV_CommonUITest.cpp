// The document sheet's option items through the loaded plug-in: the count
// question, the items shown from the devmode, the hidden UniDrv options,
// the file-name reduction and the P-LUT apply check.
#include "UiPluginModule.h"

#include <vxplatform/ui.h>

#include <cstring>
#include <string>

namespace {

// UniDrv's side of CommonUIProp: its own items, the plug-in's array, the
// sheet's heap and the devmode.
class ItemsTest : public UiPluginTest {
protected:
    // Builds what UniDrv hands over before it calls CommonUIProp. The order matters: param takes
    // raw pointers into devmode, printer and driverItems, so these must have their final size
    // first. A test that assigns a new devmode later has to set param.pOEMDM again.
    void SetUp() override {
        UiPluginTest::SetUp();
        devmode = defaultDevmode();
        heap = HeapCreate(0, 0, 0);
        // Seven driver items, of which the plug-in is expected to hide four; orientation,
        // collation and media type are the control group. They start out alike, with the same
        // flag, name and type, so a change to one of them shows up against the others.
        for (BYTE id : {DMPUB_ORIENTATION, DMPUB_COPIES_COLLATE, DMPUB_COLOR, DMPUB_ICMMETHOD,
                        DMPUB_ICMINTENT, DMPUB_NUP, DMPUB_MEDIATYPE}) {
            OPTITEM item{};
            item.cbSize = kOptItemSize;
            item.DMPubID = id;
            item.Flags = OPTIF_CALLBACK;
            item.pName = name;
            item.pOptType = &type;
            driverItems.push_back(item);
        }
        param.cbSize = sizeof param;
        param.pPrinterName = printer.data();
        param.hOEMHeap = heap;
        param.pOEMDM = devmode.data();
        param.pDrvOptItems = driverItems.data();
        param.cDrvOptItems = static_cast<DWORD>(driverItems.size());
        // Discards message boxes left over from earlier code, so that the counts in a test start
        // from zero.
        VxUiTakeMessageBoxes();
    }
    void TearDown() override {
        // Destroying the heap frees whatever was allocated from it in one go, so nothing the
        // plug-in placed there may be read after this.
        HeapDestroy(heap);
        UiPluginTest::TearDown();
    }
    DicomDevmode& dm() { return *reinterpret_cast<DicomDevmode*>(devmode.data()); }

    // Both calls of UniDrv: the count, then the items.
    void makeItems() {
        // With pOEMOptItems null this is the count question. The same call with an array set is
        // the request to fill it, so a test that calls makeItems a second time must first set the
        // pointer back to null.
        ASSERT_EQ(plugin->CommonUIProp(OEMCUIP_DOCPROP, &param), S_OK);
        ASSERT_EQ(param.cOEMOptItems, 2u);
        items.assign(param.cOEMOptItems, OPTITEM{});
        // The 0x5A pattern stands for uninitialised memory: a field the plug-in fails to set keeps
        // the pattern and fails the later comparisons with zero or null.
        std::memset(items.data(), 0x5A, items.size() * sizeof(OPTITEM));
        param.pOEMOptItems = items.data();
        ASSERT_EQ(plugin->CommonUIProp(OEMCUIP_DOCPROP, &param), S_OK);
        ASSERT_NE(param.OEMCUIPCallback, nullptr);
    }
    // Plays the sheet calling back into the plug-in. The item array goes in through cb, while
    // param is passed as it stands at that moment, so a test can change its item count or devmode
    // between makeItems and the call.
    LONG callback(WORD reason, POPTITEM current = nullptr) {
        CPSUICBPARAM cb{};
        cb.cbSize = sizeof cb;
        cb.Reason = reason;
        cb.hDlg = sheetWindow;
        cb.pOptItem = items.data();
        cb.cOptItem = static_cast<WORD>(items.size());
        cb.pCurItem = current;
        return param.OEMCUIPCallback(&cb, &param);
    }

    std::vector<BYTE> devmode;
    HANDLE heap = nullptr;
    WCHAR name[8] = u"Option";
    OPTTYPE type{};
    std::vector<OPTITEM> driverItems;
    std::vector<OPTITEM> items;
    std::u16string printer = u"Tamro Film";
    OEMCUIPPARAM param{};
    // No real window: the value is only compared with the owner of the message box.
    HWND sheetWindow = reinterpret_cast<HWND>(0x1234);
};

} // namespace

TEST_F(ItemsTest, CountQuestionHidesNothing) {
    ASSERT_EQ(plugin->CommonUIProp(OEMCUIP_DOCPROP, &param), S_OK);
    EXPECT_EQ(param.cOEMOptItems, 2u);
    // The callback is handed over with the items, not with the count; makeItems checks the other
    // half of this rule.
    EXPECT_EQ(param.OEMCUIPCallback, nullptr);
    for (const OPTITEM& item : driverItems)
        EXPECT_EQ(item.Flags, static_cast<DWORD>(OPTIF_CALLBACK));
}

TEST_F(ItemsTest, HidesExactlyColourIcmAndPagesPerSheet) {
    makeItems();
    for (const OPTITEM& item : driverItems) {
        SCOPED_TRACE(int(item.DMPubID));
        bool hidden = item.DMPubID == DMPUB_COLOR || item.DMPubID == DMPUB_ICMMETHOD ||
                      item.DMPubID == DMPUB_ICMINTENT || item.DMPubID == DMPUB_NUP;
        // A hidden item keeps its OPTIF_CALLBACK bit, has the 0x1A2 bits set as well and loses its
        // name and type pointers. The others must come out just as SetUp made them.
        EXPECT_EQ(item.Flags, hidden ? 0x1A2u | OPTIF_CALLBACK : DWORD(OPTIF_CALLBACK));
        EXPECT_EQ(item.pName, hidden ? nullptr : name);
        EXPECT_EQ(item.pOptType, hidden ? nullptr : &type);
    }
}

TEST_F(ItemsTest, ItemsAreZeroedThenShownFromTheDevmode) {
    std::u16string path = u"C:\\luts\\film.lut";
    dm().Apply_PLUT = 1;
    // The copy includes the terminator: 16 characters plus one, at two bytes each, make 34 bytes.
    std::memcpy(dm().PLUT_File, path.c_str(), (path.size() + 1) * 2);
    makeItems();
    for (const OPTITEM& item : items) {
        EXPECT_EQ(item.cbSize, kOptItemSize);
        EXPECT_EQ(item.DMPubID, DMPUB_NONE); // the path item is not reduced in place
        EXPECT_EQ(item.Flags, 0u);
        EXPECT_EQ(item.pOIExt, nullptr);
    }
    // Sel is the index of the choice, not the switch value: "Yes" comes first, so Apply_PLUT 1
    // gives index 0, and the default devmode's 0 gives index 1 further down.
    EXPECT_EQ(items[0].Sel, 0);
    ASSERT_NE(items[0].pName, nullptr);
    EXPECT_EQ(std::u16string(items[0].pName), u"Apply P-LUT to print jobs");
    ASSERT_NE(items[0].pOptType, nullptr);
    ASSERT_EQ(items[0].pOptType->Count, 2);
    EXPECT_EQ(std::u16string(items[0].pOptType->pOptParam[0].pData), u"Yes");
    EXPECT_EQ(std::u16string(items[0].pOptType->pOptParam[1].pData), u"No");
    EXPECT_EQ(std::u16string(items[1].pName), u"File");
    EXPECT_EQ(items[1].pOptType->Type, TVOT_EDITBOX);
    // The edit box size agrees with the apply check, which stores at most 259 characters: 259 plus
    // the terminator is 260.
    EXPECT_EQ(items[1].pOptType->pOptParam[0].IconID, 260u);
    EXPECT_EQ(std::u16string(items[1].pSel), path);

    // A default devmode applies as it stands: switch off, no path.
    devmode = defaultDevmode();
    // Assigning the vector may replace its buffer, so the pointer is taken afresh before the
    // plug-in reads the devmode again.
    param.pOEMDM = devmode.data();
    param.pOEMOptItems = nullptr;
    makeItems();
    EXPECT_EQ(items[0].Sel, 1);
    EXPECT_EQ(std::u16string(items[1].pSel), u"");
    EXPECT_EQ(callback(CPSUICB_REASON_APPLYNOW), CPSUICB_ACTION_NONE);
    EXPECT_TRUE(VxUiTakeMessageBoxes().empty());
}

TEST_F(ItemsTest, ApplyCheckStoresSwitchAndPathOrRefuses) {
    std::u16string longPath(300, u'x');
    // Each row gives the choice index and path set in the items, then the answer expected and what
    // the devmode holds afterwards. A refused apply leaves both fields as they were, hence 7 and
    // "old.lut" in the first row. Only index 0 switches the P-LUT on; index 2 is stored as 0, just
    // like index 1.
    struct Case {
        const char* name;
        LONG sel;
        std::u16string path;
        LONG action;
        BYTE applyPlut;
        std::u16string stored;
    } cases[] = {
        {"switch on, no path", 0, u"", CPSUICB_ACTION_NO_APPLY_EXIT, 7, u"old.lut"},
        {"switch off, no path", 1, u"", CPSUICB_ACTION_NONE, 0, u""},
        {"switch on with a path", 0, u"D:\\a.lut", CPSUICB_ACTION_NONE, 1, u"D:\\a.lut"},
        {"switch off keeps the path", 2, u"b.lut", CPSUICB_ACTION_NONE, 0, u"b.lut"},
        {"long path cut to 259", 0, longPath, CPSUICB_ACTION_NONE, 1, longPath.substr(0, 259)},
    };
    makeItems();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 7 is neither of the values the apply check stores, so it tells a field left alone from
        // one written with 0 or 1.
        dm().Apply_PLUT = 7;
        // Seven characters and the terminator, two bytes each, are 16 bytes.
        std::memcpy(dm().PLUT_File, u"old.lut", 16);
        items[0].Sel = c.sel;
        // pSel needs writable text that outlives the callback, so each case works on its own copy
        // of the path.
        std::u16string text = c.path;
        items[1].pSel = text.data();
        EXPECT_EQ(callback(CPSUICB_REASON_APPLYNOW), c.action);
        EXPECT_EQ(dm().Apply_PLUT, c.applyPlut);
        EXPECT_EQ(std::u16string(dm().PLUT_File), c.stored);
        auto boxes = VxUiTakeMessageBoxes();
        ASSERT_EQ(boxes.size(), c.action == CPSUICB_ACTION_NO_APPLY_EXIT ? 1u : 0u);
        if (!boxes.empty()) {
            // The owner comes from the callback's hDlg and the caption from param.pPrinterName, so
            // both must be set for the box to appear in the right place under the printer's name.
            EXPECT_EQ(boxes[0].owner, sheetWindow);
            EXPECT_EQ(boxes[0].caption, u"Tamro Film");
            EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_ICONWARNING | MB_OK));
            EXPECT_EQ(boxes[0].text,
                      u"A P-LUT file is required when \"Apply P-LUT to Print Jobs\" is enabled.  "
                      u"Click OK to select a P-LUT file.");
        }
    }
    // An absent text counts as empty.
    items[0].Sel = 0;
    items[1].pSel = nullptr;
    EXPECT_EQ(callback(CPSUICB_REASON_APPLYNOW), CPSUICB_ACTION_NO_APPLY_EXIT);
    EXPECT_EQ(VxUiTakeMessageBoxes().size(), 1u);
}

TEST_F(ItemsTest, ApplyWithFewerThanTwoItemsReadsNoFurther) {
    makeItems();
    items[0].Sel = 0;
    // The count in param limits what the callback reads, although the array still holds two items.
    // Were the second one read, a switch set to "Yes" with no path would be refused with a
    // message, as in the test above.
    param.cOEMOptItems = 1;
    dm().Apply_PLUT = 7;
    EXPECT_EQ(callback(CPSUICB_REASON_APPLYNOW), CPSUICB_ACTION_NONE);
    EXPECT_EQ(dm().Apply_PLUT, 7);
    EXPECT_TRUE(VxUiTakeMessageBoxes().empty());
}

TEST_F(ItemsTest, SelectionChangeCutsThePathOfItem101Only) {
    makeItems();
    // The text is cut after its last slash or backslash; further dots do not matter, so "a.b.lut"
    // stays whole. A bare name has nothing to cut but is still reported as changed. Items with
    // another id keep their full path, the plug-in's own path item among them.
    struct Case {
        const char* name;
        BYTE dmPubId;
        std::u16string path;
        LONG action;
        std::u16string after;
    } cases[] = {
        {"drive and folders", 101, u"C:\\luts\\film\\curve.lut", CPSUICB_ACTION_OPTIF_CHANGED,
         u"curve.lut"},
        {"forward slashes", 101, u"/data/luts/a.b.lut", CPSUICB_ACTION_OPTIF_CHANGED, u"a.b.lut"},
        {"bare name", 101, u"curve", CPSUICB_ACTION_OPTIF_CHANGED, u"curve"},
        {"another id", 100, u"C:\\luts\\curve.lut", CPSUICB_ACTION_NONE, u"C:\\luts\\curve.lut"},
        {"the plug-in's own item", DMPUB_NONE, u"C:\\x.lut", CPSUICB_ACTION_NONE, u"C:\\x.lut"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::u16string text = c.path;
        OPTITEM item{};
        item.cbSize = kOptItemSize;
        item.DMPubID = c.dmPubId;
        item.pSel = text.data();
        EXPECT_EQ(callback(CPSUICB_REASON_SEL_CHANGED, &item), c.action);
        // The name is moved within the same buffer and the string object keeps its old size, so
        // the comparison goes through c_str and stops at the first terminator.
        EXPECT_EQ(std::u16string(text.c_str()), c.after);
        EXPECT_EQ((item.Flags & OPTIF_CHANGED) != 0, c.action == CPSUICB_ACTION_OPTIF_CHANGED);
    }
    // A selection change without a current item, and a reason the plug-in does not act on, both
    // get the neutral answer.
    EXPECT_EQ(callback(CPSUICB_REASON_SEL_CHANGED, nullptr), CPSUICB_ACTION_NONE);
    EXPECT_EQ(callback(CPSUICB_REASON_KILLACTIVE), CPSUICB_ACTION_NONE);
}

TEST_F(ItemsTest, PrinterSheetHasOneEmptyItem) {
    ASSERT_EQ(plugin->CommonUIProp(OEMCUIP_PRNPROP, &param), S_OK);
    EXPECT_EQ(param.cOEMOptItems, 1u);
    OPTITEM item;
    // The pattern shows that name and selection are really set to null, not just found so.
    std::memset(&item, 0x5A, sizeof item);
    param.pOEMOptItems = &item;
    ASSERT_EQ(plugin->CommonUIProp(OEMCUIP_PRNPROP, &param), S_OK);
    EXPECT_EQ(item.cbSize, kOptItemSize);
    EXPECT_EQ(item.pName, nullptr);
    EXPECT_EQ(item.pSel, nullptr);
    ASSERT_NE(param.OEMCUIPCallback, nullptr);
    // This callback gets neither items nor a window, and the printer sheet's apply must answer
    // without them.
    CPSUICBPARAM cb{};
    cb.Reason = CPSUICB_REASON_APPLYNOW;
    EXPECT_EQ(param.OEMCUIPCallback(&cb, &param), CPSUICB_ACTION_NONE);
    // The same driver items were passed in, yet hiding belongs to the document sheet alone.
    for (const OPTITEM& d : driverItems)
        EXPECT_EQ(d.Flags, static_cast<DWORD>(OPTIF_CALLBACK));
}

TEST_F(ItemsTest, WrongModeOrMissingParameterIsRefused) {
    EXPECT_EQ(plugin->CommonUIProp(3, &param), E_FAIL);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // Resets the error code, so that the second check cannot pass on the value set by the first
    // call.
    SetLastError(kLastErrorSentinel);
    EXPECT_EQ(plugin->CommonUIProp(OEMCUIP_DOCPROP, nullptr), E_FAIL);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}
