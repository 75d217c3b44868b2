// Reading the printer's DICOM addressing from the install file into the
// private devmode, and the record conversions.
#include "PV_Devmode.h"

#include "TestHome.h"

#include <vxplatform/state.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

namespace {

// Prefills a devmode record with recognisable values, lets the code under test work on it and then
// checks which fields were replaced, emptied or left alone. The install tests write an INI file
// into a TestHome before calling DevmodeReadInstallIni, since the reader looks for the file there.
// The conversion tests need no file: they set the sizes and versions in the extra headers and
// follow the bytes that DevmodeConvert moves and the fields that DevmodeValidate corrects.
DicomDevmode filledWith(WCHAR marker) {
    DicomDevmode devmode;
    // Clears the padding as well, so that whole records can be compared with memcmp.
    std::memset(&devmode, 0, sizeof devmode);
    // The arrays decay to pointers, which lets fields of different lengths share one list.
    for (auto* field : {devmode.IP_Address, devmode.Network_Printer_Name, devmode.Printer_Model,
                        devmode.Manufacturer, devmode.Printer_AE_Title, devmode.Port_Number}) {
        field[0] = marker;
        field[1] = 0;
    }
    // Neither 0 nor 1, the two values the reader stores, so a flag that was never written stays
    // visible.
    devmode.IP_Address_Flag = 7;
    return devmode;
}

// Holds no IP_Address_Flag line; tests append their own, which lands in the same section because
// this is the only one. The title of 20 letters and the port of 9 digits are too long on purpose:
// they come back as 16 letters and 7 digits.
const std::string kInstall = "[DICOM_Install]\r\n"
                             "IP_Address=192.168.100.200\r\n"
                             "Network_Printer_Name=filmhost.example\r\n"
                             "Printer_Model=Colour 9000\r\n"
                             "Manufacturer=Harlowe Tamro\r\n"
                             "Printer_AE_Title=ABCDEFGHIJKLMNOPQRST\r\n"
                             "Port_Number=104104104\r\n";

} // namespace

TEST(DevmodeInstallTest, AddressFlagChoosesWhichAddressIsRead) {
    struct Case {
        const char* flagLine;
        const char16_t* address;
        const char16_t* network;
        BYTE flag;
    };
    // Flag 1 selects the IP address and any other number here the network name. The 2 is stored as
    // 0, so the record holds only 0 or 1.
    const Case cases[] = {
        {"IP_Address_Flag=1\r\n", u"192.168.100.200", u"", 1},
        {"IP_Address_Flag=0\r\n", u"", u"filmhost.example", 0},
        {"IP_Address_Flag=2\r\n", u"", u"filmhost.example", 0},
        {"", u"", u"", 0},                     // no flag: neither address is read
        {"IP_Address_Flag=\r\n", u"", u"", 0}, // an empty flag is no flag
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flagLine);
        TestHome home;
        home.writeIni("VXdicom_install.ini", kInstall + c.flagLine);
        // The '#' in both address fields proves that the address not chosen is emptied and doesn't
        // keep its old text.
        DicomDevmode devmode = filledWith(u'#');
        DevmodeReadInstallIni(&devmode);
        EXPECT_EQ(std::u16string(devmode.IP_Address), c.address);
        EXPECT_EQ(std::u16string(devmode.Network_Printer_Name), c.network);
        EXPECT_EQ(devmode.IP_Address_Flag, c.flag);
        EXPECT_EQ(std::u16string(devmode.Printer_Model), u"Colour 9000");
        EXPECT_EQ(std::u16string(devmode.Manufacturer), u"Harlowe Tamro");
        // Texts longer than their fields are cut.
        EXPECT_EQ(std::u16string(devmode.Printer_AE_Title), u"ABCDEFGHIJKLMNOP");
        EXPECT_EQ(std::u16string(devmode.Port_Number), u"1041041");
    }
}

TEST(DevmodeInstallTest, MissingKeysGiveEmptyTexts) {
    TestHome home;
    home.writeIni("VXdicom_install.ini", "[DICOM_Install]\r\nIP_Address_Flag=1\r\n");
    DicomDevmode devmode = filledWith(u'#');
    DevmodeReadInstallIni(&devmode);
    // Flag 1 asks for the IP address, but the key is absent: the '#' gives way to an empty text
    // and is not kept as a default.
    EXPECT_EQ(devmode.IP_Address[0], 0);
    EXPECT_EQ(devmode.Printer_Model[0], 0);
    EXPECT_EQ(devmode.Port_Number[0], 0);
    EXPECT_EQ(devmode.IP_Address_Flag, 1);
}

TEST(DevmodeInstallTest, UnreadableInstallFileLeavesTheRecordUnchanged) {
    TestHome home;
    home.makeDriverDir(); // the folder, but no install file
    DicomDevmode devmode = filledWith(u'#');
    DicomDevmode before = devmode;
    DevmodeReadInstallIni(&devmode);
    EXPECT_EQ(std::memcmp(&devmode, &before, sizeof devmode), 0);

    // A driver directory that the spooler cannot report: same.
    home.writeIni("VXdicom_install.ini", kInstall + "IP_Address_Flag=1\r\n");
    // The file is now present and complete, so only the missing directory can explain an unchanged
    // record. The switch is turned back on right after the call, before anything else needs the
    // directory.
    VxPlatformSetDriverDirectoryAvailable(false);
    DevmodeReadInstallIni(&devmode);
    VxPlatformSetDriverDirectoryAvailable(true);
    EXPECT_EQ(std::memcmp(&devmode, &before, sizeof devmode), 0);
}

