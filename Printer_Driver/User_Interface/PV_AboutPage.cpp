// The About page (template IDD_ABOUT). For now it only keeps the sheet's
// page-data block; its texts and component list are filled by the page's
// own work, still to come.
#include "PV_Pages.h"

#include <winuser.h>

INT_PTR CALLBACK AboutPageDlgProc(HWND hDlg, UINT message, WPARAM, LPARAM lParam) {
    if (message != WM_INITDIALOG)
        return FALSE;
    KeepPageData(hDlg, lParam);
    return TRUE;
}
