// A stand-in for UniDrv in the plug-in tests: it loads VXdicom_gdi with
// dlopen, creates the plug-in object through the exported entry, and gives
// the plug-in a device object whose spool writes and printer-description
// answers it records.
#pragma once

#include "PV_DDIhook.h"
#include "PV_Devmode.h"

#include <windows.h>
#include <printoem.h>
#include <winddi.h>

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

using DllGetClassObjectFn = HRESULT (*)(REFCLSID, REFIID, void**);
using DllCanUnloadNowFn = HRESULT (*)();

inline constexpr CLSID kRenderPluginClsid = {
    0x6D6ABF26, 0x9F38, 0x11D1, {0x88, 0x2A, 0x00, 0xC0, 0x4F, 0xB9, 0x61, 0xEC}};

// The loaded module and its two COM exports.
class PluginModule final {
public:
    PluginModule() {
        m_handle = dlopen(VXDICOM_GDI_PATH, RTLD_NOW | RTLD_LOCAL);
        if (!m_handle)
            return;
        getClassObject =
            reinterpret_cast<DllGetClassObjectFn>(dlsym(m_handle, "DllGetClassObject"));
        canUnloadNow = reinterpret_cast<DllCanUnloadNowFn>(dlsym(m_handle, "DllCanUnloadNow"));
    }
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;
    ~PluginModule() {
        if (m_handle)
            dlclose(m_handle);
    }
    void* handle() const { return m_handle; }

    // A new plug-in object through the class factory; null on failure.
    IPrintOemUni* createObject() const {
        IClassFactory* factory = nullptr;
        if (!getClassObject || getClassObject(kRenderPluginClsid, IID_IClassFactory,
                                              reinterpret_cast<void**>(&factory)) != S_OK)
            return nullptr;
        IPrintOemUni* object = nullptr;
        factory->CreateInstance(nullptr, IID_IPrintOemUni, reinterpret_cast<void**>(&object));
        factory->Release();
        return object;
    }

    DllGetClassObjectFn getClassObject = nullptr;
    DllCanUnloadNowFn canUnloadNow = nullptr;

private:
    void* m_handle = nullptr;
};

// One UniDrv device context: device object, devmodes, function table with a
// spool that records every write, and the printer-description options.
class FakeDevice final {
public:
    explicit FakeDevice(const char16_t* printerName = u"Film A") {
        m_procs.DrvWriteSpoolBuf = &FakeDevice::writeSpool;
        m_procs.DrvGetDriverSetting = &FakeDevice::getDriverSetting;
        devobj.dwSize = sizeof devobj;
        devobj.pPublicDM = &publicDM;
        devobj.pOEMDM = &devmode;
        devobj.pDrvProcs = &m_procs;
        std::memset(&devmode, 0, sizeof devmode);
        devmode.dmExtraHeader = {sizeof(DicomDevmode), kDicomSignature, kDicomVersion};
        DevmodeSetDefaults(&devmode);
        publicDM.dmCopies = 1;
        publicDM.dmOrientation = DMORIENT_PORTRAIT;
        publicDM.dmColor = DMCOLOR_MONOCHROME;
        WCHAR name[64];
        SafeCopyName(name, printerName);
        if (!OpenPrinterW(name, &devobj.hPrinter, nullptr)) {
            PRINTER_INFO_2W info{};
            info.pPrinterName = name;
            info.pPortName = const_cast<LPWSTR>(u"FILE:");
            devobj.hPrinter = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
        }
        devices()[&devobj] = this;
    }
    FakeDevice(const FakeDevice&) = delete;
    FakeDevice& operator=(const FakeDevice&) = delete;
    ~FakeDevice() {
        devices().erase(&devobj);
        if (devobj.hPrinter)
            ClosePrinter(devobj.hPrinter);
    }

    // A 24-bit surface of this device, top row first.
    SURFOBJ surface(LONG width, LONG height) {
        m_pixels.emplace_back(static_cast<size_t>(width) * height * 3, 0x55);
        SURFOBJ so{};
        so.dhpdev = &devobj;
        so.sizlBitmap = {width, height};
        so.pvScan0 = so.pvBits = m_pixels.back().data();
        so.lDelta = width * 3;
        so.cjBits = static_cast<ULONG>(m_pixels.back().size());
        so.iBitmapFormat = BMF_24BPP;
        return so;
    }

    DEVOBJ devobj{};
    DEVMODEW publicDM{};
    DicomDevmode devmode;
    std::vector<BYTE> spool;
    std::vector<DWORD> writeSizes;
    std::map<std::string, std::string> options; // feature -> selected option

private:
    static void SafeCopyName(WCHAR* out, const char16_t* in) {
        size_t i = 0;
        for (; in[i] && i < 63; ++i)
            out[i] = in[i];
        out[i] = 0;
    }
    static std::map<PDEVOBJ, FakeDevice*>& devices() {
        static std::map<PDEVOBJ, FakeDevice*> map;
        return map;
    }
    static FakeDevice* of(PVOID pdevobj) {
        auto it = devices().find(static_cast<PDEVOBJ>(pdevobj));
        return it == devices().end() ? nullptr : it->second;
    }
    static DWORD APIENTRY writeSpool(PDEVOBJ pdevobj, PVOID buffer, DWORD size) {
        FakeDevice* device = of(pdevobj);
        if (!device)
            return 0;
        auto* bytes = static_cast<BYTE*>(buffer);
        device->spool.insert(device->spool.end(), bytes, bytes + size);
        device->writeSizes.push_back(size);
        return size;
    }
    static BOOL APIENTRY getDriverSetting(PVOID pdriverobj, PCSTR feature, PVOID output, DWORD size,
                                          PDWORD needed, PDWORD count) {
        FakeDevice* device = of(pdriverobj);
        if (!device)
            return FALSE;
        auto it = device->options.find(feature);
        if (it == device->options.end())
            return FALSE;
        DWORD bytes = static_cast<DWORD>(it->second.size() + 1);
        if (needed)
            *needed = bytes;
        if (count)
            *count = 1;
        if (!output || size < bytes)
            return FALSE;
        std::memcpy(output, it->second.c_str(), bytes);
        return TRUE;
    }

    DRVPROCS m_procs{};
    std::vector<std::vector<BYTE>> m_pixels;
};
