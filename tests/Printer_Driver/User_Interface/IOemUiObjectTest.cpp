// The COM surface of VXdicom_ui: exports, class factory, object and lock
// counts, GetInfo, the driver interface, the colour profile, the install
// check and the methods that are not implemented.
#include "UiPluginModule.h"

#include "TestHome.h"

#include <vxplatform/state.h>
#include <vxplatform/ui.h>

#include <cstring>

namespace {

// A class that the UI module does not serve; the class object test asks for it to see a foreign
// class turned away.
constexpr GUID kRenderPluginClsid = {
    0x6D6ABF26, 0x9F38, 0x11D1, {0x88, 0x2A, 0x00, 0xC0, 0x4F, 0xB9, 0x61, 0xEC}};

// UniDrv's driver interface: counts its references and the plug-in's queries.
class FakeDriverUI final : public IPrintOemDriverUI {
public:
    // The query is counted before the refusal is decided, so a refused query counts as well. A
    // successful answer carries a new reference that the caller must release; a refused one nulls
    // the out pointer and leaves the count alone.
    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override {
        ++queries;
        if (!refuse &&
            (IsEqualIID(riid, IID_IPrintOemDriverUI) || IsEqualIID(riid, IID_IUnknown))) {
            *ppv = this;
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHOD_(ULONG, AddRef)() override { return ++refs; }
    // Nothing is deleted at zero: the tests create the fake on the stack and only read the count.
    STDMETHOD_(ULONG, Release)() override { return --refs; }
    // This and the two methods below fail and add to one shared counter, so a single check of
    // calls shows whether the plug-in used any of them.
    STDMETHOD(DrvGetDriverSetting)(PVOID, PCSTR, PVOID, DWORD, PDWORD, PDWORD) override {
        ++calls;
        return E_NOTIMPL;
    }
    STDMETHOD(DrvUpgradeRegistrySetting)(HANDLE, PCSTR, PCSTR) override {
        ++calls;
        return E_NOTIMPL;
    }
    STDMETHOD(DrvUpdateUISetting)(PVOID, PVOID, DWORD, DWORD) override {
        ++calls;
        return E_NOTIMPL;
    }
    virtual ~FakeDriverUI() = default;

    // Starts with the test's own reference. A value of 2 therefore means that the plug-in holds
    // one, and 1 that it holds none.
    ULONG refs = 1;
    int queries = 0;
    int calls = 0;
    // While set, every query fails with E_NOINTERFACE; a test can clear it midway to let a later
    // query succeed.
    bool refuse = false;
};

// Loads the module without creating a plug-in object. Each test must begin and end with no
// factory, object or lock outstanding, which canUnloadNow reports as S_OK.
class UiEntryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes GoogleTest skip the test body, so no entry point is called in
        // a module that failed to load.
        ASSERT_TRUE(module.loaded()) << dlerror();
        ASSERT_EQ(module.canUnloadNow(), S_OK);
    }
    void TearDown() override { EXPECT_EQ(module.canUnloadNow(), S_OK); }
    UiPluginModule module;
};

} // namespace

TEST_F(UiEntryTest, ClassObjectAnswersOnlyItsClassAndTheFactoryInterfaces) {
    struct Case {
        const char* name;
        const CLSID& clsid;
        const IID& iid;
        HRESULT expected;
    } cases[] = {
        {"render plug-in class", kRenderPluginClsid, IID_IClassFactory, CLASS_E_CLASSNOTAVAILABLE},
        {"IUnknown", kUiPluginClsid, IID_IUnknown, S_OK},
        {"IClassFactory", kUiPluginClsid, IID_IClassFactory, S_OK},
        {"IPrintOemUI", kUiPluginClsid, IID_IPrintOemUI, E_NOINTERFACE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A non-null marker that is never dereferenced. It tells an out pointer left alone, as for
        // a foreign class, from one set to null, as for an unsupported interface.
        void* out = reinterpret_cast<void*>(0x1);
        EXPECT_EQ(module.getClassObject(c.clsid, c.iid, &out), c.expected);
        if (c.expected == CLASS_E_CLASSNOTAVAILABLE) {
            EXPECT_EQ(out, reinterpret_cast<void*>(0x1)); // left untouched
        } else if (c.expected == E_NOINTERFACE) {
            EXPECT_EQ(out, nullptr);
        } else {
            ASSERT_NE(out, nullptr);
            // A factory that is still held keeps the module loaded; the check after the branches
            // expects that to end with its release.
            EXPECT_EQ(module.canUnloadNow(), S_FALSE);
            // Release returns the remaining count, so 0 proves that DllGetClassObject handed out
            // exactly one reference.
            EXPECT_EQ(static_cast<IUnknown*>(out)->Release(), 0u); // the only reference
        }
        EXPECT_EQ(module.canUnloadNow(), S_OK);
    }
}

// Runs in an order that matters: the lock is set through one factory, outlives it, and is taken
// off through a second one, so that TearDown finds the module free again.
TEST_F(UiEntryTest, FactoryRefusesAggregationAndCountsLocks) {
    IClassFactory* factory = nullptr;
    ASSERT_EQ(module.getClassObject(kUiPluginClsid, IID_IClassFactory,
                                    reinterpret_cast<void**>(&factory)),
              S_OK);
    void* out = nullptr;
    // Any non-null outer asks for aggregation. This one is no real object, so the factory has to
    // refuse before calling through it.
    auto* outer = reinterpret_cast<IUnknown*>(&out); // never called
    EXPECT_EQ(factory->CreateInstance(outer, IID_IPrintOemUI, &out), CLASS_E_NOAGGREGATION);
    // The object is not a class factory, so creation fails, out is nulled, and nothing may stay
    // counted when TearDown looks.
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);

    void* self = nullptr;
    EXPECT_EQ(factory->QueryInterface(IID_IPrintOemUI, &self), E_NOINTERFACE);
    EXPECT_EQ(self, nullptr);
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    EXPECT_EQ(factory->Release(), 0u);
    EXPECT_EQ(module.canUnloadNow(), S_FALSE); // the lock holds the module
    // The first factory is gone, so a new one is needed to unlock. That this works shows the lock
    // count belongs to the module and not to one factory.
    ASSERT_EQ(module.getClassObject(kUiPluginClsid, IID_IClassFactory,
                                    reinterpret_cast<void**>(&factory)),
              S_OK);
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    EXPECT_EQ(factory->Release(), 0u);
}

