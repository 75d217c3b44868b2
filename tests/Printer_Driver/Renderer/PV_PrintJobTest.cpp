// The print-job hooks: band loop and its out points, whole pages, pixel
// conversions, page clearing, ResetPDEV in mid-job and the escapes.
#include "JobFixture.h"
#include "PV_DDIhook.h"
#include "PV_PrintJob.h"
#include "PV_Rgb555.h"
#include "PV_SafeString.h"

namespace {

// Adds to the job fixture what the page tests share: filling a surface with one colour, and
// picking records out of the spool by their key.
class PrintJobTest : public JobFixture {
protected:
    // Sets every pixel of the surface to (b0, b1, b2).
    static void paint(SURFOBJ& so, BYTE b0, BYTE b1, BYTE b2) {
        for (LONG y = 0; y < so.sizlBitmap.cy; ++y) {
            // Rows are found through lDelta, since a row may be longer than its pixels.
            BYTE* row = static_cast<BYTE*>(so.pvScan0) + y * so.lDelta;
            for (LONG x = 0; x < so.sizlBitmap.cx; ++x) {
                row[3 * x] = b0;
                row[3 * x + 1] = b1;
                row[3 * x + 2] = b2;
            }
        }
    }
    // The result points into the vector passed in. Callers keep that vector in a local variable,
    // unchanged, for as long as they use the blocks.
    static std::vector<const TesseraRecord*> dataBlocks(const std::vector<TesseraRecord>& records) {
        std::vector<const TesseraRecord*> blocks;
        for (const auto& r : records)
            if (r.key() == "Data    |Block   ")
                blocks.push_back(&r);
        return blocks;
    }
    // A key is two names, each padded with spaces to eight characters, joined by a bar. The
    // padding counts: a key without it would match nothing and give 0.
    static int count(const std::vector<TesseraRecord>& records, const std::string& key) {
        int n = 0;
        for (const auto& r : records)
            n += r.key() == key;
        return n;
    }
};

} // namespace

TEST_F(PrintJobTest, BandsOfAHundredRowsOnAPageOf250) {
    // 250 rows in bands of 100 make three bands of 100, 100 and 50 rows.
    FakeDevice& device = newDevice(3, 250);
    SURFOBJ band = device.surface(3, 100);
    startDoc(&band, u"banded");
    ASSERT_TRUE(startPage(&band));
    // Values that are not zero, so that the checks below show that startBanding sets the point
    // itself.
    POINTL pt = {9, 9};
    ASSERT_TRUE(startBanding(&band, &pt));
    EXPECT_EQ(pt.x, 0);
    EXPECT_EQ(pt.y, 0);
    std::vector<POINTL> points;
    for (int i = 0; i < 3; ++i) {
        // The band is painted anew each time because nextBand clears it. Otherwise the second and
        // third blocks would hold black.
        paint(band, 255, 255, 255);
        ASSERT_TRUE(nextBand(&band, &pt));
        points.push_back(pt);
        // The band is cleared after it is written: black for a grey page.
        EXPECT_EQ(static_cast<BYTE*>(band.pvScan0)[0], 0);
    }
    EXPECT_EQ(points[0].y, 100);
    EXPECT_EQ(points[1].y, 200);
    // A point of (-1, -1) tells the caller that the page is complete and no band follows.
    EXPECT_EQ(points[2].x, -1);
    EXPECT_EQ(points[2].y, -1);
    auto records = readRecords(device.spool);
    auto blocks = dataBlocks(records);
    ASSERT_EQ(blocks.size(), 3u);
    // One grey byte for each pixel, after eight bytes that hold the text "Image   ": 3 * 100 + 8 =
    // 308.
    EXPECT_EQ(blocks[0]->length, 3 * 100 + 8);
    EXPECT_EQ(blocks[1]->length, 3 * 100 + 8);
    EXPECT_EQ(blocks[2]->length, 3 * 50 + 8);
    // Byte 8 is the first pixel. It is white although the surface is black by now, so the rows
    // were written before the clearing.
    EXPECT_EQ(blocks[2]->payload[8], 255);
    // The three bands share one page start and one page end, and the end comes only after the last
    // band.
    EXPECT_EQ(count(records, "BgnLPage|Normal  "), 1);
    EXPECT_EQ(count(records, "EndLPage|        "), 1);
    EXPECT_EQ(records.back().key(), "EndLPage|        ");
}

