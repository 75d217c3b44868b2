// Process-wide state of the user-interface plug-in: its module handle (for
// its resources and its own file), the COM lock count and the count of live
// COM objects (factories and plug-in objects). Counts change only by
// interlocked operations.
#pragma once

#include <windows.h>

inline constexpr CLSID CLSID_UiPlugin = {
    0xABCE80D7, 0x9F46, 0x11D1, {0x88, 0x2A, 0x00, 0xC0, 0x4F, 0xB9, 0x61, 0xEC}};
inline constexpr DWORD kUiPluginVersion = 1;

HINSTANCE UiModuleHandle();
void SetUiModuleHandle(HINSTANCE module);
LONG volatile* UiServerLockCount();
LONG volatile* UiLiveObjectCount();

// Hands a newly made COM object (count 1) out as the interface asked for and
// drops the maker's reference: the caller holds the only one, or the object
// is gone again when it refuses the interface. E_OUTOFMEMORY for no object.
HRESULT HandOutNewObject(IUnknown* made, REFIID riid, void** ppv);
