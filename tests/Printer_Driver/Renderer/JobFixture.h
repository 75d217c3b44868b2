// A print job driven through the loaded plug-in as UniDrv drives it: the
// plug-in object, one enabled device with a recording spool, and a reader
// that splits the spooled bytes into Tessera records.
#pragma once

#include "FakeUniDrv.h"

#include "TestHome.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

// One record of the spool: three text fields from its 28-byte header, the payload length, and a
// copy of the payload. The readers below interpret that payload without checking its type.
struct TesseraRecord {
    std::string commandClass, name, subName;
    int64_t length = 0;
    std::vector<BYTE> payload;
    std::string text() const { // a UTF-16 payload as ASCII
        std::string s;
        // Takes the low byte of each two-byte unit. The i + 1 bound drops an odd last byte and
        // copes with an empty payload.
        for (size_t i = 0; i + 1 < payload.size(); i += 2)
            s += static_cast<char>(payload[i]);
        return s;
    }
    // Does not check the size: the payload must hold at least at + 4 bytes, so a test should check
    // the length first.
    int32_t int32(size_t at = 0) const {
        int32_t v = 0;
        std::memcpy(&v, payload.data() + at, 4);
        return v;
    }
    int16_t int16(size_t at = 0) const {
        int16_t v = 0;
        std::memcpy(&v, payload.data() + at, 2);
        return v;
    }
    // Both parts keep the full eight characters from the header, padding included, so a key to
    // search for has to be written with the same padding.
    std::string key() const { return name + "|" + subName; }
};

// Splits the stream after the 60-byte signature; fails the test on a
// truncated record.
inline std::vector<TesseraRecord> readRecords(const std::vector<BYTE>& stream, size_t from = 60) {
    std::vector<TesseraRecord> records;
    size_t pos = from;
    while (pos < stream.size()) {
        // The header takes 28 bytes: the 0x1B mark, 3 of class, 8 of name, 8 of sub-name and 8 of
        // length. The size test comes first so that the reads below stay inside the stream.
        if (pos + 28 > stream.size() || stream[pos] != 0x1B) {
            ADD_FAILURE() << "bad record at " << pos;
            break;
        }
        TesseraRecord r;
        const char* p = reinterpret_cast<const char*>(stream.data() + pos);
        r.commandClass.assign(p + 1, 3);
        r.name.assign(p + 4, 8);
        r.subName.assign(p + 12, 8);
        std::memcpy(&r.length, p + 20, 8);
        pos += 28;
        // The sign is tested before the cast, which would turn a negative length into a huge
        // unsigned number and could make the sum wrap round.
        if (r.length < 0 || pos + static_cast<size_t>(r.length) > stream.size()) {
            ADD_FAILURE() << "truncated record " << r.name << " at " << pos;
            break;
        }
        r.payload.assign(stream.begin() + pos, stream.begin() + pos + r.length);
        pos += r.length;
        records.push_back(std::move(r));
    }
    return records;
}

// Returns the first match in stream order, or null. The pointer refers into the caller's vector,
// so that vector must outlive it and stay unchanged.
inline const TesseraRecord* findRecord(const std::vector<TesseraRecord>& records,
                                       const std::string& key) {
    for (const auto& r : records)
        if (r.key() == key)
            return &r;
    return nullptr;
}

namespace jobtest {
// Global because the functions below are plain function pointers without a context argument. SetUp
// clears both values, so one test's calls do not leak into the next.
inline int g_unidrvCalls = 0;
inline ULONG g_escapeResult = 0;
inline BOOL APIENTRY startDoc(SURFOBJ*, PWSTR, DWORD) {
    return ++g_unidrvCalls, TRUE;
}
inline BOOL APIENTRY startPage(SURFOBJ*) {
    return ++g_unidrvCalls, TRUE;
}
inline BOOL APIENTRY endDoc(SURFOBJ*, FLONG) {
    return ++g_unidrvCalls, TRUE;
}
inline ULONG APIENTRY escape(SURFOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID) {
    return ++g_unidrvCalls, g_escapeResult;
}
} // namespace jobtest

class JobFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(module.handle(), nullptr) << dlerror();
        object = module.createObject();
        ASSERT_NE(object, nullptr);
        // Fills ded with the hook table that hook() reads, so it has to run before a hook is
        // called.
        object->EnableDriver(PRINTER_OEMINTF_VERSION, sizeof ded, &ded);
        home.makeDriverDir();
        jobtest::g_unidrvCalls = 0;
        jobtest::g_escapeResult = 0;
    }
    // Devices are disabled while the plug-in object and the device contexts still exist, and only
    // then destroyed. This also runs after a failed SetUp, when object may be null.
    void TearDown() override {
        for (auto& device : m_devices)
            object->DisablePDEV(&device->devobj);
        m_devices.clear();
        if (object)
            object->Release();
    }

    // A new device of the page size, enabled; the fixture owns it.
    FakeDevice& newDevice(ULONG width, ULONG height) {
        // Held by pointer so that the returned reference, and the device addresses given to the
        // plug-in, stay valid when the vector grows.
        m_devices.push_back(std::make_unique<FakeDevice>());
        enable(*m_devices.back(), width, height);
        return *m_devices.back();
    }

    void enable(FakeDevice& device, ULONG width, ULONG height) {
        // Static, so the function table outlives this call, unlike the DRVENABLEDATA that points
        // to it.
        static DRVFN unidrv[] = {
            {INDEX_DrvStartDoc, FunctionCast<PFN>(&jobtest::startDoc)},
            {INDEX_DrvStartPage, FunctionCast<PFN>(&jobtest::startPage)},
            {INDEX_DrvEndDoc, FunctionCast<PFN>(&jobtest::endDoc)},
            {INDEX_DrvEscape, FunctionCast<PFN>(&jobtest::escape)},
        };
        DRVENABLEDATA table{PRINTER_OEMINTF_VERSION, 4, unidrv};
        GDIINFO gdi{};
        gdi.ulHorzRes = width;
        gdi.ulVertRes = height;
        PDEVOEM pdev = nullptr;
        ASSERT_EQ(object->EnablePDEV(&device.devobj, nullptr, 0, nullptr, sizeof gdi, &gdi, 0,
                                     nullptr, &table, &pdev),
                  S_OK);
        // Surfaces of the device carry the address of devobj, so this links them to the plug-in's
        // record.
        device.devobj.pdevOEM = pdev;
    }
    // Meaningful only after enable() has stored the record.
    DicomPdev* record(FakeDevice& device) { return static_cast<DicomPdev*>(device.devobj.pdevOEM); }

    // Nothing checks that Fn matches the slot, so a caller must name the signature that belongs to
    // it.
    template <int Slot, typename Fn> Fn hook() { return FunctionCast<Fn>(ded.pdrvfn[Slot].pfn); }
    BOOL startDoc(SURFOBJ* so, const char16_t* name, DWORD id = 7) {
        return hook<kSlotStartDoc, decltype(&OEMStartDoc)>()(so, const_cast<PWSTR>(name), id);
    }
    BOOL startPage(SURFOBJ* so) { return hook<kSlotStartPage, decltype(&OEMStartPage)>()(so); }
    BOOL sendPage(SURFOBJ* so) { return hook<kSlotSendPage, decltype(&OEMSendPage)>()(so); }
    BOOL startBanding(SURFOBJ* so, POINTL* pt) {
        return hook<kSlotStartBanding, decltype(&OEMStartBanding)>()(so, pt);
    }
    BOOL nextBand(SURFOBJ* so, POINTL* pt) {
        return hook<kSlotNextBand, decltype(&OEMNextBand)>()(so, pt);
    }
    BOOL endDoc(SURFOBJ* so) { return hook<kSlotEndDoc, decltype(&OEMEndDoc)>()(so, 0); }
    ULONG escape(SURFOBJ* so, ULONG code, ULONG size, const void* in) {
        return hook<kSlotEscape, decltype(&OEMEscape)>()(so, code, size, const_cast<void*>(in), 0,
                                                         nullptr);
    }

    TestHome home;
    PluginModule module;
    IPrintOemUni* object = nullptr;
    DRVENABLEDATA ded{};

private:
    std::vector<std::unique_ptr<FakeDevice>> m_devices;
};