TEST_F(PrintJobTest, BandTallerThanTheRowsLeftWritesOnlyThoseRows) {
    FakeDevice& device = newDevice(2, 130);
    SURFOBJ band = device.surface(2, 100);
    startDoc(&band, u"x");
    startPage(&band);
    // The point is not set and startBanding is not called. The first nextBand still answers 100,
    // so the rows done are counted elsewhere than in the point.
    POINTL pt;
    nextBand(&band, &pt);
    EXPECT_EQ(pt.y, 100);
    nextBand(&band, &pt);
    EXPECT_EQ(pt.x, -1);
    auto records = readRecords(device.spool);
    auto blocks = dataBlocks(records);
    ASSERT_EQ(blocks.size(), 2u);
    // 130 - 100 leaves 30 rows, so the block has 2 * 30 + 8 = 68 bytes, and rowsDone stops at 130
    // and not at 200.
    EXPECT_EQ(blocks[1]->length, 2 * 30 + 8);
    EXPECT_EQ(record(device)->rowsDone, 130);
}

TEST_F(PrintJobTest, WholePageIsWrittenOnceAndNotCleared) {
    FakeDevice& device = newDevice(4, 3);
    SURFOBJ page = device.surface(4, 3);
    startDoc(&page, u"x");
    startPage(&page);
    // Pure middle byte, whose grey level is 149. Each of the 12 pixels must give that one byte.
    paint(page, 0, 255, 0);
    ASSERT_TRUE(sendPage(&page));
    auto records = readRecords(device.spool);
    auto blocks = dataBlocks(records);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0]->length, 4 * 3 + 8);
    EXPECT_EQ(std::vector<BYTE>(blocks[0]->payload.begin() + 8, blocks[0]->payload.end()),
              std::vector<BYTE>(12, 149));
    EXPECT_EQ(static_cast<BYTE*>(page.pvScan0)[1], 255); // not cleared afterwards
    EXPECT_EQ(records.back().key(), "EndLPage|        ");
    EXPECT_EQ(jobtest::g_unidrvCalls, 2); // StartDoc and StartPage passed on, SendPage not
}

TEST_F(PrintJobTest, GreyWeightsTheThreeBytes) {
    struct Case {
        BYTE b0, b1, b2, grey;
    };
    // The expected levels fit weights of 0.299, 0.587 and 0.114 for the three bytes, rounded down:
    // 255 * 0.587 = 149.685 gives 149, and (10, 20, 30) gives 2.99 + 11.74 + 3.42 = 18.15, so 18.
    const Case cases[] = {{255, 0, 0, 76},      {0, 255, 0, 149}, {0, 0, 255, 29},
                          {255, 255, 255, 255}, {0, 0, 0, 0},     {10, 20, 30, 18}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.b0) + "," + std::to_string(c.b1) + "," +
                     std::to_string(c.b2));
        EXPECT_EQ(GreyLevel(c.b0, c.b1, c.b2), c.grey);
    }
}

