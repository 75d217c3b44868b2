/*
 * Checks the VxcEnv settings table: the texts it holds after a load, the global flags that go with
 * them, and the callbacks registered on its keys. A test first describes a platform through the
 * VxPlatform setters and then calls reloadForTesting, which fills the table and flags anew from
 * that description. Later calls of set reach the flags through listeners on the keys. Setting an
 * empty text removes a key together with its listeners, and a missing key reads as an empty text.
 */
#include "VxcEnv.h"
#include "VxcEnvCallback.h"

#include <vxplatform/testing.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every test starts from the table as the module's load left it, on the
// platform that the test describes.
class VxcEnvTest : public ::testing::Test {
protected:
    // The probe is reset before the reload; in the other order the table would be filled from the
    // finished test's platform and leak into the next test.
    void TearDown() override {
        VxPlatformResetProbeForTesting();
        VxcEnv::reloadForTesting();
    }
    static void reloadOn(DWORD platformId, const char16_t* servicePack, WORD architecture,
                         WORD level, DWORD processorType = 0) {
        // Both structures start zeroed, so fields not set here read as 0 and the copied service
        // pack text stays terminated. The text must be shorter than szCSDVersion.
        OSVERSIONINFOW version = {};
        version.dwOSVersionInfoSize = sizeof(version);
        version.dwMajorVersion = 5;
        version.dwMinorVersion = 1;
        version.dwPlatformId = platformId;
        for (size_t i = 0; servicePack[i]; ++i)
            version.szCSDVersion[i] = servicePack[i];
        SYSTEM_INFO system = {};
        system.wProcessorArchitecture = architecture;
        system.wProcessorLevel = level;
        system.dwProcessorType = processorType;
        VxPlatformSetVersionForTesting(version);
        VxPlatformSetSystemInfoForTesting(system);
        // The reload comes last because it reads the version and system descriptions set just
        // above.
        VxcEnv::reloadForTesting();
    }
};

// Records what reaches it, in order.
struct Recorder : VxcEnvCallback {
    // Borrowed, and must outlive the recorder, whose destructor still writes to it.
    std::vector<std::string>* log;
    explicit Recorder(std::vector<std::string>* l) : log(l) {}
    ~Recorder() override { log->push_back("deleted"); }
    void onGet(const std::u16string&, const std::u16string& v) override { add("get", v); }
    void onSet(const std::u16string&, const std::u16string& v) override { add("set", v); }
    void onRemove(const std::u16string&, const std::u16string& v) override { add("remove", v); }
    void add(const char* what, const std::u16string& v) {
        log->push_back(std::string(what) + ":" + std::string(v.begin(), v.end()));
    }
};

TEST_F(VxcEnvTest, TableAfterLoad) {
    struct Case {
        const char16_t* key;
        const char16_t* value;
    } cases[] = {{u"Optimization", u"true"},
                 {u"IntegerKernel", u"false"},
                 {u"IntelJPEG", u"false"},
                 {u"VxTiff", u"false"},
                 {u"TiffMemMap", u"true"},
                 {u"ThumbnailRes", u"false"},
                 {u"ExifValidation", u"ExifTrustMetadata"},
                 {u"OS", u"Windows NT"},
                 {u"OSMajorVersion", u"5"},
                 {u"OSMinorVersion", u"1"},
                 {u"OSRevision", u"0"},
                 {u"noopt8", u""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key, c.key + std::char_traits<char16_t>::length(c.key)));
        EXPECT_EQ(VxcEnv::get(c.key), c.value);
    }
    // The flags follow the built-in values, not the texts.
    EXPECT_EQ(vxcIntegerKernelEnabled(), 1);
    EXPECT_EQ(vxcPlatformState.vxTiff, 1);
    EXPECT_EQ(vxcOptimizationEnabled, 1);
    EXPECT_EQ(vxcPlatformState.exifValidation, 1);
    EXPECT_EQ(vxcIsWindowsNT(), 1);
    EXPECT_EQ(vxcOsName(), "Windows NT");
}

TEST_F(VxcEnvTest, ProcessorInfoHasTwoHexWordsAndMmxFollowsBit23) {
    std::u16string info = VxcEnv::get(u"ProcessorInfo");
    // Two words of "0x" and eight digits make 20 characters, and the space between them makes 21.
    ASSERT_EQ(info.size(), 21u);
    EXPECT_EQ(info.substr(0, 2), u"0x");
    EXPECT_EQ(info[10], u' ');
    EXPECT_EQ(info.substr(11, 2), u"0x");

    // 0x00808000 has bits 23 and 15 set, the CPUID feature bits for MMX and CMOV, so both flags
    // are expected.
    VxPlatformSetCpuidForTesting(0x00000F29, 0x00808000);
    VxcEnv::reloadForTesting();
    EXPECT_EQ(VxcEnv::get(u"ProcessorInfo"), u"0x00000f29 0x00808000");
    EXPECT_EQ(VxcEnv::get(u"Platform"), u"INTEL_MMX");
    EXPECT_EQ(vxcMmxAvailable(), 1);
    EXPECT_EQ(vxcPlatformState.cmov, 1);

    VxPlatformSetCpuidForTesting(0x00000F29, 0);
    VxcEnv::reloadForTesting();
    EXPECT_EQ(VxcEnv::get(u"Platform"), u"INTEL_PC");
    EXPECT_EQ(vxcMmxAvailable(), 0);
}

