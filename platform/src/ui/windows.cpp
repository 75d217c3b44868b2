// Headless windows: the window table, dialogs built from templates, the
// controls a dialog holds (static, group box, edit, combo box, list box),
// the text and number functions over them, and the test side that types,
// chooses and dumps (vxplatform/ui.h).
#include "windows_internal.h"

#include <crt16.h>

#include "../state_internal.h"

#include <vxplatform/state.h>
#include <vxplatform/ui.h>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// ComboBox and DropList both come from the template class "ComboBox". The first has a field to
// type in, the second shows only its entries, and many messages treat them differently.
enum class Kind { Frame, Dialog, Static, GroupBox, Edit, ComboBox, DropList, ListBox };

constexpr UINT kDefaultTextLimit = 30000;

// One record serves each kind of window, so a field may mean nothing for some of them: items and
// curSel matter to lists, limit and the selection to edit fields, dlgProc to dialogs and frameProc
// to frames.
struct Window {
    Kind kind = Kind::Frame;
    HWND self = nullptr;
    HWND parent = nullptr;
    int id = 0;
    DWORD style = 0;
    std::u16string text;
    RECT rect{};
    int templateId = 0;
    std::vector<HWND> children;
    LONG_PTR msgResult = 0;
    LONG_PTR user = 0;
    LONG_PTR userData = 0;
    DLGPROC dlgProc = nullptr;
    vxui::WindowProc frameProc;
    bool enabled = true;
    // Control state.
    std::vector<std::u16string> items;
    // Index into items, or -1 for no selection. Code that inserts or removes entries has to move
    // it along.
    int curSel = -1;
    UINT limit = kDefaultTextLimit;
    DWORD selStart = 0;
    DWORD selEnd = 0;
    std::vector<int> tabStops;
    bool redraw = true;
};

// One lock for the whole table. It is re-entrant because a dialog procedure
// called under it sends messages of its own; procedures run on the caller's
// thread, as the system's run on the window's thread.
std::recursive_mutex g_lock;
// Owns the windows. A handle is the address of its Window but is used only as a key here, so a
// handle whose window has gone is simply not found instead of being followed.
std::map<HWND, std::unique_ptr<Window>> g_windows;
HWND g_focus = nullptr;

Window* find(HWND hwnd) {
    auto it = g_windows.find(hwnd);
    return it == g_windows.end() ? nullptr : it->second.get();
}

// The raw pointer is taken before the move, because afterwards the unique_ptr is empty. The window
// stays at that address until it is erased from the map.
HWND add(std::unique_ptr<Window> window) {
    HWND handle = window.get();
    window->self = handle;
    g_windows[handle] = std::move(window);
    return handle;
}

bool lessIgnoringCase(const std::u16string& a, const std::u16string& b) {
    return lstrcmpiW(a.c_str(), b.c_str()) < 0;
}

// Where a sorted list inserts a new entry: after every entry not above it.
size_t insertItem(Window& w, const std::u16string& text, bool sorted) {
    // Unsorted entries go to the end. In a sorted list upper_bound puts an equal entry after those
    // already there, so duplicates keep the order in which they came.
    size_t at = w.items.size();
    if (sorted)
        at = static_cast<size_t>(
            std::upper_bound(w.items.begin(), w.items.end(), text, lessIgnoringCase) -
            w.items.begin());
    w.items.insert(w.items.begin() + static_cast<std::ptrdiff_t>(at), text);
    // Keeps the same entry selected: with "a" and "c" and "c" selected, adding "b" at 1 moves
    // curSel from 1 to 2. The value -1 is never moved.
    if (w.curSel >= static_cast<int>(at))
        ++w.curSel;
    return at;
}

// Runs the parent's procedure before returning, and that procedure may destroy w. Callers must not
// touch the window afterwards without looking it up again.
void notifyParent(const Window& w, WORD code) {
    if (w.parent)
        SendMessageW(w.parent, WM_COMMAND, MAKEWPARAM(w.id, code),
                     reinterpret_cast<LPARAM>(w.self));
}