TEST_F(PrintJobTest, EveryGreyLevelSurvivesTheConversion) {
    // A binary floating-point sum would give g - 1 for many levels.
    FakeDevice& device = newDevice(256, 1);
    SURFOBJ page = device.surface(256, 1);
    startDoc(&page, u"x");
    startPage(&page);
    // The pixels are set after startPage, which clears the surface, as the 15-bit and colour tests
    // show.
    BYTE* row = static_cast<BYTE*>(page.pvScan0);
    for (int g = 0; g < 256; ++g)
        row[3 * g] = row[3 * g + 1] = row[3 * g + 2] = static_cast<BYTE>(g);
    sendPage(&page);
    auto records = readRecords(device.spool);
    auto blocks = dataBlocks(records);
    ASSERT_EQ(blocks.size(), 1u);
    // Three equal bytes must give that same byte. Since the result is rounded down, a sum that
    // falls just short of g would already show here.
    for (int g = 0; g < 256; ++g)
        EXPECT_EQ(blocks[0]->payload[8 + g], g) << g;
}

TEST_F(PrintJobTest, FifteenBitPagesPackEachPixelAndClearToWhite) {
    FakeDevice& device = newDevice(3, 2);
    // Set before startDoc, so that the whole job runs in the 15-bit mode.
    device.devmode.Image_15bpp = 1;
    SURFOBJ page = device.surface(3, 2);
    startDoc(&page, u"x");
    startPage(&page);
    // Cleared to UnpackRgb555(4095).
    const BYTE* bytes = static_cast<const BYTE*>(page.pvScan0);
    // 4095 is 3 * 1024 + 31 * 32 + 31. Each five-bit part goes into the top of its byte: 3 << 3 is
    // 0x18 and 31 << 3 is 0xF8.
    EXPECT_EQ(bytes[0], 0x18);
    EXPECT_EQ(bytes[1], 0xF8);
    EXPECT_EQ(bytes[2], 0xF8);
    BYTE* row = static_cast<BYTE*>(page.pvScan0);
    // Pure white is sent as 4095, the value the page is cleared to, and not as the 32767 that its
    // bits would pack to. The next pixel, 0xF8 in each byte, does give 32767.
    row[0] = row[1] = row[2] = 0xFF;             // pure white
    row[3] = row[4] = row[5] = 0xF8;             // 32767
    row[6] = 0x00, row[7] = 0x08, row[8] = 0x10; // 0 | 1 << 5 | 2
    // Marks where sendPage starts, so that writes made by startDoc and startPage are not counted.
    size_t before = device.writeSizes.size();
    sendPage(&page);
    auto records = readRecords(device.spool);
    auto blocks = dataBlocks(records);
    ASSERT_EQ(blocks.size(), 1u);
    // Six pixels of two bytes each and the eight bytes in front: 20.
    EXPECT_EQ(blocks[0]->length, 2 * 6 + 8);
    // The mask removes any sign extension, so the values compare as plain 16-bit numbers.
    auto value = [&](int i) { return blocks[0]->int16(8 + 2 * i) & 0xFFFF; };
    EXPECT_EQ(value(0), 4095);
    EXPECT_EQ(value(1), 32767);
    EXPECT_EQ(value(2), 34);
    EXPECT_EQ(value(3), 4095); // the cleared second row
    // One two-byte write per pixel.
    int twoByteWrites = 0;
    for (size_t i = before; i < device.writeSizes.size(); ++i)
        twoByteWrites += device.writeSizes[i] == 2;
    // At least six, since other two-byte writes of the same page would be counted too.
    EXPECT_GE(twoByteWrites, 6);
}

