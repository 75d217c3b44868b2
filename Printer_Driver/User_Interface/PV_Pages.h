// The dialog procedures of the document sheet's two pages. Each finds the
// page-data block in the lParam of its PROPSHEETPAGEW at WM_INITDIALOG and
// keeps it in the dialog's user data (DWLP_USER).
#pragma once

#include "PV_PropPageData.h"

#include <windows.h>
#include <winuser.h>

INT_PTR CALLBACK ConfigPageDlgProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK AboutPageDlgProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);

// The block a page keeps, or null before WM_INITDIALOG.
PropPageData* PageDataOf(HWND hDlg);
// WM_INITDIALOG: takes the block from the page record, keeps it in the
// dialog's user data and notes the dialog in it. Null without a record.
PropPageData* KeepPageData(HWND hDlg, LPARAM pageRecord);