// size counts the terminator, the result does not: "hello" into a buffer of 4 stores "hel" and
// returns 3.
LRESULT copyText(const std::u16string& text, WPARAM size, LPARAM buffer) {
    auto* out = reinterpret_cast<WCHAR*>(buffer);
    if (!out || size == 0)
        return 0;
    size_t n = std::min<size_t>(text.size(), size - 1);
    std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), out);
    out[n] = 0;
    return static_cast<LRESULT>(n);
}

bool hasEditField(const Window& w) {
    return w.kind == Kind::Edit || w.kind == Kind::ComboBox;
}

// Brings both ends within the text and then into order. With four characters, 5 and 2 first become
// 4 and 2, then 2 and 4. VxUiType subtracts the start from the end and depends on this order.
void clampSelection(Window& w) {
    DWORD length = static_cast<DWORD>(w.text.size());
    w.selStart = std::min(w.selStart, length);
    w.selEnd = std::min(w.selEnd, length);
    if (w.selStart > w.selEnd)
        std::swap(w.selStart, w.selEnd);
}

// Keeps text and curSel in step, since the text of a chosen entry is what the control shows. An
// index out of range, -1 included, clears both and returns CB_ERR, so it doubles as the way to
// deselect. The parent is not told.
LRESULT setSelection(Window& w, int index) {
    if (index < 0 || index >= static_cast<int>(w.items.size())) {
        w.curSel = -1;
        w.text.clear();
        return CB_ERR;
    }
    w.curSel = index;
    w.text = w.items[static_cast<size_t>(index)];
    return index;
}

// The default text handling, shared by controls, by frames without a procedure and by dialogs
// whose procedure did not handle the message. A null text counts as empty.
LRESULT textMessage(Window& w, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SETTEXT: {
        auto* text = reinterpret_cast<const WCHAR*>(lParam);
        std::u16string value = text ? std::u16string(text) : std::u16string();
        if (w.kind == Kind::DropList) {
            // A drop-down list shows only its entries: the text selects one.
            for (size_t i = 0; i < w.items.size(); ++i)
                if (lstrcmpiW(w.items[i].c_str(), value.c_str()) == 0)
                    return setSelection(w, static_cast<int>(i)) >= 0;
            return CB_ERR;
        }
        w.text = value;
        w.selStart = w.selEnd = 0;
        // Comes last because the parent may destroy this window while handling it. Nothing after
        // this line reads w.
        if (w.kind == Kind::Edit)
            notifyParent(w, EN_CHANGE);
        return TRUE;
    }
    case WM_GETTEXT:
        return copyText(w.text, wParam, lParam);
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(w.text.size());
    default:
        return 0;
    }
}

