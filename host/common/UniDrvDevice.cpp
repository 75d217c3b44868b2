/*
 * Answers a plug-in's spool writes and setting queries by matching its DEVOBJ pointer against a
 * process-wide list of live devices. The constructor fills the DEVOBJ, puts the static callbacks
 * into its DRVPROCS, gets a printer handle and joins the list; the destructor leaves the list and
 * closes the handle. Calls arrive through DRVPROCS or through UniDrvServices, which forwards to
 * the same callbacks and turns their results into HRESULTs. The list has no lock, so devices must
 * not come or go while another thread is in a callback.
 */
#include "UniDrvDevice.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The live devices. A job has one or two, so a scan is the quickest lookup;
// DrvWriteSpoolBuf runs once per pixel in the 15-bit mode, so the scan is
// inlined there, over a list initialised before any code runs (no guard on
// each call). UniDrv calls a device context's functions one at a time, as
// the plug-in's hooks do.
constinit std::vector<UniDrvDevice*> g_devices;

// Compares addresses only and does not read through the pointer, so a foreign DEVOBJ simply finds
// no device.
UniDrvDevice* findDevice(const void* pdevobj) {
    for (UniDrvDevice* device : g_devices)
        if (&device->devobj == pdevobj)
            return device;
    return nullptr;
}

} // namespace

UniDrvDevice::UniDrvDevice(const std::u16string& printerName, void* privateDevmode,
                           SpoolSink* spool)
    : m_spool(spool) {
    m_procs.DrvWriteSpoolBuf = &UniDrvDevice::writeSpoolBuf;
    m_procs.DrvGetDriverSetting = &UniDrvDevice::getDriverSetting;
    devobj.dwSize = sizeof devobj;
    devobj.pPublicDM = &publicDM;
    devobj.pOEMDM = privateDevmode;
    devobj.pDrvProcs = &m_procs;
    // A copy, because the spooler calls take a non-const name.
    std::u16string name = printerName;
    if (!OpenPrinterW(name.data(), &devobj.hPrinter, nullptr)) {
        PRINTER_INFO_2W info{};
        std::u16string port = u"FILE:", driver = u"VXdicom";
        info.pPrinterName = name.data();
        info.pPortName = port.data();
        info.pDriverName = driver.data();
        devobj.hPrinter = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    }
    g_devices.push_back(this);
}

UniDrvDevice::~UniDrvDevice() {
    g_devices.erase(std::remove(g_devices.begin(), g_devices.end(), this), g_devices.end());
    if (devobj.hPrinter)
        ClosePrinter(devobj.hPrinter);
}

UniDrvDevice* UniDrvDevice::of(const void* pdevobj) {
    return findDevice(pdevobj);
}

DWORD APIENTRY UniDrvDevice::writeSpoolBuf(PDEVOBJ pdevobj, PVOID buffer, DWORD size) {
    UniDrvDevice* device = findDevice(pdevobj);
    if (!device || !device->m_spool || (!buffer && size))
        return 0;
    // The window copy avoids a virtual call; only bytes that do not fit reach write.
    if (device->m_spool->append(buffer, size))
        return size;
    return device->m_spool->write(buffer, size);
}

BOOL APIENTRY UniDrvDevice::getDriverSetting(PVOID pdevobj, PCSTR feature, PVOID output, DWORD size,
                                             PDWORD needed, PDWORD count) {
    UniDrvDevice* device = of(pdevobj);
    if (!device || !feature)
        return FALSE;
    auto it = device->options.find(feature);
    if (it == device->options.end())
        return FALSE;
    DWORD bytes = static_cast<DWORD>(it->second.size() + 1);
    // Both counts are set before the buffer test, so a call with a null output learns the size:
    // "A4" needs 3 bytes. An unknown feature leaves them untouched.
    if (needed)
        *needed = bytes;
    if (count)
        *count = 1;
    if (!output || size < bytes) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(output, it->second.c_str(), bytes);
    return TRUE;
}

HRESULT UniDrvServices::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IPrintOemDriverUni)) {
        *ppv = this;
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

HRESULT UniDrvServices::DrvGetDriverSetting(PVOID obj, PCSTR feature, PVOID out, DWORD size,
                                            PDWORD needed, PDWORD count) {
    return UniDrvDevice::getDriverSetting(obj, feature, out, size, needed, count) ? S_OK : E_FAIL;
}

HRESULT UniDrvServices::DrvWriteSpoolBuf(PDEVOBJ pdevobj, PVOID buffer, DWORD size,
                                         DWORD* written) {
    DWORD n = UniDrvDevice::writeSpoolBuf(pdevobj, buffer, size);
    // The count is reported on failure too; anything short of `size` is E_FAIL.
    if (written)
        *written = n;
    return n == size ? S_OK : E_FAIL;
}
