// UniDrv's side of one device context, as a plug-in sees it: the device
// object with its devmodes and DRVPROCS, the printer handle, the selected
// printer-description options that DrvGetDriverSetting answers from, and
// the spool that DrvWriteSpoolBuf writes into. UniDrvServices is the same
// pair of services as the IPrintOemDriverUni interface that
// PublishDriverInterface receives. vxprint and the plug-in's tests share it.
#pragma once

#include <windows.h>
#include <printoem.h>
#include <winddi.h>

#include <cstddef>
#include <cstring>
#include <map>
#include <string>

// Where a device's spool bytes go. write returns the bytes taken: `size`,
// or 0 when they are lost. A sink with a buffer shows its free part as a
// window [cursor, end): DrvWriteSpoolBuf copies what fits there itself and
// calls write only for the rest (the 15-bit mode writes every pixel alone).
class SpoolSink {
public:
    virtual DWORD write(const void* bytes, DWORD size) = 0;

    // Takes the bytes into the window when they fit; false when they do not.
    bool append(const void* bytes, DWORD size) {
        // The cursor is kept in a register: a byte stored through it could
        // otherwise be the cursor itself, and be read back after every byte.
        BYTE* const cursor = m_cursor;
        if (size > static_cast<size_t>(m_end - cursor))
            return false;
        const BYTE* from = static_cast<const BYTE*>(bytes);
        if (size == 2) // a pixel of a 15-bit page
            std::memcpy(cursor, from, 2);
        else if (size <= 8) // a record's field: no call for so few
            for (DWORD i = 0; i < size; ++i)
                cursor[i] = from[i];
        else
            std::memcpy(cursor, from, size);
        m_cursor = cursor + size;
        return true;
    }

protected:
    ~SpoolSink() = default;
    void setWindow(BYTE* cursor, BYTE* end) { m_cursor = cursor, m_end = end; }
    BYTE* cursor() const { return m_cursor; }

private:
    BYTE* m_cursor = nullptr;
    BYTE* m_end = nullptr;
};

class UniDrvDevice {
public:
    // Opens the printer of that name, adding it to the spooler when it is
    // missing. The private devmode is the caller's (devobj.pOEMDM).
    UniDrvDevice(const std::u16string& printerName, void* privateDevmode, SpoolSink* spool);
    UniDrvDevice(const UniDrvDevice&) = delete;
    UniDrvDevice& operator=(const UniDrvDevice&) = delete;
    ~UniDrvDevice();

    void setPrivateDevmode(void* devmode) { devobj.pOEMDM = devmode; }
    void setSpool(SpoolSink* spool) { m_spool = spool; }

    // The device whose devobj this is; null for any other pointer.
    static UniDrvDevice* of(const void* pdevobj);

    // The DRVPROCS entries. Spool bytes of a device without a spool, or a
    // null buffer with a size, are refused (0).
    static DWORD APIENTRY writeSpoolBuf(PDEVOBJ pdevobj, PVOID buffer, DWORD size);
    // The selected option of the feature as a string with its terminator;
    // FALSE for an unknown feature, and FALSE with ERROR_INSUFFICIENT_BUFFER
    // (and the size needed) for a buffer too small.
    static BOOL APIENTRY getDriverSetting(PVOID pdevobj, PCSTR feature, PVOID output, DWORD size,
                                          PDWORD needed, PDWORD count);

    DEVOBJ devobj{};
    DEVMODEW publicDM{};
    std::map<std::string, std::string> options; // feature -> selected option

private:
    DRVPROCS m_procs{};
    SpoolSink* m_spool = nullptr;
};

// UniDrv's services interface, as PublishDriverInterface receives it: the
// spool write and the driver setting of the device the call names.
class UniDrvServices final : public IPrintOemDriverUni {
public:
    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override;
    STDMETHOD_(ULONG, AddRef)() override { return static_cast<ULONG>(++m_refs); }
    STDMETHOD_(ULONG, Release)() override { return static_cast<ULONG>(--m_refs); }
    STDMETHOD(DrvGetDriverSetting)
    (PVOID obj, PCSTR feature, PVOID out, DWORD size, PDWORD needed, PDWORD count) override;
    STDMETHOD(DrvWriteSpoolBuf)(PDEVOBJ pdevobj, PVOID buffer, DWORD size, DWORD* written) override;
    STDMETHOD(DrvXMoveTo)(PDEVOBJ, INT, DWORD, INT*) override { return E_NOTIMPL; }
    STDMETHOD(DrvYMoveTo)(PDEVOBJ, INT, DWORD, INT*) override { return E_NOTIMPL; }
    STDMETHOD(DrvGetStandardVariable)(PDEVOBJ, DWORD, PVOID, DWORD, PDWORD) override {
        return E_NOTIMPL;
    }
    STDMETHOD(DrvGetGPDData)(PDEVOBJ, DWORD, PVOID, PVOID, DWORD, PDWORD) override {
        return E_NOTIMPL;
    }
    STDMETHOD(DrvUniTextOut)
    (SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*,
     MIX) override {
        return E_NOTIMPL;
    }
    STDMETHOD(DrvWriteAbortBuf)(PDEVOBJ, PVOID, DWORD, DWORD) override { return E_NOTIMPL; }
    virtual ~UniDrvServices() = default;
    // The references the plug-in still holds beyond the first.
    long refs() const { return m_refs; }

private:
    long m_refs = 1;
};
