/*
 * Checks the error type that adds a message to the core VxcError: how its text is put together,
 * that it survives copying, and that a handler for the core type receives it. Expected texts are
 * built from a core error with the same code, file and line, so the tests do not repeat the core
 * format.
 */
#include "ZebError.h"

#include "ZebDataType.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class ZebErrorTest : public ::testing::Test {
protected:
    // Time stamps are off during a test, so that two errors made at different moments can have
    // equal text. The setting is global and is switched on again afterwards.
    void SetUp() override { VxcErrorTimeStamps = 0; }
    void TearDown() override { VxcErrorTimeStamps = 1; }

    static std::string header(int32_t code, const char* file, int32_t line) {
        return VxcError("ZEB", code, file, line).getText();
    }
};

TEST_F(ZebErrorTest, TextIsHeaderNewLineMessage) {
    ZebError error(300, "Unit identifier 300 is not in the range 0 through 255", "ZebUnit.cpp", 42);
    EXPECT_STREQ(error.getName(), "ZEB");
    EXPECT_EQ(error.getCode(), 300);
    const std::string expected =
        header(300, "ZebUnit.cpp", 42) + "\nUnit identifier 300 is not in the range 0 through 255";
    EXPECT_EQ(std::string(error.getText()), expected);
    EXPECT_EQ(std::string(error.what()), expected);
    // rfind with start position 0 can match only at the beginning, so this is a prefix test.
    EXPECT_EQ(expected.rfind("VxcError - ZEB:300, ZebUnit.cpp line 42", 0), 0u);
}

TEST_F(ZebErrorTest, NullAndEmptyMessages) {
    const std::string bare = header(13, "f.cpp", 7);
    // A null pointer and an empty std::string add nothing to the header, while an empty C string
    // still adds the line break. The cast selects the pointer overload.
    EXPECT_EQ(std::string(ZebError(13, static_cast<const char*>(nullptr), "f.cpp", 7).getText()),
              bare);
    EXPECT_EQ(std::string(ZebError(13, std::string(), "f.cpp", 7).getText()), bare);
    EXPECT_EQ(std::string(ZebError(13, "", "f.cpp", 7).getText()), bare + "\n");
}

TEST_F(ZebErrorTest, CopyKeepsTextAndIsCaughtAsCoreError) {
    try {
        ZEB_THROW(4, "NULL dimension pointer passed to coord space");
    } catch (const VxcError& error) {
        EXPECT_EQ(error.getCode(), 4);
        EXPECT_STREQ(error.getFile(), "ZebErrorTest.cpp");
        const std::string text = error.getText();
        EXPECT_NE(text.find("\nNULL dimension pointer passed to coord space"), std::string::npos);
        // The downcast is valid only if the macro threw a ZebError; the handler itself would
        // accept any core error.
        ZebError copy(static_cast<const ZebError&>(error));
        EXPECT_EQ(std::string(copy.getText()), text);
        EXPECT_EQ(copy.holdCount(), 0);
        // Leaving here keeps the FAIL below for the case where nothing was thrown.
        return;
    }
    FAIL() << "nothing thrown";
}

TEST_F(ZebErrorTest, UnsupportedDataTypeNamesTypeAndCallerSite) {
    try {
        ZebError::throwUnsupportedDataType(ZebDataType::DOUBLE, "ZebResampleOp::create",
                                           "Caller.cpp", 77);
    } catch (const ZebError& error) {
        EXPECT_EQ(error.getCode(), 118);
        // File and line are those passed in by the caller, not the place inside
        // throwUnsupportedDataType().
        EXPECT_STREQ(error.getFile(), "Caller.cpp");
        EXPECT_EQ(error.getLine(), 77);
        EXPECT_EQ(
            std::string(error.getText()),
            header(118, "Caller.cpp", 77) +
                "\nThe data type double is not a supported data type in ZebResampleOp::create");
        return;
    }
    FAIL() << "nothing thrown";
}

} // namespace
