// Module-wide COM counts of the rendering plug-in: server locks from
// IClassFactory::LockServer and live plug-in objects. DllCanUnloadNow reads
// both; all changes are interlocked.
#pragma once

#include <windows.h>

inline constexpr CLSID CLSID_RenderPlugin = {
    0x6D6ABF26, 0x9F38, 0x11D1, {0x88, 0x2A, 0x00, 0xC0, 0x4F, 0xB9, 0x61, 0xEC}};
inline constexpr DWORD kPluginVersion = 1;

LONG volatile* ServerLockCount();
LONG volatile* LiveObjectCount();