TEST_F(PrintJobTest, WholeRowsConvertAsEachPixelAlone) {
    // Rows of an odd width, so that the row loops' vector parts and their
    // tails both run, in pixels of every kind (near-white ones too), give
    // exactly the bytes of GreyLevel and PackRgb555 pixel by pixel.
    constexpr LONG kWidth = 1003, kRows = 5;
    for (bool bits15 : {false, true}) {
        SCOPED_TRACE(bits15 ? "15-bit" : "grey");
        FakeDevice& device = newDevice(kWidth, kRows);
        device.devmode.Image_15bpp = bits15;
        SURFOBJ page = device.surface(kWidth, kRows);
        startDoc(&page, u"x");
        startPage(&page);
        BYTE* pixels = static_cast<BYTE*>(page.pvScan0);
        // A fixed start value gives the same noise in every run. The unsigned arithmetic wraps by
        // definition, and bits 16 to 23 are taken because the low bits of such a generator repeat
        // quickly.
        uint32_t next = 7;
        // Fills the surface as a single run of bytes. This, and the index 3 * i below, rely on
        // rows that follow each other without padding.
        for (LONG i = 0; i < kWidth * kRows * 3; ++i)
            pixels[i] = static_cast<BYTE>((next = next * 1103515245u + 12345u) >> 16);
        // Only the first entry is pure white. The next four each differ from it in one byte and
        // must not get its special value: 0xFE, 0xFF, 0xFF packs to 32767, pure white to 4095.
        const BYTE nearWhite[][3] = {{0xFF, 0xFF, 0xFF}, {0xFE, 0xFF, 0xFF}, {0xFF, 0xFE, 0xFF},
                                     {0xFF, 0xFF, 0xFE}, {0xF8, 0xFF, 0xFF}, {0, 0, 0}};
        // Puts each of the six pixels near the start of row 0, near its end and in the middle of
        // row 2, so that both the main part of a row loop and its tail meet them.
        for (LONG i = 0; i < 6; ++i)
            for (LONG at : {i, kWidth - 1 - i, 2 * kWidth + 500 + i})
                std::memcpy(pixels + 3 * at, nearWhite[i], 3);
        // A copy of the input, so that the comparison does not depend on what sendPage leaves in
        // the surface.
        std::vector<BYTE> surface(pixels, pixels + kWidth * kRows * 3);
        sendPage(&page);
        auto records = readRecords(device.spool);
        auto blocks = dataBlocks(records);
        ASSERT_EQ(blocks.size(), 1u);
        const LONG bytesPerPixel = bits15 ? 2 : 1;
        ASSERT_EQ(blocks[0]->length, bytesPerPixel * kWidth * kRows + 8);
        for (LONG i = 0; i < kWidth * kRows; ++i) {
            BYTE b0 = surface[3 * i], b1 = surface[3 * i + 1], b2 = surface[3 * i + 2];
            const BYTE* out = blocks[0]->payload.data() + 8 + bytesPerPixel * i;
            if (!bits15) {
                ASSERT_EQ(out[0], GreyLevel(b0, b1, b2)) << i;
                continue;
            }
            // The special case for pure white: with 0x1F as first byte, whose top five bits are 3,
            // PackRgb555 gives 3 * 1024 + 31 * 32 + 31 = 4095.
            if (b0 == 0xFF && b1 == 0xFF && b2 == 0xFF)
                b0 = 0x1F;
            // The two bytes of a value are sent low byte first.
            ASSERT_EQ(out[0] | (out[1] << 8), PackRgb555(b0, b1, b2)) << i;
        }
    }
}

TEST_F(PrintJobTest, Rgb555RoundTripsEveryFifteenBitValue) {
    for (int v = 0; v < 32768; ++v) {
        BYTE b0, b1, b2;
        // Unpacking puts five bits into the top of each byte and packing reads them from there, so
        // nothing is lost: 34 becomes 0x00, 0x08, 0x10 and then 34 again.
        UnpackRgb555(static_cast<WORD>(v), &b0, &b1, &b2);
        ASSERT_EQ(PackRgb555(b0, b1, b2), v);
    }
    BYTE b0, b1, b2;
    UnpackRgb555(4095, &b0, &b1, &b2);
    EXPECT_EQ(b0, 0x18);
    EXPECT_EQ(b1, 0xF8);
    EXPECT_EQ(b2, 0xF8);
}

