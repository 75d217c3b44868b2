// UniDrv as the plug-in tests stand in for it: the host's own device
// context and plug-in loader (host/common), with VXdicom_gdi as built beside
// the tests and a spool that records every write.
#pragma once

#include "LoadedPlugin.h"
#include "UniDrvDevice.h"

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

// The plug-in module built with the tests.
class PluginModule final : public LoadedPlugin {
public:
    PluginModule() : LoadedPlugin(VXDICOM_GDI_PATH) {}
};

// One UniDrv device context with a DicomDevmode of its defaults, a portrait
// monochrome public devmode, and a spool that keeps every byte and the size
// of every write.
class FakeDevice final : public UniDrvDevice, private SpoolSink {
public:
    explicit FakeDevice(const char16_t* printerName = u"Film A")
        : UniDrvDevice(printerName, nullptr, nullptr) {
        std::memset(&devmode, 0, sizeof devmode);
        devmode.dmExtraHeader = {sizeof(DicomDevmode), kDicomSignature, kDicomVersion};
        DevmodeSetDefaults(&devmode);
        setPrivateDevmode(&devmode);
        setSpool(this);
        publicDM.dmCopies = 1;
        publicDM.dmOrientation = DMORIENT_PORTRAIT;
        publicDM.dmColor = DMCOLOR_MONOCHROME;
    }

    // A 24-bit surface of this device, top row first, filled with 0x55.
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

    DicomDevmode devmode;
    std::vector<BYTE> spool;
    std::vector<DWORD> writeSizes;

private:
    DWORD write(const void* buffer, DWORD size) override {
        auto* bytes = static_cast<const BYTE*>(buffer);
        spool.insert(spool.end(), bytes, bytes + size);
        writeSizes.push_back(size);
        return size;
    }

    std::vector<std::vector<BYTE>> m_pixels;
};
