/*
 * Checks the text a VxError builds for itself under its two output switches, and how setText and
 * copying affect it.
 */
#include "VxError.h"

#include <gtest/gtest.h>

namespace {

struct StableVxError : ::testing::Test {
    // With time stamps off the date is a fixed placeholder, so whole texts can be compared.
    void SetUp() override { VxErrorTimeStamps = 0; }
    void TearDown() override {
        // Both switches are globals, and the last test runs without this fixture but expects a
        // real site.
        VxErrorTimeStamps = 1;
        VxStableOutput = 1;
    }
};

TEST_F(StableVxError, NullTagAndFileLeaveTheirPlacesEmpty) {
    VxError error(nullptr, 12, nullptr, 40);
    EXPECT_STREQ(error.getText(), "VxError - :12,  line 40  Day Mon No hh:mm:ss Year");
}

TEST_F(StableVxError, SwitchOffHidesTheSite) {
    VxStableOutput = 0;
    VxError error("MDK", -3, "MdkCore.cpp", 9);
    EXPECT_STREQ(error.what(), "VxError - MDK:-3, FILE line XXX  Day Mon No hh:mm:ss Year");
}

TEST_F(StableVxError, NullSetTextRebuildsAndCopiesShareTheText) {
    VxError error("MDK", 1, "f.cpp", 2);
    error.setText("custom");
    EXPECT_STREQ(error.getText(), "custom");
    error.setText(nullptr);
    EXPECT_STREQ(error.getText(), "VxError - MDK:1, f.cpp line 2  Day Mon No hh:mm:ss Year");
    VxError copy(error);
    EXPECT_EQ(copy.getText(), error.getText()); // the same shared characters
}

TEST(VxError, IsNotAVxcError) {
    try {
        throw VxError("MDK", 1, "f", 1);
    } catch (const std::exception& e) {
        // Only the beginning is compared, because the time that follows it varies from run to run.
        EXPECT_EQ(std::string(e.what()).rfind("VxError - MDK:1, f line 1  ", 0), 0u);
    }
}

} // namespace
