// The common property-sheet UI of the stand-in platform: option items and
// their types, the item callback's record, the sheet information that
// UniDrv hands to a plug-in's sheet methods, and the sheet functions.
#pragma once

#include <prsht.h>

// ---- option items ----------------------------------------------------------
typedef struct _OPTPARAM {
    WORD cbSize;
    BYTE Flags;
    BYTE Style;
    // The choice's text in a list; the session prints the one at index Sel.
    LPWSTR pData;
    // That size includes the terminator, so 260 leaves room for 259 characters.
    ULONG_PTR IconID; // for an edit box: the text buffer's size in characters
    LPARAM lParam;
    ULONG_PTR dwReserved[2];
} OPTPARAM, *POPTPARAM;
// With 8-byte pointers the first three fields take 4 bytes and 4 of padding, which puts pData at
// 8. A plug-in built against another layout would read the wrong fields, so a mismatch stops the
// build.
static_assert(sizeof(OPTPARAM) == 48 && offsetof(OPTPARAM, pData) == 8);

typedef struct _OPTTYPE {
    WORD cbSize;
    BYTE Type;
    BYTE Flags;
    // The number of entries at pOptParam, so a selection runs from 0 to Count - 1.
    WORD Count;
    WORD BegCtrlID;
    POPTPARAM pOptParam;
    WORD Style;
    WORD wReserved[3];
    ULONG_PTR dwReserved[3];
} OPTTYPE, *POPTTYPE;
static_assert(sizeof(OPTTYPE) == 48 && offsetof(OPTTYPE, pOptParam) == 8);

#define TVOT_2STATES 0
#define TVOT_3STATES 1
#define TVOT_UDARROW 2
#define TVOT_TRACKBAR 3
#define TVOT_SCROLLBAR 4
#define TVOT_LISTBOX 5
#define TVOT_COMBOBOX 6
// The one type whose item holds text in pSel; the session treats the others as an index in Sel.
#define TVOT_EDITBOX 7
#define TVOT_PUSHBUTTON 8
#define TVOT_CHKBOX 9

// One item of the option tree. Sel is a selection index; pSel a text (the
// edit-box form). On the 32-bit platform the record is 52 bytes; cbSize
// carries that figure, which names the form, whatever its size here.
typedef struct _OPTITEM {
    WORD cbSize;
    BYTE Level;
    BYTE DlgPageIdx;
    DWORD Flags;
    ULONG_PTR UserData;
    LPWSTR pName;
    // Both members share the same storage, so look at pOptType->Type before reading or writing
    // either.
    union {
        LONG Sel;
        LPWSTR pSel;
    };
    PVOID pExtChkBox;
    POPTTYPE pOptType;
    DWORD HelpIndex;
    BYTE DMPubID;
    BYTE UserItemID;
    WORD wReserved;
    PVOID pOIExt;
    ULONG_PTR dwReserved[3];
} OPTITEM, *POPTITEM;

// Goes into cbSize in place of sizeof, which is 88 here; the session turns away items that carry
// another figure.
inline constexpr WORD kOptItemSize = 52;
// Adds up as 48 bytes to the end of pOptType, 8 for the help index, ids and reserved word, 8 for
// pOIExt and 24 reserved: 88 in all.
static_assert(sizeof(OPTITEM) == 88);
static_assert(offsetof(OPTITEM, Flags) == 4);
static_assert(offsetof(OPTITEM, pName) == 16);
static_assert(offsetof(OPTITEM, Sel) == 24);
static_assert(offsetof(OPTITEM, pOptType) == 40);
static_assert(offsetof(OPTITEM, DMPubID) == 52);
static_assert(offsetof(OPTITEM, pOIExt) == 56);

// Each value is a separate bit, so flags are combined with | and tested with &.
#define OPTIF_COLLAPSE 0x00000001L
#define OPTIF_HIDE 0x00000002L
#define OPTIF_CALLBACK 0x00000004L
#define OPTIF_CHANGED 0x00000008L
#define OPTIF_CHANGEONCE 0x00000010L
#define OPTIF_DISABLED 0x00000020L
#define OPTIF_ECB_CHECKED 0x00000040L
#define OPTIF_EXT_HIDE 0x00000080L
#define OPTIF_EXT_DISABLED 0x00000100L

// Public-devmode ids of the items UniDrv makes; plug-in ids start above
// DMPUB_USER.
#define DMPUB_NONE 0
#define DMPUB_ORIENTATION 1
#define DMPUB_SCALE 2
#define DMPUB_COPIES_COLLATE 3
#define DMPUB_DEFSOURCE 4
#define DMPUB_PRINTQUALITY 5
#define DMPUB_COLOR 6
#define DMPUB_DUPLEX 7
#define DMPUB_TTOPTION 8
#define DMPUB_FORMNAME 9
#define DMPUB_ICMMETHOD 10
#define DMPUB_ICMINTENT 11
#define DMPUB_MEDIATYPE 12
#define DMPUB_DITHERTYPE 13
#define DMPUB_OUTPUTBIN 14
#define DMPUB_QUALITY 15
#define DMPUB_NUP 16
#define DMPUB_PAGEORDER 17
#define DMPUB_USER 100

