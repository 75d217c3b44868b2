// The printer table and the driver directory.
#include <windows.h>
#include <vxplatform/state.h>

#include "TestHome.h"

#include <gtest/gtest.h>

#include <vector>

// Checks the printer table through the calls a driver makes, then the folder reported for driver
// files. A printer is added once, stays in the table after its handle is closed, and is found
// again by name in any case. Both queries follow the same pattern: a buffer that is too small
// fails, reports the bytes needed and stays untouched, and a second call with that size succeeds.
TEST(SpoolerTest, GetPrinterAsksForTheSizeThenFillsLevelTwo) {
    PRINTER_INFO_2W info{};
    info.pPrinterName = const_cast<LPWSTR>(u"Spooler Test Printer");
    info.pPortName = const_cast<LPWSTR>(u"FILE:");
    HANDLE added = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    ClosePrinter(added);

    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"spooler test printer"), &printer, nullptr));
    DWORD needed = 0;
    EXPECT_FALSE(GetPrinterW(printer, 2, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // The strings go into the same buffer behind the structure, so the size needed exceeds the
    // structure alone.
    ASSERT_GT(needed, sizeof(PRINTER_INFO_2W));
    // One extra byte serves as a guard: after the full call it must still hold 0xAB.
    std::vector<BYTE> buffer(needed + 1, 0xAB);
    EXPECT_FALSE(GetPrinterW(printer, 2, buffer.data(), needed - 1, &needed));
    EXPECT_EQ(buffer[0], 0xAB);
    ASSERT_TRUE(GetPrinterW(printer, 2, buffer.data(), needed, &needed));
    EXPECT_EQ(buffer[needed], 0xAB);
    auto* filled = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
    EXPECT_EQ(std::u16string(filled->pPrinterName), u"Spooler Test Printer");
    EXPECT_EQ(std::u16string(filled->pPortName), u"FILE:");
    EXPECT_FALSE(GetPrinterW(printer, 1, buffer.data(), needed, &needed));
    EXPECT_TRUE(ClosePrinter(printer));
    EXPECT_FALSE(ClosePrinter(printer)); // closed already
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(GetPrinterW(printer, 2, buffer.data(), needed, &needed));
    EXPECT_FALSE(OpenPrinterW(const_cast<LPWSTR>(u"Nobody"), &printer, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
}

TEST(SpoolerTest, DriverDirectoryLiesUnderTheHome) {
    TestHome home;
    WCHAR path[MAX_PATH];
    DWORD needed = 0;
    ASSERT_TRUE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(path),
                                           sizeof path, &needed));
    EXPECT_EQ(std::u16string(path), home.widePath("driver"));
    // The size is in bytes and includes the terminator, at two bytes for each character.
    EXPECT_EQ(needed, (home.widePath("driver").size() + 1) * 2);
    path[0] = u'#';
    EXPECT_FALSE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(path),
                                            needed - 1, &needed));
    EXPECT_EQ(path[0], u'#');
    VxPlatformSetDriverDirectoryAvailable(false);
    EXPECT_FALSE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(path),
                                            sizeof path, &needed));
    // The switch outlives this test's home, so it is set back for the tests that follow in the
    // same process.
    VxPlatformSetDriverDirectoryAvailable(true);
}