TEST_F(VxcEnvTest, ServicePackGivesTheRevision) {
    reloadOn(VER_PLATFORM_WIN32_NT, u"Service Pack 2", PROCESSOR_ARCHITECTURE_INTEL, 6);
    EXPECT_EQ(VxcEnv::get(u"OSRevision"), u"2");
    EXPECT_EQ(vxcPlatformState.osRevision, 2);
    // The prefix is matched with its case, so the lower-case text yields no revision and the
    // number falls back to 0.
    reloadOn(VER_PLATFORM_WIN32_NT, u"service pack 2", PROCESSOR_ARCHITECTURE_INTEL, 6);
    EXPECT_EQ(VxcEnv::get(u"OSRevision"), u"0");
}

TEST_F(VxcEnvTest, WithoutTheProbeThereIsNoPlatformOrOs) {
    // Win32s on another processor: no probe, not NT, not known.
    reloadOn(VER_PLATFORM_WIN32s, u"", PROCESSOR_ARCHITECTURE_UNKNOWN, 0);
    EXPECT_EQ(VxcEnv::get(u"ProcessorInfo"), u"0x00000000 0x00000000");
    EXPECT_EQ(VxcEnv::get(u"Platform"), u"");
    EXPECT_EQ(VxcEnv::get(u"OS"), u"");
    EXPECT_EQ(vxcIsWindowsNT(), 0);
    EXPECT_EQ(vxcPlatformState.osKnown, 0);
    // Registering on the missing key keeps the callback the caller's.
    std::vector<std::string> log;
    // May live on the stack only because registration fails here: the table deletes the callbacks
    // it accepts. The log is declared first, so it outlives the recorder.
    Recorder mine(&log);
    EXPECT_TRUE(VxcEnv::registerCallback(u"Platform", &mine));
}

TEST_F(VxcEnvTest, Windows95OnAPentiumIsProbed) {
    // The processor level is 0 here, so it is the processor type that names the Pentium.
    reloadOn(VER_PLATFORM_WIN32_WINDOWS, u"", PROCESSOR_ARCHITECTURE_INTEL, 0,
             PROCESSOR_INTEL_PENTIUM);
    EXPECT_EQ(VxcEnv::get(u"OS"), u"Windows 95");
    EXPECT_EQ(vxcPlatformState.osKnown, 1);
    EXPECT_EQ(vxcIsWindowsNT(), 0);
    EXPECT_NE(VxcEnv::get(u"Platform"), u"");
}

TEST_F(VxcEnvTest, FlagListenersFollowTheirTexts) {
    // Only the exact text "true" switches the flag on; "True" counts as off.
    VxcEnv::set(u"Optimization", u"True");
    EXPECT_EQ(vxcOptimizationEnabled, 0);
    VxcEnv::set(u"Optimization", u"true");
    EXPECT_EQ(vxcOptimizationEnabled, 1);
    VxcEnv::set(u"Optimization", u"");
    EXPECT_EQ(vxcOptimizationEnabled, 1); // removal leaves the flag
    EXPECT_EQ(VxcEnv::get(u"Optimization"), u"");

    struct Case {
        const char16_t* text;
        // A text that is neither of the other two modes gives 1, the same mode as after a load.
        int32_t mode;
    } modes[] = {{u"ExifIgnoreMetadata", 0}, {u"ExifRejectMetadata", 2}, {u"whatever", 1}};
    for (const auto& c : modes) {
        VxcEnv::set(u"ExifValidation", c.text);
        EXPECT_EQ(vxcPlatformState.exifValidation, c.mode);
    }

    // The number's prefix chooses its base as in C: "0x10" is hexadecimal 16 and "010" is octal 8.
    VxcEnv::set(u"OSMajorVersion", u"0x10");
    EXPECT_EQ(vxcPlatformState.osMajorVersion, 16);
    VxcEnv::set(u"OSMajorVersion", u"010");
    EXPECT_EQ(vxcPlatformState.osMajorVersion, 8);
    // A name other than the Windows ones clears the NT flag and marks another system, while the
    // name itself is kept.
    VxcEnv::set(u"OS", u"Linux");
    EXPECT_EQ(vxcPlatformState.otherOs, 1);
    EXPECT_EQ(vxcIsWindowsNT(), 0);
    EXPECT_EQ(vxcOsName(), "Linux");
    VxcEnv::set(u"Platform", u"INTEL_MMX");
    EXPECT_EQ(vxcMmxAvailable(), 1);
}

TEST_F(VxcEnvTest, NewKeysNotifyNobodyAndRemovalDeletesListeners) {
    std::vector<std::string> log;
    // Removing a key that does not exist is harmless and adds no entry.
    VxcEnv::set(u"Custom", u"");
    EXPECT_EQ(VxcEnv::get(u"Custom"), u"");
    VxcEnv::set(u"Custom", u"one");
    // False means that the table has taken the callback over, so the test must not delete it. A
    // key can carry several listeners.
    EXPECT_FALSE(VxcEnv::registerCallback(u"Custom", new Recorder(&log)));
    EXPECT_FALSE(VxcEnv::registerCallback(u"Custom", new Recorder(&log)));
    EXPECT_EQ(VxcEnv::get(u"Custom"), u"one");
    VxcEnv::set(u"Custom", u"two");
    VxcEnv::set(u"Custom", u"");
    EXPECT_EQ(VxcEnv::get(u"Custom"), u"");
    // Each change reaches both listeners before the next step. Removal hands them the old value
    // "two", and neither is deleted until both have been told.
    std::vector<std::string> expected = {"get:one",    "get:one",    "set:two", "set:two",
                                         "remove:two", "remove:two", "deleted", "deleted"};
    EXPECT_EQ(log, expected);
}

} // namespace
