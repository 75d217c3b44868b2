/*
 * Supplies the plug-in's option items to the driver's document and printer sheets and stores the
 * user's choices in the private devmode. The host calls OEMCommonUIProp first without an item
 * array, to learn the count, and then with one to be filled. The fill installs a callback, through
 * which selection changes and the final apply come back. Display and apply must agree on positions
 * and values: item 0 is the switch, item 1 the file, and Sel 0 means yes.
 */
#include "PV_CommonUI.h"

#include "PV_Devmode.h"
#include "PV_SafeString.h"
#include "PV_UiModule.h"
#include "resource.h"

#include <crt16.h>
#include <winuser.h>

#include <cstring>

namespace {

constexpr int kPlutRequiredLength = 260;
constexpr int kItemNameLength = 64;
constexpr int kChoiceLength = 32;

// What the switch item shows, allocated from the sheet's heap: its type,
// the two choices and the texts they point to.
struct SwitchItemData {
    // The item keeps pointers to this type, its parameters and its texts after the fill has
    // returned, so they sit together in one heap block instead of on the stack.
    OPTTYPE type;
    OPTPARAM params[2];
    WCHAR name[kItemNameLength];
    WCHAR yes[kChoiceLength];
    WCHAR no[kChoiceLength];
};

// What the file item shows: an edit box over a 260-character text.
struct FileItemData {
    OPTTYPE type;
    OPTPARAM params[2];
    WCHAR name[kItemNameLength];
    WCHAR path[MAX_PATH];
    WCHAR postfix[1];
};

// Zeroed memory makes each text an empty string until it is loaded and leaves unset pointers null.
// Nothing here frees the block; it belongs to the sheet's heap.
template <typename T> T* heapRecord(HANDLE heap) {
    return heap ? static_cast<T*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(T))) : nullptr;
}

void loadText(UINT id, WCHAR* buffer, int size) {
    LoadStringW(UiModuleHandle(), id, buffer, size);
}

void setParam(OPTPARAM& param, LPWSTR text) {
    param.cbSize = sizeof(OPTPARAM);
    param.pData = text;
}

// Item 1: "Apply P-LUT to print jobs", Yes (0) or No (1).
void showSwitchItem(OPTITEM& item, HANDLE heap, const DicomDevmode* devmode) {
    // Only the value 1 shows Yes: 0, 2 or a missing devmode all give Sel 1, No. It is set before
    // the allocation, so that a failure there costs the item its texts but not its state.
    item.Sel = devmode && devmode->Apply_PLUT == 1 ? 0 : 1;
    auto* data = heapRecord<SwitchItemData>(heap);
    if (!data)
        return;
    loadText(IDS_APPLY_PLUT, data->name, kItemNameLength);
    loadText(IDS_YES, data->yes, kChoiceLength);
    loadText(IDS_NO, data->no, kChoiceLength);
    setParam(data->params[0], data->yes);
    setParam(data->params[1], data->no);
    data->type.cbSize = sizeof(OPTTYPE);
    data->type.Type = TVOT_2STATES;
    data->type.Count = 2;
    data->type.pOptParam = data->params;
    item.pName = data->name;
    item.pOptType = &data->type;
}

// Item 2: "File", the P-LUT path as an edit box's text.
void showFileItem(OPTITEM& item, HANDLE heap, const DicomDevmode* devmode) {
    auto* data = heapRecord<FileItemData>(heap);
    if (!data)
        return;
    loadText(IDS_PLUT_FILE, data->name, kItemNameLength);
    if (devmode)
        SafeCopyW(data->path, MAX_PATH, devmode->PLUT_File, __LINE__, __FILE__);
    setParam(data->params[0], nullptr);
    data->params[0].IconID = MAX_PATH;
    setParam(data->params[1], data->postfix);
    data->type.cbSize = sizeof(OPTTYPE);
    data->type.Type = TVOT_EDITBOX;
    data->type.Count = 2;
    data->type.pOptParam = data->params;
    item.pName = data->name;
    // The sheet edits this buffer directly, and ApplyPlutItem later reads the path through the
    // same pointer. If the allocation failed, pSel is still null from InitOptItems.
    item.pSel = data->path;
    item.pOptType = &data->type;
}

