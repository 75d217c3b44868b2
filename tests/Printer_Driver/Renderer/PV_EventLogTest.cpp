// The event-log registration and the catalogue of events, read back from the
// stand-in's registry and event-log files.
#include "PV_EventLog.h"

#include "EventLogRecords.h"
#include "FakeUniDrv.h"
#include "PV_SafeString.h"

#include "TestHome.h"

#include <vxplatform/state.h>

#include <gtest/gtest.h>


namespace {

// The driver's own log. Each printer is a source in a subkey named after it, so the tests append
// "\\Film A" to reach one.
const char16_t kLogKey[] =
    u"SYSTEM\\CurrentControlSet\\Services\\EventLog\\Tamro DICOM Status Storage";
// The fixed source for the imaging events, which carry no printer name and go to the Application
// log.
const char16_t kAppKey[] = u"SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\Quorvex";

// A registry value as read back. The defaults stand for a missing key or value: not found, type 0,
// no data. Then dword() gives 0 and text() an empty string, so a comparison fails with a readable
// message.
struct RegValue {
    bool found = false;
    DWORD type = 0;
    std::vector<BYTE> data;
    DWORD dword() const {
        // Starts at zero and copies at most four bytes, so a shorter value leaves the remaining
        // bytes zero.
        DWORD v = 0;
        std::memcpy(&v, data.data(), std::min<size_t>(4, data.size()));
        return v;
    }
    std::u16string text() const {
        std::u16string s;
        // Joins two bytes, low byte first, and leaves out every zero unit. The terminator
        // therefore never shows in the text, and a test that cares about it must look at
        // data.size(). An odd last byte is ignored.
        for (size_t i = 0; i + 1 < data.size(); i += 2)
            if (char16_t c = static_cast<char16_t>(data[i] | (data[i + 1] << 8)))
                s += c;
        return s;
    }
};

RegValue readValue(const std::u16string& key, const char16_t* name) {
    RegValue value;
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, 0, &handle) != ERROR_SUCCESS)
        return value;
    DWORD size = 0;
    // The first query passes no buffer and only learns the type and size. The second reads into a
    // buffer of that size, and its result alone decides found.
    if (RegQueryValueExW(handle, name, nullptr, &value.type, nullptr, &size) == ERROR_SUCCESS) {
        value.data.resize(size);
        value.found = RegQueryValueExW(handle, name, nullptr, &value.type, value.data.data(),
                                       &size) == ERROR_SUCCESS;
    }
    RegCloseKey(handle);
    return value;
}

void writeValue(const std::u16string& key, const char* name, DWORD type, const void* data,
                DWORD size) {
    HKEY handle = nullptr;
    // A failed ASSERT returns from this helper only, not from the test that called it, so the test
    // runs on and fails again at its own checks.
    ASSERT_EQ(RegCreateKeyW(HKEY_LOCAL_MACHINE, key.c_str(), &handle), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(handle, name, 0, type, static_cast<const BYTE*>(data), size),
              ERROR_SUCCESS);
    RegCloseKey(handle);
}

using Event = EventRecord;

std::vector<Event> readEvents(const TestHome& home, const std::string& log) {
    return ReadEventRecords(home, log);
}

// Ties a bare driver record to a fake device, so that the report functions find the printer's name
// and job numbers through the surface they are given.
class EventLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The report functions get only a SURFOBJ. This pointer is how they reach pdev, and with
        // it printerName, jobId and internalJobNumber.
        device.devobj.pdevOEM = &pdev;
        surface = device.surface(2, 2);
        SafeCopyW(pdev.printerName, 32, u"Film A");
    }
    // The switch outlives a test, so it is set back here too, in case a test ends while the
    // service is off.
    void TearDown() override { VxPlatformSetEventLogAvailable(true); }

    TestHome home;
    FakeDevice device;
    DicomPdev pdev{};
    SURFOBJ surface{};
};

} // namespace

