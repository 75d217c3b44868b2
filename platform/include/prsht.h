// Property-sheet pages of the stand-in platform: the page record a plug-in
// fills, the notification header and the property-sheet notifications. The
// sheet that hosts the pages is in vxplatform/ui.h.
#pragma once

#include <winuser.h>

typedef struct _PSP* HPROPSHEETPAGE;

struct _PROPSHEETPAGEW;
typedef UINT(CALLBACK* LPFNPSPCALLBACKW)(HWND hwnd, UINT message, struct _PROPSHEETPAGEW* page);

#define PSP_DEFAULT 0x00000000
#define PSP_DLGINDIRECT 0x00000001
#define PSP_USETITLE 0x00000008
#define PSP_USECALLBACK 0x00000080

// The page record in its version-2 form (header title and subtitle). On the
// 32-bit platform it is 48 bytes; dwSize carries that figure, which names the
// form, whatever the record's size on this build.
typedef struct _PROPSHEETPAGEW {
    DWORD dwSize;
    DWORD dwFlags;
    HINSTANCE hInstance;
    LPCWSTR pszTemplate; // a template id through MAKEINTRESOURCEW
    HANDLE hIcon;
    LPCWSTR pszTitle;
    DLGPROC pfnDlgProc;
    LPARAM lParam;
    LPFNPSPCALLBACKW pfnCallback;
    UINT* pcRefParent;
    LPCWSTR pszHeaderTitle;
    LPCWSTR pszHeaderSubTitle;
} PROPSHEETPAGEW, *LPPROPSHEETPAGEW;
typedef const PROPSHEETPAGEW* LPCPROPSHEETPAGEW;

inline constexpr DWORD kPropSheetPageV2Size = 48;
static_assert(sizeof(PROPSHEETPAGEW) == 88);
static_assert(offsetof(PROPSHEETPAGEW, pfnDlgProc) == 40);
static_assert(offsetof(PROPSHEETPAGEW, lParam) == 48);
static_assert(offsetof(PROPSHEETPAGEW, pszHeaderSubTitle) == 80);

// Notification header of WM_NOTIFY.
typedef struct tagNMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
} NMHDR, *LPNMHDR;
static_assert(sizeof(NMHDR) == 24);

typedef struct _PSHNOTIFY {
    NMHDR hdr;
    LPARAM lParam;
} PSHNOTIFY, *LPPSHNOTIFY;
static_assert(sizeof(PSHNOTIFY) == 32);

#define PSN_FIRST (0U - 200U)
#define PSN_SETACTIVE (PSN_FIRST - 0)
#define PSN_KILLACTIVE (PSN_FIRST - 1)
#define PSN_APPLY (PSN_FIRST - 2)
#define PSN_RESET (PSN_FIRST - 3)
#define PSN_HELP (PSN_FIRST - 5)

#define PSNRET_NOERROR 0
#define PSNRET_INVALID 1
#define PSNRET_INVALID_NOCHANGEPAGE 2

// Sent by a page to its sheet (the page's parent): the page has changes.
#define PSM_CHANGED (WM_USER + 104)
