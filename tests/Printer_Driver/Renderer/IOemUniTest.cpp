// The COM surface of VXdicom_gdi as UniDrv sees it: exports, class factory,
// object counts, GetInfo, GetImplementedMethod, the services interface and
// the devmode entry.
#include "FakeUniDrv.h"

#include "TestHome.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace {

// UniDrv's services interface: counts references and spool writes.
class FakeServices final : public IPrintOemDriverUni {
public:
    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override {
        // Counted before the interface id is looked at, so refused queries show up in the total as
        // well.
        ++queries;
        if (IsEqualIID(riid, IID_IPrintOemDriverUni) || IsEqualIID(riid, IID_IUnknown)) {
            *ppv = this;
            // The caller gets a reference of its own, as COM requires, and must release it. The
            // services test reads this back as a count of 2.
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // AddRef and Release only keep the count. The test holds this object on its stack, so reaching
    // zero must not delete it.
    STDMETHOD_(ULONG, AddRef)() override { return ++refs; }
    STDMETHOD_(ULONG, Release)() override { return --refs; }
    STDMETHOD(DrvGetDriverSetting)(PVOID, PCSTR, PVOID, DWORD, PDWORD, PDWORD) override {
        return E_NOTIMPL;
    }
    // Answers S_OK even for a short write and reports the shortfall only through the written
    // count, so the plug-in has to compare that count with cbSize to notice. The bytes themselves
    // are not kept.
    STDMETHOD(DrvWriteSpoolBuf)(PDEVOBJ, PVOID, DWORD cbSize, DWORD* written) override {
        *written = shortWrite ? cbSize - 1 : cbSize;
        return S_OK;
    }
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
    virtual ~FakeServices() = default;

    // Starts at the test's own reference, so a value of 2 means that the plug-in holds one.
    ULONG refs = 1;
    int queries = 0;
    // When set, each spool write reports one byte less than it was given, for example 3 of 4.
    bool shortWrite = false;
};

// Stands for a class other than the render plug-in, which the module must refuse.
constexpr GUID kOtherClsid = {
    0xABCE80D7, 0x9F46, 0x11D1, {0x88, 0x2A, 0x00, 0xC0, 0x4F, 0xB9, 0x61, 0xEC}};

class PluginEntryTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running with a module that did not load, and
    // dlerror() puts the loader's reason in the report.
    void SetUp() override { ASSERT_NE(module.handle(), nullptr) << dlerror(); }
    // Declared before the module, so it is constructed before the plug-in is loaded and destroyed
    // after the module object.
    TestHome home;
    PluginModule module;
};

} // namespace

TEST_F(PluginEntryTest, ClassObjectOnlyForTheRenderPlugin) {
    // Starts non-null so that the nullptr check at the end can tell a cleared pointer from one
    // that was left alone.
    void* out = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(module.getClassObject(kOtherClsid, IID_IClassFactory, &out),
              CLASS_E_CLASSNOTAVAILABLE);
    // The refused request must leave nothing behind that counts as a live object.
    EXPECT_EQ(module.canUnloadNow(), S_OK);

    IUnknown* factory = nullptr;
    ASSERT_EQ(
        module.getClassObject(kRenderPluginClsid, IID_IUnknown, reinterpret_cast<void**>(&factory)),
        S_OK);
    // Zero after a single Release shows that the factory was handed out with exactly one
    // reference.
    EXPECT_EQ(factory->Release(), 0u);
    // The class factory does not answer for the plug-in interface itself. Plug-in objects come
    // from CreateInstance, and a failed query must also clear the output pointer.
    EXPECT_EQ(module.getClassObject(kRenderPluginClsid, IID_IPrintOemUni, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
}

TEST_F(PluginEntryTest, ObjectsAndLocksKeepTheModuleLoaded) {
    IClassFactory* factory = nullptr;
    ASSERT_EQ(module.getClassObject(kRenderPluginClsid, IID_IClassFactory,
                                    reinterpret_cast<void**>(&factory)),
              S_OK);
    void* out = nullptr;
    // The factory serves here merely as a non-null outer object, since a non-null first argument
    // is what asks for aggregation.
    EXPECT_EQ(factory->CreateInstance(reinterpret_cast<IUnknown*>(factory), IID_IPrintOemUni, &out),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, &out), E_NOINTERFACE);
    // The factory is still held at this point, so S_OK also shows that a factory reference alone
    // does not keep the module loaded.
    EXPECT_EQ(module.canUnloadNow(), S_OK); // the failed query destroyed the object

    IPrintOemUni* object = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IPrintOemUni, reinterpret_cast<void**>(&object)),
              S_OK);
    EXPECT_EQ(module.canUnloadNow(), S_FALSE);
    // A new object carries one reference, so AddRef gives 2 and the two releases below give 1 and
    // then 0, which destroys it.
    EXPECT_EQ(object->AddRef(), 2u);
    EXPECT_EQ(object->Release(), 1u);
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(module.canUnloadNow(), S_OK);

    // A server lock blocks unloading without a live object, and it has to be undone by a matching
    // LockServer(FALSE).
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    EXPECT_EQ(module.canUnloadNow(), S_FALSE);
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    EXPECT_EQ(module.canUnloadNow(), S_OK);
    EXPECT_EQ(factory->Release(), 0u);
}

