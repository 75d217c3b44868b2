// The property-sheet host: plays the common property-sheet UI for one sheet
// (pages added through the sheet function, made on first activation, the
// notifications of activation, apply and cancel).
#include <vxplatform/ui.h>

#include "windows_internal.h"

#include "../state_internal.h"

#include <compstui.h>

namespace {

// Plays a property sheet without a user: callers add pages and results through VxUiComPropSheet,
// and the driving program activates, applies, cancels or closes through VxUiSheet. Both work on
// one State, whose address is the sheet's handle and is looked up in g_sheets before use. A page
// is held by pointer so that its address, which is its handle and holds the record given to
// WM_INITDIALOG, stays the same while the list grows. Its window is made on first activation, and
// a page without a window gets no notifications.
struct Page {
    PROPSHEETPAGEW record{}; // the sheet's copy, lParam of WM_INITDIALOG
    HWND window = nullptr;
};

} // namespace

struct VxUiSheet::State {
    HWND frame = nullptr;
    std::vector<std::unique_ptr<Page>> pages;
    int active = -1;
    bool changed = false;
    bool closed = false;
    std::function<bool()> applyCheck;
    std::vector<Result> results;

    // Sends a property-sheet notification to a page; its answer.
    LRESULT notify(const Page& page, UINT code) {
        PSHNOTIFY message{};
        message.hdr.hwndFrom = frame;
        message.hdr.idFrom = 0;
        message.hdr.code = code;
        return SendMessageW(page.window, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&message));
    }
    Page* find(HANDLE handle) {
        for (auto& page : pages)
            if (page.get() == handle)
                return page.get();
        return nullptr;
    }
};

namespace {
vxstate::HandleTable<VxUiSheet::State> g_sheets;
} // namespace

VxUiSheet::VxUiSheet() : m_state(std::make_unique<State>()) {
    State* state = m_state.get();
    // The frame's callback keeps a raw pointer to the state, so the destructor must destroy the
    // frame before the state goes.
    m_state->frame = vxui::createFrame(u"", [state](HWND, UINT message, WPARAM wParam, LPARAM) {
        if (message == PSM_CHANGED) {
            state->changed = true;
            return LRESULT(TRUE);
        }
        return LRESULT(0);
    });
    g_sheets.add(m_state.get());
}

VxUiSheet::~VxUiSheet() {
    // Out of the table first, so VxUiComPropSheet can no longer reach a sheet that is closing; the
    // pages then go before the frame that is their parent.
    g_sheets.remove(m_state.get());
    close();
    if (m_state->frame)
        DestroyWindow(m_state->frame);
}

HANDLE VxUiSheet::handle() const {
    return m_state.get();
}
HWND VxUiSheet::window() const {
    return m_state->frame;
}
void VxUiSheet::setApplyCheck(std::function<bool()> check) {
    m_state->applyCheck = std::move(check);
}
size_t VxUiSheet::pageCount() const {
    return m_state->pages.size();
}
HANDLE VxUiSheet::pageHandle(size_t index) const {
    return index < m_state->pages.size() ? m_state->pages[index].get() : nullptr;
}
HWND VxUiSheet::pageWindow(size_t index) const {
    return index < m_state->pages.size() ? m_state->pages[index]->window : nullptr;
}
int VxUiSheet::activePage() const {
    return m_state->active;
}
bool VxUiSheet::changed() const {
    return m_state->changed;
}
bool VxUiSheet::closed() const {
    return m_state->closed;
}
const std::vector<VxUiSheet::Result>& VxUiSheet::results() const {
    return m_state->results;
}

bool VxUiSheet::activate(size_t index) {
    State& s = *m_state;
    if (s.closed || index >= s.pages.size())
        return false;
    if (s.active >= 0 && static_cast<size_t>(s.active) == index)
        return true;
    if (s.active >= 0 && s.notify(*s.pages[static_cast<size_t>(s.active)], PSN_KILLACTIVE))
        return false; // the page keeps the activation
    Page& page = *s.pages[index];
    if (!page.window) {
        page.window =
            CreateDialogParamW(page.record.hInstance, page.record.pszTemplate, s.frame,
                               page.record.pfnDlgProc, reinterpret_cast<LPARAM>(&page.record));
        if (!page.window)
            return false;
    }
    // Set only after the window exists: if its creation fails, the previous index stays, so an
    // active index stands for a page that was given a window.
    s.active = static_cast<int>(index);
    s.notify(page, PSN_SETACTIVE);
    return true;
}

bool VxUiSheet::apply() {
    State& s = *m_state;
    if (s.closed)
        return false;
    // The active page is asked first and may refuse, then the program's own check; only when both
    // agree does any page get PSN_APPLY.
    if (s.active >= 0 && s.notify(*s.pages[static_cast<size_t>(s.active)], PSN_KILLACTIVE))
        return false;
    if (s.applyCheck && !s.applyCheck())
        return false;
    for (auto& page : s.pages)
        if (page->window)
            s.notify(*page, PSN_APPLY);
    s.changed = false;
    return true;
}

bool VxUiSheet::ok() {
    if (!apply())
        return false;
    close();
    return true;
}

void VxUiSheet::cancel() {
    State& s = *m_state;
    if (s.closed)
        return;
    for (auto& page : s.pages)
        if (page->window)
            s.notify(*page, PSN_RESET);
    close();
}

void VxUiSheet::close() {
    State& s = *m_state;
    for (auto& page : s.pages) {
        if (page->window)
            DestroyWindow(page->window);
        // Cleared so that a second close, as from the destructor after ok(), destroys nothing
        // twice. The pages stay in the list, so their handles and pageCount still answer.
        page->window = nullptr;
    }
    s.active = -1;
    s.closed = true;
}

LONG_PTR CALLBACK VxUiComPropSheet(HANDLE sheet, UINT function, LPARAM lParam1, LPARAM lParam2) {
    return vxstate::noThrow<LONG_PTR>(0, [&] {
        LONG_PTR answer = 0;
        // The body runs while g_sheets is locked, and that mutex is not recursive, so nothing
        // called from here may enter VxUiComPropSheet again.
        bool live = g_sheets.with(sheet, [&](VxUiSheet::State& s) {
            switch (function) {
            case CPSFUNC_ADD_PROPSHEETPAGEW: {
                auto* record = reinterpret_cast<const PROPSHEETPAGEW*>(lParam1);
                if (!record || s.closed || record->dwSize != kPropSheetPageV2Size)
                    return;
                auto page = std::make_unique<Page>();
                // The copy is shallow: what the record points to, such as the template, must last
                // until activate makes the page's window.
                page->record = *record;
                answer = reinterpret_cast<LONG_PTR>(page.get());
                s.pages.push_back(std::move(page));
                return;
            }
            case CPSFUNC_SET_RESULT:
                if (s.find(reinterpret_cast<HANDLE>(lParam1))) {
                    // Results are appended, so a page that reports twice has two entries, in the
                    // order of the calls.
                    s.results.push_back({reinterpret_cast<HANDLE>(lParam1), lParam2});
                    answer = 1;
                }
                return;
            case CPSFUNC_GET_PAGECOUNT:
                answer = static_cast<LONG_PTR>(s.pages.size());
                return;
            default:
                return;
            }
        });
        if (!live)
            SetLastError(ERROR_INVALID_HANDLE);
        return answer;
    });
}
