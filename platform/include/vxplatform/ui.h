// The stand-in's user-interface side as a program sees it: the resources of
// a module file, the headless dialogs (read, typed into, dumped as text),
// the message boxes and beeps that were shown, and the property-sheet host
// that plays the common property-sheet UI. Not a Windows header.
//
// Resources live in a section ".vxrsrc" of the module file (an ELF file
// here), so they can be read from files that are not loaded. The section is
// UTF-8 text, ended by a zero byte or by the end of the section:
//
//   vxrsrc 1                                 first line, the format version
//   # a comment                              blank lines and comments skipped
//   string ID LANG "text"                    one entry of the string table
//   dialog ID LANG X Y CX CY STYLE "FONT" POINTS "TITLE"
//   control ID CLASS X Y CX CY STYLE "TEXT"  the dialog's controls, in order
//   end                                      ends the dialog
//   KIND ID LANG FIELD...                    any other kind: a block whose
//   FIELD...                                 lines are kept as fields, up to
//   end                                      its "end" line
//
// Fields are separated by blanks. A quoted field takes \\, \", \n, \t and
// \xHH (one byte) escapes. Numbers are decimal, or hexadecimal after "0x";
// ID -1 is a control without id; LANG is the language id in hexadecimal
// (0409 for English, United States). CLASS is Static, Button, Edit,
// ComboBox or ListBox; X, Y, CX, CY are dialog units. Only "string" and
// "dialog" are read by the stand-in's own functions; other kinds (such as a
// version block) are there for the functions that read them.
#pragma once

#include <winuser.h>

#include <prsht.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// ---- resources -------------------------------------------------------------
struct VxResourceEntry {
    std::string kind; // "string", "dialog", or another block's kind
    int id = 0;
    int language = 0;
    std::vector<std::string> fields;             // the fields after ID and LANG
    std::vector<std::vector<std::string>> lines; // the block's lines (controls)
};

// Parses the section text. False with a message naming the line when it is
// malformed; entries then holds nothing.
VXPLATFORM_API bool VxParseResources(const std::string& text, std::vector<VxResourceEntry>& entries,
                                     std::string* error);
// Reads the ".vxrsrc" section of a file. False when the file cannot be read,
// is not an ELF file, has no such section or the section is malformed.
VXPLATFORM_API bool VxReadResourcesFromFile(const std::string& path,
                                            std::vector<VxResourceEntry>& entries);
// The first entry of that kind and id in the module's resources, or null.
// The entry lives as long as the process (the module's file is read once).
VXPLATFORM_API const VxResourceEntry* VxFindResource(HMODULE module, const std::string& kind,
                                                     int id);
// The module's file as a UTF-8 path; empty when the module is unknown.
VXPLATFORM_API std::string VxModulePath(HMODULE module);

// ---- headless dialogs ------------------------------------------------------
// What a user does: select the whole text of an edit control (or of a combo
// box's edit field) and type `text` key by key. Each key that the control
// takes sends EN_CHANGE (edit) or CBN_EDITCHANGE (combo box) to the parent;
// ES_NUMBER drops keys that are no digits, the text limit drops keys beyond
// it. False for a window that takes no typing.
VXPLATFORM_API bool VxUiType(HWND control, const std::u16string& text);
// What a user does: pick entry `index` of a combo box's list, which sends
// CBN_SELCHANGE to the parent. False for an index out of range or a window
// that is no combo box.
VXPLATFORM_API bool VxUiChoose(HWND control, int index);
// Text form of a dialog: its title, then one line per control in template
// order: id ("-" without one), kind, quoted text and the control's value
// (selection and entries of a list, the rows, tab stops and a redraw
// switched off of a list box, text limit).
VXPLATFORM_API std::string VxUiDump(HWND dialog);
// Number of windows not yet destroyed.
VXPLATFORM_API int VxUiLiveWindows();

struct VxUiMessageBox {
    HWND owner;
    std::u16string text;
    std::u16string caption;
    UINT type;
};
// The message boxes and beeps since the last call, oldest first; taking
// them empties the record.
VXPLATFORM_API std::vector<VxUiMessageBox> VxUiTakeMessageBoxes();
VXPLATFORM_API std::vector<UINT> VxUiTakeBeeps();

// Global memory blocks not yet freed.
VXPLATFORM_API long VxPlatformLiveGlobalBlocksForTesting();

// ---- property-sheet host ---------------------------------------------------
// Plays the common property-sheet UI for one sheet. Hand handle() and
// VxUiComPropSheet to the plug-in as hComPropSheet and pfnComPropSheet;
// CPSFUNC_ADD_PROPSHEETPAGEW then adds a page (its handle is the answer),
// CPSFUNC_SET_RESULT is recorded, CPSFUNC_GET_PAGECOUNT answers the count.
// A page's dialog is made on its first activation (WM_INITDIALOG with the
// sheet's copy of the page record as lParam) and gets PSN_SETACTIVE; leaving
// it sends PSN_KILLACTIVE, and a TRUE message result keeps it active.
class VXPLATFORM_API VxUiSheet final {
public:
    struct Result {
        HANDLE page;
        LRESULT result;
    };

    VxUiSheet();
    ~VxUiSheet(); // destroys the pages' dialogs
    VxUiSheet(const VxUiSheet&) = delete;
    VxUiSheet& operator=(const VxUiSheet&) = delete;

    HANDLE handle() const;
    // The sheet's own window: the parent of the pages, owner of the item
    // callback's message boxes; it takes PSM_CHANGED.
    HWND window() const;
    // The item callback's part of an apply: false stops the apply (the
    // sheet stays open and no page applies).
    void setApplyCheck(std::function<bool()> check);

    size_t pageCount() const;
    HANDLE pageHandle(size_t index) const;
    // The page's dialog, null until the page was first activated.
    HWND pageWindow(size_t index) const;
    // -1 before the first activation.
    int activePage() const;
    // Makes page `index` the active one. False when the index is out of
    // range, the page cannot be made, or the active page refuses to be left.
    bool activate(size_t index);
    // PSN_KILLACTIVE to the active page, the apply check, then PSN_APPLY to
    // every page made so far, in page order. False when stopped.
    bool apply();
    // apply(), then close() when it went through.
    bool ok();
    // PSN_RESET to the pages made so far, then close().
    void cancel();
    // Destroys the pages' dialogs; the sheet takes no more input.
    void close();
    bool closed() const;

    // Pages that sent PSM_CHANGED since the last apply, and the results the
    // pages reported through CPSFUNC_SET_RESULT.
    bool changed() const;
    const std::vector<Result>& results() const;

    struct State;

private:
    std::unique_ptr<State> m_state;
};

VXPLATFORM_API LONG_PTR CALLBACK VxUiComPropSheet(HANDLE sheet, UINT function, LPARAM lParam1,
                                                  LPARAM lParam2);
