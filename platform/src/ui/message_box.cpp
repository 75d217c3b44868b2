// Message boxes and beeps: never shown, never waited for; recorded for the
// program that drives the dialogs (vxplatform/ui.h).
#include <vxplatform/ui.h>

#include "../state_internal.h"

#include <mutex>
#include <utility>

namespace {
// Records message boxes and beeps in two lists under one lock and answers at once; the Take
// functions hand a list over and leave an empty one, so a record is delivered once.
std::mutex g_lock;
std::vector<VxUiMessageBox> g_boxes;
std::vector<UINT> g_beeps;
} // namespace

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    return vxstate::noThrow<int>(0, [&] {
        std::lock_guard<std::mutex> guard(g_lock);
        // A null text is stored as an empty string and a null caption as "Error"; the answer is
        // IDOK whatever buttons the type asks for.
        g_boxes.push_back({owner, text ? text : u"", caption ? caption : u"Error", type});
        return IDOK;
    });
}

BOOL MessageBeep(UINT type) {
    return vxstate::noThrow<BOOL>(FALSE, [&] {
        std::lock_guard<std::mutex> guard(g_lock);
        g_beeps.push_back(type);
        return TRUE;
    });
}

std::vector<VxUiMessageBox> VxUiTakeMessageBoxes() {
    std::lock_guard<std::mutex> guard(g_lock);
    return std::exchange(g_boxes, {});
}

std::vector<UINT> VxUiTakeBeeps() {
    std::lock_guard<std::mutex> guard(g_lock);
    return std::exchange(g_beeps, {});
}