// The object starts with the fixture's reference. The IUnknown query makes it 2 and AddRef 3; the
// two releases bring it back to 1, which is left for the fixture.
TEST_F(UiPluginTest, ObjectAnswersItsInterfacesAndCounts) {
    void* out = nullptr;
    EXPECT_EQ(plugin->QueryInterface(IID_IClassFactory, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    ASSERT_EQ(plugin->QueryInterface(IID_IUnknown, &out), S_OK);
    // The IUnknown pointer has the same address as the IPrintOemUI pointer, so callers can compare
    // the two for identity.
    EXPECT_EQ(out, plugin);
    EXPECT_EQ(plugin->AddRef(), 3u);
    EXPECT_EQ(plugin->Release(), 2u);
    EXPECT_EQ(plugin->Release(), 1u);
}

// The rows also fix the order of the checks: an unsupported mode fails before the needed size is
// written, while a signature buffer of 3 bytes fails only after the needed size has been set to 4.
TEST_F(UiPluginTest, GetInfoChecksModeNeededSizeAndBuffer) {
    struct Case {
        const char* name;
        DWORD mode;
        DWORD bufferSize;
        bool nullNeeded;
        HRESULT result;
        // The sentinel here means that the call must leave the last error alone, as the successful
        // rows do.
        DWORD lastError;
        DWORD needed; // kLastErrorSentinel: untouched
        DWORD value;
    } cases[] = {
        {"null needed size", OEMGI_GETSIGNATURE, 4, true, E_FAIL, ERROR_INVALID_PARAMETER, 0, 0},
        {"interface version", OEMGI_GETINTERFACEVERSION, 4, false, E_FAIL, ERROR_INVALID_PARAMETER,
         kLastErrorSentinel, 0},
        {"unknown mode", 9, 4, false, E_FAIL, ERROR_INVALID_PARAMETER, kLastErrorSentinel, 0},
        {"signature, 3 bytes", OEMGI_GETSIGNATURE, 3, false, E_FAIL, ERROR_INSUFFICIENT_BUFFER, 4,
         0},
        {"signature", OEMGI_GETSIGNATURE, 4, false, S_OK, kLastErrorSentinel, 4, kDicomSignature},
        {"version", OEMGI_GETVERSION, 8, false, S_OK, kLastErrorSentinel, 4, 1},
        {"publisher", OEMGI_GETPUBLISHERINFO, 4, false, E_FAIL, ERROR_NOT_SUPPORTED, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set again for each row, because a failing row leaves its own error code behind.
        SetLastError(kLastErrorSentinel);
        // Two DWORDs back the row that offers 8 bytes. The results are 4 bytes long, so they land
        // in the first one, which stays 0 when a call fails.
        DWORD buffer[2] = {0, 0};
        DWORD needed = kLastErrorSentinel;
        EXPECT_EQ(plugin->GetInfo(c.mode, buffer, c.bufferSize, c.nullNeeded ? nullptr : &needed),
                  c.result);
        EXPECT_EQ(GetLastError(), c.lastError);
        if (!c.nullNeeded) {
            EXPECT_EQ(needed, c.needed);
        }
        EXPECT_EQ(buffer[0], c.value);
        EXPECT_EQ(module.canUnloadNow(), S_FALSE);
    }
    // Read as bytes, the signature spells its letters in memory order, which the DWORD comparison
    // in the table does not show.
    char letters[4];
    DWORD needed = 0;
    ASSERT_EQ(plugin->GetInfo(OEMGI_GETSIGNATURE, letters, 4, &needed), S_OK);
    EXPECT_EQ(std::string(letters, 4), "NXPR");
}

TEST_F(UiPluginTest, DriverInterfaceIsAskedOnceHeldAndReleasedWithTheObject) {
    // Lives only as long as the test body and is gone before TearDown runs, so the plug-in has to
    // let go of it inside the test.
    FakeDriverUI driver;
    EXPECT_EQ(plugin->PublishDriverInterface(&driver), S_OK);
    EXPECT_EQ(plugin->PublishDriverInterface(&driver), S_OK);
    // The second publish succeeds without another query or reference: the plug-in keeps the
    // interface it got first.
    EXPECT_EQ(driver.queries, 1);
    EXPECT_EQ(driver.refs, 2u);
    EXPECT_EQ(plugin->Release(), 0u);
    // The object ended with its last reference, so the fixture's member must not keep a pointer to
    // it.
    plugin = nullptr;
    EXPECT_EQ(driver.refs, 1u);
    EXPECT_EQ(driver.calls, 0);
}

TEST_F(UiPluginTest, RefusedOrMissingDriverInterfaceFails) {
    FakeDriverUI driver;
    driver.refuse = true;
    EXPECT_EQ(plugin->PublishDriverInterface(&driver), E_FAIL);
    // A refusal by the driver leaves the last error alone; only the null argument below sets one.
    EXPECT_EQ(GetLastError(), kLastErrorSentinel);
    EXPECT_EQ(plugin->PublishDriverInterface(nullptr), E_FAIL);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    driver.refuse = false;
    EXPECT_EQ(plugin->PublishDriverInterface(&driver), S_OK); // still asked after a refusal
    // One refused and one accepted query. The null call in between never reached the driver.
    EXPECT_EQ(driver.queries, 2);
    EXPECT_EQ(plugin->Release(), 0u); // before the driver interface goes
    plugin = nullptr;
    EXPECT_EQ(driver.refs, 1u);
}

// Sizes are in bytes. The name has 14 characters and a terminator, 30 bytes in all, yet the method
// asks for 32: a size of 31 is refused although the text would fit. On success the size comes back
// as 32, even when 64 was offered.
TEST_F(UiPluginTest, ColorProfileNamesTheFileForDeviceQueriesOnly) {
    struct Case {
        const char* name;
        ULONG mode;
        bool nullBuffer;
        bool nullSize;
        ULONG size;
        HRESULT result;
        DWORD lastError;
        // Not compared in the null size row, where there is no size to read back; the 0 there is
        // only a filler.
        ULONG sizeAfter;
    } cases[] = {
        {"source profile", QCP_SOURCEPROFILE, false, false, 64, E_FAIL, kLastErrorSentinel, 64},
        {"null size", QCP_DEVICEPROFILE, false, true, 0, E_FAIL, ERROR_INVALID_PARAMETER, 0},
        {"null buffer", QCP_DEVICEPROFILE, true, false, 64, E_FAIL, ERROR_INSUFFICIENT_BUFFER, 32},
        {"31 bytes", QCP_DEVICEPROFILE, false, false, 31, E_FAIL, ERROR_INSUFFICIENT_BUFFER, 32},
        {"32 bytes", QCP_DEVICEPROFILE, false, false, 32, S_OK, kLastErrorSentinel, 32},
        {"64 bytes", QCP_DEVICEPROFILE, false, false, 64, S_OK, kLastErrorSentinel, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetLastError(kLastErrorSentinel);
        char16_t buffer[32];
        // The fill shows how far the method wrote: nothing on failure, and on success the name and
        // its terminator, elements 0 to 14.
        std::fill(std::begin(buffer), std::end(buffer), u'#');
        ULONG size = c.size;
        // A start value other than the expected result, so that a failing call which writes the
        // flags is noticed.
        FLONG flags = 0xFF;
        EXPECT_EQ(plugin->QueryColorProfile(nullptr, nullptr, nullptr, nullptr, c.mode,
                                            c.nullBuffer ? nullptr : buffer,
                                            c.nullSize ? nullptr : &size, &flags),
                  c.result);
        EXPECT_EQ(GetLastError(), c.lastError);
        if (!c.nullSize) {
            EXPECT_EQ(size, c.sizeAfter);
        }
        if (c.result == S_OK) {
            EXPECT_EQ(std::u16string(buffer), u"OEMPROFILE.icm");
            EXPECT_EQ(buffer[15], u'#'); // 30 bytes written, no more
            EXPECT_EQ(flags, static_cast<FLONG>(QCP_PROFILEDISK));
        } else {
            EXPECT_EQ(buffer[0], u'#');
            EXPECT_EQ(flags, 0xFFu);
        }
    }
}

TEST_F(UiPluginTest, UnimplementedMethodsTouchNothing) {
    // A marker that DeviceCapabilities must leave in place when it fails.
    DWORD result = 7;
    BYTE dummy[8] = {};
    EXPECT_EQ(plugin->DevQueryPrintEx(nullptr, nullptr, nullptr, nullptr), E_NOTIMPL);
    EXPECT_EQ(plugin->DeviceCapabilities(nullptr, nullptr, nullptr, 0, dummy, nullptr, nullptr, 0,
                                         &result),
              E_NOTIMPL);
    EXPECT_EQ(plugin->UpgradePrinter(1, nullptr), E_NOTIMPL);
    EXPECT_EQ(plugin->FontInstallerDlgProc(nullptr, 0, 0, 0), E_NOTIMPL);
    EXPECT_EQ(plugin->UpdateExternalFonts(nullptr, nullptr, nullptr), E_NOTIMPL);
    // Unlike its neighbours this one reports success, though it has just as little effect on the
    // last error.
    EXPECT_EQ(plugin->DriverEvent(1, 1, nullptr, 0), S_OK);
    EXPECT_EQ(result, 7u);
    EXPECT_EQ(GetLastError(), kLastErrorSentinel);
}

TEST_F(UiPluginTest, DevModeIsTheSharedDevmodeCode) {
    OEMDMPARAM param{};
    // The caller states the size of the structure. Its other members stay zero, so the size query
    // has to work without any devmode buffers.
    param.cbSize = sizeof param;
    EXPECT_EQ(plugin->DevMode(OEMDM_SIZE, &param), S_OK);
    EXPECT_EQ(param.cbBufSize, 1048u);
    EXPECT_EQ(plugin->DevMode(9, &param), E_FAIL);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    auto devmode = defaultDevmode();
    const auto* dm = reinterpret_cast<const DicomDevmode*>(devmode.data());
    EXPECT_EQ(dm->dmExtraHeader.dwSignature, kDicomSignature);
    EXPECT_EQ(dm->Print_Priority, 1);
    EXPECT_EQ(dm->Apply_PLUT, 0);
}

// Only the initialise event runs the check, and it needs both the driver directory and the install
// file. The last row has neither and still succeeds, because deleting a printer is not checked.
TEST_F(UiPluginTest, InstallCheckAtPrinterInitialisation) {
    struct Case {
        const char* name;
        INT event;
        bool installFile;
        bool driverDirectory;
        HRESULT result;
        bool box;
    } cases[] = {
        {"initialise without the file", PRINTER_EVENT_INITIALIZE, false, true, E_FAIL, true},
        {"initialise with the file", PRINTER_EVENT_INITIALIZE, true, true, S_OK, false},
        {"initialise without a driver directory", PRINTER_EVENT_INITIALIZE, true, false, E_FAIL,
         true},
        {"another event without the file", PRINTER_EVENT_ADD_CONNECTION, false, true, S_OK, false},
        {"delete without a driver directory", PRINTER_EVENT_DELETE, false, false, S_OK, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new home for each case, so that the file written for one row is not found by the next.
        TestHome home;
        if (c.installFile)
            home.writeIni("VXdicom_install.ini", "[DICOM_Install]\n");
        VxPlatformSetDriverDirectoryAvailable(c.driverDirectory);
        // Drops boxes left from before, so the count below covers this one call.
        VxUiTakeMessageBoxes();
        SetLastError(kLastErrorSentinel);
        std::u16string printer = u"Tamro Film";
        EXPECT_EQ(plugin->PrinterEvent(printer.data(), c.event, 0, 0), c.result);
        // Put back before the fatal check on the number of boxes, so a failure there cannot leave
        // the directory switched off for later tests.
        VxPlatformSetDriverDirectoryAvailable(true);
        // Holds for the failing rows too: they report through the result and the message box, not
        // through the last error.
        EXPECT_EQ(GetLastError(), kLastErrorSentinel);
        auto boxes = VxUiTakeMessageBoxes();
        ASSERT_EQ(boxes.size(), c.box ? 1u : 0u);
        if (c.box) {
            // The box has no owner window and carries the printer's name as its caption.
            EXPECT_EQ(boxes[0].owner, nullptr);
            EXPECT_EQ(boxes[0].caption, u"Tamro Film");
            EXPECT_EQ(boxes[0].text, u"Printer installation failed.\n"
                                     u"Use the Setuvo Wizard to install printers.");
            EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_SYSTEMMODAL | MB_ICONERROR | MB_OK));
        }
        EXPECT_EQ(module.canUnloadNow(), S_FALSE);
    }
}
