// Event sources find their log through the registry; each event is one line.
#include <windows.h>
#include <vxplatform/state.h>

#include "TestHome.h"

#include <gtest/gtest.h>

// Registers event sources, reports events through them and reads the resulting text log back from
// the test's home directory. The log's name comes from the registry key above the source's own
// key, and a source without such a key ends up in Application. A key therefore has to exist before
// its source is registered. The remaining tests cover a service that is switched off and handles
// that are unknown or already deregistered.
TEST(EventLogServiceTest, RegisteredSourceWritesToItsOwnLog) {
    TestHome home;
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyW(HKEY_LOCAL_MACHINE,
                            u"SYSTEM\\CurrentControlSet\\Services\\EventLog\\My Log\\Film A", &key),
              ERROR_SUCCESS);
    RegCloseKey(key);
    HANDLE source = RegisterEventSourceW(nullptr, u"Film A");
    ASSERT_NE(source, nullptr);
    // The tab inside the first string must come out as a backslash and a 't', because real tabs
    // separate the fields of a line.
    LPCWSTR strings[] = {u"tab\there", u"17"};
    // The raw data is logged byte by byte in memory order, so 42 in four little-endian bytes reads
    // 2a000000.
    int32_t number = 42;
    ASSERT_TRUE(ReportEventW(source, EVENTLOG_INFORMATION_TYPE, 0, 0x40000038, nullptr, 2, 4,
                             strings, &number));
    ASSERT_TRUE(DeregisterEventSource(source));
    std::string line = TestHome::readText(home.path() + "/eventlog/My Log.log");
    ASSERT_FALSE(line.empty());
    // The first 20 characters are left out of the comparison. After them come log, source, type,
    // event id, string count, the strings and the data.
    EXPECT_EQ(line.substr(20),
              "\tMy Log\tFilm A\tinformation\t0x40000038\t2\ttab\\there\t17\t2a000000\n");
    EXPECT_EQ(line[10], 'T');
}

TEST(EventLogServiceTest, BracketsInNamesDoNotHideTheSourceKey) {
    TestHome home;
    HKEY key = nullptr;
    // A value text holding a key-like line comes first in the file.
    ASSERT_EQ(RegCreateKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Decoy", &key), ERROR_SUCCESS);
    // Names the same source under another log. If this text were taken for a key, the event would
    // go to the log "Wrong" and the read of "My Log" below would find no such line.
    const char decoy[] = "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\EventLog\\"
                         "Wrong\\Film [B]]";
    ASSERT_EQ(
        RegSetValueExA(key, "Note", 0, REG_SZ, reinterpret_cast<const BYTE*>(decoy), sizeof decoy),
        ERROR_SUCCESS);
    RegCloseKey(key);
    // The real key has brackets in its own name, so the first closing bracket is not the end of
    // the key.
    ASSERT_EQ(RegCreateKeyW(HKEY_LOCAL_MACHINE,
                            u"SYSTEM\\CurrentControlSet\\Services\\EventLog\\My Log\\Film [B]",
                            &key),
              ERROR_SUCCESS);
    RegCloseKey(key);
    HANDLE source = RegisterEventSourceW(nullptr, u"Film [B]");
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(ReportEventW(source, EVENTLOG_INFORMATION_TYPE, 0, 0x40000039, nullptr, 0, 0,
                             nullptr, nullptr));
    DeregisterEventSource(source);
    std::string line = TestHome::readText(home.path() + "/eventlog/My Log.log");
    // substr throws when its start lies past the end, so a short line has to stop the test here.
    ASSERT_GT(line.size(), 20u);
    // With no strings the count 0 is followed at once by the data field, where '-' stands for no
    // data.
    EXPECT_EQ(line.substr(20), "\tMy Log\tFilm [B]\tinformation\t0x40000039\t0\t-\n");
}

TEST(EventLogServiceTest, UnregisteredSourceGoesToApplication) {
    TestHome home;
    // No key was created for this source, which is what sends it to Application.
    HANDLE source = RegisterEventSourceW(nullptr, u"Quorvex");
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(
        ReportEventW(source, EVENTLOG_ERROR_TYPE, 0, 0xC0000006, nullptr, 0, 0, nullptr, nullptr));
    DeregisterEventSource(source);
    std::string line = TestHome::readText(home.path() + "/eventlog/Application.log");
    EXPECT_EQ(line.substr(20), "\tApplication\tQuorvex\terror\t0xC0000006\t0\t-\n");
}

TEST(EventLogServiceTest, SwitchedOffServiceGivesNoHandle) {
    TestHome home;
    VxPlatformSetEventLogAvailable(false);
    SetLastError(0);
    EXPECT_EQ(RegisterEventSourceW(nullptr, u"Quorvex"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_NOT_ACTIVE));
    // Switched on again because the checks below need a working handle.
    VxPlatformSetEventLogAvailable(true);
    HANDLE source = RegisterEventSourceW(nullptr, u"Quorvex");
    EXPECT_NE(source, nullptr);
    // One string is announced but the array is null.
    EXPECT_FALSE(ReportEventW(source, EVENTLOG_ERROR_TYPE, 0, 1, nullptr, 1, 0, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    DeregisterEventSource(source);
    // A valid address that did not come from RegisterEventSourceW: being non-null is not enough to
    // pass as a handle.
    int notAHandle = 0;
    EXPECT_FALSE(
        ReportEventW(&notAHandle, EVENTLOG_ERROR_TYPE, 0, 1, nullptr, 0, 0, nullptr, nullptr));
}

TEST(EventLogServiceTest, DeregisteredHandlesAreRefused) {
    TestHome home;
    HANDLE source = RegisterEventSourceW(nullptr, u"Quorvex");
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(DeregisterEventSource(source));
    SetLastError(0);
    // The first call ended the handle, so a second one must fail and not release it twice.
    EXPECT_FALSE(DeregisterEventSource(source));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(ReportEventW(source, EVENTLOG_ERROR_TYPE, 0, 1, nullptr, 0, 0, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}
