/*
 * Plays the driver's side of a conversation with the user-interface plug-in and writes what
 * happens as a text transcript. RunUiSession makes one Session, whose run loads the module, gets
 * the private devmode, collects the option items and opens the sheet, in that order, because later
 * steps use what earlier ones left behind. Script lines then act on the sheet and items. The
 * plug-in is given raw pointers into the session's own strings, vectors and records, so those must
 * keep their place until it is released. Finally the devmode is compared with a copy taken before
 * the sheet opened, and goes to disk only after an accepted ok.
 */
#include "UiSession.h"

#include "DriverModules.h"
#include "LoadedPlugin.h"
#include "PV_Devmode.h"
#include "RenamedIntoPlace.h"
#include "SavedDevmode.h"

#include <printoem.h>
#include <vxplatform/state.h>
#include <vxplatform/ui.h>
#include <windows.h>

#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#ifndef VXDICOM_UI_DEFAULT_PATH
#define VXDICOM_UI_DEFAULT_PATH "VXdicom_ui.so"
#endif
#ifndef VXDICOM_GDI_DEFAULT_PATH
#define VXDICOM_GDI_DEFAULT_PATH ""
#endif

namespace {

// Asked of DllGetClassObject in load; a plug-in that does not serve this class id ends the run
// there, for want of a class factory.
constexpr CLSID kUiPluginClsid = {
    0xABCE80D7, 0x9F46, 0x11D1, {0x88, 0x2A, 0x00, 0xC0, 0x4F, 0xB9, 0x61, 0xEC}};

using DllMainFn = BOOL (*)(HINSTANCE, DWORD, LPVOID);
using GetClassObjectFn = HRESULT (*)(REFCLSID, REFIID, void**);
using CanUnloadFn = HRESULT (*)();

// UniDrv's services for the plug-in: answers its interface and nothing else.
class HostDriverUI final : public IPrintOemDriverUI {
public:
    // A known id yields this object with one more reference for the caller to release. For another
    // id the caller's pointer is cleared, so it holds null and not a stale address.
    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IPrintOemDriverUI)) {
            *ppv = this;
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHOD_(ULONG, AddRef)() override { return ++m_refs; }
    // Reaching zero deletes nothing, unlike the usual COM object: the instance is a member of
    // Session and ends with it.
    STDMETHOD_(ULONG, Release)() override { return --m_refs; }
    // The output arguments are left untouched, so a plug-in learns from the result alone that no
    // driver setting is to be had.
    STDMETHOD(DrvGetDriverSetting)(PVOID, PCSTR, PVOID, DWORD, PDWORD, PDWORD) override {
        return E_NOTIMPL;
    }
    STDMETHOD(DrvUpgradeRegistrySetting)(HANDLE, PCSTR, PCSTR) override { return E_NOTIMPL; }
    STDMETHOD(DrvUpdateUISetting)(PVOID, PVOID, DWORD, DWORD) override { return E_NOTIMPL; }
    virtual ~HostDriverUI() = default;
    ULONG refs() const { return m_refs; }

private:
    ULONG m_refs = 1;
};

// The document options UniDrv itself offers, by public-devmode id.
struct DriverItem {
    const char16_t* name;
    BYTE dmPubId;
};
// makeItems copies these in this order into records that are otherwise zero apart from cbSize. The
// plug-in gets the copies, and one that carries OPTIF_HIDE afterwards is listed by show as hidden,
// by its id.
constexpr DriverItem kDriverItems[] = {
    {u"Orientation", DMPUB_ORIENTATION},
    {u"Copies", DMPUB_COPIES_COLLATE},
    {u"Color", DMPUB_COLOR},
    {u"ICM Method", DMPUB_ICMMETHOD},
    {u"ICM Intent", DMPUB_ICMINTENT},
    {u"Pages per Sheet", DMPUB_NUP},
    {u"Media Type", DMPUB_MEDIATYPE},
    {u"Output Bin", DMPUB_OUTPUTBIN},
};

// Null gives an empty string, so item names and texts that were not set can be printed without a
// check by the caller.
std::string utf8(const char16_t* text) {
    return text ? VxPlatformToUtf8(text) : std::string();
}

