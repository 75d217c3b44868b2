/*
 * Hands COM clients their IOemUni objects through IClassFactory. The factory counts its own
 * references and deletes itself on the last Release, while LockServer moves a lock count shared by
 * the whole module.
 */
#include "IOemCF.h"

#include "IOemUni.h"
#include "PV_Module.h"

#include <new>

IOemCF::~IOemCF() = default;

STDMETHODIMP IOemCF::QueryInterface(REFIID riid, void** ppv) {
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

STDMETHODIMP_(ULONG) IOemCF::AddRef() {
    return static_cast<ULONG>(InterlockedIncrement(&m_cRef));
}

STDMETHODIMP_(ULONG) IOemCF::Release() {
    LONG count = InterlockedDecrement(&m_cRef);
    if (count == 0) {
        delete this;
        return 0;
    }
    return static_cast<ULONG>(count);
}

STDMETHODIMP IOemCF::CreateInstance(IUnknown* outer, REFIID riid, void** ppv) {
    if (outer)
        return CLASS_E_NOAGGREGATION;
    IOemUni* object = new (std::nothrow) IOemUni;
    if (!object)
        return E_OUTOFMEMORY;
    // The new object starts at count 1. A successful query raises it to 2, and the Release below
    // leaves the 1 that belongs to the caller.
    HRESULT hr = object->QueryInterface(riid, ppv);
    object->Release(); // a failed query destroys the object
    return hr;
}

STDMETHODIMP IOemCF::LockServer(BOOL lock) {
    if (lock)
        InterlockedIncrement(ServerLockCount());
    else
        InterlockedDecrement(ServerLockCount());
    return S_OK;
}
