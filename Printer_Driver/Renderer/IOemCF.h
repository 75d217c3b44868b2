// The class factory that DllGetClassObject hands out; it creates IOemUni.
#pragma once

#include <windows.h>

class IOemCF final : public IClassFactory {
public:
    IOemCF() = default;
    IOemCF(const IOemCF&) = delete;
    IOemCF& operator=(const IOemCF&) = delete;

    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override;
    STDMETHOD_(ULONG, AddRef)() override;
    STDMETHOD_(ULONG, Release)() override;
    STDMETHOD(CreateInstance)(IUnknown* outer, REFIID riid, void** ppv) override;
    STDMETHOD(LockServer)(BOOL lock) override;

private:
    virtual ~IOemCF(); // deleted by its last Release
    LONG m_cRef = 1;
};
