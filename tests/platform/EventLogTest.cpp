// Event sources find their log through the registry; each event is one line.
#include <windows.h>
#include <vxplatform/state.h>

#include "PlatformTestHome.h"

#include <gtest/gtest.h>

TEST(EventLogServiceTest, RegisteredSourceWritesToItsOwnLog) {
    PlatformTestHome home;
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyW(HKEY_LOCAL_MACHINE,
                            u"SYSTEM\\CurrentControlSet\\Services\\EventLog\\My Log\\Film A", &key),
              ERROR_SUCCESS);
    RegCloseKey(key);
    HANDLE source = RegisterEventSourceW(nullptr, u"Film A");
    ASSERT_NE(source, nullptr);
    LPCWSTR strings[] = {u"tab\there", u"17"};
    int32_t number = 42;
    ASSERT_TRUE(ReportEventW(source, EVENTLOG_INFORMATION_TYPE, 0, 0x40000038, nullptr, 2, 4,
                             strings, &number));
    ASSERT_TRUE(DeregisterEventSource(source));
    std::string line = PlatformTestHome::read(home.path() + "/eventlog/My Log.log");
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line.substr(20),
              "\tMy Log\tFilm A\tinformation\t0x40000038\t2\ttab\\there\t17\t2a000000\n");
    EXPECT_EQ(line[10], 'T');
}

TEST(EventLogServiceTest, UnregisteredSourceGoesToApplication) {
    PlatformTestHome home;
    HANDLE source = RegisterEventSourceW(nullptr, u"Quorvex");
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(
        ReportEventW(source, EVENTLOG_ERROR_TYPE, 0, 0xC0000006, nullptr, 0, 0, nullptr, nullptr));
    DeregisterEventSource(source);
    std::string line = PlatformTestHome::read(home.path() + "/eventlog/Application.log");
    EXPECT_EQ(line.substr(20), "\tApplication\tQuorvex\terror\t0xC0000006\t0\t-\n");
}

TEST(EventLogServiceTest, SwitchedOffServiceGivesNoHandle) {
    PlatformTestHome home;
    VxPlatformSetEventLogAvailable(false);
    SetLastError(0);
    EXPECT_EQ(RegisterEventSourceW(nullptr, u"Quorvex"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_NOT_ACTIVE));
    VxPlatformSetEventLogAvailable(true);
    HANDLE source = RegisterEventSourceW(nullptr, u"Quorvex");
    EXPECT_NE(source, nullptr);
    EXPECT_FALSE(ReportEventW(source, EVENTLOG_ERROR_TYPE, 0, 1, nullptr, 1, 0, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    DeregisterEventSource(source);
    int notAHandle = 0;
    EXPECT_FALSE(
        ReportEventW(&notAHandle, EVENTLOG_ERROR_TYPE, 0, 1, nullptr, 0, 0, nullptr, nullptr));
}