TEST(DevmodeConvertTest, NullRecordsAreRefused) {
    DicomDevmode devmode{};
    EXPECT_FALSE(DevmodeConvert(nullptr, &devmode));
    EXPECT_FALSE(DevmodeConvert(&devmode, nullptr));
    EXPECT_FALSE(DevmodeValidate(nullptr));
    // A zeroed parameter block carries null record pointers. Asking for defaults then fails, while
    // a convert request still answers S_OK.
    OEMDMPARAM param{};
    EXPECT_EQ(OEMDevMode(OEMDM_DEFAULT, &param), E_FAIL);
    EXPECT_EQ(OEMDevMode(OEMDM_CONVERT, &param), S_OK);
}

TEST(DevmodeConvertTest, FullSizeInputBringsItsOwnSpareValue) {
    DicomDevmode in{}, out{};
    // The input's version 9 differs from the output's 1, so the last check shows that the copied
    // header does not pass its version on.
    in.dmExtraHeader = {1048, kDicomSignature, 9};
    out.dmExtraHeader = {1048, kDicomSignature, 1};
    in.Spare_Value = 55;
    out.Spare_Value = 66;
    in.Magnification_Type = 2;
    EXPECT_TRUE(DevmodeConvert(&in, &out));
    EXPECT_EQ(out.Spare_Value, 55);
    EXPECT_EQ(out.Magnification_Type, 2);
    EXPECT_EQ(out.dmExtraHeader.dwVersion, 1u);
}

// The bytes copied are bound by the input's size, the output's size and the
// record's own 1048: nothing past either record is read or written.
TEST(DevmodeConvertTest, CopiedBytesAreBoundByBothSizesAndTheRecord) {
    struct Case {
        DWORD inSize, outSize;
        size_t copied;
    };
    // The copied count is the smallest of input size, output size and 1048: 500 into 1048 copies
    // 500, 4000 into 4000 copies 1048, and an input size of 0 copies nothing.
    const Case cases[] = {{1048, 1048, 1048}, {500, 1048, 500},   {1048, 500, 500},
                          {4000, 1048, 1048}, {4000, 4000, 1048}, {0, 1048, 0}};
    // The 64 bytes behind the record catch an overrun when a header claims 4000.
    constexpr size_t kGuarded = sizeof(DicomDevmode) + 64;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.inSize) + " into " + std::to_string(c.outSize));
        alignas(DicomDevmode) BYTE in[kGuarded], out[kGuarded];
        for (size_t i = 0; i < kGuarded; ++i) {
            in[i] = static_cast<BYTE>(i * 7 + 1);
            out[i] = static_cast<BYTE>(0xA5 ^ i);
        }
        auto* input = reinterpret_cast<DicomDevmode*>(in);
        auto* output = reinterpret_cast<DicomDevmode*>(out);
        // Set after the fill, which covers the headers too. The version 7 on both sides must come
        // out as 1.
        input->dmExtraHeader = {c.inSize, kDicomSignature, 7};
        output->dmExtraHeader = {c.outSize, kDicomSignature, 7};

        // Builds the expected result in the order that matters: the output's old bytes, then
        // Spare_Value cleared, then the input's bytes on top. An input that ends before
        // Spare_Value therefore leaves it 0, while a longer one brings its own. Size and version
        // come last because the copy overwrites them, and the size becomes 1048 even for an output
        // that claimed 500.
        BYTE expected[kGuarded];
        std::memcpy(expected, out, kGuarded);
        reinterpret_cast<DicomDevmode*>(expected)->Spare_Value = 0;
        std::memcpy(expected, in, c.copied);
        reinterpret_cast<DicomDevmode*>(expected)->dmExtraHeader.dwSize = 1048;
        reinterpret_cast<DicomDevmode*>(expected)->dmExtraHeader.dwVersion = 1;

        EXPECT_TRUE(DevmodeConvert(input, output));
        EXPECT_EQ(std::memcmp(out, expected, kGuarded), 0);
    }
}

// Spare_Value is a signed field: only values above 100 are cleared.
TEST(DevmodeConvertTest, ValidateClearsOnlySpareValuesAboveOneHundred) {
    // 100 and 101 sit on either side of the limit. The negative rows would be cleared if the
    // comparison were unsigned, where -1 is the largest value.
    const std::pair<INT, INT> cases[] = {{INT_MIN, INT_MIN}, {-1, -1}, {0, 0},
                                         {100, 100},         {101, 0}, {INT_MAX, 0}};
    for (const auto& [stored, kept] : cases) {
        SCOPED_TRACE(stored);
        // The header starts as zeros, so the size, signature and version checked below must come
        // from DevmodeValidate.
        DicomDevmode devmode{};
        devmode.Spare_Value = stored;
        EXPECT_TRUE(DevmodeValidate(&devmode));
        EXPECT_EQ(devmode.Spare_Value, kept);
        EXPECT_EQ(devmode.dmExtraHeader.dwSize, 1048u);
        EXPECT_EQ(devmode.dmExtraHeader.dwSignature, kDicomSignature);
        EXPECT_EQ(devmode.dmExtraHeader.dwVersion, 1u);
    }
}
