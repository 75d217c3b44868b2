// The document and printer sheets: the plug-in's pages of the document
// sheet ("DICOM Configuration", About) with their page-data block, and the
// printer sheet, to which the plug-in adds no page.
#pragma once

#include "PV_PropPageData.h"

#include <windows.h>
#include <printoem.h>

inline constexpr WCHAR kSheetTitle[] = u"OEM UI Page";

// One page of the table: its dialog template and procedure.
struct PropPageEntry {
    WORD templateId;
    DLGPROC dialogProc;
};
// The page table, in page order.
const PropPageEntry* PropPageTable();

// A null sheet information or a version other than PROPSHEETUI_INFO_VERSION:
// E_FAIL with ERROR_INVALID_PARAMETER, as is a null header for
// GET_INFO_HEADER or a null SETRESULT_INFO for SET_RESULT. Otherwise S_OK,
// and by the reason: INIT makes the block and adds the pages (result 1; a
// repeated INIT, the block already in UserData, adds nothing and gives 1),
// GET_INFO_HEADER titles the sheet "OEM UI Page" (1), DESTROY frees the
// block (1), SET_RESULT takes the result carried, GET_ICON gives 0, any
// other reason gives lParam.
HRESULT OEMDocumentPropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam);
// The same checks; INIT and DESTROY give 1 and add or free nothing.
HRESULT OEMDevicePropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam);

// Makes the zero-filled block, stores it in UserData and adds the pages.
// When the block cannot be allocated nothing happens (no pages).
void CreatePropPageData(PPROPSHEETUI_INFO pPSUIInfo);
// The two page records from the page table, lParam the block.
void FillPropSheetPages(PropPageData* pData);
// Frees the further block (when not null) and the block; a sheet without a
// block is left alone.
void DestroyPropPageData(PPROPSHEETUI_INFO pPSUIInfo);
