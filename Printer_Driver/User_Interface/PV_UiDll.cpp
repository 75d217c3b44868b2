// The module's exports: the COM entry points and the DLL entry point.
#include "IOemUiCF.h"
#include "PV_Export.h"
#include "PV_UiModule.h"

#include <new>

VX_EXPORT BOOL WINAPI DllMain(HINSTANCE hInst, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH)
        SetUiModuleHandle(hInst);
    return TRUE;
}

VX_EXPORT HRESULT STDMETHODCALLTYPE DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
    if (!IsEqualCLSID(rclsid, CLSID_UiPlugin))
        return CLASS_E_CLASSNOTAVAILABLE;
    // A failed nothrow allocation arrives as null and becomes E_OUTOFMEMORY, so no allocation
    // exception crosses the COM boundary.
    return HandOutNewObject(new (std::nothrow) IOemUiCF, riid, ppv);
}

VX_EXPORT HRESULT STDMETHODCALLTYPE DllCanUnloadNow() {
    // Either count alone keeps the module loaded: a live object, or a server lock held without
    // one.
    return (__atomic_load_n(UiLiveObjectCount(), __ATOMIC_ACQUIRE) == 0 &&
            __atomic_load_n(UiServerLockCount(), __ATOMIC_ACQUIRE) == 0)
               ? S_OK
               : S_FALSE;
}