TEST_F(PluginEntryTest, GetInfoAnswersSignatureVersionAndPublisherSize) {
    IPrintOemUni* object = module.createObject();
    ASSERT_NE(object, nullptr);
    // Each row gives the mode and buffer size to pass in, then the expected result, reported size,
    // last error and first DWORD of the buffer.
    struct Case {
        DWORD mode;
        DWORD bufferSize;
        HRESULT result;
        DWORD needed;
        DWORD lastError;
        DWORD value;
    };
    // Set as the last error before each call. Reading it back afterwards shows that GetInfo did
    // not set an error of its own.
    const DWORD kUntouched = 0xDEAD;
    // The rows differ in how much of the output is filled. A signature buffer of 3 bytes fails but
    // still reports that 4 are needed, the publisher query fails with a size and no error code,
    // and the unsupported modes leave the size at its preset 0xCCCC.
    const Case cases[] = {
        {OEMGI_GETSIGNATURE, 4, S_OK, 4, kUntouched, 0x5250584E},
        {OEMGI_GETVERSION, 8, S_OK, 4, kUntouched, 1},
        {OEMGI_GETSIGNATURE, 3, E_FAIL, 4, ERROR_INSUFFICIENT_BUFFER, 0xCCCCCCCC},
        {OEMGI_GETPUBLISHERINFO, 8, E_FAIL, 8, kUntouched, 0xCCCCCCCC},
        {OEMGI_GETINTERFACEVERSION, 8, E_FAIL, 0xCCCC, ERROR_INVALID_PARAMETER, 0xCCCCCCCC},
        {99, 8, E_FAIL, 0xCCCC, ERROR_INVALID_PARAMETER, 0xCCCCCCCC},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // The first DWORD takes the answer and the second is a guard: even with 8 bytes offered, a
        // 4-byte answer must not reach it.
        DWORD buffer[2] = {0xCCCCCCCC, 0xCCCCCCCC};
        DWORD needed = 0xCCCC;
        SetLastError(kUntouched);
        EXPECT_EQ(object->GetInfo(c.mode, buffer, c.bufferSize, &needed), c.result);
        EXPECT_EQ(needed, c.needed);
        EXPECT_EQ(GetLastError(), c.lastError);
        EXPECT_EQ(buffer[0], c.value);
        EXPECT_EQ(buffer[1], 0xCCCCCCCCu);
    }
    DWORD buffer = 0;
    EXPECT_EQ(object->GetInfo(OEMGI_GETSIGNATURE, &buffer, 4, nullptr), E_FAIL);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    DWORD needed = 0;
    // A null buffer is answered as too small even though the size passed is sufficient, whereas
    // the null size pointer above counts as an invalid parameter.
    EXPECT_EQ(object->GetInfo(OEMGI_GETSIGNATURE, nullptr, 4, &needed), E_FAIL);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    object->Release();
}

