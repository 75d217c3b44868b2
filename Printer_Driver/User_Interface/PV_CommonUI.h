// The option items of the document and printer sheets: the plug-in's two
// P-LUT items (switch and file) with their callback, the UniDrv document
// options it hides, and the printer sheet's one item.
#pragma once

#include <windows.h>
#include <printoem.h>

// The public-devmode id of an item whose text selection is cut to its file
// name on selection change. The plug-in's own items do not carry it.
inline constexpr BYTE kPlutFileDMPubID = DMPUB_USER + 1;
inline constexpr DWORD kHiddenItemFlags =
    OPTIF_HIDE | OPTIF_DISABLED | OPTIF_EXT_HIDE | OPTIF_EXT_DISABLED;
inline constexpr DWORD kDocumentItemCount = 2;
inline constexpr DWORD kPrinterItemCount = 1;

// OEMCUIP_DOCPROP: InitDocumentItems; OEMCUIP_PRNPROP: InitPrinterItems.
// Another mode or a null parameter: E_FAIL with ERROR_INVALID_PARAMETER.
HRESULT OEMCommonUIProp(DWORD dwMode, POEMCUIPPARAM pOemCUIPParam);

// A null item array asks for the count (2). Otherwise the callback is set,
// the items are zeroed and then shown from the devmode (switch: Sel 0 when
// Apply_PLUT is 1, else 1; file: PLUT_File in a 260-character text from
// the sheet's heap), and UniDrv's colour, ICM method, ICM intent and
// pages-per-sheet items are hidden.
HRESULT InitDocumentItems(POEMCUIPPARAM pOemCUIPParam);
// Every item all zeros with cbSize kOptItemSize and DMPUB_NONE.
void InitOptItems(POPTITEM pOptItems, DWORD dwOptItems);
// Flags |= kHiddenItemFlags, name and option type null, for the driver
// items of DMPUB_COLOR, DMPUB_ICMMETHOD, DMPUB_ICMINTENT and DMPUB_NUP.
void HideUnidrvDocItems(POEMCUIPPARAM pOemCUIPParam);
// A null item array asks for the count (1); else callback and zeroed items.
HRESULT InitPrinterItems(POEMCUIPPARAM pOemCUIPParam);

// SEL_CHANGED: PlutItemChanged; APPLYNOW: ApplyPlutItem; else NONE.
LONG APIENTRY DocumentItemCallback(PCPSUICBPARAM pCallbackParam, POEMCUIPPARAM pOemCUIPParam);
// An item of kPlutFileDMPubID has its text cut to name and extension in
// place, gets OPTIF_CHANGED and answers CPSUICB_ACTION_OPTIF_CHANGED; any
// other item: CPSUICB_ACTION_NONE.
LONG PlutItemChanged(PCPSUICBPARAM pCallbackParam);
// The switch on (Sel 0) with an empty path: warning box IDS_PLUT_REQUIRED
// owned by the sheet and CPSUICB_ACTION_NO_APPLY_EXIT, devmode untouched.
// Otherwise Apply_PLUT and PLUT_File (cut to 259 characters) are stored and
// the answer is CPSUICB_ACTION_NONE, as it is with fewer than two items.
LONG ApplyPlutItem(PCPSUICBPARAM pCallbackParam, POEMCUIPPARAM pOemCUIPParam);
LONG APIENTRY PrinterItemCallback(PCPSUICBPARAM pCallbackParam, POEMCUIPPARAM pOemCUIPParam);
