// The About page (template IDD_ABOUT): printer model and manufacturer from
// the private devmode, the plug-in's own product version, and the file
// versions of the driver's components, read once when the page is made.
#pragma once

#include "PV_PropPageData.h"

#include <winuser.h>

// WM_INITDIALOG: keeps the block, sets the list's tab stop and fills the page.
BOOL AboutPageInit(HWND hDlg, LPARAM pageRecord);
// Empties the list box and adds one "name\tversion" row per component.
void FillComponentList(HWND list);
// The value `valueName` of the file's version information under its first
// translation, into out (capacity characters with the terminator). With
// inVersionFolder the file is read from "<driver directory>\3\"; otherwise
// the name is handed over as it stands. out is always set: empty when the
// file, its information, the translation or the value is missing, when the
// value does not fit, and when the driver directory is unknown.
void ReadFileVersionString(LPCWSTR fileName, LPCWSTR valueName, BOOL inVersionFolder, LPWSTR out,
                           UINT capacity);
// WM_NOTIFY: the page can always be left; PSN_APPLY reports CPSUI_OK.
void AboutPageNotify(HWND hDlg, LPARAM lParam);
