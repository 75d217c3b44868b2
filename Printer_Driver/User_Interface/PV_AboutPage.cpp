/*
 * Shows the About page and reads the version texts on it from files' version resources.
 * WM_INITDIALOG leads to AboutPageInit, which fills in the devmode texts, the module's product
 * version and the component list; both kinds of version go through ReadFileVersionString. That
 * function locates the file and loads its information, and copyValue picks the value out of it.
 * Later notifications only keep the page data current and answer the property sheet.
 */
#include "PV_AboutPage.h"

#include "PV_Devmode.h"
#include "PV_Pages.h"
#include "PV_UiModule.h"
#include "resource.h"

#include <compstui.h>
#include <crt16.h>
#include <winspool.h>
#include <winver.h>

#include <cstring>

namespace {

constexpr int kTabStop = 155; // dialog template units
constexpr UINT kProductVersionLength = 16;
constexpr UINT kFileVersionLength = 64;
constexpr size_t kRowLength = 256;
constexpr size_t kSubBlockLength = 256;

struct Component {
    const WCHAR* file;
    BOOL inVersionFolder; // else handed to the version functions by bare name
};

constexpr Component kComponents[] = {
    {u"bridge.dll", FALSE},       {u"dcmport.dll", FALSE},    {u"dcmportui.dll", FALSE},
    {u"vxdicom_gdi.dll", TRUE},   {u"vxdicom_gpd.dll", TRUE}, {u"vxdicom_ui.dll", TRUE},
    {u"netAcse.dll", FALSE},      {u"netCoding.dll", FALSE},  {u"netComm.dll", FALSE},
    {u"netInterface.dll", FALSE}, {u"utilCore.dll", FALSE},   {u"utilWin.dll", FALSE},
    {u"netElement.dll", FALSE},   {u"baseLang.dll", FALSE},   {u"baseTypes.dll", FALSE},
    {u"netPrint.dll", FALSE},     {u"netQuery.dll", FALSE},   {u"netTypes.dll", FALSE},
};

// Appends the piece only when the whole of it fits: a path cut short would
// name another file.
void appendWhole(WCHAR (&path)[MAX_PATH], const WCHAR* piece) {
    size_t length = static_cast<size_t>(lstrlenW(path));
    size_t add = static_cast<size_t>(lstrlenW(piece));
    // The sum must stay below 260 to leave room for the terminator, which add + 1 copies along:
    // 250 + 9 characters fit, 250 + 10 leave the path as it was.
    if (length + add < MAX_PATH)
        std::memcpy(path + length, piece, (add + 1) * sizeof(WCHAR));
}

// Steps 5 to 7 of the reader, over the locked information.
void copyValue(const void* info, LPCWSTR valueName, LPWSTR out, UINT capacity) {
    void* table = nullptr;
    UINT tableBytes = 0;
    // Without a whole first entry there is no language and code page to
    // name the value by.
    if (!VerQueryValueW(info, u"\\VarFileInfo\\Translation", &table, &tableBytes) || !table ||
        tableBytes < 4)
        return;
    WORD translation[2];
    std::memcpy(translation, table, sizeof translation);
    WCHAR subBlock[kSubBlockLength];
    // The block is named by language and code page as four hex digits each, zeros included: 0x0409
    // and 0x04B0 with FileVersion give \StringFileInfo\040904B0\FileVersion.
    int written = _snwprintf(subBlock, kSubBlockLength, u"\\StringFileInfo\\%04X%04X\\%s",
                             translation[0], translation[1], valueName);
    // A negative result means the text was cut, and a result equal to the capacity means it has no
    // terminator. Neither may be used as a key.
    if (written < 0 || static_cast<size_t>(written) >= kSubBlockLength)
        return;
    void* value = nullptr;
    UINT characters = 0;
    if (!VerQueryValueW(info, subBlock, &value, &characters) || !value || characters == 0)
        return;
    const auto* text = static_cast<const WCHAR*>(value);
    UINT length = 0;
    // The reported count bounds the scan, so a value stored without a terminator is not read past
    // its end.
    while (length < characters && text[length])
        ++length;
    // A value is taken whole or not at all, because a shortened version would read as a different
    // one. With a capacity of 16, 15 characters fit and 16 leave out empty.
    if (length < capacity) {
        std::memcpy(out, text, length * sizeof(WCHAR));
        out[length] = 0;
    }
}

} // namespace

