/*
 * Answers the reasons a property sheet host calls with, for the document and the device sheet.
 * Both entry points validate the sheet information, handle INIT and DESTROY themselves and leave
 * the other reasons to a shared helper. For the document sheet INIT allocates a block, parks it in
 * UserData and passes it to each page through lParam; DESTROY takes it back from UserData and
 * frees it, so the block has to outlive its pages.
 */
#include "PV_PropSheets.h"

#include "PV_Pages.h"
#include "PV_UiModule.h"
#include "resource.h"

#include <cstring>

namespace {

// Order matters: the index here is also the index into Pages and hPages, and the configuration
// page reports its result with hPages[0].
constexpr PropPageEntry kPropPageTable[kPropPageCount] = {
    {IDD_DICOM_CONFIG, ConfigPageDlgProc},
    {IDD_ABOUT, AboutPageDlgProc},
};

bool validSheet(PPROPSHEETUI_INFO pPSUIInfo) {
    if (pPSUIInfo && pPSUIInfo->Version == PROPSHEETUI_INFO_VERSION)
        return true;
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
}

// The reasons both sheets answer alike. False (with ERROR_INVALID_PARAMETER)
// for a missing record the reason needs.
bool commonReason(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam) {
    // A break means a needed record is missing and leads to the error code at the end; answered
    // reasons return from inside the switch.
    switch (pPSUIInfo->Reason) {
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
        auto* header = reinterpret_cast<PPROPSHEETUI_INFO_HEADER>(lParam);
        if (!header)
            break;
        header->pTitle = kSheetTitle;
        pPSUIInfo->Result = 1;
        return true;
    }
    case PROPSHEETUI_REASON_SET_RESULT: {
        auto* info = reinterpret_cast<PSETRESULT_INFO>(lParam);
        if (!info)
            break;
        pPSUIInfo->Result = static_cast<ULONG_PTR>(info->Result);
        return true;
    }
    case PROPSHEETUI_REASON_GET_ICON:
        pPSUIInfo->Result = 0;
        return true;
    default:
        pPSUIInfo->Result = static_cast<ULONG_PTR>(lParam);
        return true;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
}

} // namespace

const PropPageEntry* PropPageTable() {
    return kPropPageTable;
}

HRESULT OEMDocumentPropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam) {
    if (!validSheet(pPSUIInfo))
        return E_FAIL;
    switch (pPSUIInfo->Reason) {
    case PROPSHEETUI_REASON_INIT:
        // A repeated INIT finds the sheet set up: its block and pages stay.
        if (!pPSUIInfo->UserData)
            CreatePropPageData(pPSUIInfo);
        pPSUIInfo->Result = 1;
        return S_OK;
    case PROPSHEETUI_REASON_DESTROY:
        DestroyPropPageData(pPSUIInfo);
        pPSUIInfo->Result = 1;
        return S_OK;
    default:
        return commonReason(pPSUIInfo, lParam) ? S_OK : E_FAIL;
    }
}

HRESULT OEMDevicePropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam) {
    if (!validSheet(pPSUIInfo))
        return E_FAIL;
    switch (pPSUIInfo->Reason) {
    case PROPSHEETUI_REASON_INIT:
    case PROPSHEETUI_REASON_DESTROY:
        pPSUIInfo->Result = 1;
        return S_OK;
    default:
        return commonReason(pPSUIInfo, lParam) ? S_OK : E_FAIL;
    }
}

void CreatePropPageData(PPROPSHEETUI_INFO pPSUIInfo) {
    // GPTR gives fixed, zeroed memory, so the result is usable as a pointer and members not set
    // below, such as pExtra, start as null.
    auto* pData = static_cast<PropPageData*>(GlobalAlloc(GPTR, sizeof(PropPageData)));
    if (!pData)
        return;
    std::memcpy(pData->StartMarker, kPropPageDataStart, sizeof kPropPageDataStart);
    // The end marker has room for its 23 characters alone, so the size of the field is copied and
    // the terminator stays out.
    std::memcpy(pData->EndMarker, kPropPageDataEnd, sizeof pData->EndMarker);
    pData->pOemUiPsParam = reinterpret_cast<POEMUIPSPARAM>(pPSUIInfo->lParamInit);
    pData->pfnComPropSheet = pPSUIInfo->pfnComPropSheet;
    pData->hComPropSheet = pPSUIInfo->hComPropSheet;
    // Stored before the pages are added, so DESTROY can free the block even if there is no sheet
    // function and no page is added.
    pPSUIInfo->UserData = reinterpret_cast<ULONG_PTR>(pData);
    FillPropSheetPages(pData);
    if (!pData->pfnComPropSheet)
        return;
    for (size_t i = 0; i < kPropPageCount; ++i)
        pData->hPages[i] = reinterpret_cast<HANDLE>(
            pData->pfnComPropSheet(pData->hComPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW,
                                   reinterpret_cast<LPARAM>(&pData->Pages[i]), 0));
}

void FillPropSheetPages(PropPageData* pData) {
    for (size_t i = 0; i < kPropPageCount; ++i) {
        PROPSHEETPAGEW& page = pData->Pages[i];
        std::memset(&page, 0, sizeof page);
        page.dwSize = kPropSheetPageV2Size;
        page.dwFlags = PSP_DEFAULT;
        page.hInstance = UiModuleHandle();
        page.pszTemplate = MAKEINTRESOURCEW(kPropPageTable[i].templateId);
        page.pfnDlgProc = kPropPageTable[i].dialogProc;
        // KeepPageData reads this at WM_INITDIALOG; it is how a dialog finds the block.
        page.lParam = reinterpret_cast<LPARAM>(pData);
    }
}

void DestroyPropPageData(PPROPSHEETUI_INFO pPSUIInfo) {
    auto* pData = reinterpret_cast<PropPageData*>(pPSUIInfo->UserData);
    if (!pData)
        return;
    if (pData->pExtra)
        GlobalFree(pData->pExtra);
    GlobalFree(pData);
    // Cleared so that a second DESTROY finds nothing to free and a later INIT builds a new block.
    pPSUIInfo->UserData = 0;
}
