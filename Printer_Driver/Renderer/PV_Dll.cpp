// The module's exports: the COM entry points and the DLL entry point.
#include "IOemCF.h"
#include "PV_Export.h"
#include "PV_Module.h"

#include <new>

VX_EXPORT BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
    return TRUE;
}

VX_EXPORT HRESULT STDMETHODCALLTYPE DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
    if (!IsEqualCLSID(rclsid, CLSID_RenderPlugin))
        return CLASS_E_CLASSNOTAVAILABLE;
    IOemCF* factory = new (std::nothrow) IOemCF;
    if (!factory)
        return E_OUTOFMEMORY;
    HRESULT hr = factory->QueryInterface(riid, ppv);
    factory->Release(); // a failed query destroys the factory
    return hr;
}

VX_EXPORT HRESULT STDMETHODCALLTYPE DllCanUnloadNow() {
    return (__atomic_load_n(LiveObjectCount(), __ATOMIC_ACQUIRE) == 0 &&
            __atomic_load_n(ServerLockCount(), __ATOMIC_ACQUIRE) == 0)
               ? S_OK
               : S_FALSE;
}
