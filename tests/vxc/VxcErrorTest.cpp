/*
 * Checks the text of a VxcError, what copies and assignments carry over, the VxcErrorPtr holders
 * that share a count kept in the error, and the text for the last system error. Two global
 * switches choose between the real site and time and fixed placeholders. Repeated requests return
 * the same characters until setText replaces them, and an empty text brings the standard one back.
 * Tests that change the switches or the last error use the fixture, which restores them
 * afterwards.
 */
#include "VxcError.h"
#include "VxcErrorPtr.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <ctime>
#include <set>
#include <thread>
#include <vector>

namespace {

class Switches : public ::testing::Test {
protected:
    // Runs even when an assertion ends the test early, so changed switches cannot reach later
    // tests.
    void TearDown() override {
        VxcStableOutput = 1;
        VxcErrorTimeStamps = 1;
        SetLastError(0);
    }
};

using VxcErrorText = Switches;

TEST_F(VxcErrorText, StableSwitchesOffGiveFixedPlaceholders) {
    VxcStableOutput = 0;
    VxcErrorTimeStamps = 0;
    VxcError error("ZEB", -42, "src/Foo.cpp", 17);
    EXPECT_STREQ(error.getText(), "VxcError - ZEB:-42, FILE line XXX  Day Mon No hh:mm:ss Year");
}

TEST_F(VxcErrorText, SwitchesOnNameSiteAndTime) {
    VxcError error("VXC", 7, "..\\vxc\\inc\\VxcThread", 266);
    std::string text = error.getText();
    const std::string site = "VxcError - VXC:7, ..\\vxc\\inc\\VxcThread line 266  ";
    // 24 is the length of ctime's text without its closing newline.
    ASSERT_EQ(text.size(), site.size() + 24) << text;
    EXPECT_EQ(text.substr(0, site.size()), site);
    // "Www Mmm dd hh:mm:ss yyyy" in local time, ending with the year.
    std::string when = text.substr(site.size());
    // 'A' and 'a' stand for a letter, 'd' for a digit and '0' for a digit or a space, since ctime
    // pads a one-digit day with a space. Other characters stand for themselves.
    const std::string shape = "Aaa Aaa 0d dd:dd:dd dddd";
    for (size_t i = 0; i < shape.size(); ++i) {
        SCOPED_TRACE(when);
        if (shape[i] == 'd')
            EXPECT_TRUE(isdigit(static_cast<unsigned char>(when[i])));
        else if (shape[i] == 'A' || shape[i] == 'a')
            EXPECT_TRUE(isalpha(static_cast<unsigned char>(when[i])));
        else if (shape[i] == '0')
            EXPECT_TRUE(when[i] == ' ' || isdigit(static_cast<unsigned char>(when[i])));
        else
            EXPECT_EQ(when[i], shape[i]);
    }
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_STREQ(error.what(), error.getText());
    // The creation time, in local time as the runtime's calendar text gives it.
    time_t created = error.getTime();
    // ctime_r needs room for 26 characters, including the newline and the terminator; the
    // comparison below cuts both off.
    char calendar[32] = {};
    ASSERT_NE(ctime_r(&created, calendar), nullptr);
    EXPECT_EQ(when, std::string(calendar, 24));
}

TEST_F(VxcErrorText, BuiltOnceAndCarriedByCopies) {
    VxcError error("VXC", 1, "f", 2);
    const char* first = error.getText();
    EXPECT_EQ(error.getText(), first);
    VxcError copy(error);
    EXPECT_STREQ(copy.getText(), first);
}

TEST_F(VxcErrorText, EmptySetTextRebuildsTheSameText) {
    VxcError error("VXC", 1, "f", 2);
    // Kept as a copy, because the setText calls below may end the life of the characters getText
    // returned.
    std::string standard = error.getText();
    // Let the clock move on, so a rebuild from the current time would differ.
    while (time(nullptr) == error.getTime())
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    error.setText("replaced");
    EXPECT_STREQ(error.getText(), "replaced");
    // The rebuilt text uses the stored creation time, so it matches although the clock has moved
    // on.
    error.setText("");
    EXPECT_EQ(error.getText(), standard);
}

TEST_F(VxcErrorText, ConcurrentFirstRequestsAgreeOnOneText) {
    VxcError error("VXC", 3, "f", 4);
    // Sized before the threads start, so each one writes only its own slot and no lock is needed.
    std::vector<const char*> seen(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] { seen[i] = error.getText(); });
    for (auto& t : threads)
        t.join();
    // The set compares addresses, not contents: two equal texts built by racing threads would
    // still fail.
    EXPECT_EQ(std::set<const char*>(seen.begin(), seen.end()).size(), 1u);
}

TEST(VxcErrorAssign, KeepsTargetHoldCountAndIgnoresSelf) {
    auto* target = new VxcError("A", 1, "a", 1);
    VxcErrorPtr holder(target);
    VxcErrorPtr second(holder);
    VxcError source("B", 2, "b", 3);
    source.setText("source text");
    *target = source;
    // The count belongs to the object and its two holders. Taking over the source's 0 would upset
    // the moment of deletion.
    EXPECT_EQ(target->holdCount(), 2);
    EXPECT_STREQ(target->getName(), "B");
    EXPECT_EQ(target->getCode(), 2);
    EXPECT_STREQ(target->getText(), "source text");
    VxcError& self = *target;
    *target = self;
    EXPECT_STREQ(target->getText(), "source text");
    // A copy is a new object without holders, so it starts at 0.
    EXPECT_EQ(VxcError(source).holdCount(), 0);
}

// Counts deletions of held errors.
struct CountedError : VxcError {
    static inline int deleted = 0;
    CountedError() : VxcError("T", 0, "t", 0) {}
    ~CountedError() override { ++deleted; }
};

TEST(VxcErrorPtr, LastHolderDeletesAndSelfAssignKeepsCount) {
    CountedError::deleted = 0;
    auto* error = new CountedError;
    VxcErrorPtr a(error);
    {
        VxcErrorPtr b(a);
        EXPECT_EQ(error->holdCount(), 2);
        // b already holds this error. Assigning the raw pointer finds the same count in the
        // object, so it stays at 2.
        b = error;
        EXPECT_EQ(error->holdCount(), 2);
    }
    EXPECT_EQ(error->holdCount(), 1);
    EXPECT_EQ(CountedError::deleted, 0);
    // Assigning null gives up the last hold, which deletes the error at once; the raw pointer must
    // not be used after this.
    a = nullptr;
    EXPECT_EQ(CountedError::deleted, 1);
    EXPECT_EQ(a.get(), nullptr);
}

TEST_F(VxcErrorText, SystemErrorText) {
    // Code 0 means no error and gives an empty text, without even the prefix.
    SetLastError(0);
    EXPECT_EQ(vxcSystemErrorText(), "");
    SetLastError(ERROR_ACCESS_DENIED);
    EXPECT_EQ(vxcSystemErrorText(), "System Error 5 occurred: Access is denied.");
    // A code without a system message keeps its number and ends after the colon.
    SetLastError(123456);
    EXPECT_EQ(vxcSystemErrorText(), "System Error 123456 occurred: ");
}

} // namespace
