/*
 * Runs one property page over a private devmode reached through the page-data block kept in the
 * dialog. WM_INITDIALOG loads the lists and fills the controls; typing is corrected in the
 * controls and reported to the sheet; PSN_KILLACTIVE tests the density range; PSN_APPLY reads the
 * controls back into the devmode, tells the sheet and fills the page again. Edits therefore live
 * in the controls until apply writes them. List positions carry meaning, so the order in which
 * strings are added must agree with the index arithmetic of the show helpers and apply.
 */
#include "PV_ConfigPage.h"

#include "PV_Pages.h"
#include "PV_SafeString.h"
#include "PV_UiModule.h"
#include "resource.h"

#include <compstui.h>
#include <crt16.h>
#include <winnls.h>
#include <winsock.h>

#include <climits>
#include <cstdio>
#include <initializer_list>
#include <string>

namespace {

constexpr int kListTextLength = 260;
constexpr int kMessageLength = 256;
constexpr int kBorderTextLength = 260;
constexpr UINT kDensityDigits = 3;
// Three digits still admit 400 to 999, so the text limit alone does not hold this ceiling;
// checkDensityField cuts the rest.
constexpr UINT kDensityCeiling = 399;
constexpr int kAddressBytes = 32;
constexpr int kHostNameLength = 128;
constexpr int kDottedLength = 64;

// Null when the block or the sheet parameter is missing, and pOEMDM may itself be null, so callers
// test the result before using it.
DicomDevmode* devmodeOf(const PropPageData* pData) {
    if (!pData || !pData->pOemUiPsParam)
        return nullptr;
    return static_cast<DicomDevmode*>(pData->pOemUiPsParam->pOEMDM);
}

// In an unsorted list the index of a string is its place in ids: High, Medium, Low become 0, 1, 2,
// the numbers showPriority and apply reckon with.
void addStrings(HWND hDlg, int control, std::initializer_list<UINT> ids) {
    for (UINT id : ids) {
        WCHAR text[kListTextLength];
        LoadStringW(UiModuleHandle(), id, text, kListTextLength);
        SendDlgItemMessageW(hDlg, control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
}

// The leading decimal integer of a text (blanks, an optional sign, digits),
// held to the range of INT; false when there are no digits.
bool leadingInteger(const WCHAR* text, INT& value) {
    while (*text == u' ' || *text == u'\t')
        ++text;
    bool negative = *text == u'-';
    if (*text == u'-' || *text == u'+')
        ++text;
    // value is left untouched here, so a caller that goes on after false must have set it
    // beforehand.
    if (*text < u'0' || *text > u'9')
        return false;
    long long v = 0;
    // Once v has passed INT_MAX further digits are skipped, which keeps v far inside long long.
    // For 99999999999 the tenth digit makes 9999999999, the eleventh is ignored, and the clamp
    // below gives 2147483647. Text after the digits is ignored: "12abc" gives 12.
    for (; *text >= u'0' && *text <= u'9'; ++text)
        if (v <= INT_MAX)
            v = v * 10 + (*text - u'0');
    // The sign goes on before the clamp because INT_MIN has a magnitude one above INT_MAX.
    v = negative ? -v : v;
    value = static_cast<INT>(v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : v);
    return true;
}

// PSM_CHANGED goes to the page's parent, the sheet, which then enables its Apply button.
void markChanged(HWND hDlg, PropPageData* pData) {
    pData->Changed = 1;
    SendMessageW(GetParent(hDlg), PSM_CHANGED, reinterpret_cast<WPARAM>(hDlg), 0);
}

// The host name of the stored address, shown under "Network Name:".
void showNameOfAddress(HWND hDlg, const DicomDevmode* devmode) {
    WCHAR stored[sizeof(DicomDevmode::IP_Address) / sizeof(WCHAR) + 1];
    SafeCopyW(stored, std::size(stored), devmode->IP_Address, __LINE__, __FILE__);
    char address[kAddressBytes] = {};
    // Length -1 converts the terminator too, so an address that does not fit in 32 bytes with it
    // fails, and the name control keeps its text.
    if (WideCharToMultiByte(CP_ACP, WC_COMPOSITECHECK, stored, -1, address, kAddressBytes, nullptr,
                            nullptr) <= 0)
        return;
    address[kAddressBytes - 1] = 0;
    // inet_addr gives the address in network byte order, which is what gethostbyaddr expects, so
    // the four bytes are passed on unswapped.
    ULONG binary = inet_addr(address);
    // The hostent belongs to Winsock: it must not be freed, and the name has to be copied out
    // before the next lookup or WSACleanup.
    hostent* host = gethostbyaddr(reinterpret_cast<const char*>(&binary), 4, AF_INET);
    if (!host || !host->h_name)
        return;
    // A name too long for the field fails the conversion and shows nothing,
    // rather than an unterminated buffer.
    WCHAR name[kHostNameLength] = {};
    if (MultiByteToWideChar(CP_ACP, 0, host->h_name, -1, name, kHostNameLength) <= 0)
        return;
    name[kHostNameLength - 1] = 0;
    SetDlgItemTextW(hDlg, IDC_NETWORK_NAME, name);
}

// The first address of the stored host name, shown under "IP Address:".
void showAddressOfName(HWND hDlg, const DicomDevmode* devmode) {
    WCHAR stored[sizeof(DicomDevmode::Network_Printer_Name) / sizeof(WCHAR) + 1];
    SafeCopyW(stored, std::size(stored), devmode->Network_Printer_Name, __LINE__, __FILE__);
    char name[kHostNameLength] = {};
    if (WideCharToMultiByte(CP_ACP, 0, stored, -1, name, kHostNameLength, nullptr, nullptr) <= 0)
        return;
    name[kHostNameLength - 1] = 0;
    hostent* host = gethostbyname(name);
    if (!host || !host->h_addr_list || !host->h_addr_list[0] || host->h_length <= 0)
        return;
    std::string dotted;
    // The cast to unsigned char keeps high bytes positive: 0xC0 prints as 192, not -64. A
    // four-byte address makes at most 15 characters, well within kDottedLength.
    for (int i = 0; i < host->h_length; ++i) {
        char part[8];
        std::snprintf(part, sizeof part, "%d", static_cast<unsigned char>(host->h_addr_list[0][i]));
        dotted += part;
        if (i + 1 < host->h_length)
            dotted += '.';
    }
    WCHAR text[kDottedLength] = {};
    if (MultiByteToWideChar(CP_ACP, 0, dotted.c_str(), -1, text, kDottedLength) <= 0)
        return;
    text[kDottedLength - 1] = 0;
    SetDlgItemTextW(hDlg, IDC_IP_ADDRESS, text);
}

// Complements the choice in ConfigPageFill: with flag 1 the address is stored and the name is
// looked up, otherwise the reverse. Both helpers need Winsock started, so they are called between
// WSAStartup and WSACleanup.
void lookUpOtherAddressField(HWND hDlg, const DicomDevmode* devmode) {
    WSADATA data;
    if (WSAStartup(MAKEWORD(1, 1), &data) != 0)
        return; // no network service: nothing to look up, nothing to clean up
    if (devmode->IP_Address_Flag == 1)
        showNameOfAddress(hDlg, devmode);
    else
        showAddressOfName(hDlg, devmode);
    WSACleanup();
}

// The list runs from high to low while the stored number rises, so the entry is 2 minus the
// priority. A value outside 0 to 2, say 7, selects Medium, and a later apply then stores 1.
void showPriority(HWND hDlg, INT priority) {
    WPARAM entry = priority == 2 ? 0 : priority == 0 ? 2 : 1; // High, Medium, Low
    SendDlgItemMessageW(hDlg, IDC_PRINT_PRIORITY, CB_SETCURSEL, entry, 0);
}

// Inverse of readBorderDensity: -2 and -1 are the words at entries 0 and 1, and other values are
// shown as digits in the edit part. Another negative, such as -5, appears as 0.
void showBorderDensity(HWND hDlg, INT density) {
    if (density == -2 || density == -1) {
        SendDlgItemMessageW(hDlg, IDC_BORDER_DENSITY, CB_SETCURSEL, density == -2 ? 0 : 1, 0);
        return;
    }
    SetDlgItemInt(hDlg, IDC_BORDER_DENSITY, density < 0 ? 0u : static_cast<UINT>(density), FALSE);
}

// Replaces the text of a field whose value left the range, puts the caret
// where the user goes on typing, and beeps.
void correctField(HWND hDlg, int control, const WCHAR* text, UINT selectionMessage, WORD start,
                  WORD end) {
    // Setting an edit control's text raises EN_CHANGE again and re-enters ConfigPageCommand. The
    // nesting ends there because the new text is within range.
    SetDlgItemTextW(hDlg, control, text);
    // The messages pack the selection differently: CB_SETEDITSEL takes both ends in lParam,
    // EM_SETSEL takes the start in wParam and the end in lParam.
    if (selectionMessage == CB_SETEDITSEL)
        SendDlgItemMessageW(hDlg, control, CB_SETEDITSEL, 0, MAKELPARAM(start, end));
    else
        SendDlgItemMessageW(hDlg, control, EM_SETSEL, start, end);
    MessageBeep(MB_ICONEXCLAMATION);
}

// Typing 400 turns into 399 with the caret behind the last digit. Typing -5 turns into 0 with that
// digit selected, so the next key replaces it. A lone minus sign is no number yet and stays.
void checkBorderDensity(HWND hDlg) {
    WCHAR text[kBorderTextLength];
    GetDlgItemTextW(hDlg, IDC_BORDER_DENSITY, text, kBorderTextLength);
    INT value = 0;
    if (!leadingInteger(text, value))
        return; // no number: the user may be typing a word
    if (value > static_cast<INT>(kDensityCeiling))
        correctField(hDlg, IDC_BORDER_DENSITY, u"399", CB_SETEDITSEL, 3, 3);
    else if (value < 0)
        correctField(hDlg, IDC_BORDER_DENSITY, u"0", CB_SETEDITSEL, 0, 1);
}

// An empty field does not translate and is left alone, so the user can clear it and type anew.
void checkDensityField(HWND hDlg, int control) {
    BOOL translated = FALSE;
    UINT value = GetDlgItemInt(hDlg, control, &translated, FALSE);
    if (translated && value > kDensityCeiling)
        correctField(hDlg, control, u"399", EM_SETSEL, 3, 3);
}

// Picked and typed words take the same path: the text is compared, ignoring case, with the strings
// loaded for the list. Otherwise the leading number counts, and text without one gives 0.
INT readBorderDensity(HWND hDlg) {
    WCHAR text[kBorderTextLength];
    WCHAR black[kListTextLength];
    WCHAR white[kListTextLength];
    GetDlgItemTextW(hDlg, IDC_BORDER_DENSITY, text, kBorderTextLength);
    LoadStringW(UiModuleHandle(), IDS_BLACK, black, kListTextLength);
    LoadStringW(UiModuleHandle(), IDS_WHITE, white, kListTextLength);
    if (_wcsicmp(text, black) == 0)
        return -2;
    if (_wcsicmp(text, white) == 0)
        return -1;
    INT value = 0;
    return leadingInteger(text, value) ? value : 0;
}

// The devmode is written before the sheet is told CPSUI_OK, and the page is filled last, so the
// user sees the values as stored: a border text of "12abc" comes back as 12.
void apply(HWND hDlg, PropPageData* pData) {
    SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, PSNRET_NOERROR);
    pData->Applied = 1;
    DicomDevmode* devmode = devmodeOf(pData);
    if (devmode) {
        // With no translation flag asked for, an empty density field reads as 0 and is stored so.
        devmode->Max_Density =
            static_cast<SHORT>(GetDlgItemInt(hDlg, IDC_MAX_DENSITY, nullptr, FALSE));
        devmode->Min_Density =
            static_cast<SHORT>(GetDlgItemInt(hDlg, IDC_MIN_DENSITY, nullptr, FALSE));
        LRESULT magnification = SendDlgItemMessageW(hDlg, IDC_MAGNIFICATION, CB_GETCURSEL, 0, 0);
        // The list index is the stored type. CB_ERR means nothing is selected, as after an unknown
        // stored value, which is thereby kept.
        if (magnification != CB_ERR)
            devmode->Magnification_Type = static_cast<INT>(magnification);
        LRESULT priority = SendDlgItemMessageW(hDlg, IDC_PRINT_PRIORITY, CB_GETCURSEL, 0, 0);
        if (priority >= 0 && priority <= 2)
            devmode->Print_Priority = static_cast<INT>(2 - priority); // High 2, Medium 1, Low 0
        devmode->Border_Density = readBorderDensity(hDlg);
    }
    // The handle at index 0 is this page's, since it stands first in the page table.
    if (pData->pfnComPropSheet)
        pData->pfnComPropSheet(pData->hComPropSheet, CPSFUNC_SET_RESULT,
                               reinterpret_cast<LPARAM>(pData->hPages[0]), CPSUI_OK);
    pData->Changed = 0;
    ConfigPageFill(hDlg, devmode);
}

} // namespace

INT_PTR CALLBACK ConfigPageDlgProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        return ConfigPageInit(hDlg, lParam);
    case WM_COMMAND:
        ConfigPageCommand(hDlg, wParam, lParam);
        return TRUE;
    case WM_NOTIFY:
        // The answer to a notification travels in DWLP_MSGRESULT; the TRUE returned next tells the
        // dialog manager that it was set.
        ConfigPageNotify(hDlg, lParam);
        return TRUE;
    case WM_HELP:
    case WM_CONTEXTMENU:
        return TRUE;
    default:
        return FALSE;
    }
}

