// The dialog procedures of the document sheet's two pages. Each finds the
// page-data block in the lParam of its PROPSHEETPAGEW at WM_INITDIALOG and
// keeps it in the dialog's user data (DWLP_USER).
#pragma once

#include "PV_PropPageData.h"
#include "PV_SafeString.h"

#include <windows.h>
#include <winuser.h>

INT_PTR CALLBACK ConfigPageDlgProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK AboutPageDlgProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);

// The block a page keeps, or null before WM_INITDIALOG.
PropPageData* PageDataOf(HWND hDlg);
// WM_INITDIALOG: takes the block from the page record, keeps it in the
// dialog's user data and notes the dialog in it. Null without a record.
PropPageData* KeepPageData(HWND hDlg, LPARAM pageRecord);
// Shows a devmode text field in a control. The field may fill its whole
// width without a terminator (a merged devmode), so it is shown through a
// copy that always has one.
template <size_t N> void ShowDevmodeText(HWND hDlg, int control, const WCHAR (&field)[N]) {
    WCHAR text[N + 1];
    SafeCopyW(text, N + 1, field, __LINE__, __FILE__);
    SetDlgItemTextW(hDlg, control, text);
}