TEST_F(EventLogTest, RegistrationWritesTheLogAndBothSourceKeys) {
    RegisterEventLog(&surface);
    // 0x800000 is 8388608 bytes, or 8 MiB.
    EXPECT_EQ(readValue(kLogKey, u"MaxSize").dword(), 0x800000u);
    EXPECT_EQ(readValue(kLogKey, u"MaxSize").type, static_cast<DWORD>(REG_DWORD));
    // 604800 seconds are 7 * 24 * 3600, seven days.
    EXPECT_EQ(readValue(kLogKey, u"Retention").dword(), 604800u);
    std::u16string source = std::u16string(kLogKey) + u"\\Film A";
    RegValue file = readValue(source, u"EventMessageFile");
    EXPECT_EQ(file.type, static_cast<DWORD>(REG_EXPAND_SZ));
    EXPECT_EQ(file.text(), u"%SystemRoot%\\system32\\prnevtmsg.dll");
    // The path has 35 characters, so the value must hold (35 + 1) * 2 = 72 bytes. text() drops the
    // terminator and could not show that it is there.
    EXPECT_EQ(file.data.size(), (file.text().size() + 1) * 2); // with the terminator
    // 7 is the sum of the error (1), warning (2) and information (4) types.
    EXPECT_EQ(readValue(source, u"TypesSupported").dword(), 7u);
    RegValue appFile = readValue(kAppKey, u"EventMessageFile");
    EXPECT_EQ(appFile.type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(appFile.text(), u"%SystemRoot%\\system32\\prnevtmsg.dll");
    EXPECT_EQ(readValue(kAppKey, u"TypesSupported").dword(), 7u);
}

TEST_F(EventLogTest, ExistingDwordIsKeptAndOtherTypesReplaced) {
    // One MiB differs from the 0x800000 that registration writes itself, so a kept value can be
    // told from a rewritten one.
    DWORD administrator = 1048576;
    writeValue(kLogKey, "MaxSize", REG_DWORD, &administrator, 4);
    // Seven bytes are the six characters and the terminator. The type is what matters: a value
    // that is not a REG_DWORD does not count as a setting to keep.
    writeValue(kLogKey, "Retention", REG_SZ, "7 days", 7);
    RegisterEventLog(&surface);
    EXPECT_EQ(readValue(kLogKey, u"MaxSize").dword(), 1048576u);
    RegValue retention = readValue(kLogKey, u"Retention");
    EXPECT_EQ(retention.type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(retention.dword(), 604800u);
}

TEST_F(EventLogTest, JobEventsGoToThePrinterSourceInTheDriverLog) {
    // Without this call the printer has no source key and its events land in Application, as
    // UnregisteredPrinterSourceReportsToApplication shows.
    RegisterEventLog(&surface);
    pdev.jobId = 17;
    pdev.internalJobNumber = 42;
    ReportJobStart(&surface, u"Chest PA\tfilm");
    ReportJobEnd(&surface);
    // A job without a document name must still give an event with two strings.
    ReportJobStart(&surface, nullptr);
    auto events = readEvents(home, "Tamro DICOM Status Storage");
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].source, "Film A");
    EXPECT_EQ(events[0].type, "information");
    // The top two bits of an event id are its severity: 0x4 is information, 0x8 warning and 0xC
    // error. It has to agree with the type that is read back.
    EXPECT_EQ(events[0].id, "0x40000038");
    // The tab is read back as a backslash and a t. The second string is jobId in decimal.
    EXPECT_EQ(events[0].strings, (std::vector<std::string>{"Chest PA\\tfilm", "17"}));
    // internalJobNumber as four bytes, low byte first: 42 is 0x2a.
    EXPECT_EQ(events[0].data, "2a000000");
    EXPECT_EQ(events[1].id, "0x40000039");
    EXPECT_TRUE(events[1].strings.empty());
    EXPECT_EQ(events[1].data, "2a000000");
    // The null name becomes an empty string instead of being left out, so the job id stays the
    // second string.
    EXPECT_EQ(events[2].strings, (std::vector<std::string>{"", "17"}));
}

TEST_F(EventLogTest, UnregisteredPrinterSourceReportsToApplication) {
    // RegisterEventLog is left out on purpose. The event keeps the printer as its source and only
    // the log changes.
    ReportJobEnd(&surface);
    auto events = readEvents(home, "Application");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].source, "Film A");
}

TEST_F(EventLogTest, ImagingEventsGoToQuorvexInApplication) {
    RegisterEventLog(&surface);
    // These three calls take no surface, so they cannot know the printer and report under the
    // fixed source.
    ReportPlutOpenFailed(u"/luts/missing.lut");
    ReportResampleError("VxcError - ZEB:118, FILE line XXX\n\xE9");
    ReportResampleUnknownError();
    auto events = readEvents(home, "Application");
    ASSERT_EQ(events.size(), 3u);
    for (const auto& e : events) {
        EXPECT_EQ(e.source, "Quorvex");
        EXPECT_EQ(e.type, "error");
        // A "-" is read back where the job events have the hexadecimal job number.
        EXPECT_EQ(e.data, "-");
    }
    EXPECT_EQ(events[0].id, "0xC0000007");
    EXPECT_EQ(events[0].strings, (std::vector<std::string>{"/luts/missing.lut"}));
    EXPECT_EQ(events[1].id, "0xC0000005");
    // Each byte is widened on its own: 0xE9 becomes U+00E9.
    EXPECT_EQ(events[1].strings,
              (std::vector<std::string>{"VxcError - ZEB:118, FILE line XXX\\n\xC3\xA9"}));
    // An unknown error has no text to pass on, so it has its own id and no strings.
    EXPECT_EQ(events[2].id, "0xC0000006");
    EXPECT_TRUE(events[2].strings.empty());
}

