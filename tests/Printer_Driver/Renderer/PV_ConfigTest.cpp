// The driver's INI settings, job numbering and printer-description features.
#include "PV_Config.h"

#include "FakeUniDrv.h"
#include "PV_SafeString.h"

#include "TestHome.h"

#include <vxplatform/state.h>

#include <gtest/gtest.h>

namespace {

// The functions under test take only a surface or a device object, so SetUp hangs pdev on the
// device object and the tests read the results back from it.
class ConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        device.devobj.pdevOEM = &pdev;
        surface = device.surface(2, 2);
    }
    // The directory flag lives outside the fixture, so it is put back here even when a test stops
    // early; otherwise later tests would run without a driver directory.
    void TearDown() override { VxPlatformSetDriverDirectoryAvailable(true); }

    TestHome home;
    FakeDevice device;
    DicomPdev pdev{};
    SURFOBJ surface{};
};

} // namespace

TEST_F(ConfigTest, JobNumberRunsOneToNineThousandNineHundredNinetyNine) {
    struct Case {
        const char* stored;
        int expected;
    };
    // Only a stored 1 to 9998 is counted up; 9999 wraps to 1. Zero, negative, non-numeric and too
    // large values also give 1, while blanks around a number are ignored, so " 7 " gives 8.
    const Case cases[] = {{"41", 42}, {"9998", 9999}, {"9999", 1},   {"0", 1},          {"-1", 1},
                          {"-5", 1},  {"abc", 1},     {"123456", 1}, {"4294967295", 1}, {" 7 ", 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        home.writeIni("VXdicom.ini",
                      std::string("[Renderer]\r\nInternal_Job_Number=") + c.stored + "\r\n");
        NextInternalJobNumber(&surface);
        EXPECT_EQ(pdev.internalJobNumber, c.expected);
        // Comparing the whole file also pins the section, the key, the line endings and the
        // unpadded number.
        EXPECT_EQ(home.readIni("VXdicom.ini"),
                  "[Renderer]\r\nInternal_Job_Number=" + std::to_string(c.expected) + "\r\n");
    }
}

TEST_F(ConfigTest, FirstJobCreatesTheIniFile) {
    // The folder has to exist first, because the write creates the file but not its folder.
    home.makeDriverDir();
    NextInternalJobNumber(&surface);
    EXPECT_EQ(pdev.internalJobNumber, 1);
    EXPECT_EQ(home.readIni("VXdicom.ini"), "[Renderer]\r\nInternal_Job_Number=1\r\n");
    NextInternalJobNumber(&surface);
    EXPECT_EQ(pdev.internalJobNumber, 2);
}

// Both files hold values that differ from the defaults, so a default can only come back because
// the directory is unavailable: reading the stored 41 would give job 42, not 1.
TEST_F(ConfigTest, WithoutDriverDirectoryDefaultsAreUsedAndNothingWritten) {
    home.writeIni("VXdicom.ini", "[Renderer]\r\nInternal_Job_Number=41\r\n");
    home.writeIni("VXdicom_printer.ini", "[Film A]\r\nPort_Number=104\r\n");
    VxPlatformSetDriverDirectoryAvailable(false);
    NextInternalJobNumber(&surface);
    EXPECT_EQ(pdev.internalJobNumber, 1);
    WCHAR port[8];
    // The last argument is the capacity in characters, not bytes.
    ReadDriverIniText(u"VXdicom_printer.ini", u"Film A", u"Port_Number", u"5040", port, 8);
    EXPECT_EQ(std::u16string(port), u"5040");
    EXPECT_EQ(ReadDriverIniInt(u"VXdicom.ini", u"Renderer", u"Internal_Job_Number", 3), 3);
    VxPlatformSetDriverDirectoryAvailable(true);
    EXPECT_EQ(home.readIni("VXdicom.ini"), "[Renderer]\r\nInternal_Job_Number=41\r\n");
}

TEST_F(ConfigTest, UnwritableIniStillGivesTheNewNumber) {
    // No driver/3 folder: the write fails, the job goes on.
    NextInternalJobNumber(&surface);
    EXPECT_EQ(pdev.internalJobNumber, 1);
}

TEST_F(ConfigTest, ColorSupportComesFromThePrinterModelSection) {
    home.writeIni("VXdicom.ini",
                  "[Colour 9000]\r\nColor_Support=1\r\n[Grey 100]\r\nColor_Support=0\r\n");
    // The lower-case model still finds the section [Colour 9000], so the lookup ignores case.
    SafeCopyW(device.devmode.Printer_Model, 32, u"colour 9000");
    ReadColorSupport(&surface);
    EXPECT_EQ(pdev.colorSupport, 1);
    SafeCopyW(device.devmode.Printer_Model, 32, u"Grey 100");
    ReadColorSupport(&surface);
    EXPECT_EQ(pdev.colorSupport, 0);
    SafeCopyW(device.devmode.Printer_Model, 32, u"Unknown");
    // Starting from 1 shows that an unknown model actively sets the field to 0 instead of leaving
    // the old value.
    pdev.colorSupport = 1;
    ReadColorSupport(&surface);
    EXPECT_EQ(pdev.colorSupport, 0);
}

// Option names match by exact case, so "paper" and "tray_7" fall back to the defaults. Tray_n
// gives tray n and bin n + 1, as in Tray_7 with bin 8, and the single digit ends at Tray_9. An
// unknown paper size gives -1, since 0 is a real index.
TEST_F(ConfigTest, FeatureOptionsMapToTheirValues) {
    struct Case {
        const char* feature;
        const char* option; // null: UniDrv cannot answer
        int media, bin, tray, paper, polarity;
    };
    // Each row sets one feature; the fields of the others keep their defaults.
    const Case cases[] = {
        {"MediaType", "ClearFilm", 0, 0, 0, -1, 0}, {"MediaType", "BlueFilm", 1, 0, 0, -1, 0},
        {"MediaType", "Paper", 2, 0, 0, -1, 0},     {"MediaType", "paper", 0, 0, 0, -1, 0},
        {"MediaType", nullptr, 0, 0, 0, -1, 0},     {"OutputBin", "Magazine", 0, 0, 0, -1, 0},
        {"OutputBin", "Processor", 0, 1, 0, -1, 0}, {"OutputBin", "Tray_1", 0, 2, 1, -1, 0},
        {"OutputBin", "Tray_7", 0, 8, 7, -1, 0},    {"OutputBin", "Tray_9", 0, 10, 9, -1, 0},
        {"OutputBin", "tray_7", 0, 0, 0, -1, 0},    {"OutputBin", "Tray_10", 0, 0, 0, -1, 0},
        {"PaperSize", "8x10in", 0, 0, 0, 0, 0},     {"PaperSize", "8.5x11in", 0, 0, 0, 1, 0},
        {"PaperSize", "8.5x12in", 0, 0, 0, 2, 0},   {"PaperSize", "10x12in", 0, 0, 0, 3, 0},
        {"PaperSize", "11x14in", 0, 0, 0, 5, 0},    {"PaperSize", "35x35cm", 0, 0, 0, 11, 0},
        {"PaperSize", "35x43cm", 0, 0, 0, 12, 0},   {"PaperSize", "_A4", 0, 0, 0, 14, 0},
        {"PaperSize", "A4", 0, 0, 0, -1, 0},        {"PaperSize", "14x17in", 0, 0, 0, -1, 0},
        {"Polarity", "Reverse", 0, 0, 0, -1, 1},    {"Polarity", "Normal", 0, 0, 0, -1, 0},
        {"Polarity", "Inverse", 0, 0, 0, -1, 0},
    };
    for (const auto& c : cases) {
        // The null option needs its own text here, as a null pointer must not be appended to a
        // string.
        SCOPED_TRACE(std::string(c.feature) + "=" + (c.option ? c.option : "(none)"));
        device.options.clear();
        if (c.option)
            device.options[c.feature] = c.option;
        // No row expects 77, so a reader that leaves its field untouched fails the test, even
        // where the default is expected.
        pdev.mediaType = pdev.binCode = pdev.trayNumber = pdev.polarity = 77;
        pdev.paperIndex = 77;
        ReadMediaType(&surface);
        ReadOutputBin(&surface);
        ReadPaperSize(&surface);
        ReadPolarity(&surface);
        EXPECT_EQ(pdev.mediaType, c.media);
        EXPECT_EQ(pdev.binCode, c.bin);
        EXPECT_EQ(pdev.trayNumber, c.tray);
        EXPECT_EQ(pdev.paperIndex, c.paper);
        EXPECT_EQ(pdev.polarity, c.polarity);
    }
}

// Forty characters plus the terminator do not fit into 32 bytes. The query then reports FALSE with
// an empty string, not the first 31 characters.
TEST_F(ConfigTest, OverlongOptionIsCutToTheBuffer) {
    device.options["MediaType"] = std::string(40, 'x');
    char option[32];
    // The filler makes sure that the zeros checked at both ends were written by the call.
    memset(option, 'z', sizeof option);
    EXPECT_FALSE(QueryDriverSetting(&device.devobj, "MediaType", option));
    EXPECT_EQ(option[0], 0);
    EXPECT_EQ(option[31], 0);
}