TEST_F(PluginEntryTest, GetImplementedMethodKnowsExactlyTheTwentyOneNames) {
    IPrintOemUni* object = module.createObject();
    ASSERT_NE(object, nullptr);
    const char* implemented[] = {"CommandCallback",    "Compression",       "DisableDriver",
                                 "DisablePDEV",        "DriverDMS",         "DevMode",
                                 "DownloadFontHeader", "DownloadCharGlyph", "EnableDriver",
                                 "EnablePDEV",         "FilterGraphics",    "GetInfo",
                                 "HalftonePattern",    "ImageProcessing",   "MemoryUsage",
                                 "OutputCharStr",      "ResetPDEV",         "SendFontCmd",
                                 "TextOutAsBitmap",    "TTDownloadMethod",  "TTYGetInfo"};
    for (const char* name : implemented) {
        SCOPED_TRACE(name);
        EXPECT_EQ(object->GetImplementedMethod(const_cast<PSTR>(name)), S_OK);
    }
    // Near misses of the names above: another letter case, one character too many or too few, the
    // empty string, and interface methods that are not in the list. A case-blind or prefix
    // comparison would accept some of them.
    const char* others[] = {
        "disabledriver", "QueryInterface", "GetImplementedMethod", "PublishDriverInterface", "",
        "DevModeX",      "DevMod"};
    for (const char* name : others) {
        SCOPED_TRACE(name);
        EXPECT_EQ(object->GetImplementedMethod(const_cast<PSTR>(name)), S_FALSE);
    }
    object->Release();
}

TEST_F(PluginEntryTest, FixedAnswersLeaveArgumentsUntouched) {
    IPrintOemUni* object = module.createObject();
    ASSERT_NE(object, nullptr);
    // 99 is a marker. CommandCallback must overwrite it with 0, while the unimplemented methods
    // further down must leave it as it is.
    INT result = 99;
    EXPECT_EQ(object->CommandCallback(nullptr, 1, 0, nullptr, &result), S_OK);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(object->ImageProcessing(nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr),
              S_OK);
    // Set again because CommandCallback has just stored 0 in it.
    result = 99;
    DWORD dw = 99;
    EXPECT_EQ(object->DriverDMS(nullptr, nullptr, 0, &dw), E_NOTIMPL);
    EXPECT_EQ(object->Compression(nullptr, nullptr, nullptr, 0, 0, &result), E_NOTIMPL);
    EXPECT_EQ(object->HalftonePattern(nullptr, nullptr, 0, 0, 0, 0, nullptr, 0), E_NOTIMPL);
    EXPECT_EQ(object->MemoryUsage(nullptr, nullptr), E_NOTIMPL);
    EXPECT_EQ(object->TTYGetInfo(nullptr, 0, nullptr, 0, &dw), E_NOTIMPL);
    EXPECT_EQ(object->DownloadFontHeader(nullptr, nullptr, &dw), E_NOTIMPL);
    EXPECT_EQ(object->DownloadCharGlyph(nullptr, nullptr, 0, &dw, &dw), E_NOTIMPL);
    EXPECT_EQ(object->TTDownloadMethod(nullptr, nullptr, &dw), E_NOTIMPL);
    EXPECT_EQ(object->OutputCharStr(nullptr, nullptr, 0, 0, nullptr), E_NOTIMPL);
    EXPECT_EQ(object->SendFontCmd(nullptr, nullptr, nullptr), E_NOTIMPL);
    EXPECT_EQ(object->TextOutAsBitmap(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                      nullptr, nullptr, 0),
              E_NOTIMPL);
    EXPECT_EQ(result, 99);
    EXPECT_EQ(dw, 99u);
    object->Release();
}

