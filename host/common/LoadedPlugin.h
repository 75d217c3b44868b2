// A driver plug-in loaded as the spooler loads it: the module opened with
// dlopen, its COM exports looked up, and its object created through the
// class factory. vxprint and the plug-in's tests load VXdicom_gdi this way.
#pragma once

#include <windows.h>
#include <printoem.h>

#include <string>

// The rendering plug-in's class id, as its INF file names it.
inline constexpr CLSID kRenderPluginClsid = {
    0x6D6ABF26, 0x9F38, 0x11D1, {0x88, 0x2A, 0x00, 0xC0, 0x4F, 0xB9, 0x61, 0xEC}};

using DllMainFn = BOOL (*)(HINSTANCE, DWORD, LPVOID);
using DllGetClassObjectFn = HRESULT (*)(REFCLSID, REFIID, void**);
using DllCanUnloadNowFn = HRESULT (*)();

// Checks, before the module is mapped, that `path` is a regular file that
// holds every segment its ELF program headers name: the loader maps
// segments past the end of a cut-short file, and the first touch of those
// pages ends the process with SIGBUS. A bare name (found along the library
// path), a file that cannot be opened and one that is no ELF object pass,
// for dlopen to refuse in its own words. False with the reason.
bool CheckModuleFile(const std::string& path, std::string& error);

class LoadedPlugin {
public:
    explicit LoadedPlugin(const std::string& path);
    LoadedPlugin(const LoadedPlugin&) = delete;
    LoadedPlugin& operator=(const LoadedPlugin&) = delete;
    // Detaches (when attach() was called) and closes the module.
    ~LoadedPlugin();

    // Empty when the module is open and exports both COM entries; the
    // reason when CheckModuleFile or dlopen refused it.
    const std::string& error() const { return m_error; }
    bool ok() const { return m_error.empty(); }
    void* handle() const { return m_handle; }

    // DllMain(process attach), as the loader calls it; the destructor then
    // calls DllMain(process detach) before the module is closed.
    void attach();

    // A new object of the class id through its class factory; null when the
    // factory or the object cannot be had.
    IPrintOemUni* createObject(REFCLSID clsid = kRenderPluginClsid) const;

    DllMainFn dllMain = nullptr;
    DllGetClassObjectFn getClassObject = nullptr;
    DllCanUnloadNowFn canUnloadNow = nullptr;

private:
    void* m_handle = nullptr;
    bool m_attached = false;
    std::string m_error;
};