// ---- item callback ---------------------------------------------------------
typedef struct _CPSUICBPARAM {
    WORD cbSize;
    WORD Reason;
    HWND hDlg;
    POPTITEM pOptItem;
    // Sixteen bits wide, so one callback can describe at most 65535 items.
    WORD cOptItem;
    WORD Flags;
    // Points into the pOptItem array for a changed item; the session passes null when it asks
    // about an apply.
    POPTITEM pCurItem;
    union {
        LONG OldSel;
        LPWSTR pOldSel;
    };
    ULONG_PTR UserData;
    ULONG_PTR Result;
} CPSUICBPARAM, *PCPSUICBPARAM;
static_assert(sizeof(CPSUICBPARAM) == 64);

// Goes into Reason and tells the callback why it was called; the session uses SEL_CHANGED after an
// item is set and APPLYNOW before an apply.
#define CPSUICB_REASON_SEL_CHANGED 0
#define CPSUICB_REASON_PUSHBUTTON 1
#define CPSUICB_REASON_ECB_CHANGED 2
#define CPSUICB_REASON_DLGPROC 3
#define CPSUICB_REASON_UNDO_CHANGES 4
#define CPSUICB_REASON_EXTPUSH 5
#define CPSUICB_REASON_APPLYNOW 6
#define CPSUICB_REASON_OPTITEM_SETFOCUS 7
#define CPSUICB_REASON_ITEMS_REVERTED 8
#define CPSUICB_REASON_ABOUT 9
#define CPSUICB_REASON_SETACTIVE 10
#define CPSUICB_REASON_KILLACTIVE 11

// The callback's answers. NO_APPLY_EXIT to an APPLYNOW call refuses the apply and keeps the sheet
// open.
#define CPSUICB_ACTION_NONE 0
#define CPSUICB_ACTION_OPTIF_CHANGED 1
#define CPSUICB_ACTION_REINIT_ITEMS 2
#define CPSUICB_ACTION_NO_APPLY_EXIT 3
#define CPSUICB_ACTION_ITEMS_APPLIED 4

// ---- sheet information -----------------------------------------------------
typedef LONG_PTR(CALLBACK* PFNCOMPROPSHEET)(HANDLE hComPropSheet, UINT function, LPARAM lParam1,
                                            LPARAM lParam2);

// One record accompanies a sheet through its life; the host changes Reason between calls and
// leaves UserData to the plug-in.
typedef struct _PROPSHEETUI_INFO {
    WORD cbSize;
    WORD Version;
    WORD Flags;
    WORD Reason;
    HANDLE hComPropSheet;
    PFNCOMPROPSHEET pfnComPropSheet;
    LPARAM lParamInit;
    ULONG_PTR UserData;
    ULONG_PTR Result;
} PROPSHEETUI_INFO, *PPROPSHEETUI_INFO;
static_assert(sizeof(PROPSHEETUI_INFO) == 48);
static_assert(offsetof(PROPSHEETUI_INFO, UserData) == 32);

typedef struct _PROPSHEETUI_INFO_HEADER {
    WORD cbSize;
    WORD Flags;
    // The plug-in fills this in on request and may leave it null, so check it before use.
    LPCWSTR pTitle;
    HWND hWndParent;
    HINSTANCE hInst;
    ULONG_PTR IconID;
} PROPSHEETUI_INFO_HEADER, *PPROPSHEETUI_INFO_HEADER;
static_assert(sizeof(PROPSHEETUI_INFO_HEADER) == 40);

typedef struct _SETRESULT_INFO {
    WORD cbSize;
    WORD wReserved;
    HANDLE hSetResult;
    LRESULT Result;
} SETRESULT_INFO, *PSETRESULT_INFO;
static_assert(sizeof(SETRESULT_INFO) == 24);

#define PROPSHEETUI_INFO_VERSION 0x0100

// The session sends INIT first, then GET_INFO_HEADER, and DESTROY once the sheet has closed;
// DESTROY follows only an INIT that succeeded.
#define PROPSHEETUI_REASON_INIT 0
#define PROPSHEETUI_REASON_GET_INFO_HEADER 1
#define PROPSHEETUI_REASON_DESTROY 2
#define PROPSHEETUI_REASON_SET_RESULT 3
#define PROPSHEETUI_REASON_GET_ICON 4

// Passed as the function argument of PFNCOMPROPSHEET; the meaning of its two LPARAMs depends on
// the code chosen.
#define CPSFUNC_ADD_HPROPSHEETPAGE 0
#define CPSFUNC_ADD_PROPSHEETPAGEW 1
#define CPSFUNC_GET_PAGECOUNT 8
#define CPSFUNC_SET_RESULT 9

#define CPSUI_CANCEL 0
#define CPSUI_OK 1
