// The "DICOM Configuration" page (template IDD_DICOM_CONFIG): the DICOM
// addressing shown read-only, the printer's address completed by a name or
// address lookup, and the five settings the user chooses, checked as they
// are typed and written into the private devmode when the sheet applies.
#pragma once

#include "PV_Devmode.h"
#include "PV_PropPageData.h"

#include <winuser.h>

// WM_INITDIALOG: keeps the block (from the page record in lParam), fills the
// three lists, limits the density fields to three digits and fills the page.
BOOL ConfigPageInit(HWND hDlg, LPARAM pageRecord);
// Shows the devmode in the controls, with the lookup of the address field
// the devmode does not name. A null devmode shows nothing.
void ConfigPageFill(HWND hDlg, const DicomDevmode* devmode);
// WM_COMMAND: corrects out-of-range typing at once (with a beep) and marks
// the page changed.
void ConfigPageCommand(HWND hDlg, WPARAM wParam, LPARAM lParam);
// WM_NOTIFY: keeps the page active while the density range is wrong and
// writes the five settings at PSN_APPLY.
void ConfigPageNotify(HWND hDlg, LPARAM lParam);
// TRUE when min is not below max (signed): string `stringId` was then shown
// in a message box owned by the page, captioned with the printer name.
BOOL CheckDensityRange(HWND hDlg, const PropPageData* pData, INT min, INT max, UINT stringId);
