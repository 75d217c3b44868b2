// The one-byte ANSI code page and the runtime's counted wide formatting.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

// Runs text through the byte and wide conversions and the counted formatter, and checks the
// answer, the output and, for many failures, the last error. Output positions are marked with '~'
// beforehand, so a missing terminator or a write past the reported length shows up as a changed or
// surviving mark. The table test feeds one call per case, while the other two reuse a single
// buffer from call to call, so each check of the buffer must come before the next conversion or
// format.
TEST(CodePageTest, WideToBytesMapsUnitsUpTo255AndReplacesTheRest) {
    struct Case {
        const char* name;
        std::u16string text;
        int length;      // source length given
        int size;        // output size given
        LPCSTR fallback; // default character
        int answer;
        std::string bytes; // what the output holds after the call
        BOOL usedDefault;
        DWORD error; // when the answer is 0
    } cases[] = {
        {"terminated", u"10.0.0.7", -1, 32, nullptr, 9, std::string("10.0.0.7\0", 9), FALSE, 0},
        {"latin-1 kept", u"caf\u00e9", 4, 32, nullptr, 4, "caf\xe9", FALSE, 0},
        {"beyond 255", u"a\u4e2db", 3, 32, nullptr, 3, "a?b", TRUE, 0},
        {"own default", u"a\u4e2d", 2, 32, "#", 2, "a#", TRUE, 0},
        {"size asked", u"host", -1, 0, nullptr, 5, "", FALSE, 0},
        {"exact fit", u"host", -1, 5, nullptr, 5, std::string("host\0", 5), FALSE, 0},
        {"one short", u"host", -1, 4, nullptr, 0, "host", FALSE, ERROR_INSUFFICIENT_BUFFER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char out[40];
        std::memset(out, '~', sizeof out);
        // Neither TRUE nor FALSE, so the later comparison proves that the call stored a flag
        // itself.
        BOOL used = 7;
        SetLastError(0);
        // Size 0 goes with a null output and asks for the length needed: "host" answers 5, its
        // terminator counted, and out keeps its marks.
        int answer = WideCharToMultiByte(CP_ACP, WC_COMPOSITECHECK, c.text.c_str(), c.length,
                                         c.size ? out : nullptr, c.size, c.fallback, &used);
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(std::string(out, c.bytes.size()), c.bytes);
        // In "one short" the four letters are written before the call fails, so the first mark
        // left is out[4].
        EXPECT_EQ(out[c.bytes.size()], '~'); // nothing written past what it says
        EXPECT_EQ(used, c.usedDefault);
        if (answer == 0) {
            EXPECT_EQ(GetLastError(), c.error);
        }
    }
    char out[8];
    EXPECT_EQ(WideCharToMultiByte(65001, 0, u"x", -1, out, 8, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, nullptr, -1, out, 8, nullptr, nullptr), 0);
    // A null output is accepted only along with size 0; here the size is 8.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"x", -1, nullptr, 8, nullptr, nullptr), 0);
}

TEST(CodePageTest, BytesToWideMapsEveryByteAndFailsWhenShort) {
    const char bytes[] = "a\xff\x80z";
    WCHAR out[8];
    ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, bytes, -1, out, 8), 5);
    EXPECT_EQ(std::u16string(out), u"a\u00ff\u0080z");
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, bytes, -1, nullptr, 0), 5);
    // An explicit length of 2 converts two bytes and adds no terminator to the count.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, bytes, 2, out, 8), 2);

    // The case a page must check for: a name longer than its buffer fails
    // and leaves the buffer full, with no terminator.
    std::string name(200, 'h');
    // One unit more than the call is told about, as a guard behind the 128.
    WCHAR shortBuffer[128 + 1];
    shortBuffer[128] = u'~';
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, name.c_str(), -1, shortBuffer, 128), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(shortBuffer[127], u'h');
    EXPECT_EQ(shortBuffer[128], u'~');
    // Of the negative lengths tried, -1 means terminated text and -2 is refused.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "x", -2, out, 8), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(WidePrintfTest, FormatsAndTruncatesAsTheRuntimeDoes) {
    WCHAR out[32];
    // Marks the whole buffer again before each format, so nothing from an earlier call can satisfy
    // a check.
    auto run = [&](size_t count, auto... args) {
        std::fill(std::begin(out), std::end(out), u'~');
        return _snwprintf(out, count, args...);
    };
    EXPECT_EQ(run(32, u"%s\t%s", u"bridge.dll", u"1.0.0"), 16);
    EXPECT_EQ(std::u16string(out), u"bridge.dll\t1.0.0");
    EXPECT_EQ(run(32, u"\\%04X%04X\\", 0x409, 0xFFFF), 10);
    EXPECT_EQ(std::u16string(out), u"\\0409FFFF\\");
    // Here %s takes wide text and %hs narrow text.
    EXPECT_EQ(run(32, u"%04x|%d|%u|%5d|%-3s|%hs|%c|%%", 0x8000, -7, 7u, 42, u"a", "nb", u'Z'), 26);
    EXPECT_EQ(std::u16string(out), u"8000|-7|7|   42|a  |nb|Z|%");
    // The sign counts toward the zero-padded width: -5 in three places is "-05", after two letters
    // cut by the precision.
    EXPECT_EQ(run(32, u"%.2s%03d", u"abc", -5), 5);
    EXPECT_EQ(std::u16string(out), u"ab-05");

    // Exactly count characters: written, no terminator; longer: -1.
    EXPECT_EQ(run(4, u"%s", u"abcd"), 4);
    EXPECT_EQ(std::u16string(out, 5), u"abcd~");
    // The refill in run means these four letters were written by the failing call itself.
    EXPECT_EQ(run(4, u"%s", u"abcde"), -1);
    EXPECT_EQ(std::u16string(out, 5), u"abcd~");
    EXPECT_EQ(run(32, u"%q", 1), -1);
    EXPECT_EQ(out[0], u'~');
}