// Handles the messages of all control kinds. CB_ and LB_ messages share cases where the work is
// the same, and CB_ERR serves both, being -1 like LB_ERR.
LRESULT controlMessage(Window& w, UINT message, WPARAM wParam, LPARAM lParam) {
    bool isCombo = w.kind == Kind::ComboBox || w.kind == Kind::DropList;
    bool isList = w.kind == Kind::ListBox;
    switch (message) {
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
        return textMessage(w, message, wParam, lParam);
    case WM_SETREDRAW:
        w.redraw = wParam != 0;
        return 0;
    case EM_LIMITTEXT:
    case CB_LIMITTEXT:
        // Lets through EM_LIMITTEXT for an edit and CB_LIMITTEXT for a combo box with a field. A
        // drop list passes the first test but fails the second, as it has nothing to type into.
        if ((message == EM_LIMITTEXT) != (w.kind == Kind::Edit) || (!hasEditField(w)))
            return isCombo ? CB_ERR : 0;
        // Zero asks for the largest limit. The limit holds for keys typed through VxUiType.
        // WM_SETTEXT may store a longer text, and text already there is not cut.
        w.limit = wParam ? static_cast<UINT>(std::min<WPARAM>(wParam, 0x7FFFFFFE)) : 0x7FFFFFFE;
        return message == CB_LIMITTEXT ? TRUE : 0;
    case EM_SETSEL:
        if (w.kind != Kind::Edit)
            return 0;
        w.selStart = static_cast<DWORD>(wParam);
        w.selEnd = static_cast<DWORD>(lParam);
        // A start of -1 puts the caret at the end with nothing selected. An end of -1 needs no
        // case of its own: as a DWORD it is huge, and clamping brings it to the text's length, so
        // 0 and -1 select everything.
        if (static_cast<LONG>(wParam) == -1)
            w.selStart = w.selEnd = static_cast<DWORD>(w.text.size());
        clampSelection(w);
        return 0;
    case CB_SETEDITSEL:
        if (w.kind != Kind::ComboBox)
            return CB_ERR;
        w.selStart = LOWORD(lParam);
        w.selEnd = HIWORD(lParam);
        clampSelection(w);
        return TRUE;
    case EM_GETSEL:
    case CB_GETEDITSEL:
        if (wParam)
            *reinterpret_cast<DWORD*>(wParam) = w.selStart;
        if (lParam)
            *reinterpret_cast<DWORD*>(lParam) = w.selEnd;
        // The packed result has 16 bits for each end. The two pointers receive the full values.
        return MAKELONG(w.selStart, w.selEnd);
    case CB_ADDSTRING:
    case LB_ADDSTRING: {
        if ((message == CB_ADDSTRING && !isCombo) || (message == LB_ADDSTRING && !isList) ||
            !lParam)
            return CB_ERR;
        // The sort flag is tested together with the kind, because the same style bits have other
        // meanings for other control classes.
        bool sorted = (isCombo && (w.style & CBS_SORT)) || (isList && (w.style & LBS_SORT));
        return static_cast<LRESULT>(insertItem(w, reinterpret_cast<const WCHAR*>(lParam), sorted));
    }
    case CB_DELETESTRING:
        if (!isCombo || wParam >= w.items.size())
            return CB_ERR;
        w.items.erase(w.items.begin() + static_cast<std::ptrdiff_t>(wParam));
        // Deleting the selected entry drops the selection, and deleting one before it shifts it
        // down: with curSel 3, removing entry 1 leaves 2.
        if (w.curSel == static_cast<int>(wParam))
            w.curSel = -1;
        else if (w.curSel > static_cast<int>(wParam))
            --w.curSel;
        return static_cast<LRESULT>(w.items.size());
    case CB_RESETCONTENT:
    case LB_RESETCONTENT:
        w.items.clear();
        w.curSel = -1;
        // A drop list's text repeats one of its entries, so it goes when they go. A combo box
        // keeps the text in its field.
        if (w.kind == Kind::DropList)
            w.text.clear();
        return CB_OKAY;
    case CB_GETCOUNT:
    case LB_GETCOUNT:
        return static_cast<LRESULT>(w.items.size());
    case CB_GETCURSEL:
        return isCombo ? w.curSel : CB_ERR;
    case CB_SETCURSEL:
        if (!isCombo)
            return CB_ERR;
        // Going through INT_PTR turns a WPARAM of -1 back into a negative index, which clears the
        // selection. No CBN_SELCHANGE is sent from here, only from VxUiChoose.
        return setSelection(w, static_cast<int>(static_cast<INT_PTR>(wParam)));
    case CB_GETLBTEXT:
    case LB_GETTEXT:
        if (wParam >= w.items.size() || !lParam)
            return CB_ERR;
        // The message carries no buffer size, so the whole entry is copied with its terminator.
        // The caller must have room for one character more than the matching length message
        // reports.
        return copyText(w.items[wParam], w.items[wParam].size() + 1, lParam);
    case CB_GETLBTEXTLEN:
    case LB_GETTEXTLEN:
        if (wParam >= w.items.size())
            return CB_ERR;
        return static_cast<LRESULT>(w.items[wParam].size());
    case LB_SETTABSTOPS: {
        if (!isList || !(w.style & LBS_USETABSTOPS))
            return FALSE;
        const int* stops = reinterpret_cast<const int*>(lParam);
        if (wParam && !stops)
            return FALSE;
        // A count of zero is accepted without an array and empties the list of stops. The values
        // are kept as given, for VxUiDump to print.
        w.tabStops.assign(stops, stops + wParam);
        return TRUE;
    }
    default:
        return 0;
    }
}