// Keeps a value on one transcript line and its end recognisable: a"b becomes "a\"b", and a line
// break becomes the two characters \n.
std::string quoted(const char16_t* text) {
    std::string out = "\"";
    for (char c : utf8(text)) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else
            out += c;
    }
    return out + "\"";
}

std::string hex(unsigned value) {
    char text[16];
    // A 32-bit value needs at most ten characters and the terminator, so 16 are enough; 48 becomes
    // 0x30.
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

// The private devmode fields a user can see change, with how to print them.
struct DevmodeField {
    const char* name;
    // Counted in bytes from the start of the record, since the devmode is kept as a plain byte
    // vector.
    size_t offset;
    enum { Text, Int32, Int16, Byte } type;
    // Counted in UTF-16 units, so 17 spans 34 bytes. It is 0 for the numeric types, where
    // fieldText does not read it.
    size_t length; // characters of a text
};
// One name gives both the printed label and the offset, so the two cannot drift apart. Type and
// length are typed by hand and must follow the member's declaration in DicomDevmode.
#define VX_FIELD(name, type, length)                                                               \
    { #name, offsetof(DicomDevmode, name), DevmodeField::type, length }
// Only fields listed here appear in the closing comparison. A change to another one goes
// unmentioned, though it is still written, because the file receives the whole record.
constexpr DevmodeField kDevmodeFields[] = {
    VX_FIELD(Printer_Model, Text, 32),      VX_FIELD(Manufacturer, Text, 32),
    VX_FIELD(Driver_AE_Title, Text, 17),    VX_FIELD(Implementation_Name, Text, 32),
    VX_FIELD(Implementation_UID, Text, 32), VX_FIELD(Printer_AE_Title, Text, 17),
    VX_FIELD(IP_Address, Text, 16),         VX_FIELD(Network_Printer_Name, Text, 32),
    VX_FIELD(Port_Number, Text, 8),         VX_FIELD(IP_Address_Flag, Byte, 0),
    VX_FIELD(Print_Priority, Int32, 0),     VX_FIELD(Magnification_Type, Int32, 0),
    VX_FIELD(Border_Density, Int32, 0),     VX_FIELD(Min_Density, Int16, 0),
    VX_FIELD(Max_Density, Int16, 0),        VX_FIELD(Apply_PLUT, Byte, 0),
    VX_FIELD(PLUT_File, Text, MAX_PATH),
};
#undef VX_FIELD

// Reads through memcpy, so a field may lie at an offset that does not suit its type's alignment.
// The record must be at least as long as DicomDevmode, which makeDevmode makes sure of.
std::string fieldText(const BYTE* record, const DevmodeField& f) {
    const BYTE* p = record + f.offset;
    switch (f.type) {
    case DevmodeField::Text: {
        std::u16string text;
        // Stops at the terminator or at the field's end, whichever comes first, so a text that
        // fills its field without a terminator does not run into the next one.
        for (size_t i = 0; i < f.length; ++i) {
            char16_t c;
            std::memcpy(&c, p + 2 * i, 2);
            if (!c)
                break;
            text += c;
        }
        return quoted(text.c_str());
    }
    case DevmodeField::Int32: {
        int32_t v;
        std::memcpy(&v, p, 4);
        return std::to_string(v);
    }
    case DevmodeField::Int16: {
        int16_t v;
        std::memcpy(&v, p, 2);
        return std::to_string(v);
    }
    case DevmodeField::Byte:
        return std::to_string(*p);
    }
    return "";
}

// Owns the loaded module, the plug-in object and the memory lent to it, for a single run. The
// destructor undoes whatever was reached, so the steps in run can return at any failure without
// cleaning up themselves.
class Session {
public:
    Session(const UiOptions& options, std::ostream& out) : m_options(options), m_out(out) {}
    ~Session() { unload(); }

    int run(std::istream* script, std::string& error);

private:
    bool load(std::string& error);
    bool makeDevmode(std::string& error);
    bool makeItems(std::string& error);
    bool openSheet(std::string& error);
    void closeSheet();
    void unload();
    // One script line; false with `error` for a line that cannot be run.
    bool command(const std::string& line, std::string& error);
    void show();
    void report(); // the message boxes and beeps since the last report
    // The plug-in's item callback as the common UI calls it; NONE without one.
    LONG itemCallback(WORD reason, POPTITEM current = nullptr);
    bool applyCheck();
    HWND activeDialog() const;

    // Both references are borrowed; the options and the stream must outlive the session.
    const UiOptions& m_options;
    std::ostream& m_out;
    void* m_module = nullptr;
    CanUnloadFn m_canUnload = nullptr;
    IPrintOemUI* m_plugin = nullptr;
    // Lent to the plug-in by address. The destructor's body calls unload before members are
    // destroyed, so this object is still there when the plug-in is released.
    HostDriverUI m_driverUI;
    // Set once at the start of run, then handed out by pointer; assigning to it later could move
    // the characters.
    std::u16string m_printer;
    // The live record, which the plug-in edits in place through pOEMDM. Its size must not change
    // once makeItems has taken its address.
    std::vector<BYTE> m_devmode;
    // The state before any script line, kept only for the comparison at the end.
    std::vector<BYTE> m_original;
    HANDLE m_heap = nullptr;
    std::vector<OPTITEM> m_driverItems;
    std::vector<OPTITEM> m_pluginItems;
    // Filled by makeItems and passed again with every item callback, so it has to last as long as
    // the sheet.
    OEMCUIPPARAM m_cuip{};
    // m_info.lParamInit points here, which is why it is a member and not a local of openSheet.
    OEMUIPSPARAM m_psParam{};
    PROPSHEETUI_INFO m_info{};
    std::unique_ptr<VxUiSheet> m_sheet;
    // True from a successful INIT call until the matching DESTROY, so closeSheet may be called
    // more than once.
    bool m_sheetOpen = false;
    // Set by an ok that went through, not by apply, so apply followed by cancel writes no file.
    bool m_accepted = false;
    bool m_okRefused = false; // an ok the plug-in refused, not followed by one it took
    std::u16string m_title;
};

bool Session::load(std::string& error) {
    std::string path = m_options.plugin.empty() ? VXDICOM_UI_DEFAULT_PATH : m_options.plugin;
    // Checked before it is installed beside the rendering plug-in or mapped.
    if (!CheckModuleFile(path, error)) {
        error = "cannot load the plug-in: " + error;
        return false;
    }
    // As the printer's installation would have, the driver's version folder
    // holds both plug-ins, so the About page finds their versions.
    if (!InstallDriverModules(VXDICOM_GDI_DEFAULT_PATH, path, error))
        return false;
    // RTLD_NOW makes an unresolved symbol fail here with a message, not in the middle of a later
    // call; RTLD_LOCAL keeps the module's names from serving other libraries.
    m_module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_module) {
        error = "cannot load " + path + ": " + dlerror();
        return false;
    }
    auto dllMain = reinterpret_cast<DllMainFn>(dlsym(m_module, "DllMain"));
    auto getClassObject = reinterpret_cast<GetClassObjectFn>(dlsym(m_module, "DllGetClassObject"));
    m_canUnload = reinterpret_cast<CanUnloadFn>(dlsym(m_module, "DllCanUnloadNow"));
    // Past this point all three entry points can be called without a null check.
    if (!dllMain || !getClassObject || !m_canUnload) {
        error = path + " is no user-interface plug-in (entry points missing)";
        return false;
    }
    // dlopen does not call DllMain as the Windows loader would, so the attach is delivered by
    // hand, before the first use of the module's classes.
    dllMain(m_module, DLL_PROCESS_ATTACH, nullptr);
    IClassFactory* factory = nullptr;
    if (getClassObject(kUiPluginClsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)) !=
            S_OK ||
        !factory) {
        error = "the plug-in gives no class factory";
        return false;
    }
    HRESULT created =
        factory->CreateInstance(nullptr, IID_IPrintOemUI, reinterpret_cast<void**>(&m_plugin));
    // Released before the result is looked at, so the failure path leaks no factory.
    factory->Release();
    if (created != S_OK || !m_plugin) {
        error = "the plug-in object cannot be created";
        return false;
    }
    // Comes before the devmode and item calls, so the plug-in already has the driver's interface
    // when they are made.
    if (m_plugin->PublishDriverInterface(&m_driverUI) != S_OK) {
        error = "the plug-in refuses the driver interface";
        return false;
    }
    return true;
}