// The lists must be loaded before the fill, because CB_SETCURSEL can select only entries that
// exist. A missing block is tolerated: devmodeOf then gives null and the controls stay unfilled.
BOOL ConfigPageInit(HWND hDlg, LPARAM pageRecord) {
    PropPageData* pData = KeepPageData(hDlg, pageRecord);
    addStrings(hDlg, IDC_PRINT_PRIORITY,
               {IDS_PRIORITY_HIGH, IDS_PRIORITY_MEDIUM, IDS_PRIORITY_LOW});
    // "None" (IDS_MAG_NONE) stays in the string table: it is not offered.
    addStrings(hDlg, IDC_MAGNIFICATION, {IDS_MAG_BILINEAR, IDS_MAG_CUBIC, IDS_MAG_REPLICATE});
    addStrings(hDlg, IDC_BORDER_DENSITY, {IDS_BLACK, IDS_WHITE});
    // EM_LIMITTEXT restricts what the user enters, not text set by the program.
    SendDlgItemMessageW(hDlg, IDC_MIN_DENSITY, EM_LIMITTEXT, kDensityDigits, 0);
    SendDlgItemMessageW(hDlg, IDC_MAX_DENSITY, EM_LIMITTEXT, kDensityDigits, 0);
    ConfigPageFill(hDlg, devmodeOf(pData));
    return TRUE;
}