// Takes a window and its children out of the table, children first. After the last erase the
// Window is freed, so w must not be used past it.
void destroyTree(HWND hwnd) {
    Window* w = find(hwnd);
    if (!w)
        return;
    // The dialog procedure hears of WM_DESTROY while its controls still exist, so it can read
    // their last contents.
    if (w->kind == Kind::Dialog && w->dlgProc)
        w->dlgProc(hwnd, WM_DESTROY, 0, 0);
    // Works on a copy, because each child removes itself from this window's list as it goes, which
    // would upset a loop over the list itself.
    std::vector<HWND> children = w->children;
    for (HWND child : children)
        destroyTree(child);
    if (g_focus == hwnd)
        g_focus = nullptr;
    if (Window* parent = find(w->parent)) {
        auto& siblings = parent->children;
        // Keeps the parent's list free of dead handles. VxUiDump dereferences what it finds for
        // each child and relies on this.
        siblings.erase(std::remove(siblings.begin(), siblings.end(), hwnd), siblings.end());
    }
    g_windows.erase(hwnd);
}

bool number(const std::string& text, long long& value) {
    if (text.empty())
        return false;
    char* end = nullptr;
    // Base 0 lets the prefix decide: "16" and "0x10" are both 16, while "010" is octal and gives
    // 8. Trailing characters make the field invalid.
    value = std::strtoll(text.c_str(), &end, 0);
    return *end == 0;
}

// One control line of a template: ID CLASS X Y CX CY STYLE TEXT.
bool makeControl(const std::vector<std::string>& f, HWND dialog, std::unique_ptr<Window>& out) {
    // Filled in the order ID, X, Y, CX, CY, STYLE. The class in f[2] sits between the numbers,
    // which is why the indexes of f and v drift apart.
    long long v[6];
    if (f.size() != 9 || f[0] != "control" || !number(f[1], v[0]) || !number(f[3], v[1]) ||
        !number(f[4], v[2]) || !number(f[5], v[3]) || !number(f[6], v[4]) || !number(f[7], v[5]))
        return false;
    auto w = std::make_unique<Window>();
    const std::string& cls = f[2];
    w->style = static_cast<DWORD>(v[5]);
    if (cls == "Static")
        w->kind = Kind::Static;
    else if (cls == "Button" && (w->style & 0xF) == BS_GROUPBOX)
        w->kind = Kind::GroupBox;
    else if (cls == "Edit")
        w->kind = Kind::Edit;
    else if (cls == "ComboBox")
        w->kind = (w->style & 0x3) == CBS_DROPDOWNLIST ? Kind::DropList : Kind::ComboBox;
    else if (cls == "ListBox")
        w->kind = Kind::ListBox;
    else
        return false;
    w->id = static_cast<int>(v[0]);
    // The template gives a size, the RECT needs edges: X 10, Y 20, CX 100, CY 14 becomes left 10,
    // top 20, right 110, bottom 34.
    w->rect = {static_cast<LONG>(v[1]), static_cast<LONG>(v[2]), static_cast<LONG>(v[1] + v[3]),
               static_cast<LONG>(v[2] + v[4])};
    w->parent = dialog;
    // Lists and combo boxes start out empty whatever text their template line carries.
    if (w->kind != Kind::ComboBox && w->kind != Kind::DropList && w->kind != Kind::ListBox)
        w->text = VxPlatformFromUtf8(f[8]);
    w->enabled = !(w->style & WS_DISABLED);
    out = std::move(w);
    return true;
}

// These words appear in the output of VxUiDump, so changing one changes every dump that shows such
// a window.
const char* kindName(Kind kind) {
    switch (kind) {
    case Kind::Frame:
        return "frame";
    case Kind::Dialog:
        return "dialog";
    case Kind::Static:
        return "static";
    case Kind::GroupBox:
        return "groupbox";
    case Kind::Edit:
        return "edit";
    case Kind::ComboBox:
        return "combobox";
    case Kind::DropList:
        return "droplist";
    case Kind::ListBox:
        return "listbox";
    }
    return "?";
}

std::string quoted(const std::u16string& text) {
    return "\"" + vxstate::escapeText(VxPlatformToUtf8(text)) + "\"";
}