bool Session::makeDevmode(std::string& error) {
    OEMDMPARAM param{};
    param.cbSize = sizeof param;
    // The first call has no buffers and only asks for the size. Anything but the size of
    // DicomDevmode is refused, because the offsets in kDevmodeFields would then point at the wrong
    // bytes.
    if (m_plugin->DevMode(OEMDM_SIZE, &param) != S_OK || param.cbBufSize != sizeof(DicomDevmode)) {
        error = "the plug-in's devmode is not " + std::to_string(sizeof(DicomDevmode)) + " bytes";
        return false;
    }
    m_devmode.assign(param.cbBufSize, 0);
    param.pOEMDMOut = m_devmode.data();
    m_plugin->DevMode(OEMDM_DEFAULT, &param);
    std::error_code missing;
    // A file that does not exist is no error: the defaults stand, and an accepted ok creates it.
    // The error code argument keeps exists from throwing.
    if (!m_options.devmodeFile.empty() && std::filesystem::exists(m_options.devmodeFile, missing)) {
        std::vector<BYTE> saved;
        if (!ReadSavedDevmode(m_options.devmodeFile, m_devmode.size(), saved, error))
            return false;
        // A short file is merged as far as it goes, as a saved devmode of an
        // older size would be.
        std::vector<BYTE> input(m_devmode);
        // The input starts as a copy of the defaults, so bytes a short file does not reach keep
        // their default values. It is a buffer apart from the output, which the merge can fill
        // without overwriting what it reads.
        OverlaySavedDevmode(saved, input);
        param.pOEMDMIn = input.data();
        param.pOEMDMOut = m_devmode.data();
        m_plugin->DevMode(OEMDM_MERGE, &param);
    }
    // Taken after the merge, so values from the saved file do not count as changes; only what
    // happens from here on does.
    m_original = m_devmode;
    return true;
}

