// The page-data block of a document sheet, shared by its two pages: made at
// PROPSHEETUI_REASON_INIT, freed at PROPSHEETUI_REASON_DESTROY. Allocated
// zero-filled from the global heap; the markers frame it for a reader of a
// memory dump and are never tested.
#pragma once

#include <windows.h>
#include <printoem.h>

inline constexpr char kPropPageDataStart[] = "***PropPageData: Start***";
inline constexpr char kPropPageDataEnd[] = "***PropPageData: End***";
inline constexpr size_t kPropPageCount = 2;

struct PropPageData {
    char StartMarker[28];                        // 25 characters, then zeros
    POEMUIPSPARAM pOemUiPsParam;                 // the sheet's initial parameter
    PFNCOMPROPSHEET pfnComPropSheet;             // the sheet's function
    HANDLE hComPropSheet;                        // the sheet handle
    PROPSHEETPAGEW Pages[kPropPageCount];        // in page order
    HANDLE hPages[kPropPageCount];               // as CPSFUNC_ADD_PROPSHEETPAGEW gave them
    HWND hDlg;                                   // the page last initialised or activated
    WCHAR Text[MAX_PATH];                        // empty when the block is made
    PVOID pExtra;                                // a further global block, null at first
    DWORD Applied;                               // 1 once a page applied
    BYTE Changed;                                // the configuration page has changes
    BYTE Padding[4];                             // puts the end marker at the very end
    char EndMarker[sizeof kPropPageDataEnd - 1]; // no terminator
};

static_assert(sizeof kPropPageDataStart - 1 == 25);
static_assert(sizeof(PropPageData::EndMarker) == 23);
static_assert(offsetof(PropPageData, pOemUiPsParam) == 32);
static_assert(offsetof(PropPageData, Pages) == 56);
static_assert(offsetof(PropPageData, hPages) == 56 + 2 * sizeof(PROPSHEETPAGEW));
static_assert(offsetof(PropPageData, EndMarker) + 23 == sizeof(PropPageData));
static_assert(sizeof(PropPageData) == 816);