TEST_F(PluginEntryTest, ServicesInterfaceIsQueriedOnceAndReleased) {
    IPrintOemUni* object = module.createObject();
    ASSERT_NE(object, nullptr);
    FakeServices services;
    EXPECT_EQ(object->FilterGraphics(nullptr, nullptr, 0), S_FALSE); // nothing published yet
    EXPECT_EQ(object->PublishDriverInterface(&services), S_OK);
    // Publishing again while the interface is already held must neither query nor add a reference,
    // hence one query and a count of 2 below: the test's reference and the plug-in's.
    EXPECT_EQ(object->PublishDriverInterface(&services), S_OK);
    EXPECT_EQ(services.queries, 1);
    EXPECT_EQ(services.refs, 2u);

    BYTE data[4] = {1, 2, 3, 4};
    EXPECT_EQ(object->FilterGraphics(nullptr, data, 4), S_OK);
    // The services still return S_OK but report 3 of 4 bytes written, which FilterGraphics must
    // turn into S_FALSE.
    services.shortWrite = true;
    EXPECT_EQ(object->FilterGraphics(nullptr, data, 4), S_FALSE);

    // DisableDriver gives the services reference back, so the publish that follows has to take a
    // new one.
    EXPECT_EQ(object->DisableDriver(), S_OK);
    EXPECT_EQ(services.refs, 1u);
    EXPECT_EQ(object->PublishDriverInterface(&services), S_OK);
    EXPECT_EQ(services.refs, 2u);
    // Must come before the end of the test, because services is a local object and the plug-in
    // still holds a reference to it.
    object->Release();
    EXPECT_EQ(services.refs, 1u); // the final release lets it go
}

TEST_F(PluginEntryTest, PublishFailsWhenUniDrvHasNoServices) {
    IPrintOemUni* object = module.createObject();
    ASSERT_NE(object, nullptr);
    IClassFactory* factory = nullptr;
    ASSERT_EQ(module.getClassObject(kRenderPluginClsid, IID_IClassFactory,
                                    reinterpret_cast<void**>(&factory)),
              S_OK);
    // The class factory is a valid COM object that does not offer the services interface, so the
    // query inside the publish call fails.
    EXPECT_EQ(object->PublishDriverInterface(factory), E_FAIL);
    factory->Release();
    object->Release();
}

