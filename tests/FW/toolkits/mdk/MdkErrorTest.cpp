/*
 * Checks the text an MdkError carries: the line a VxError gives for the same name, code, file and
 * line, then a newline and the caller's message. The tests take that first line from a real
 * VxError instead of spelling out its format. One test changes the global VxErrorTimeStamps and
 * sets it to 1 again afterwards. The throwing macro and the names of the type codes are checked at
 * the end.
 */
#include "MdkError.h"
#include "MdkTypeCode.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

// The text can hold a time stamp, so call this close to the construction of the error it is
// compared with.
std::string plainText(int32_t code, const char* file, int32_t line) {
    return VxError("MDK", code, file, line).getText();
}

TEST(MdkError, MessageFollowsTheVxErrorTextOnASecondLine) {
    MdkError error(1, "the message", "f.cpp", 7);
    std::string text = error.getText();
    size_t newline = text.find('\n');
    ASSERT_NE(newline, std::string::npos);
    EXPECT_EQ(text.substr(0, newline), plainText(1, "f.cpp", 7));
    EXPECT_EQ(text.substr(newline + 1), "the message");
    EXPECT_EQ(std::string(error.what()), text);
    EXPECT_STREQ(error.getName(), "MDK");
    EXPECT_EQ(error.getCode(), 1);
    EXPECT_EQ(error.getLine(), 7);
}

TEST(MdkError, TextIsBuiltAtConstructionWhenAMessageIsGiven) {
    MdkError error(1, "m", "f.cpp", 7);
    // Taken right after the error is made, so that both texts carry the same time.
    std::string atConstruction = VxError("MDK", 1, "f.cpp", 7).getText();
    // Let the calendar move on, and switch the time stamps off, before the
    // text is first asked for: a text built only now would show neither.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    VxErrorTimeStamps = 0;
    std::string text = error.what();
    // The flag is global, and the other tests here compare texts too, so it goes back before the
    // check.
    VxErrorTimeStamps = 1;
    EXPECT_EQ(text.substr(0, text.find('\n')), atConstruction);
}

TEST(MdkError, EmptyMessageEndsInANewLineAndNullLeavesThePlainText) {
    MdkError empty(1, "", "f.cpp", 3);
    EXPECT_EQ(std::string(empty.getText()), plainText(1, "f.cpp", 3) + "\n");
    MdkError none(4, nullptr, "g.cpp", 5);
    EXPECT_EQ(std::string(none.getText()), plainText(4, "g.cpp", 5));
}

TEST(MdkError, CopyKeepsTheText) {
    try {
        // The macro gets a line and a message. The file it records is a fixed path, not the path
        // of this source.
        MDK_FACET_THROW(118, "thrown");
    } catch (const MdkError& caught) {
        MdkError copy(caught);
        EXPECT_STREQ(copy.what(), caught.what());
        EXPECT_STREQ(copy.getFile(), "R:\\FW\\toolkits\\mdk\\src\\MdkCore\\MdkFacetT");
        EXPECT_EQ(copy.getLine(), 118);
    }
}

TEST(MdkTypeCodeName, NamesEveryCodeOfTheTableAndNothingElse) {
    const char* expected[] = {
        "",       "composite",      "bool",           "vector<bool>",
        "char",   "vector<char>",   "unsigned char",  "vector<unsigned char>",
        "short",  "vector<short>",  "unsigned short", "vector<unsigned short>",
        "long",   "vector<long>",   "unsigned long",  "vector<unsigned long>",
        "float",  "vector<float>",  "double",         "vector<double>",
        "string", "vector<string>", "wstring",        "vector<wstring>"};
    for (int32_t code = 0; code < 24; ++code) {
        SCOPED_TRACE(code);
        EXPECT_STREQ(mdkTypeCodeName(code).c_str(), expected[code]);
    }
    // 24 is the first code past the table of 0 to 23. The negative codes would slip through a
    // check of the upper end alone.
    for (int32_t code : {24, 25, -1, -1000, INT32_MIN, INT32_MAX}) {
        SCOPED_TRACE(code);
        // Code 0 has an empty name as well, so an empty result does not tell it from an unknown
        // code.
        EXPECT_TRUE(mdkTypeCodeName(code).empty());
    }
}

} // namespace