void ConfigPageFill(HWND hDlg, const DicomDevmode* devmode) {
    if (!devmode)
        return;
    ShowDevmodeText(hDlg, IDC_DRIVER_AE_TITLE, devmode->Driver_AE_Title);
    ShowDevmodeText(hDlg, IDC_IMPLEMENTATION_UID, devmode->Implementation_UID);
    ShowDevmodeText(hDlg, IDC_IMPLEMENTATION_NAME, devmode->Implementation_Name);
    ShowDevmodeText(hDlg, IDC_PRINTER_AE_TITLE, devmode->Printer_AE_Title);
    ShowDevmodeText(hDlg, IDC_PORT_NUMBER, devmode->Port_Number);
    if (devmode->IP_Address_Flag == 1)
        ShowDevmodeText(hDlg, IDC_IP_ADDRESS, devmode->IP_Address);
    else
        ShowDevmodeText(hDlg, IDC_NETWORK_NAME, devmode->Network_Printer_Name);
    lookUpOtherAddressField(hDlg, devmode);
    showPriority(hDlg, devmode->Print_Priority);
    INT magnification = devmode->Magnification_Type;
    // Any other value asks for entry 3, which does not exist: no selection.
    SendDlgItemMessageW(hDlg, IDC_MAGNIFICATION, CB_SETCURSEL,
                        magnification >= 0 && magnification <= 2 ? magnification : 3, 0);
    showBorderDensity(hDlg, devmode->Border_Density);
    SetDlgItemInt(hDlg, IDC_MIN_DENSITY, static_cast<UINT>(devmode->Min_Density), FALSE);
    SetDlgItemInt(hDlg, IDC_MAX_DENSITY, static_cast<UINT>(devmode->Max_Density), FALSE);
    SetFocus(GetDlgItem(hDlg, IDC_PRINT_PRIORITY));
}

