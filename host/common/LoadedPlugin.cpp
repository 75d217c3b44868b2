#include "LoadedPlugin.h"

#include <dlfcn.h>

namespace {

constexpr DWORD kProcessDetach = 0;
constexpr DWORD kProcessAttach = 1;

template <typename Fn> Fn symbol(void* handle, const char* name) {
    return reinterpret_cast<Fn>(dlsym(handle, name));
}

} // namespace

LoadedPlugin::LoadedPlugin(const std::string& path) {
    m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        const char* why = dlerror();
        m_error = why ? why : "cannot load";
        return;
    }
    dllMain = symbol<DllMainFn>(m_handle, "DllMain");
    getClassObject = symbol<DllGetClassObjectFn>(m_handle, "DllGetClassObject");
    canUnloadNow = symbol<DllCanUnloadNowFn>(m_handle, "DllCanUnloadNow");
    if (!getClassObject || !canUnloadNow)
        m_error = "the module does not export DllGetClassObject and DllCanUnloadNow";
}

LoadedPlugin::~LoadedPlugin() {
    if (!m_handle)
        return;
    if (m_attached && dllMain)
        dllMain(m_handle, kProcessDetach, nullptr);
    dlclose(m_handle);
}

void LoadedPlugin::attach() {
    if (m_handle && dllMain && !m_attached)
        dllMain(m_handle, kProcessAttach, nullptr);
    m_attached = m_handle && dllMain;
}

IPrintOemUni* LoadedPlugin::createObject(REFCLSID clsid) const {
    IClassFactory* factory = nullptr;
    if (!getClassObject ||
        getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)) != S_OK ||
        !factory)
        return nullptr;
    IPrintOemUni* object = nullptr;
    if (factory->CreateInstance(nullptr, IID_IPrintOemUni, reinterpret_cast<void**>(&object)) !=
        S_OK)
        object = nullptr;
    factory->Release();
    return object;
}
