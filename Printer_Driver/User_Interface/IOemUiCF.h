// The class factory that DllGetClassObject hands out; it creates
// IOemUiObject. Factories count among the module's live objects.
#pragma once

#include <windows.h>

class IOemUiCF final : public IClassFactory {
public:
    IOemUiCF(); // count 1; counts one live object
    IOemUiCF(const IOemUiCF&) = delete;
    IOemUiCF& operator=(const IOemUiCF&) = delete;

    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override;
    STDMETHOD_(ULONG, AddRef)() override;
    STDMETHOD_(ULONG, Release)() override;
    // CLASS_E_NOAGGREGATION for an outer object; E_OUTOFMEMORY when the
    // object cannot be made; else the object's own QueryInterface answer (a
    // refused interface leaves no object behind).
    STDMETHOD(CreateInstance)(IUnknown* outer, REFIID riid, void** ppv) override;
    STDMETHOD(LockServer)(BOOL lock) override;

private:
    virtual ~IOemUiCF(); // deleted by its last Release
    LONG m_cRef = 1;
};
