/*
 * Creates the plug-in's UI object on behalf of COM: CreateInstance makes an IOemUiObject and hands
 * it out, while the factory's own lifetime and LockServer feed two separate module-wide counters.
 */
#include "IOemUiCF.h"

#include "IOemUiObject.h"
#include "PV_UiModule.h"

#include <new>

IOemUiCF::IOemUiCF() {
    InterlockedIncrement(UiLiveObjectCount());
}

IOemUiCF::~IOemUiCF() {
    InterlockedDecrement(UiLiveObjectCount());
}

STDMETHODIMP IOemUiCF::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
        *ppv = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) IOemUiCF::AddRef() {
    return static_cast<ULONG>(InterlockedIncrement(&m_cRef));
}

STDMETHODIMP_(ULONG) IOemUiCF::Release() {
    // The decrement's own result decides, since another thread's Release may free the object
    // before m_cRef could be read again.
    LONG count = InterlockedDecrement(&m_cRef);
    if (count == 0) {
        delete this;
        return 0;
    }
    return static_cast<ULONG>(count);
}

STDMETHODIMP IOemUiCF::CreateInstance(IUnknown* outer, REFIID riid, void** ppv) {
    if (outer)
        return CLASS_E_NOAGGREGATION;
    // A failed allocation arrives as null instead of throwing across the COM boundary.
    return HandOutNewObject(new (std::nothrow) IOemUiObject, riid, ppv);
}

STDMETHODIMP IOemUiCF::LockServer(BOOL lock) {
    if (lock)
        InterlockedIncrement(UiServerLockCount());
    else
        InterlockedDecrement(UiServerLockCount());
    return S_OK;
}