bool Session::makeItems(std::string& error) {
    m_heap = HeapCreate(0, 0, 0);
    for (const DriverItem& d : kDriverItems) {
        OPTITEM item{};
        item.cbSize = kOptItemSize;
        // The cast only satisfies the record's type; the names are literals and must not be
        // written to.
        item.pName = const_cast<LPWSTR>(d.name);
        item.DMPubID = d.dmPubId;
        m_driverItems.push_back(item);
    }
    m_cuip.cbSize = sizeof m_cuip;
    m_cuip.pPrinterName = m_printer.data();
    m_cuip.hOEMHeap = m_heap;
    m_cuip.pOEMDM = m_devmode.data();
    // Taken after the last push_back, since a growing vector would move the items and leave this
    // pointer dangling.
    m_cuip.pDrvOptItems = m_driverItems.data();
    m_cuip.cDrvOptItems = static_cast<DWORD>(m_driverItems.size());
    // Two calls with the same record: with no item array yet, this one yields the count in
    // cOEMOptItems; the second fills the array made to that size.
    if (m_plugin->CommonUIProp(OEMCUIP_DOCPROP, &m_cuip) != S_OK) {
        error = "the plug-in refuses the document items";
        return false;
    }
    m_pluginItems.assign(m_cuip.cOEMOptItems, OPTITEM{});
    m_cuip.pOEMOptItems = m_pluginItems.data();
    if (m_plugin->CommonUIProp(OEMCUIP_DOCPROP, &m_cuip) != S_OK) {
        error = "the plug-in refuses the document items";
        return false;
    }
    // The size names the form of the record, so a different one means fields could lie elsewhere
    // than show and item expect.
    for (const OPTITEM& item : m_pluginItems)
        if (item.cbSize != kOptItemSize) {
            error = "an option item of the plug-in has the size " + std::to_string(item.cbSize);
            return false;
        }
    return true;
}

