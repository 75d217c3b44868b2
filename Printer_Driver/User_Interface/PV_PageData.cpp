/*
 * Ties a dialog to its page-data block through DWLP_USER: initialisation stores the pointer from
 * the page record, and later messages read it back from there.
 */
#include "PV_Pages.h"

#include <winuser.h>

PropPageData* PageDataOf(HWND hDlg) {
    return reinterpret_cast<PropPageData*>(GetWindowLongPtrW(hDlg, DWLP_USER));
}

PropPageData* KeepPageData(HWND hDlg, LPARAM pageRecord) {
    auto* page = reinterpret_cast<const PROPSHEETPAGEW*>(pageRecord);
    if (!page)
        return nullptr;
    auto* pData = reinterpret_cast<PropPageData*>(page->lParam);
    SetWindowLongPtrW(hDlg, DWLP_USER, reinterpret_cast<LONG_PTR>(pData));
    if (pData)
        pData->hDlg = hDlg;
    return pData;
}