INT_PTR CALLBACK AboutPageDlgProc(HWND hDlg, UINT message, WPARAM, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        return AboutPageInit(hDlg, lParam);
    case WM_NOTIFY:
        AboutPageNotify(hDlg, lParam);
        return TRUE;
    // Claimed as handled although nothing is done, which keeps the dialog's default processing,
    // such as passing a help request to the parent, from running.
    case WM_COMMAND:
    case WM_HELP:
    case WM_CONTEXTMENU:
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL AboutPageInit(HWND hDlg, LPARAM pageRecord) {
    PropPageData* pData = KeepPageData(hDlg, pageRecord);
    INT stops[1] = {kTabStop};
    SendDlgItemMessageW(hDlg, IDC_COMPONENT_LIST, LB_SETTABSTOPS, 1,
                        reinterpret_cast<LPARAM>(stops));
    const auto* devmode = pData && pData->pOemUiPsParam
                              ? static_cast<const DicomDevmode*>(pData->pOemUiPsParam->pOEMDM)
                              : nullptr;
    // Without page data or a private devmode the model and manufacturer fields are left alone, and
    // the rest of the page is still filled.
    if (devmode) {
        ShowDevmodeText(hDlg, IDC_PRINTER_MODEL, devmode->Printer_Model);
        ShowDevmodeText(hDlg, IDC_MANUFACTURER, devmode->Manufacturer);
    }
    WCHAR ownPath[MAX_PATH] = {};
    WCHAR version[kProductVersionLength] = {};
    // If the module path cannot be had, version stays empty and the field is set to an empty text.
    if (GetModuleFileNameW(UiModuleHandle(), ownPath, MAX_PATH) > 0)
        ReadFileVersionString(ownPath, u"ProductVersion", FALSE, version, kProductVersionLength);
    SetDlgItemTextW(hDlg, IDC_DRIVER_VERSION, version);
    FillComponentList(GetDlgItem(hDlg, IDC_COMPONENT_LIST));
    return TRUE;
}

void FillComponentList(HWND list) {
    // Drawing is off while the rows are replaced, so the list does not repaint for each one. It
    // must be switched on again after the loop.
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    for (const Component& component : kComponents) {
        WCHAR version[kFileVersionLength];
        // A component without a readable version still gets its row, with nothing after the tab,
        // because the version buffer is set even on failure.
        ReadFileVersionString(component.file, u"FileVersion", component.inVersionFolder, version,
                              kFileVersionLength);
        WCHAR row[kRowLength];
        _snwprintf(row, kRowLength, u"%s\t%s", component.file, version);
        row[kRowLength - 1] = 0; // a longer row is cut
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row));
    }
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
}

void ReadFileVersionString(LPCWSTR fileName, LPCWSTR valueName, BOOL inVersionFolder, LPWSTR out,
                           UINT capacity) {
    if (!out || capacity == 0)
        return;
    // Emptied before anything can fail, so that each early return below leaves a valid empty
    // string.
    out[0] = 0;
    if (!fileName || !valueName)
        return;
    // The path starts empty: a failed directory query writes nothing usable,
    // and then the version-folder files have no version to show.
    WCHAR path[MAX_PATH] = {};
    const WCHAR* source = fileName;
    if (inVersionFolder) {
        DWORD needed = 0;
        // The null server and environment mean this machine and its current environment. The size
        // is passed in bytes, 520 for 260 characters.
        if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(path),
                                        sizeof path, &needed))
            return;
        path[MAX_PATH - 1] = 0;
        appendWhole(path, u"\\3\\");
        appendWhole(path, fileName);
        source = path;
    }
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeW(source, &handle);
    if (size == 0)
        return;
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    if (!memory)
        return;
    // Movable memory is only a handle until locked. The version functions return pointers into
    // this block, so copyValue must copy the text out before the unlock.
    if (void* info = GlobalLock(memory)) {
        if (GetFileVersionInfoW(source, handle, size, info))
            copyValue(info, valueName, out, capacity);
        GlobalUnlock(memory);
    }
    GlobalFree(memory);
}

void AboutPageNotify(HWND hDlg, LPARAM lParam) {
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
    case PSN_KILLACTIVE:
        // FALSE lets the page lose the activation; TRUE would hold the user on it.
        SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, FALSE);
        break;
    case PSN_APPLY:
        SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, PSNRET_NOERROR);
        pData->Applied = 1;
        // The apply has already been accepted at this point; without the callback only the
        // CPSUI_OK report is left out.
        if (pData->pfnComPropSheet)
            pData->pfnComPropSheet(pData->hComPropSheet, CPSFUNC_SET_RESULT,
                                   reinterpret_cast<LPARAM>(pData->hPages[1]), CPSUI_OK);
        break;
    default:
        break;
    }
}