bool Session::openSheet(std::string& error) {
    m_sheet = std::make_unique<VxUiSheet>();
    // Installed before the plug-in adds its pages, so the check is in place for any later apply.
    m_sheet->setApplyCheck([this] { return applyCheck(); });
    m_psParam.cbSize = sizeof m_psParam;
    m_psParam.pPrinterName = m_printer.data();
    m_psParam.hOEMHeap = m_heap;
    m_psParam.pOEMDM = m_devmode.data();
    m_info.cbSize = sizeof m_info;
    m_info.Version = PROPSHEETUI_INFO_VERSION;
    m_info.Reason = PROPSHEETUI_REASON_INIT;
    m_info.hComPropSheet = m_sheet->handle();
    m_info.pfnComPropSheet = VxUiComPropSheet;
    m_info.lParamInit = reinterpret_cast<LPARAM>(&m_psParam);
    // The plug-in is handed the sheet and VxUiComPropSheet here, to add its pages through them. If
    // it refuses, m_sheetOpen stays false and no DESTROY is sent.
    if (m_plugin->DocumentPropertySheets(&m_info, 0) != S_OK) {
        error = "the plug-in refuses the document sheet";
        return false;
    }
    m_sheetOpen = true;
    PROPSHEETUI_INFO_HEADER header{};
    header.cbSize = sizeof header;
    // The same record serves INIT, this request and DESTROY, so whatever the plug-in stored in it
    // comes back to it. The title is optional; without one it stays empty.
    m_info.Reason = PROPSHEETUI_REASON_GET_INFO_HEADER;
    if (m_plugin->DocumentPropertySheets(&m_info, reinterpret_cast<LPARAM>(&header)) == S_OK &&
        header.pTitle)
        m_title = header.pTitle;
    if (m_sheet->pageCount() > 0)
        m_sheet->activate(0);
    return true;
}

void Session::closeSheet() {
    if (!m_sheetOpen)
        return;
    // The sheet closes first and the plug-in hears DESTROY second, so its pages are shut while its
    // own data still exists.
    m_sheet->close();
    m_info.Reason = PROPSHEETUI_REASON_DESTROY;
    m_plugin->DocumentPropertySheets(&m_info, 0);
    m_sheetOpen = false;
}

// Works backwards from the last thing built: sheet, plug-in object, heap, module. The module goes
// last because closing and releasing still run its code. Cleared pointers make a second call do
// nothing.
void Session::unload() {
    if (m_plugin) {
        closeSheet();
        m_plugin->Release();
        m_plugin = nullptr;
    }
    m_sheet.reset();
    if (m_heap) {
        HeapDestroy(m_heap);
        m_heap = nullptr;
    }
    if (m_module) {
        dlclose(m_module);
        m_module = nullptr;
    }
}

// Needs an open sheet, as it asks for the window. The callback sees the whole item array, with
// current naming the item that changed; an apply has no such item and passes null.
LONG Session::itemCallback(WORD reason, POPTITEM current) {
    if (!m_cuip.OEMCUIPCallback)
        return CPSUICB_ACTION_NONE;
    CPSUICBPARAM cb{};
    cb.cbSize = sizeof cb;
    cb.Reason = reason;
    cb.hDlg = m_sheet->window();
    cb.pOptItem = m_pluginItems.data();
    cb.cOptItem = static_cast<WORD>(m_pluginItems.size());
    cb.pCurItem = current;
    return m_cuip.OEMCUIPCallback(&cb, &m_cuip);
}

// Only the explicit refusal stops an apply. A plug-in without a callback yields
// CPSUICB_ACTION_NONE and so agrees.
bool Session::applyCheck() {
    return itemCallback(CPSUICB_REASON_APPLYNOW) != CPSUICB_ACTION_NO_APPLY_EXIT;
}

HWND Session::activeDialog() const {
    int active = m_sheet ? m_sheet->activePage() : -1;
    return active < 0 ? nullptr : m_sheet->pageWindow(static_cast<size_t>(active));
}