TEST_F(PrintJobTest, ColourPagesSendTheirBytesAndClearByThePublicDevmode) {
    // The section name must equal the Printer_Model set below. The other tests, which write no
    // such entry, get grey pages.
    home.writeIni("VXdicom.ini", "[Colour 9000]\r\nColor_Support=1\r\n");
    for (short colour : {DMCOLOR_COLOR, DMCOLOR_MONOCHROME}) {
        SCOPED_TRACE(colour);
        FakeDevice& device = newDevice(2, 1);
        SafeCopyW(device.devmode.Printer_Model, 32, u"Colour 9000");
        // dmColor decides only what the page is cleared to, white or black. The data keeps three
        // bytes a pixel in both cases.
        device.publicDM.dmColor = colour;
        SURFOBJ page = device.surface(2, 1);
        startDoc(&page, u"x");
        startPage(&page);
        BYTE expected = colour == DMCOLOR_COLOR ? 0xFF : 0x00;
        EXPECT_EQ(std::vector<BYTE>(static_cast<BYTE*>(page.pvScan0),
                                    static_cast<BYTE*>(page.pvScan0) + 6),
                  std::vector<BYTE>(6, expected));
        BYTE* row = static_cast<BYTE*>(page.pvScan0);
        // Only the first pixel is set. The second must reach the spool as startPage cleared it.
        row[0] = 1, row[1] = 2, row[2] = 3;
        sendPage(&page);
        auto records = readRecords(device.spool);
        auto blocks = dataBlocks(records);
        ASSERT_EQ(blocks.size(), 1u);
        EXPECT_EQ(std::vector<BYTE>(blocks[0]->payload.begin() + 8, blocks[0]->payload.end()),
                  (std::vector<BYTE>{1, 2, 3, expected, expected, expected}));
    }
}

TEST_F(PrintJobTest, ResetPdevMidJobContinuesTheSameJob) {
    FakeDevice& first = newDevice(2, 2);
    SURFOBJ page = first.surface(2, 2);
    // Job id 9 is given here only. The second device must get it from the first.
    startDoc(&page, u"Chest", 9);
    startPage(&page);
    sendPage(&page);
    // Read again at the end, after a second device was made and used, so the fixture must keep the
    // first device and its record in place until then.
    DicomPdev* old = record(first);
    ASSERT_EQ(old->pageCount, 1);

    FakeDevice& second = newDevice(2, 2);
    // Has to come before startDoc on the new device, because it hands over the job's state: its
    // number, its id and its count of pages.
    ASSERT_EQ(object->ResetPDEV(&first.devobj, &second.devobj), S_OK);
    SURFOBJ next = second.surface(2, 2);
    // No name and a job id of 0, so the 9 expected below can only come from ResetPDEV.
    startDoc(&next, nullptr, 0);
    startPage(&next);
    sendPage(&next);
    endDoc(&next);
    auto records = readRecords(second.spool, 0);
    ASSERT_FALSE(records.empty());
    // The continued spool opens with an escape byte and "Skp", and no second job start may follow.
    EXPECT_EQ(second.spool[0], 0x1B);
    EXPECT_EQ(std::string(second.spool.begin() + 1, second.spool.begin() + 4), "Skp");
    EXPECT_EQ(count(records, "BgnJob  |Print   "), 0);
    // The first device finished page 1, so the page counter goes on with 2 instead of starting
    // again.
    EXPECT_EQ(findRecord(records, "BgnLPage|Normal  ")->int32(), 2);
    EXPECT_EQ(record(second)->internalJobNumber, old->internalJobNumber);
    EXPECT_EQ(record(second)->jobId, 9u);
}

