/*
 * Keeps the module handle and two COM counts as file-local globals; the counts are handed out by
 * address so that callers can change and read them atomically.
 */
#include "PV_UiModule.h"

namespace {
HINSTANCE g_hModule = nullptr; // written once, at process attach
LONG volatile g_cServerLocks = 0;
LONG volatile g_cComponents = 0;
} // namespace

HINSTANCE UiModuleHandle() {
    return g_hModule;
}
void SetUiModuleHandle(HINSTANCE module) {
    g_hModule = module;
}
LONG volatile* UiServerLockCount() {
    return &g_cServerLocks;
}
LONG volatile* UiLiveObjectCount() {
    return &g_cComponents;
}

HRESULT HandOutNewObject(IUnknown* made, REFIID riid, void** ppv) {
    if (!made)
        return E_OUTOFMEMORY;
    HRESULT hr = made->QueryInterface(riid, ppv);
    made->Release();
    return hr;
}
