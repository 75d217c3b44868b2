// The registry file: values of every kind survive a reread, the file is
// readable text, and buffers are checked.
#include <windows.h>

#include "TestHome.h"

#include <gtest/gtest.h>

#include <cstring>

#include <unistd.h>

namespace {

// The caller owns the returned handle and closes it. A failure is recorded with EXPECT because the
// ASSERT macros need a function that returns void; the test then goes on with whatever the call
// left in key, which starts as null.
HKEY create(const char16_t* path) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyW(HKEY_LOCAL_MACHINE, path, &key), ERROR_SUCCESS);
    return key;
}

} // namespace

TEST(RegistryTest, ValuesPersistInAReadableFile) {
    TestHome home;
    HKEY key = create(u"SYSTEM\\Services\\EventLog\\Film A");
    DWORD size = 0x800000;
    ASSERT_EQ(RegSetValueExA(key, "MaxSize", 0, REG_DWORD, reinterpret_cast<BYTE*>(&size), 4),
              ERROR_SUCCESS);
    // sizeof counts bytes and includes the terminator: 27 characters and a zero, at two bytes
    // each, make 56.
    const char16_t file[] = u"%SystemRoot%\\system32\\x.dll";
    ASSERT_EQ(RegSetValueExW(key, u"EventMessageFile", 0, REG_EXPAND_SZ,
                             reinterpret_cast<const BYTE*>(file), sizeof file),
              ERROR_SUCCESS);
    // 0x22 is the code of a double quote. In a binary value it must come out as hex digits and not
    // as a character that needs escaping.
    const BYTE raw[3] = {1, 0x22, 0xFF};
    ASSERT_EQ(RegSetValueExA(key, "Raw \"q\"", 0, REG_BINARY, raw, 3), ERROR_SUCCESS);
    ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);

    std::string text = TestHome::readText(home.path() + "/registry.txt");
    EXPECT_NE(text.find("[HKEY_LOCAL_MACHINE\\SYSTEM\\Services\\EventLog\\Film A]"),
              std::string::npos);
    // A number is written as eight hex digits with leading zeros. Strings and value names stand in
    // quotes, with a backslash before each quote or backslash they contain.
    EXPECT_NE(text.find("\"MaxSize\"=dword:00800000"), std::string::npos);
    EXPECT_NE(text.find("\"EventMessageFile\"=expand_sz:\"%SystemRoot%\\\\system32\\\\x.dll\""),
              std::string::npos);
    EXPECT_NE(text.find("\"Raw \\\"q\\\"\"=hex(3):01,22,ff"), std::string::npos);

    // Opened by a differently cased path, and below by a differently cased value name, since both
    // are matched without regard to case.
    HKEY again = nullptr;
    ASSERT_EQ(
        RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"system\\services\\eventlog\\FILM A", 0, 0, &again),
        ERROR_SUCCESS);
    DWORD type = 0, value = 0, bytes = 4;
    EXPECT_EQ(
        RegQueryValueExA(again, "maxsize", nullptr, &type, reinterpret_cast<BYTE*>(&value), &bytes),
        ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(value, 0x800000u);
    char narrow[64];
    bytes = sizeof narrow;
    // The value was stored through the wide call and is read through the narrow one, so it is
    // converted on the way out. The size reported is that of the converted text, 28 bytes, half of
    // the 56 stored.
    EXPECT_EQ(RegQueryValueExA(again, "EventMessageFile", nullptr, &type,
                               reinterpret_cast<BYTE*>(narrow), &bytes),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_EXPAND_SZ));
    EXPECT_STREQ(narrow, "%SystemRoot%\\system32\\x.dll");
    EXPECT_EQ(bytes, sizeof file / 2);
    BYTE back[3] = {};
    bytes = 3;
    EXPECT_EQ(RegQueryValueExA(again, "Raw \"q\"", nullptr, &type, back, &bytes), ERROR_SUCCESS);
    EXPECT_EQ(std::memcmp(back, raw, 3), 0);
    RegCloseKey(again);
}