TEST_F(PrintJobTest, EscapesSetTheDevmodeOrPassOn) {
    FakeDevice& device = newDevice(2, 2);
    SURFOBJ so = device.surface(2, 2);
    jobtest::g_escapeResult = 5;

    EXPECT_EQ(escape(&so, PASSTHROUGH, 12, "image:15-bpp"), 5u); // no zero byte: passed on
    EXPECT_EQ(device.devmode.Image_15bpp, 0);
    // The text has 12 characters, so with 13 bytes the terminator is part of the input and the
    // command is recognised.
    EXPECT_EQ(escape(&so, PASSTHROUGH, 13, "image:15-bpp"), 1u);
    EXPECT_EQ(device.devmode.Image_15bpp, 1);

    EXPECT_EQ(escape(&so, PASSTHROUGH, 10, "width:2.5"), 1u);
    EXPECT_FLOAT_EQ(device.devmode.Width_Value, 2.5f);
    // Only the input's own bytes are read: "width:12" of a longer text.
    EXPECT_EQ(escape(&so, PASSTHROUGH, 8, "width:1234567"), 1u);
    EXPECT_FLOAT_EQ(device.devmode.Width_Value, 12.0f);
    // Six bytes end right after the colon. The command is still handled, and the missing number
    // gives 0.
    EXPECT_EQ(escape(&so, PASSTHROUGH, 6, "width:9"), 1u);
    EXPECT_FLOAT_EQ(device.devmode.Width_Value, 0.0f);

    // Without the colon it is no command, so it is passed on.
    EXPECT_EQ(escape(&so, PASSTHROUGH, 5, "width"), 5u);
    EXPECT_EQ(escape(&so, QUERYESCSUPPORT, 13, "image:15-bpp"), 5u);
    // The three passed on are the image text without its zero byte, the bare "width" and the
    // QUERYESCSUPPORT call. The handled ones never reach UniDrv.
    EXPECT_EQ(jobtest::g_unidrvCalls, 3);
}

TEST_F(PrintJobTest, PrinterNameComesFromTheSpooler) {
    FakeDevice& device = newDevice(2, 2);
    SURFOBJ so = device.surface(2, 2);
    startDoc(&so, u"x");
    EXPECT_EQ(std::u16string(record(device)->printerName), u"Film A");
    // 300 characters are more than the record keeps: it cuts the name to 259.
    std::u16string long260(300, u'd');
    startDoc(&so, long260.c_str());
    EXPECT_EQ(std::u16string(record(device)->documentName).size(), 259u);
}

TEST_F(PrintJobTest, GreyRowBufferThatCannotBeHadFailsThePage) {
    // Whole and banded: the hook fails with the reason in the last error,
    // and the page does not end with rows missing. The hooks are this
    // binary's own, where the test switch reaches.
    for (bool banded : {false, true}) {
        SCOPED_TRACE(banded ? "banded" : "whole");
        FakeDevice& device = newDevice(4, 3);
        SURFOBJ page = device.surface(4, 3);
        startDoc(&page, u"x");
        startPage(&page);
        // Lets the length check below prove that the last 36 bytes came from the failing call.
        const size_t before = device.spool.size();
        // Cleared first, so that an error left by an earlier call cannot pass for the expected
        // one.
        SetLastError(ERROR_SUCCESS);
        WriteBandRowsFailGreyBufferForTesting(true);
        POINTL pt = {0, 0};
        BOOL sent = banded ? OEMNextBand(&page, &pt) : OEMSendPage(&page);
        // Switched off before the first check, so that a failed assertion cannot leave it on for
        // the tests that follow.
        WriteBandRowsFailGreyBufferForTesting(false);
        EXPECT_FALSE(sent);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
        // The spool ends with the data block's header and "Image   ": no
        // rows and no end of page.
        const std::vector<BYTE>& spool = device.spool;
        // 36 bytes are one leading byte, the 19 characters of "FlsData    Block   ", eight more
        // bytes and the eight of "Image   ".
        ASSERT_GE(spool.size(), before + 36);
        EXPECT_EQ(std::string(spool.end() - 36 + 1, spool.end() - 36 + 20), "FlsData    Block   ");
        EXPECT_EQ(std::string(spool.end() - 8, spool.end()), "Image   ");
    }
}