TEST_F(EventLogTest, FallbackEventsCarryTheirNumbers) {
    // The two surfaces differ in both width and height, so numbers reported in the wrong order
    // would show.
    SURFOBJ src = device.surface(8, 6);
    SURFOBJ dst = device.surface(200, 100);
    // The formats are set after the surfaces are made and are reported as their BMF numbers: 3 for
    // the 8-bit source, 5 for the 24-bit destination.
    dst.iBitmapFormat = BMF_24BPP;
    src.iBitmapFormat = BMF_8BPP;
    // The source rectangle runs from right to left and from bottom to top. Its corners are
    // reported as given, 8, 6, 0, 0, but its extent as positive numbers, 8 and 6.
    RECTL srcRect = {8, 6, 0, 0};
    RECTL dstRect = {10, 20, 110, 70};
    CLIPOBJ clip{};
    // A negative bound must come out as -5 and not as a large unsigned number.
    clip.rclBounds = {-5, 0, 50, 60};
    clip.iDComplexity = DC_RECT;
    ReportStretchBltFallback(&dst, &src, &clip, &dstRect, &srcRect, 3);
    ReportStretchBltRopFallback(&dst, &src, &clip, &dstRect, &srcRect, 3, 0x8888);
    BLENDOBJ blend{{0, 0, 128, 0x81}};
    ReportAlphaBlendFallback(&dst, &src, &clip, &dstRect, &srcRect, &blend);
    auto events = readEvents(home, "Application");
    ASSERT_EQ(events.size(), 3u);
    // In order: both surface sizes, both byte counts, both formats, the source and destination
    // corners, both extents, the clip bounds, the mode 3 and the clip complexity 1 (DC_RECT). The
    // byte counts come from the surfaces because the test does not choose their row length.
    const std::vector<std::string> stretch = {"8",
                                              "6",
                                              "200",
                                              "100",
                                              std::to_string(src.cjBits),
                                              std::to_string(dst.cjBits),
                                              "3",
                                              "5",
                                              "8",
                                              "6",
                                              "0",
                                              "0",
                                              "10",
                                              "20",
                                              "110",
                                              "70",
                                              "8",
                                              "6",
                                              "100",
                                              "50",
                                              "-5",
                                              "0",
                                              "50",
                                              "60",
                                              "3",
                                              "1"};
    EXPECT_EQ(events[0].id, "0x80000002");
    EXPECT_EQ(events[0].type, "warning");
    EXPECT_EQ(events[0].strings, stretch);
    // The raster operation variant reports the same 26 strings and adds the operation in decimal:
    // 0x8888 is 34952.
    std::vector<std::string> rop = stretch;
    rop.push_back("34952");
    EXPECT_EQ(events[1].id, "0x80000003");
    EXPECT_EQ(events[1].strings, rop);
    EXPECT_EQ(events[2].id, "0x80000004");
    // The shorter list has formats, corners and complexity, then three bytes of the blend function
    // as signed numbers: 0, 0 and 0x81, which gives 129 - 256 = -127. The constant alpha of 128 is
    // not among them.
    EXPECT_EQ(events[2].strings, (std::vector<std::string>{"3", "5", "8", "6", "0", "0", "10", "20",
                                                           "110", "70", "1", "0", "0", "-127"}));
}

TEST_F(EventLogTest, UnavailableServiceDropsEventsQuietly) {
    VxPlatformSetEventLogAvailable(false);
    // The printer is not registered here, so this event would go to Application if it were
    // written. Both logs are checked all the same.
    ReportJobStart(&surface, u"doc");
    ReportPlutOpenFailed(u"x");
    VxPlatformSetEventLogAvailable(true);
    EXPECT_TRUE(readEvents(home, "Application").empty());
    EXPECT_TRUE(readEvents(home, "Tamro DICOM Status Storage").empty());
}
