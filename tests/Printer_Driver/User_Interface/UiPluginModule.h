// VXdicom_ui as UniDrv holds it in the tests: loaded with dlopen, DllMain
// called, the plug-in object made through the exported factory. The last
// error is preset to a sentinel so that a method that should leave it alone
// shows it did.
#pragma once

#include "PV_Devmode.h"

#include <windows.h>
#include <printoem.h>

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <vector>

inline constexpr CLSID kUiPluginClsid = {
    0xABCE80D7, 0x9F46, 0x11D1, {0x88, 0x2A, 0x00, 0xC0, 0x4F, 0xB9, 0x61, 0xEC}};
inline constexpr DWORD kLastErrorSentinel = 0xC0FFEE;

class UiPluginModule final {
public:
    using DllMainFn = BOOL (*)(HINSTANCE, DWORD, LPVOID);
    using GetClassObjectFn = HRESULT (*)(REFCLSID, REFIID, void**);
    using CanUnloadNowFn = HRESULT (*)();

    UiPluginModule() {
        m_handle = dlopen(VXDICOM_UI_PATH, RTLD_NOW | RTLD_LOCAL);
        if (!m_handle)
            return;
        auto dllMain = reinterpret_cast<DllMainFn>(dlsym(m_handle, "DllMain"));
        getClassObject = reinterpret_cast<GetClassObjectFn>(dlsym(m_handle, "DllGetClassObject"));
        canUnloadNow = reinterpret_cast<CanUnloadNowFn>(dlsym(m_handle, "DllCanUnloadNow"));
        if (dllMain)
            dllMain(m_handle, DLL_PROCESS_ATTACH, nullptr);
    }
    UiPluginModule(const UiPluginModule&) = delete;
    UiPluginModule& operator=(const UiPluginModule&) = delete;
    ~UiPluginModule() {
        if (m_handle)
            dlclose(m_handle);
    }
    HMODULE handle() const { return m_handle; }
    bool loaded() const { return m_handle && getClassObject && canUnloadNow; }

    // A new plug-in object through the class factory; null on failure.
    IPrintOemUI* createObject() const {
        IClassFactory* factory = nullptr;
        if (getClassObject(kUiPluginClsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)) !=
            S_OK)
            return nullptr;
        IPrintOemUI* object = nullptr;
        factory->CreateInstance(nullptr, IID_IPrintOemUI, reinterpret_cast<void**>(&object));
        factory->Release();
        return object;
    }

    GetClassObjectFn getClassObject = nullptr;
    CanUnloadNowFn canUnloadNow = nullptr;

private:
    void* m_handle = nullptr;
};

// A test with the loaded module and one plug-in object, released at the end;
// the module must then let itself be unloaded.
class UiPluginTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(module.loaded()) << dlerror();
        ASSERT_EQ(module.canUnloadNow(), S_OK);
        plugin = module.createObject();
        ASSERT_NE(plugin, nullptr);
        EXPECT_EQ(module.canUnloadNow(), S_FALSE);
        SetLastError(kLastErrorSentinel);
    }
    void TearDown() override {
        if (plugin) {
            EXPECT_EQ(plugin->Release(), 0u);
        }
        EXPECT_EQ(module.canUnloadNow(), S_OK);
    }

    // A default private devmode through the plug-in.
    std::vector<BYTE> defaultDevmode() {
        OEMDMPARAM param{};
        param.cbSize = sizeof param;
        std::vector<BYTE> devmode(sizeof(DicomDevmode));
        param.pOEMDMOut = devmode.data();
        EXPECT_EQ(plugin->DevMode(OEMDM_DEFAULT, &param), S_OK);
        return devmode;
    }

    UiPluginModule module;
    IPrintOemUI* plugin = nullptr;
};