TEST(RegistryTest, QueriesCheckTheBufferAndReportMissingValues) {
    TestHome home;
    HKEY key = create(u"SOFTWARE\\Test");
    ASSERT_EQ(RegSetValueExA(key, "Name", 0, REG_SZ, reinterpret_cast<const BYTE*>("abcdef"), 7),
              ERROR_SUCCESS);
    char small[4] = {'#', '#', '#', '#'};
    // The value takes 7 bytes with its terminator. Given 3, the call must report the 7 it needs
    // and leave the buffer alone rather than hand back part of the text.
    DWORD bytes = 3;
    EXPECT_EQ(
        RegQueryValueExA(key, "Name", nullptr, nullptr, reinterpret_cast<BYTE*>(small), &bytes),
        ERROR_MORE_DATA);
    EXPECT_EQ(bytes, 7u);
    EXPECT_EQ(small[0], '#');
    // Without a buffer the same query only asks for the size, and that counts as success even
    // though the size passed in is 0.
    bytes = 0;
    EXPECT_EQ(RegQueryValueExA(key, "Name", nullptr, nullptr, nullptr, &bytes), ERROR_SUCCESS);
    EXPECT_EQ(bytes, 7u);
    EXPECT_EQ(RegQueryValueExA(key, "Other", nullptr, nullptr, nullptr, &bytes),
              ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
    HKEY none = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Absent", 0, 0, &none),
              ERROR_FILE_NOT_FOUND);
    // A failed open leaves the caller's handle as it was.
    EXPECT_EQ(none, nullptr);
}

TEST(RegistryTest, ReplacingAValueChangesItsType) {
    TestHome home;
    HKEY key = create(u"SOFTWARE\\Test");
    ASSERT_EQ(RegSetValueExA(key, "V", 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2),
              ERROR_SUCCESS);
    DWORD seven = 7;
    // The second write must replace type and data together. If the old type stayed, four bytes of
    // a number would be handed out as a string.
    ASSERT_EQ(RegSetValueExA(key, "V", 0, REG_DWORD, reinterpret_cast<BYTE*>(&seven), 4),
              ERROR_SUCCESS);
    DWORD type = 0, value = 0, bytes = 4;
    EXPECT_EQ(RegQueryValueExA(key, "V", nullptr, &type, reinterpret_cast<BYTE*>(&value), &bytes),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(value, 7u);
    RegCloseKey(key);
}

TEST(RegistryTest, ClosedOrForeignHandlesAreRefused) {
    TestHome home;
    HKEY key = create(u"SOFTWARE\\Test");
    ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // A closed handle still has its old pointer value, so closing, writing and querying all have
    // to recognise that it no longer stands for an open key.
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    DWORD value = 1;
    EXPECT_EQ(RegSetValueExA(key, "V", 0, REG_DWORD, reinterpret_cast<BYTE*>(&value), 4),
              ERROR_INVALID_HANDLE);
    DWORD bytes = 4;
    EXPECT_EQ(RegQueryValueExA(key, "V", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &bytes),
              ERROR_INVALID_HANDLE);
    // A pointer that is not null proves nothing: this one leads to a plain int and must be refused
    // in the same way.
    int notAKey = 0;
    EXPECT_EQ(RegCloseKey(reinterpret_cast<HKEY>(&notAKey)), ERROR_INVALID_HANDLE);
}

TEST(RegistryTest, LineBreakInAKeyNameIsRefusedAndTheFileStaysWhole) {
    TestHome home;
    HKEY key = create(u"SOFTWARE\\Kept");
    RegCloseKey(key);
    HKEY broken = nullptr;
    // Key paths are stored as bracketed lines of text, so a line break in a name would split the
    // line and damage what follows. The name is refused before a handle is given out, and the key
    // made earlier still opens.
    EXPECT_EQ(RegCreateKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Bad\nName", &broken),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(broken, nullptr);
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Kept", 0, 0, &key), ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST(RegistryTest, UnreadableRegistryFileIsNotReplaced) {
    if (geteuid() == 0)
        GTEST_SKIP() << "the superuser reads every file";
    TestHome home;
    // Creating a key first makes sure the registry file exists and holds something that could be
    // lost.
    HKEY key = create(u"SOFTWARE\\Kept");
    RegCloseKey(key);
    std::string path = home.path() + "/registry.txt";
    std::string before = TestHome::readText(path);
    std::filesystem::permissions(path, std::filesystem::perms::none);
    HKEY other = nullptr;
    // Adding a key means reading the present file first. If that fails, the call must stop with a
    // read error, as starting from an empty registry would wipe out the kept key.
    EXPECT_EQ(RegCreateKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\New", &other), ERROR_CANTREAD);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    EXPECT_EQ(TestHome::readText(path), before);
}