void Session::show() {
    m_out << "sheet " << quoted(m_title.c_str()) << "\n";
    m_out << "items\n";
    for (size_t i = 0; i < m_pluginItems.size(); ++i) {
        const OPTITEM& item = m_pluginItems[i];
        m_out << "  " << i + 1 << " " << quoted(item.pName);
        const OPTTYPE* type = item.pOptType;
        // The type decides how the union is read: an edit box holds a text pointer, the others an
        // index. Reading the wrong one would print part of an address or follow a number.
        if (type && type->Type == TVOT_EDITBOX) {
            m_out << " = " << quoted(item.pSel) << "\n";
            continue;
        }
        m_out << " = " << item.Sel;
        // The choice's text is added only for an index inside the list; with Count 2 that is 0 or
        // 1. Otherwise the bare number stands alone.
        if (type && type->pOptParam && item.Sel >= 0 && item.Sel < type->Count)
            m_out << " " << quoted(type->pOptParam[item.Sel].pData);
        m_out << "\n";
    }
    m_out << "unidrv items\n";
    for (const OPTITEM& item : m_driverItems) {
        if (item.Flags & OPTIF_HIDE)
            m_out << "  (hidden, DMPUB " << int(item.DMPubID) << ")\n";
        else
            m_out << "  " << quoted(item.pName) << "\n";
    }
    m_out << "pages " << m_sheet->pageCount() << ", active " << m_sheet->activePage() + 1 << "\n";
    if (HWND dialog = activeDialog())
        m_out << VxUiDump(dialog);
}

void Session::report() {
    // Boxes are printed before beeps, whatever order they came in within one command.
    for (const VxUiMessageBox& box : VxUiTakeMessageBoxes())
        m_out << "message box " << quoted(box.caption.c_str()) << " " << hex(box.type) << ": "
              << quoted(box.text.c_str()) << "\n";
    for (UINT beep : VxUiTakeBeeps())
        m_out << "beep " << hex(beep) << "\n";
}

bool Session::command(const std::string& line, std::string& error) {
    std::istringstream words(line);
    std::string verb;
    words >> verb;
    // Blank lines and comments are not echoed, and they are accepted even after the sheet has
    // closed.
    if (verb.empty() || verb[0] == '#')
        return true;
    m_out << "> " << line << "\n";
    // The remainder of the line with inner and trailing blanks kept, so a path may contain spaces.
    // Nothing left gives an empty text.
    auto rest = [&] {
        std::string text;
        std::getline(words >> std::ws, text);
        return text;
    };
    // Handled before the check for an open sheet because it needs only the plug-in, so it also
    // works after ok or cancel.
    if (verb == "initialize") {
        HRESULT hr = m_plugin->PrinterEvent(m_printer.data(), PRINTER_EVENT_INITIALIZE, 0, 0);
        m_out << (hr == S_OK ? "installation accepted\n" : "installation refused\n");
        return true;
    }
    if (!m_sheetOpen) {
        error = "the sheet is closed";
        return false;
    }
    if (verb == "show") {
        show();
    } else if (verb == "page") {
        size_t n = 0;
        // Pages count from 1 in the script and from 0 in the sheet: "page 2" activates index 1. A
        // page that will not give way is part of the transcript, not a script error.
        if (!(words >> n) || n == 0 || n > m_sheet->pageCount()) {
            error = "page takes a number from 1 to " + std::to_string(m_sheet->pageCount());
            return false;
        }
        if (!m_sheet->activate(n - 1))
            m_out << "page " << m_sheet->activePage() + 1 << " stays active\n";
    } else if (verb == "type" || verb == "choose") {
        int id = 0;
        if (!(words >> id)) {
            error = verb + " takes a control id";
            return false;
        }
        // Ids are looked up on the active page alone, so a control of another page needs a page
        // command first.
        HWND control = activeDialog() ? GetDlgItem(activeDialog(), id) : nullptr;
        if (!control) {
            error = "the active page has no control " + std::to_string(id);
            return false;
        }
        bool taken = false;
        if (verb == "type") {
            taken = VxUiType(control, VxPlatformFromUtf8(rest()));
        } else {
            int index = -1;
            if (!(words >> index)) {
                error = "choose takes a control id and an entry index";
                return false;
            }
            taken = VxUiChoose(control, index);
        }
        if (!taken)
            m_out << "control " << id << " does not take that\n";
    } else if (verb == "item") {
        size_t n = 0;
        if (!(words >> n) || n == 0 || n > m_pluginItems.size()) {
            error = "item takes a number from 1 to " + std::to_string(m_pluginItems.size());
            return false;
        }
        OPTITEM& item = m_pluginItems[n - 1];
        std::string value = rest();
        const OPTTYPE* type = item.pOptType;
        if (type && type->Type == TVOT_EDITBOX && item.pSel) {
            // The capacity includes the terminator: with 260, at most 259 characters are kept and
            // the 260th place takes the zero. Longer text is cut without a message.
            size_t capacity = type->pOptParam ? type->pOptParam[0].IconID : MAX_PATH;
            std::u16string text = VxPlatformFromUtf8(value).substr(0, capacity ? capacity - 1 : 0);
            std::memcpy(item.pSel, text.c_str(), (text.size() + 1) * sizeof(char16_t));
        } else {
            char* end = nullptr;
            long sel = std::strtol(value.c_str(), &end, 10);
            // The whole value must be a number, so "1 x" fails at the blank. Empty input needs its
            // own test, because strtol stops at the terminator there just as after a good number.
            if (value.empty() || *end || (type && (sel < 0 || sel >= type->Count))) {
                error = "item " + std::to_string(n) + " takes a choice number";
                return false;
            }
            item.Sel = static_cast<LONG>(sel);
        }
        // Called after the new value is stored, so the plug-in judges the item as it now stands
        // and may alter it or others.
        if (itemCallback(CPSUICB_REASON_SEL_CHANGED, &item) == CPSUICB_ACTION_OPTIF_CHANGED)
            m_out << "item " << n << " changed by the plug-in\n";
    } else if (verb == "apply" || verb == "ok") {
        // A refused ok leaves the sheet open, so later lines can correct an item and try again; an
        // accepted one closes it.
        bool applied = verb == "ok" ? m_sheet->ok() : m_sheet->apply();
        m_out << (applied ? "applied\n" : "not applied\n");
        if (verb == "ok")
            m_okRefused = !applied;
        if (applied && verb == "ok") {
            m_accepted = true;
            closeSheet();
        }
    } else if (verb == "cancel") {
        m_sheet->cancel();
        closeSheet();
    } else {
        error = "unknown command " + verb;
        return false;
    }
    return true;
}