// The notification code decides, and the correction comes before the page is marked changed. Codes
// not listed, such as focus changes, return without marking it.
void ConfigPageCommand(HWND hDlg, WPARAM wParam, LPARAM) {
    PropPageData* pData = PageDataOf(hDlg);
    if (!pData)
        return;
    int control = LOWORD(wParam);
    switch (HIWORD(wParam)) {
    case CBN_SELCHANGE:
        break;
    case CBN_EDITCHANGE:
        if (control == IDC_BORDER_DENSITY)
            checkBorderDensity(hDlg);
        break;
    case EN_CHANGE:
        if (control == IDC_MAX_DENSITY || control == IDC_MIN_DENSITY)
            checkDensityField(hDlg, control);
        break;
    default:
        return;
    }
    markChanged(hDlg, pData);
}

void ConfigPageNotify(HWND hDlg, LPARAM lParam) {
    PropPageData* pData = PageDataOf(hDlg);
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (!pData || !header)
        return;
    // The sheet reads the result of every notification the page answers;
    // without this one it would read what an earlier one left.
    SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, 0);
    switch (header->code) {
    case PSN_SETACTIVE:
        pData->hDlg = hDlg;
        break;
    // A nonzero result makes the sheet stay on this page. Empty fields read as 0, so two empty
    // ones are refused as well.
    case PSN_KILLACTIVE: {
        UINT min = GetDlgItemInt(hDlg, IDC_MIN_DENSITY, nullptr, FALSE);
        UINT max = GetDlgItemInt(hDlg, IDC_MAX_DENSITY, nullptr, FALSE);
        SetWindowLongPtrW(hDlg, DWLP_MSGRESULT,
                          CheckDensityRange(hDlg, pData, static_cast<INT>(min),
                                            static_cast<INT>(max), IDS_DENSITY_RANGE));
        break;
    }
    case PSN_APPLY:
        apply(hDlg, pData);
        break;
    default:
        break;
    }
}

BOOL CheckDensityRange(HWND hDlg, const PropPageData* pData, INT min, INT max, UINT stringId) {
    // Equal values are refused too: 20 and 300 pass, 300 and 300 bring up the message.
    if (min < max)
        return FALSE;
    WCHAR text[kMessageLength];
    LoadStringW(UiModuleHandle(), stringId, text, kMessageLength);
    // With a null caption MessageBoxW uses its default title.
    LPCWSTR caption = pData && pData->pOemUiPsParam ? pData->pOemUiPsParam->pPrinterName : nullptr;
    MessageBoxW(hDlg, text, caption, MB_OK);
    return TRUE;
}