TEST_F(PluginEntryTest, DevModeSizesDefaultsConvertsAndMerges) {
    IPrintOemUni* object = module.createObject();
    ASSERT_NE(object, nullptr);
    SetLastError(0);
    EXPECT_EQ(object->DevMode(OEMDM_SIZE, nullptr), E_FAIL);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    OEMDMPARAM param{};
    param.cbSize = sizeof param;
    EXPECT_EQ(object->DevMode(7, &param), E_FAIL);
    // The output pointer is still null here: a size request needs no buffer and answers in
    // cbBufSize.
    EXPECT_EQ(object->DevMode(OEMDM_SIZE, &param), S_OK);
    EXPECT_EQ(param.cbBufSize, 1048u);

    // Defaults, read at their byte offsets.
    BYTE out[1048];
    // The filler makes bytes that the defaults do not write recognisable, which the check at
    // offset 32 relies on.
    std::memset(out, 0xEE, sizeof out);
    param.pOEMDMOut = out;
    EXPECT_EQ(object->DevMode(OEMDM_DEFAULT, &param), S_OK);
    // The fields are copied out by byte offset, not read through the struct, so the test pins the
    // binary layout and would notice a field that moved.
    auto dword = [&](size_t at) {
        uint32_t v;
        std::memcpy(&v, out + at, 4);
        return v;
    };
    auto word = [&](size_t at) {
        uint16_t v;
        std::memcpy(&v, out + at, 2);
        return v;
    };
    // Collects UTF-16 units up to the first zero, so the field must be terminated inside the
    // buffer.
    auto text = [&](size_t at) {
        std::u16string s;
        for (size_t i = at; word(i); i += 2)
            s += static_cast<char16_t>(word(i));
        return s;
    };
    EXPECT_EQ(dword(0), 1048u);
    EXPECT_EQ(std::memcmp(out + 4, "NXPR", 4), 0);
    EXPECT_EQ(dword(8), 1u);
    EXPECT_EQ(std::memcmp(out + 12, "Harlowe Tamro Co.", 17), 0);
    EXPECT_EQ(word(30), 1);
    EXPECT_EQ(out[160], 0);
    EXPECT_EQ(dword(164), 0u);
    EXPECT_EQ(text(168), u"QuorvexPrintTool");
    EXPECT_EQ(text(202), u"TamroWPDv1.0");
    EXPECT_EQ(text(266), u"1.2.840.246813.12.1");
    EXPECT_EQ(dword(480), 1u);
    EXPECT_EQ(dword(484), 1u);
    EXPECT_EQ(static_cast<int32_t>(dword(488)), -2);
    EXPECT_EQ(static_cast<int32_t>(dword(492)), -2);
    EXPECT_EQ(word(496), 15);
    EXPECT_EQ(word(498), 399);
    EXPECT_EQ(out[500], 0);
    EXPECT_EQ(word(502), 0);
    EXPECT_EQ(std::memcmp(out + 1024, "Harlowe Tamro Co.", 17), 0);
    EXPECT_EQ(dword(1044), 0u);
    // No install file: the addressing keeps what it held.
    EXPECT_EQ(word(32), 0xEEEE);

    // Convert: same signature copies as much as both sizes allow.
    BYTE in[1048];
    std::memcpy(in, out, sizeof in);
    // The input claims to be only 500 bytes long. The byte at 484 must therefore be copied and the
    // one at 500 must not, although the array behind it is full length.
    uint32_t shortSize = 500;
    std::memcpy(in, &shortSize, 4);
    in[484] = 2; // Magnification_Type inside the short record
    in[500] = 1; // Apply_PLUT just past it
    BYTE target[1048];
    std::memcpy(target, out, sizeof target);
    target[480] = 0; // Print_Priority differs from the input
    param.pOEMDMIn = in;
    param.pOEMDMOut = target;
    EXPECT_EQ(object->DevMode(OEMDM_CONVERT, &param), S_OK);
    EXPECT_EQ(target[484], 2);
    EXPECT_EQ(target[480], 1);
    EXPECT_EQ(target[500], 0);
    // The variable is reused to read the target's size field, which must stay 1048 and not take
    // over the input's 500.
    std::memcpy(&shortSize, target, 4);
    EXPECT_EQ(shortSize, 1048u);

    // Merge with another signature stamps the header only.
    std::memcpy(in + 4, "ABCD", 4);
    std::memcpy(target, out, sizeof target);
    // The input holds 1 at this offset, so a surviving 2 shows that the fields of a foreign record
    // are not copied.
    target[480] = 2;
    // Offset 1044 is Spare_Value. It starts at 55 and must read 0 afterwards, so the merge resets
    // it although it leaves Print_Priority alone.
    int32_t spare = 55;
    std::memcpy(target + 1044, &spare, 4);
    EXPECT_EQ(object->DevMode(OEMDM_MERGE, &param), S_OK);
    EXPECT_EQ(target[480], 2);
    EXPECT_EQ(std::memcmp(target + 4, "NXPR", 4), 0);
    std::memcpy(&spare, target + 1044, 4);
    EXPECT_EQ(spare, 0);

    // Merge keeps a Spare_Value of 100 and clears 101.
    for (int32_t value : {100, 101}) {
        SCOPED_TRACE(value);
        // Restores the accepted signature and the full size, both altered in the input above. The
        // target is not reset, so in the second round 101 must replace the 100 left by the first
        // with 0.
        std::memcpy(in, out, sizeof in);
        std::memcpy(in + 1044, &value, 4);
        EXPECT_EQ(object->DevMode(OEMDM_MERGE, &param), S_OK);
        std::memcpy(&spare, target + 1044, 4);
        EXPECT_EQ(spare, value == 100 ? 100 : 0);
    }
    object->Release();
}