// Searches the direct children in template order and returns the first match. Where several
// controls share an ID, the later ones cannot be reached this way.
HWND dialogItem(HWND dialog, int id) {
    Window* d = find(dialog);
    if (!d)
        return nullptr;
    for (HWND child : d->children)
        if (Window* c = find(child); c && c->id == id)
            return child;
    return nullptr;
}

} // namespace

namespace vxui {

// A frame has no parent. With an empty proc it still works as a window that stores its title,
// since SendMessageW then answers the text messages itself.
HWND createFrame(const std::u16string& title, WindowProc proc) {
    return vxstate::noThrow<HWND>(nullptr, [&] {
        std::lock_guard<std::recursive_mutex> guard(g_lock);
        auto w = std::make_unique<Window>();
        w->kind = Kind::Frame;
        w->text = title;
        w->frameProc = std::move(proc);
        w->style = WS_POPUP | WS_CAPTION;
        return add(std::move(w));
    });
}

} // namespace vxui

// Routes a message by kind: to a frame's procedure, to a dialog's procedure with the text
// functions behind it, or to the control code. The lock is held throughout, so another thread
// waits until the procedure returns.
LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    Window* w = find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (w->kind == Kind::Frame) {
        // A copy is called, because the procedure may destroy its own frame, and the stored
        // function object would go with it while still running.
        vxui::WindowProc proc = w->frameProc;
        if (proc)
            return proc(hwnd, message, wParam, lParam);
        return message == WM_SETTEXT || message == WM_GETTEXT || message == WM_GETTEXTLENGTH
                   ? textMessage(*w, message, wParam, lParam)
                   : 0;
    }
    if (w->kind == Kind::Dialog) {
        INT_PTR handled = w->dlgProc ? w->dlgProc(hwnd, message, wParam, lParam) : FALSE;
        // For this message the procedure's own return value is the answer, because
        // CreateDialogParamW decides on the focus by it. For others it only says whether the
        // message was handled.
        if (message == WM_INITDIALOG)
            return handled;
        w = find(hwnd); // the procedure may have destroyed its dialog
        // A handled message answers with what the procedure stored under DWLP_MSGRESULT. Nothing
        // resets that value between messages, so an earlier one remains until it is overwritten.
        if (handled)
            return w ? w->msgResult : 0;
        if (w && (message == WM_SETTEXT || message == WM_GETTEXT || message == WM_GETTEXTLENGTH))
            return textMessage(*w, message, wParam, lParam);
        return 0;
    }
    return controlMessage(*w, message, wParam, lParam);
}

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    HWND item = dialogItem(dialog, id);
    return item ? SendMessageW(item, message, wParam, lParam) : 0;
}

HWND GetDlgItem(HWND dialog, int id) {
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    HWND item = dialogItem(dialog, id);
    // The error tells a missing control from a missing dialog, as both give a null handle.
    if (!item)
        SetLastError(find(dialog) ? ERROR_CONTROL_ID_NOT_FOUND : ERROR_INVALID_WINDOW_HANDLE);
    return item;
}

int GetDlgCtrlID(HWND hwnd) {
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    Window* w = find(hwnd);
    return w ? w->id : 0;
}

HWND GetParent(HWND hwnd) {
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    Window* w = find(hwnd);
    return w ? w->parent : nullptr;
}

BOOL IsWindow(HWND hwnd) {
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    return find(hwnd) != nullptr;
}

