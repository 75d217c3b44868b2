// The "DICOM Configuration" page (template IDD_DICOM_CONFIG). For now it
// only keeps the sheet's page-data block; its controls are filled and
// applied by the page's own work, still to come.
#include "PV_Pages.h"

#include <winuser.h>

INT_PTR CALLBACK ConfigPageDlgProc(HWND hDlg, UINT message, WPARAM, LPARAM lParam) {
    if (message != WM_INITDIALOG)
        return FALSE;
    KeepPageData(hDlg, lParam);
    return TRUE;
}