bool hiddenOption(BYTE dmPubId) {
    return dmPubId == DMPUB_COLOR || dmPubId == DMPUB_ICMMETHOD || dmPubId == DMPUB_ICMINTENT ||
           dmPubId == DMPUB_NUP;
}

} // namespace

HRESULT OEMCommonUIProp(DWORD dwMode, POEMCUIPPARAM pOemCUIPParam) {
    if (pOemCUIPParam) {
        if (dwMode == OEMCUIP_DOCPROP)
            return InitDocumentItems(pOemCUIPParam);
        if (dwMode == OEMCUIP_PRNPROP)
            return InitPrinterItems(pOemCUIPParam);
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return E_FAIL;
}

HRESULT InitDocumentItems(POEMCUIPPARAM pOemCUIPParam) {
    // Counting call: nothing but the count is set, because there are no items yet to fill.
    if (!pOemCUIPParam->pOEMOptItems) {
        pOemCUIPParam->cOEMOptItems = kDocumentItemCount;
        return S_OK;
    }
    pOemCUIPParam->OEMCUIPCallback = DocumentItemCallback;
    InitOptItems(pOemCUIPParam->pOEMOptItems, pOemCUIPParam->cOEMOptItems);
    // Items left as created (switch on, no path) would refuse every apply.
    const auto* devmode = static_cast<const DicomDevmode*>(pOemCUIPParam->pOEMDM);
    // The array's length comes from the caller, so each item is filled only when its place exists.
    if (pOemCUIPParam->cOEMOptItems >= 1)
        showSwitchItem(pOemCUIPParam->pOEMOptItems[0], pOemCUIPParam->hOEMHeap, devmode);
    if (pOemCUIPParam->cOEMOptItems >= 2)
        showFileItem(pOemCUIPParam->pOEMOptItems[1], pOemCUIPParam->hOEMHeap, devmode);
    HideUnidrvDocItems(pOemCUIPParam);
    return S_OK;
}

void InitOptItems(POPTITEM pOptItems, DWORD dwOptItems) {
    for (DWORD i = 0; pOptItems && i < dwOptItems; ++i) {
        std::memset(&pOptItems[i], 0, sizeof(OPTITEM));
        // DMPUB_NONE ties the item to no public devmode field. A zero id left by the memset would
        // not say that.
        pOptItems[i].cbSize = kOptItemSize;
        pOptItems[i].DMPubID = DMPUB_NONE;
    }
}

void HideUnidrvDocItems(POEMCUIPPARAM pOemCUIPParam) {
    POPTITEM items = pOemCUIPParam->pDrvOptItems;
    for (DWORD i = 0; items && i < pOemCUIPParam->cDrvOptItems; ++i) {
        if (!hiddenOption(items[i].DMPubID))
            continue;
        // The flags are added, so those the driver set remain. The item itself stays in the array,
        // which keeps the driver's count and positions valid.
        items[i].Flags |= kHiddenItemFlags;
        items[i].pName = nullptr;
        items[i].pOptType = nullptr;
    }
}

HRESULT InitPrinterItems(POEMCUIPPARAM pOemCUIPParam) {
    if (!pOemCUIPParam->pOEMOptItems) {
        pOemCUIPParam->cOEMOptItems = kPrinterItemCount;
        return S_OK;
    }
    pOemCUIPParam->OEMCUIPCallback = PrinterItemCallback;
    InitOptItems(pOemCUIPParam->pOEMOptItems, pOemCUIPParam->cOEMOptItems);
    return S_OK;
}

LONG APIENTRY DocumentItemCallback(PCPSUICBPARAM pCallbackParam, POEMCUIPPARAM pOemCUIPParam) {
    if (!pCallbackParam)
        return CPSUICB_ACTION_NONE;
    switch (pCallbackParam->Reason) {
    case CPSUICB_REASON_SEL_CHANGED:
        return PlutItemChanged(pCallbackParam);
    case CPSUICB_REASON_APPLYNOW:
        return ApplyPlutItem(pCallbackParam, pOemCUIPParam);
    default:
        return CPSUICB_ACTION_NONE;
    }
}

LONG PlutItemChanged(PCPSUICBPARAM pCallbackParam) {
    POPTITEM item = pCallbackParam->pCurItem;
    if (!item || item->DMPubID != kPlutFileDMPubID)
        return CPSUICB_ACTION_NONE;
    if (item->pSel) {
        WCHAR name[_MAX_FNAME];
        WCHAR extension[_MAX_EXT];
        // Splits C:\luts\film.lut into "film" and ".lut", the dot going with the extension.
        // Written back to back they give film.lut, with the terminator at index 8.
        _wsplitpath(item->pSel, nullptr, nullptr, name, extension);
        // Name and extension are never longer than the path they came from.
        size_t nameLength = wcslen(name);
        size_t extensionLength = wcslen(extension);
        std::memmove(item->pSel, name, nameLength * sizeof(WCHAR));
        std::memmove(item->pSel + nameLength, extension, extensionLength * sizeof(WCHAR));
        item->pSel[nameLength + extensionLength] = 0;
    }
    // Reached with a null text as well: the item is then marked as changed though there was
    // nothing to cut.
    item->Flags |= OPTIF_CHANGED;
    return CPSUICB_ACTION_OPTIF_CHANGED;
}

LONG ApplyPlutItem(PCPSUICBPARAM pCallbackParam, POEMCUIPPARAM pOemCUIPParam) {
    // Both positions are read below, so a shorter array is left alone and the apply goes ahead
    // without storing anything.
    if (!pOemCUIPParam || !pOemCUIPParam->pOEMOptItems || pOemCUIPParam->cOEMOptItems < 2)
        return CPSUICB_ACTION_NONE;
    const OPTITEM* items = pOemCUIPParam->pOEMOptItems;
    bool applyPlut = items[0].Sel == 0;
    // A null pSel, as after a failed allocation in showFileItem, counts as an empty path.
    const WCHAR* path = items[1].pSel ? items[1].pSel : u"";
    // Tested before the devmode is touched, so a refused apply leaves the old settings whole and
    // the sheet open for correction. With the switch off an empty path is accepted.
    if (applyPlut && path[0] == 0) {
        WCHAR text[kPlutRequiredLength] = {0};
        LoadStringW(UiModuleHandle(), IDS_PLUT_REQUIRED, text, kPlutRequiredLength);
        MessageBoxW(pCallbackParam->hDlg, text, pOemCUIPParam->pPrinterName,
                    MB_ICONWARNING | MB_OK);
        return CPSUICB_ACTION_NO_APPLY_EXIT;
    }
    auto* devmode = static_cast<DicomDevmode*>(pOemCUIPParam->pOEMDM);
    // This comes after the path test, so the warning appears even when there is no devmode to
    // store into.
    if (!devmode)
        return CPSUICB_ACTION_NONE;
    // The reverse of showSwitchItem: Sel 0 is stored as 1 and another selection as 0, so reopening
    // the sheet shows the same choice.
    devmode->Apply_PLUT = applyPlut ? 1 : 0;
    // The path is stored with the switch off too, so it is still there when the user turns the
    // switch on again.
    SafeCopyW(devmode->PLUT_File, MAX_PATH, path, __LINE__, __FILE__);
    return CPSUICB_ACTION_NONE;
}

LONG APIENTRY PrinterItemCallback(PCPSUICBPARAM, POEMCUIPPARAM) {
    // The printer item has nothing to store, so each reason gets the neutral answer.
    return CPSUICB_ACTION_NONE;
}
