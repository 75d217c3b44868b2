// Shared by the stand-in's window and property-sheet sources: windows with
// a procedure of the stand-in's own (the sheet's frame).
#pragma once

#include <winuser.h>

#include <functional>
#include <string>

namespace vxui {

using WindowProc = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

// A top-level window whose messages go to `proc`. Null when memory is out.
HWND createFrame(const std::u16string& title, WindowProc proc);

} // namespace vxui