int Session::run(std::istream* script, std::string& error) {
    m_printer = VxPlatformFromUtf8(m_options.printer);
    if (!load(error) || !makeDevmode(error) || !makeItems(error) || !openSheet(error))
        return 1;
    report();
    if (!script) {
        std::string ignored;
        command("show", ignored);
    } else {
        std::string line;
        int number = 0;
        while (std::getline(*script, line)) {
            ++number;
            // Scripts with Windows line ends leave a carriage return that would otherwise become
            // part of the last word or text.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            // A bad line ends the run at once with nothing written, even if an earlier ok was
            // accepted, since writing comes after the whole script. The number counts blank and
            // comment lines too.
            if (!command(line, error)) {
                error = "line " + std::to_string(number) + ": " + error;
                return 2;
            }
            report();
        }
    }
    // A script that ends with the sheet open is treated as if it had ended with cancel.
    if (m_sheetOpen) {
        m_sheet->cancel();
        closeSheet();
    }
    report();

    m_out << "devmode\n";
    bool any = false;
    for (const DevmodeField& f : kDevmodeFields) {
        std::string before = fieldText(m_original.data(), f);
        std::string after = fieldText(m_devmode.data(), f);
        // The printed forms are compared, so bytes behind a text's terminator do not count as a
        // change.
        if (before != after) {
            m_out << "  " << f.name << ": " << before << " -> " << after << "\n";
            any = true;
        }
    }
    if (!any)
        m_out << "  unchanged\n";
    if (m_accepted && !m_options.devmodeFile.empty()) {
        if (!WriteBytesRenamedIntoPlace(m_options.devmodeFile, m_devmode.data(), m_devmode.size(),
                                        error))
            return 1;
        m_out << "written " << m_options.devmodeFile << "\n";
    }
    // Released here and not left to unload, because the module is asked next whether objects
    // remain. Clearing the pointer keeps unload from releasing it twice.
    m_plugin->Release();
    m_plugin = nullptr;
    if (m_canUnload && m_canUnload() != S_OK) {
        error = "the plug-in keeps objects alive after the sheet";
        return 1;
    }
    if (m_okRefused) {
        error = "ok was refused: nothing applied, nothing written";
        return 1;
    }
    return 0;
}

} // namespace

int RunUiSession(const UiOptions& options, std::istream* script, std::ostream& out,
                 std::string& error) {
    // Being a local, the session unloads the plug-in on every return, after run has set the status
    // and the error text.
    Session session(options, out);
    return session.run(script, error);
}