BOOL DestroyWindow(HWND hwnd) {
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    if (!find(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Destroying a control alone also works: destroyTree takes it off its dialog's list.
    destroyTree(hwnd);
    return TRUE;
}

HWND SetFocus(HWND hwnd) {
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    HWND old = g_focus;
    // Null is allowed and takes the focus away. An unknown handle leaves the focus where it was.
    // No focus messages are sent in either case.
    if (hwnd && !find(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    g_focus = hwnd;
    return old;
}

HWND GetFocus() {
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    return g_focus;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    Window* w = find(hwnd);
    if (!w)
        return FALSE;
    // Returns the state before the call, nonzero if the window was disabled. The flag stops
    // VxUiType and VxUiChoose, while messages from the program still get through.
    BOOL wasDisabled = !w->enabled;
    w->enabled = enable != FALSE;
    return wasDisabled;
}

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
    return vxstate::noThrow<BOOL>(FALSE, [&] {
        if (!IsWindow(hwnd)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        // The comparison with zero turns the CB_ERR of a drop list without such an entry into
        // FALSE.
        return SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) > 0 ? TRUE : FALSE;
    });
}

int GetWindowTextW(HWND hwnd, LPWSTR buffer, int size) {
    if (!buffer || size <= 0)
        return 0;
    // Set first because the send may write nothing, for instance when the window does not exist or
    // its procedure ignores the message. The caller then sees an empty string.
    buffer[0] = 0;
    return static_cast<int>(SendMessageW(hwnd, WM_GETTEXT, static_cast<WPARAM>(size),
                                         reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthW(HWND hwnd) {
    return static_cast<int>(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
    HWND item = GetDlgItem(dialog, id);
    return item ? SetWindowTextW(item, text) : FALSE;
}

UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int size) {
    if (!buffer || size <= 0)
        return 0;
    buffer[0] = 0;
    HWND item = GetDlgItem(dialog, id);
    return item ? static_cast<UINT>(GetWindowTextW(item, buffer, size)) : 0;
}

// The same bits read two ways: 0xFFFFFFFF is written as "-1" if signed and as "4294967295" if not.
// The longest result has 11 characters, so 16 are enough.
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
    char text[16];
    if (isSigned)
        std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
    else
        std::snprintf(text, sizeof text, "%u", value);
    std::u16string wide(text, text + std::strlen(text));
    return SetDlgItemTextW(dialog, id, wide.c_str());
}

// Reads optional blanks, a minus sign if signed, then digits up to the first other character, so
// "12 mm" gives 12. A failure returns 0, and only translated tells it from a real zero.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
    if (translated)
        *translated = FALSE;
    // The text is copied under the lock and parsed outside it. It is read from the window
    // directly, without a WM_GETTEXT.
    std::u16string text;
    {
        std::lock_guard<std::recursive_mutex> guard(g_lock);
        HWND item = dialogItem(dialog, id);
        Window* w = find(item);
        if (!w)
            return 0;
        text = w->text;
    }
    size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (isSigned && i < text.size() && text[i] == u'-') {
        negative = true;
        ++i;
    }
    uint64_t value = 0;
    size_t digits = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i, ++digits) {
        value = value * 10 + static_cast<uint64_t>(text[i] - u'0');
        // Tested after each digit, so value stays below 2^32 before the next multiplication and
        // the 64-bit product cannot overflow, however long the text is.
        if (value > 0xFFFFFFFFull)
            return 0;
    }
    if (digits == 0)
        return 0;
    // The negative range reaches one further: "-2147483648" is accepted, "2147483648" is not.
    if (isSigned && value > (negative ? 0x80000000ull : 0x7FFFFFFFull))
        return 0;
    if (translated)
        *translated = TRUE;
    // Subtracting from an unsigned zero gives the two's complement form without signed overflow:
    // "-5" returns 0xFFFFFFFB, which is -5 once cast to int.
    return negative ? static_cast<UINT>(0u - static_cast<UINT>(value)) : static_cast<UINT>(value);
}

LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    Window* w = find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    LONG_PTR* slot = nullptr;
    switch (index) {
    case DWLP_MSGRESULT:
        slot = &w->msgResult;
        break;
    case DWLP_USER:
        slot = &w->user;
        break;
    case GWLP_USERDATA:
        slot = &w->userData;
        break;
    // Handled apart because id is an int and a LONG_PTR pointer cannot refer to it. The new ID
    // counts at once for GetDlgItem and for notifications.
    case GWLP_ID: {
        LONG_PTR old = w->id;
        w->id = static_cast<int>(value);
        return old;
    }
    default:
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    LONG_PTR old = *slot;
    *slot = value;
    return old;
}

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) {
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    Window* w = find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    switch (index) {
    case DWLP_MSGRESULT:
        return w->msgResult;
    // The dialog procedure and the style can be read here, but SetWindowLongPtrW answers
    // ERROR_INVALID_INDEX for both.
    case DWLP_DLGPROC:
        return reinterpret_cast<LONG_PTR>(w->dlgProc);
    case DWLP_USER:
        return w->user;
    case GWLP_USERDATA:
        return w->userData;
    case GWLP_ID:
        return w->id;
    case GWL_STYLE:
        return static_cast<LONG_PTR>(w->style);
    default:
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
}

// Works in three stages: parse the template, enter the dialog and its controls into the table,
// then run the procedure's WM_INITDIALOG. Templates are found by number only; a name given as a
// string fails like a missing resource.
HWND CreateDialogParamW(HINSTANCE module, LPCWSTR templateName, HWND parent, DLGPROC procedure,
                        LPARAM init) {
    return vxstate::noThrow<HWND>(nullptr, [&]() -> HWND {
        const VxResourceEntry* entry =
            IS_INTRESOURCE(templateName)
                ? VxFindResource(module, "dialog",
                                 static_cast<int>(reinterpret_cast<ULONG_PTR>(templateName)))
                : nullptr;
        if (!entry) {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return nullptr;
        }
        const auto& f = entry->fields; // X Y CX CY STYLE FONT POINTS TITLE
        long long v[5];
        for (int i = 0; i < 5; ++i)
            if (!number(f[static_cast<size_t>(i)], v[i])) {
                SetLastError(ERROR_INVALID_DATA);
                return nullptr;
            }
        // Every control is built before anything enters the table, so a bad line ends the call
        // without leaving half a dialog behind. The dialog's handle does not exist yet, so the
        // parent is filled in later.
        std::vector<std::unique_ptr<Window>> controls;
        for (const auto& line : entry->lines) {
            std::unique_ptr<Window> control;
            if (!makeControl(line, nullptr, control)) {
                SetLastError(ERROR_INVALID_DATA);
                return nullptr;
            }
            controls.push_back(std::move(control));
        }

        HWND dialog = nullptr;
        HWND firstTab = nullptr;
        {
            std::lock_guard<std::recursive_mutex> guard(g_lock);
            auto d = std::make_unique<Window>();
            d->kind = Kind::Dialog;
            // An unknown parent is treated as none. The dialog records its parent but is not added
            // to that window's children.
            d->parent = find(parent) ? parent : nullptr;
            d->style = static_cast<DWORD>(v[4]);
            d->rect = {static_cast<LONG>(v[0]), static_cast<LONG>(v[1]),
                       static_cast<LONG>(v[0] + v[2]), static_cast<LONG>(v[1] + v[3])};
            d->text = VxPlatformFromUtf8(f[7]);
            d->templateId = entry->id;
            d->dlgProc = procedure;
            dialog = add(std::move(d));
            for (auto& control : controls) {
                control->parent = dialog;
                // Has to be read before the control is moved into the table on the next line.
                bool tab = (control->style & WS_TABSTOP) != 0;
                HWND handle = add(std::move(control));
                find(dialog)->children.push_back(handle);
                if (tab && !firstTab)
                    firstTab = handle;
            }
        }
        // Sent once all controls are in place, so the procedure can reach them. The first tab stop
        // gets the focus only if the procedure returns nonzero, and it is looked up again because
        // the procedure may have destroyed it.
        if (SendMessageW(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(firstTab), init) &&
            firstTab && IsWindow(firstTab))
            SetFocus(firstTab);
        return dialog;
    });
}

// Acts like a user who selects all the text and types over it, key by key, with a notification for
// each key accepted. Rejected keys are skipped silently, and the result is still true even if none
// got in.
bool VxUiType(HWND control, const std::u16string& text) {
    return vxstate::noThrow<bool>(false, [&] {
        std::lock_guard<std::recursive_mutex> guard(g_lock);
        Window* w = find(control);
        if (!w || !hasEditField(*w) || !w->enabled ||
            ((w->style & ES_READONLY) && w->kind == Kind::Edit))
            return false;
        WORD code = w->kind == Kind::Edit ? EN_CHANGE : CBN_EDITCHANGE;
        bool digitsOnly = w->kind == Kind::Edit && (w->style & ES_NUMBER);
        w->selStart = 0;
        w->selEnd = static_cast<DWORD>(w->text.size());
        // With nothing to type, the loop below would leave the old text, so clearing it is a step
        // of its own with a single notification.
        if (text.empty() && !w->text.empty()) {
            w->text.clear();
            w->selStart = w->selEnd = 0;
            notifyParent(*w, code);
        }
        for (char16_t key : text) {
            w = find(control); // a notification may have destroyed it
            if (!w)
                return false;
            // The handler of the previous notification may have shortened the text, which would
            // leave the selection past its end.
            clampSelection(*w);
            if (digitsOnly && (key < u'0' || key > u'9'))
                continue;
            // The length after this key, counting the selection as replaced. With limit 3, old
            // text "ab" and input "12345", the keys give lengths 1, 2 and 3, then 4 twice, so
            // "123" remains.
            size_t length = w->text.size() - (w->selEnd - w->selStart) + 1;
            if (length > w->limit)
                continue;
            w->text.replace(w->selStart, w->selEnd - w->selStart, 1, key);
            w->selStart = w->selEnd = w->selStart + 1;
            // Typed text no longer stands for the chosen entry, even where it happens to read the
            // same.
            if (w->kind == Kind::ComboBox)
                w->curSel = -1;
            notifyParent(*w, code);
        }
        return true;
    });
}

// Acts like a user picking an entry, so unlike CB_SETCURSEL it refuses a disabled control and
// tells the parent. List boxes are not covered.
bool VxUiChoose(HWND control, int index) {
    return vxstate::noThrow<bool>(false, [&] {
        std::lock_guard<std::recursive_mutex> guard(g_lock);
        Window* w = find(control);
        if (!w || (w->kind != Kind::ComboBox && w->kind != Kind::DropList) || !w->enabled ||
            index < 0 || index >= static_cast<int>(w->items.size()))
            return false;
        // Comes before the notification, so that the handler already reads the new selection and
        // text.
        setSelection(*w, index);
        notifyParent(*w, CBN_SELCHANGE);
        return true;
    });
}

// Prints one line for the window and one per child, in template order. Without a title of its own
// a control shows an empty string, and an unknown handle gives an empty result.
std::string VxUiDump(HWND dialog) {
    return vxstate::noThrow<std::string>(std::string(), [&] {
        std::lock_guard<std::recursive_mutex> guard(g_lock);
        Window* d = find(dialog);
        if (!d)
            return std::string();
        std::string out = std::string(kindName(d->kind)) + " " + std::to_string(d->templateId) +
                          " " + quoted(d->text) + "\n";
        for (HWND child : d->children) {
            const Window& c = *find(child);
            char head[48];
            std::snprintf(head, sizeof head, "  %-5s %-9s ",
                          c.id == -1 || c.id == 0xFFFF ? "-" : std::to_string(c.id).c_str(),
                          kindName(c.kind));
            out += head + quoted(c.text);
            if (c.kind == Kind::ComboBox || c.kind == Kind::DropList) {
                // The selection is printed even at -1. With "A" and "B" and the second chosen, the
                // line ends in sel=1 of "A" "B".
                out += " sel=" + std::to_string(c.curSel);
                if (!c.items.empty())
                    out += " of";
                for (const auto& item : c.items)
                    out += " " + quoted(item);
            }
            // Only a limit that differs from the default is shown, so most edit lines stay short.
            if (c.kind == Kind::Edit && c.limit != kDefaultTextLimit)
                out += " limit=" + std::to_string(c.limit);
            if (c.kind == Kind::ListBox) {
                // The first stop brings the label and later ones a comma: 20 and 40 give
                // tabs=20,40.
                for (size_t i = 0; i < c.tabStops.size(); ++i)
                    out += (i ? "," : " tabs=") + std::to_string(c.tabStops[i]);
                if (!c.redraw)
                    out += " noredraw";
            }
            if (!c.enabled)
                out += " disabled";
            if (g_focus == child)
                out += " focus";
            out += "\n";
            if (c.kind == Kind::ListBox)
                for (const auto& item : c.items)
                    out += "        row " + quoted(item) + "\n";
        }
        return out;
    });
}

// Counts frames, dialogs and controls alike, so a dialog with three controls adds four. A test can
// compare the number before and after to see whether windows were left over.
int VxUiLiveWindows() {
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    return static_cast<int>(g_windows.size());
}
