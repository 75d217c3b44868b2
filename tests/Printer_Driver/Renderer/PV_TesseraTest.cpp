// The Tessera records of a job, byte for byte, as the plug-in spools them.
#include "JobFixture.h"
#include "PV_SafeString.h"
#include "PV_Tessera.h"

#include <vxplatform/state.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The escape \x1b ends at the M, which is no hex digit, so the text is 60 bytes long without its
// terminator. That is the size the first test expects for the first write.
const char kSignature[] = "\x1bMndTESSERA V001.00100000020545072696E74657242696E496E74656C";

class TesseraTest : public JobFixture {
protected:
    // Starts a job on a new device and returns its records.
    std::vector<TesseraRecord> jobHeader(FakeDevice& device, const char16_t* name = u"Chest") {
        SURFOBJ so = device.surface(8, 4);
        // An EXPECT is used because this helper returns a value, and an ASSERT can only stand in a
        // function returning void. A job that fails to start is therefore reported, and the
        // records spooled so far are still returned.
        EXPECT_TRUE(startDoc(&so, name));
        // The job has no page yet, so the spool holds the job header alone. The signature is
        // passed over: the first record read back is BgnJob.
        return readRecords(device.spool);
    }
};

} // namespace

TEST_F(TesseraTest, JobHeaderRecordsInOrder) {
    home.writeIni("VXdicom_printer.ini", "[Film A]\r\nPort_Number=104\r\n");
    // The job takes the number after the stored one, so 41 here becomes 42 in the JbID JobNum
    // record.
    home.writeIni("VXdicom.ini", "[Renderer]\r\nInternal_Job_Number=41\r\n");
    FakeDevice& device = newDevice(8, 4);
    SafeCopyW(device.devmode.Printer_AE_Title, 17, u"FILMPRINTER");
    SafeCopyW(device.devmode.IP_Address, 16, u"10.1.2.3");
    device.devmode.IP_Address_Flag = 1;
    device.publicDM.dmCopies = 2;
    device.options["MediaType"] = "BlueFilm";
    device.options["OutputBin"] = "Tray_9";

    SURFOBJ so = device.surface(8, 4);
    ASSERT_TRUE(startDoc(&so, u"Chest PA", 17));
    // The comparison below takes 60 bytes from the start of the spool, so a shorter spool has to
    // stop the test first.
    ASSERT_GE(device.spool.size(), 60u);
    EXPECT_EQ(std::string(device.spool.begin(), device.spool.begin() + 60), kSignature);
    // The signature in one write; a record piece by piece: escape, class,
    // name, sub-name, length, then BgnJob's payload.
    ASSERT_GE(device.writeSizes.size(), 7u);
    // The order and number of writes are part of what is checked, not just the bytes. A record's
    // head is 1 + 3 + 8 + 8 + 8 = 28 bytes in five writes, and the 8 bytes of BgnJob's payload
    // follow as the sixth.
    EXPECT_EQ(std::vector<DWORD>(device.writeSizes.begin(), device.writeSizes.begin() + 7),
              (std::vector<DWORD>{60, 1, 3, 8, 8, 8, 8}));

    auto records = readRecords(device.spool);
    struct Expected {
        const char* cls;
        const char* key;
        int64_t length;
    };
    // Names and sub-names are padded with spaces to 8 characters, and the bar between them belongs
    // to the key, not the spool. Text lengths count two bytes a character with no terminator:
    // FILMPRINTER has 11 characters and gives 22, MED gives 6. SrtJbDef and StpJbDef enclose the
    // job's settings and carry no payload.
    const Expected expected[] = {
        {"Mnd", "BgnJob  |Print   ", 8},  {"Skp", "SrtJbDef|Setup   ", 0},
        {"Mnd", "JbDrvTtl|        ", 32}, {"Mnd", "JbPrtTtl|        ", 22},
        {"Mnd", "JbImpUID|        ", 38}, {"Mnd", "JbImpNam|        ", 24},
        {"Mnd", "JbIPAddr|        ", 16}, {"Mnd", "JbPortNo|        ", 2},
        {"Skp", "PgCopies|        ", 4},  {"Mnd", "JbPrty  |        ", 6},
        {"Mnd", "PgMedia |Type    ", 18}, {"Mnd", "PgMedia |DestStd ", 12},
        {"Skp", "JbID    |JobName ", 16}, {"Skp", "JbID    |JobNum  ", 4},
        {"Skp", "StpJbDef|        ", 0},
    };
    // This stops the test on a wrong count, because the loop and the numbered checks after it
    // index both lists by position.
    ASSERT_EQ(records.size(), std::size(expected));
    for (size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(expected[i].key);
        EXPECT_EQ(records[i].commandClass, expected[i].cls);
        EXPECT_EQ(records[i].key(), expected[i].key);
        EXPECT_EQ(records[i].length, expected[i].length);
    }
    EXPECT_EQ(std::string(records[0].payload.begin(), records[0].payload.end()), "V001.000");
    EXPECT_EQ(records[2].text(), "QuorvexPrintTool");
    EXPECT_EQ(records[3].text(), "FILMPRINTER");
    EXPECT_EQ(records[4].text(), "1.2.840.246813.12.1");
    EXPECT_EQ(records[5].text(), "TamroWPDv1.0");
    EXPECT_EQ(records[6].text(), "10.1.2.3");
    EXPECT_EQ(records[7].int16(), 104);
    EXPECT_EQ(records[8].int32(), 2);
    EXPECT_EQ(records[9].text(), "MED");
    EXPECT_EQ(records[10].text(), "BLUE FILM");
    // This payload mixes two forms: a destination name of 8 single-byte characters padded with
    // spaces, then the tray as a 32-bit number at offset 8, together the 12 bytes expected above.
    // Tray_9 is split into BIN and 9.
    EXPECT_EQ(std::string(records[11].payload.begin(), records[11].payload.begin() + 8),
              "BIN     ");
    EXPECT_EQ(records[11].int32(8), 9);
    EXPECT_EQ(records[12].text(), "Chest PA");
    EXPECT_EQ(records[13].int32(), 42);
}

// Runs a job for each row and looks records up by key instead of position, since the copies record
// changes its name with the collate setting.
TEST_F(TesseraTest, JobHeaderChoicesFollowDevmodeAndFeatures) {
    struct Case {
        const char* name;
        int priority;
        const char* media;
        const char* bin;
        short collate;
        const char* portIni; // null: no printer INI, the devmode's port
        std::string priorityText, mediaText, binText;
        int tray;
        const char* copiesKey;
        int port;
    };
    // Values outside the known ones fall back: priority 7 gives LOW, media Other gives CLEAR FILM,
    // and bin Unknown gives MAGAZINE with tray 0. The port text is read as a leading number:
    // 104abc gives 104, an empty entry gives 0 instead of the devmode's 5040, and blanks before -3
    // are skipped. A collate value of 1 turns PgCopies into JbCopies.
    const Case cases[] = {
        {"low magazine", 0, "ClearFilm", "Magazine", 0, nullptr, "LOW", "CLEAR FILM", "MAGAZINE", 0,
         "PgCopies|        ", 5040},
        {"high processor", 2, "Paper", "Processor", 1, "104abc", "HIGH", "PAPER", "PROCESOR", 0,
         "JbCopies|        ", 104},
        {"odd priority", 7, "Other", "Tray_1", 0, "", "LOW", "CLEAR FILM", "BIN     ", 1,
         "PgCopies|        ", 0},
        {"signed port", 1, "BlueFilm", "Unknown", 0, "  -3", "MED", "BLUE FILM", "MAGAZINE", 0,
         "PgCopies|        ", 0xFFFD},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one home, so an INI written for one row would still be there for a later
        // one. A row without an INI has to delete the file to reach the devmode's port; the result
        // is ignored because there may be nothing to delete.
        if (c.portIni)
            home.writeIni("VXdicom_printer.ini",
                          std::string("[Film A]\r\nPort_Number=") + c.portIni + "\r\n");
        else
            std::remove((home.driverDir() + "/VXdicom_printer.ini").c_str());
        FakeDevice& device = newDevice(8, 4);
        device.devmode.Print_Priority = c.priority;
        // The devmode holds the port as text. It is set in each case, so the rows with an INI also
        // show that the INI's entry wins over 5040.
        SafeCopyW(device.devmode.Port_Number, 8, u"5040");
        device.options["MediaType"] = c.media;
        device.options["OutputBin"] = c.bin;
        device.publicDM.dmCollate = c.collate;
        auto records = jobHeader(device);
        ASSERT_TRUE(findRecord(records, "JbPrty  |        "));
        EXPECT_EQ(findRecord(records, "JbPrty  |        ")->text(), c.priorityText);
        EXPECT_EQ(findRecord(records, "PgMedia |Type    ")->text(), c.mediaText);
        const TesseraRecord* dest = findRecord(records, "PgMedia |DestStd ");
        EXPECT_EQ(std::string(dest->payload.begin(), dest->payload.begin() + 8), c.binText);
        EXPECT_EQ(dest->int32(8), c.tray);
        EXPECT_NE(findRecord(records, c.copiesKey), nullptr);
        // The record holds 16 bits and int16 reads them as signed. Casting both sides to unsigned
        // compares the bits alone, so -3 from the INI matches 0xFFFD.
        EXPECT_EQ(static_cast<uint16_t>(findRecord(records, "JbPortNo|        ")->int16()),
                  static_cast<uint16_t>(c.port));
        EXPECT_EQ(findRecord(records, "JbIPAddr|        ")->length, 0); // no network name
    }
}

TEST_F(TesseraTest, UnterminatedDevmodeTextsStopAtTheirFieldWidth) {
    // A stored record whose texts fill their fields without a terminator:
    // the fields after them are not sent as part of the text.
    FakeDevice& device = newDevice(8, 4);
    std::fill(std::begin(device.devmode.Driver_AE_Title), std::end(device.devmode.Driver_AE_Title),
              u'A');
    std::fill(std::begin(device.devmode.IP_Address), std::end(device.devmode.IP_Address), u'9');
    // A network name is set beside the address to show that, with the flag on, the address is the
    // one sent.
    SafeCopyW(device.devmode.Network_Printer_Name, 32, u"filmhost");
    device.devmode.IP_Address_Flag = 1;
    auto records = jobHeader(device);
    const TesseraRecord* caller = findRecord(records, "JbDrvTtl|        ");
    const TesseraRecord* address = findRecord(records, "JbIPAddr|        ");
    ASSERT_TRUE(caller && address);
    // The texts end one character short of their field, where the terminator would stand: the
    // address field of 16 yields 15 nines.
    EXPECT_EQ(caller->text(), std::string(16, 'A'));
    EXPECT_EQ(address->text(), std::string(15, '9'));
    EXPECT_EQ(findRecord(records, "JbImpNam|        ")->text(), "TamroWPDv1.0");
}

TEST_F(TesseraTest, EmptyDocumentNameGivesAnEmptyJobName) {
    FakeDevice& device = newDevice(8, 4);
    auto records = jobHeader(device, u"");
    const TesseraRecord* name = findRecord(records, "JbID    |JobName ");
    ASSERT_NE(name, nullptr);
    // The record is still sent when there is no name, with length 0 and no payload, so the job
    // header keeps its sequence.
    EXPECT_EQ(name->length, 0);
}

TEST_F(TesseraTest, PresentationLutIsCopiedInPiecesOf128Bytes) {
    std::string lut(300, '\0');
    // The cast keeps the low 8 bits, so byte 37 is 259 - 256 = 3. As 7 is odd, 256 bytes pass
    // before the pattern repeats, and the first two pieces of 128 differ: a piece sent twice or
    // out of order would show.
    for (size_t i = 0; i < lut.size(); ++i)
        lut[i] = static_cast<char>(i * 7);
    std::string path = home.path() + "/film.lut";
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the job opens it. Binary mode keeps the bytes as they are.
    std::ofstream(path, std::ios::binary) << lut;

    FakeDevice& device = newDevice(8, 4);
    device.devmode.Apply_PLUT = 1;
    SafeCopyW(device.devmode.PLUT_File, MAX_PATH, std::u16string(path.begin(), path.end()).c_str());
    auto records = jobHeader(device);
    // The size is unsigned, so taking 2 from a shorter list would wrap to a huge index.
    ASSERT_GE(records.size(), 2u);
    // The LUT block stands just before the record that closes the job header, hence the last but
    // one.
    const TesseraRecord& plut = records[records.size() - 2];
    EXPECT_EQ(plut.commandClass, "Fls");
    EXPECT_EQ(plut.key(), "PLUT    |        ");
    EXPECT_EQ(plut.length, 300);
    EXPECT_EQ(std::string(plut.payload.begin(), plut.payload.end()), lut);
    EXPECT_EQ(records.back().key(), "StpJbDef|        ");
    // The pieces as written: 128, 128, 44, then the end of the job header.
    auto& sizes = device.writeSizes;
    ASSERT_GE(sizes.size(), 8u);
    // The last five writes are the head of StpJbDef, which has no payload and so no sixth write.
    // The three before them are the LUT: 128 + 128 + 44 = 300.
    std::vector<DWORD> tail(sizes.end() - 8, sizes.end());
    EXPECT_EQ(tail, (std::vector<DWORD>{128, 128, 44, 1, 3, 8, 8, 8}));
}

TEST_F(TesseraTest, NoLutBlockWhenSwitchedOffAndAnEventWhenUnreadable) {
    FakeDevice& off = newDevice(8, 4);
    // The same unreadable path is given to both devices, so the Apply_PLUT flag is the only
    // setting that differs between them.
    SafeCopyW(off.devmode.PLUT_File, MAX_PATH, u"/nonexistent/x.lut");
    for (const auto& r : jobHeader(off))
        EXPECT_NE(r.commandClass, "Fls");
    // The log has to be checked before the second job, which writes this very event to the same
    // file.
    EXPECT_EQ(TestHome::readText(home.path() + "/eventlog/Application.log").find("0xC0000007"),
              std::string::npos);

    FakeDevice& missing = newDevice(8, 4);
    missing.devmode.Apply_PLUT = 1;
    SafeCopyW(missing.devmode.PLUT_File, MAX_PATH, u"/nonexistent/x.lut");
    for (const auto& r : jobHeader(missing))
        EXPECT_NE(r.commandClass, "Fls");
    std::string log = TestHome::readText(home.path() + "/eventlog/Application.log");
    EXPECT_NE(log.find("\tQuorvex\terror\t0xC0000007\t1\t/nonexistent/x.lut\t-"),
              std::string::npos);
}

namespace {

// A spool for a job that may never end: keeps its bytes, and ends the
// process (status 3) once they pass the cap, before the disk or memory does.
class CappedSpool final : public SpoolSink {
public:
    explicit CappedSpool(size_t cap) : m_cap(cap) {}
    DWORD write(const void* buffer, DWORD size) override {
        auto* bytes = static_cast<const BYTE*>(buffer);
        // The bytes are stored before the cap is tested, so the spool can pass the cap by up to
        // one write before the process ends.
        spooled.insert(spooled.end(), bytes, bytes + size);
        if (spooled.size() > m_cap)
            _exit(3);
        return size;
    }
    // Read directly once the job has started, to hand the bytes over to the parent process.
    std::vector<BYTE> spooled;

private:
    size_t m_cap;
};

// Time limit for one child, enforced by alarm. It bounds how long the parent can block in waitpid
// for a job that hangs.
constexpr unsigned kChildSeconds = 20;

} // namespace

// Files that are no presentation LUT, or that its block cannot state the
// length of, are refused as an unreadable one is: an event, no block. Each
// job runs in a child process that a timer ends, so that an open waiting for
// a writer or a read without end fails the case instead of the run.
TEST_F(TesseraTest, PresentationLutIsARegularFileReadWholeWithinItsLimit) {
    namespace fs = std::filesystem;
    const std::string dir = home.path();
    fs::create_directory(dir + "/luts");
    // Nothing opens this FIFO for writing, so a plain blocking open for reading would wait without
    // end.
    ASSERT_EQ(mkfifo((dir + "/pipe.lut").c_str(), 0600), 0);
    std::string small(300, '\0');
    for (size_t i = 0; i < small.size(); ++i)
        small[i] = static_cast<char>(i * 7);
    home.write("small.lut", small);
    home.write("empty.lut", "");
    // Sparse: sizes without the disk space.
    for (const auto& [name, size] : std::initializer_list<std::pair<const char*, uintmax_t>>{
             {"limit.lut", kMaxPlutBytes},
             {"over.lut", kMaxPlutBytes + 1},
             {"huge.lut", uintmax_t(3) << 30}}) {
        // The file has to exist before resize_file can extend it. The added range reads back as
        // zeros, which the payload check for the file at the limit relies on. The huge one is 3
        // GB, more than a signed 32-bit length can state.
        home.write(name, "");
        fs::resize_file(dir + "/" + name, size);
    }

    struct Case {
        const char* name;
        std::string path;
        bool taken;
        int64_t length;
    };
    // The /proc file reports a size of 0 although it has content, and the empty file reports 0 as
    // well, yet one is refused and the other taken with a block of length 0. The reported size
    // alone can therefore not decide. The two files around kMaxPlutBytes show that the limit
    // itself still counts as allowed.
    const Case cases[] = {
        {"folder", dir + "/luts", false, 0},
        {"/proc file", "/proc/self/status", false, 0},
        {"FIFO", dir + "/pipe.lut", false, 0},
        {"/dev/zero", "/dev/zero", false, 0},
        {"over 2 GB", dir + "/huge.lut", false, 0},
        {"one byte over the limit", dir + "/over.lut", false, 0},
        {"missing", dir + "/missing.lut", false, 0},
        {"at the limit", dir + "/limit.lut", true, kMaxPlutBytes},
        {"regular file", dir + "/small.lut", true, 300},
        {"empty file", dir + "/empty.lut", true, 0},
    };
    const std::string logPath = dir + "/eventlog/Application.log";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(c.path);
        const std::string spoolPath = dir + "/spool.bin";
        std::error_code ignored;
        fs::remove(spoolPath, ignored);
        // The log grows from case to case, so its length before the job marks where this case's
        // events begin.
        const size_t logBefore = TestHome::readText(logPath).size();

        FakeDevice& device = newDevice(8, 4);
        device.devmode.Apply_PLUT = 1;
        SafeCopyW(device.devmode.PLUT_File, MAX_PATH,
                  std::u16string(c.path.begin(), c.path.end()).c_str());
        // The child works on a copy of the device and the fixture, and what it changes in memory
        // is lost to the parent. Its results come back through files, the spool and the event log,
        // and through its exit status.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // SIGALRM ends the process by default, even inside a blocked open or read, and the
            // parent then sees a signal instead of an exit status.
            alarm(kChildSeconds);
            // Twice the limit leaves room for the largest block that is taken plus the records
            // around it, while a read without end still runs into the cap.
            CappedSpool spool(2 * static_cast<size_t>(kMaxPlutBytes));
            device.setSpool(&spool);
            SURFOBJ so = device.surface(8, 4);
            const bool started = startDoc(&so, u"Chest");
            // The stream is a temporary, so the file is complete and closed before _exit, which
            // runs no destructors and would leave a named stream's buffer unwritten.
            std::ofstream(spoolPath, std::ios::binary)
                .write(reinterpret_cast<const char*>(spool.spooled.data()),
                       static_cast<std::streamsize>(spool.spooled.size()));
            // Leaving by _exit keeps the child from returning into the test runner and from
            // flushing buffers copied from the parent a second time. The status is 0 for a started
            // job and 1 for one that did not start.
            _exit(started ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // Status 0 is required for the refused files too: a LUT that cannot be used costs the job
        // its block, not its start.
        const bool ended = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        EXPECT_TRUE(ended) << (WIFSIGNALED(status) ? "the job never ended (signal " +
                                                         std::to_string(WTERMSIG(status)) + ")"
                                                   : "the job ended with status " +
                                                         std::to_string(WEXITSTATUS(status)) +
                                                         " (3: the spool ran past its cap)");
        // A job that did not end properly leaves no spool worth reading, so the remaining checks
        // are skipped and the next case still runs.
        if (!ended)
            continue;

        const std::string spooled = TestHome::readText(spoolPath);
        const auto records = readRecords(std::vector<BYTE>(spooled.begin(), spooled.end()));
        ASSERT_FALSE(records.empty());
        // The block's length is what follows it: the job header ends in its place.
        EXPECT_EQ(records.back().key(), "StpJbDef|        ");
        const TesseraRecord* plut = findRecord(records, "PLUT    |        ");
        const std::string event = "\tQuorvex\terror\t0xC0000007\t1\t" + c.path + "\t-";
        const std::string newLog = TestHome::readText(logPath).substr(logBefore);
        if (c.taken) {
            ASSERT_NE(plut, nullptr);
            EXPECT_EQ(plut->commandClass, "Fls");
            EXPECT_EQ(plut->length, c.length);
            // A length of 300 marks the patterned file, whose bytes are compared one by one. The
            // others consist of zeros or nothing, so counting zeros against the stated length
            // checks both content and size.
            if (c.length == 300)
                EXPECT_EQ(std::string(plut->payload.begin(), plut->payload.end()), small);
            else
                EXPECT_EQ(std::count(plut->payload.begin(), plut->payload.end(), 0), c.length);
            // A LUT that is taken must not leave an error event, so block and event exclude each
            // other in both branches.
            EXPECT_EQ(newLog.find("0xC0000007"), std::string::npos);
        } else {
            EXPECT_EQ(plut, nullptr);
            EXPECT_NE(newLog.find(event), std::string::npos) << newLog;
        }
    }
}

TEST_F(TesseraTest, PageHeaderPerPixelMode) {
    // Colour support is looked up by model name. The rows that set this model on the device get
    // colour, while the grey row leaves the model as it is.
    home.writeIni("VXdicom.ini", "[Colour 9000]\r\nColor_Support=1\r\n");
    struct Case {
        const char* name;
        bool colourModel, bits15;
        int32_t rowBytes;
        BYTE stored, code;
        int16_t allocated, highBit;
    };
    // A row of 10 pixels takes 1, 3 or 2 bytes a pixel, which gives 10, 30 and 20 without padding.
    // The high bit is the stored bits less one: 8 gives 7 and 12 gives 11. The 15-bit row also has
    // the colour model, yet is sent with code 1 like grey, so the 15-bit switch wins.
    const Case cases[] = {
        {"grey", false, false, 10, 8, 1, 8, 7},
        {"colour", true, false, 30, 8, 2, 8, 7},
        {"15-bit", true, true, 20, 12, 1, 16, 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDevice& device = newDevice(10, 6);
        if (c.colourModel)
            SafeCopyW(device.devmode.Printer_Model, 32, u"Colour 9000");
        device.devmode.Image_15bpp = c.bits15;
        SURFOBJ so = device.surface(10, 6);
        startDoc(&so, u"x");
        // This has to be taken between startDoc and startPage: it is the offset at which the
        // page's own records begin.
        size_t headerEnd = device.spool.size();
        startPage(&so);
        sendPage(&so);
        auto records = readRecords(device.spool, headerEnd);
        ASSERT_GE(records.size(), 17u);
        // The order matters beyond the key check, as the checks below pick records by their index
        // in this list.
        const char* keys[] = {"PgLayout|        ", "PgRotate|None    ", "ImSpec  |Size    ",
                              "ImSpec  |Color   ", "ImSpec  |BitsAloc", "ImSpec  |HighBit ",
                              "ImSpec  |AspRatio", "PgMagTyp|        ", "PgFill  |Density ",
                              "ImFill  |Density ", "PgDens  |Min     ", "PgDens  |Max     ",
                              "ImPolrty|        ", "ImSpec  |PixelRep", "ImScale |XDim    ",
                              "PgMedia |UniName ", "BgnLPage|Normal  "};
        for (size_t i = 0; i < std::size(keys); ++i)
            EXPECT_EQ(records[i].key(), keys[i]) << i;
        EXPECT_EQ(records[0].text(), "STANDARD\\1,1");
        EXPECT_EQ(records[2].int32(0), 10);
        EXPECT_EQ(records[2].int32(4), 6);
        EXPECT_EQ(records[2].int32(8), c.rowBytes);
        EXPECT_EQ(records[2].int32(12), 0);
        // The payload is 20 bytes: the stored bits, two zeros, the code, then 16 spaces. For the
        // 15-bit row it starts 12, 0, 0, 1.
        std::vector<BYTE> colour = {c.stored, 0, 0, c.code};
        colour.insert(colour.end(), 16, ' ');
        EXPECT_EQ(records[3].payload, colour);
        EXPECT_EQ(records[4].int16(), c.allocated);
        EXPECT_EQ(records[5].int16(), c.highBit);
        // The ratio 1 to 1 as two 16-bit numbers, low byte first.
        EXPECT_EQ(records[6].payload, (std::vector<BYTE>{1, 0, 1, 0}));
        EXPECT_EQ(records[7].text(), "CUBIC");
        EXPECT_EQ(records[8].text(), "BLACK");
        EXPECT_EQ(records[10].int16(), 15);
        EXPECT_EQ(records[11].int16(), 399);
        EXPECT_EQ(records[12].text(), "NORMAL");
        EXPECT_EQ(records[13].payload, (std::vector<BYTE>{0, 0}));
        EXPECT_EQ(records[14].int32(), 0);
        EXPECT_EQ(records[15].text(), "35CMX43CM");
        EXPECT_EQ(records[16].int32(), 1);
        const TesseraRecord& data = records[17];
        EXPECT_EQ(data.commandClass, "Fls");
        EXPECT_EQ(data.key(), "Data    |Block   ");
        // The length covers the 8-character name in front of the pixels as well as the 6 rows:
        // grey gives 10 * 6 + 8 = 68, colour 188 and 15-bit 128.
        EXPECT_EQ(data.length, c.rowBytes * 6 + 8);
        EXPECT_EQ(std::string(data.payload.begin(), data.payload.begin() + 8), "Image   ");
        EXPECT_EQ(records.back().key(), "EndLPage|        ");
        endDoc(&so);
    }
}

TEST_F(TesseraTest, PageHeaderTextsAndNumbers) {
    struct Case {
        const char* name;
        int magnification, border;
        float width;
        const char* paper; // PaperSize option
        const char* polarity;
        short orientation;
        std::string magText, borderText;
        int32_t fixedWidth;
        std::string film, polarityText, rotate;
    };
    // The width is sent as fixed point with 16 fraction bits: 1.5 * 65536 = 98304, and -0.5 gives
    // -32768. Border -1 is sent as WHITE and -2 as BLACK, while 0 and 250 go out as digits.
    // Magnification 9 gives NONE and polarity Other gives NORMAL. Paper names are rewritten for
    // the film record, so 8x10in becomes 8INX10IN and _A4 loses its underscore.
    const Case cases[] = {
        {"bilinear", 0, -1, 1.5f, "8x10in", "Reverse", DMORIENT_LANDSCAPE, "BILINEAR", "WHITE",
         98304, "8INX10IN", "REVERSE", "PgRotate|90CCW   "},
        {"replicate", 2, 0, -0.5f, "_A4", "Normal", DMORIENT_PORTRAIT, "REPLICATE", "0", -32768,
         "A4", "NORMAL", "PgRotate|None    "},
        {"none", 9, 250, 2.25f, "11x14in", "Other", DMORIENT_PORTRAIT, "NONE", "250", 147456,
         "11INX14IN", "NORMAL", "PgRotate|None    "},
        {"unknown paper", 1, -2, 0.0f, "14x17in", "Reverse", DMORIENT_PORTRAIT, "CUBIC", "BLACK", 0,
         "35CMX43CM", "REVERSE", "PgRotate|None    "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDevice& device = newDevice(4, 2);
        device.devmode.Magnification_Type = c.magnification;
        device.devmode.Border_Density = c.border;
        device.devmode.Width_Value = c.width;
        device.options["PaperSize"] = c.paper;
        device.options["Polarity"] = c.polarity;
        device.publicDM.dmOrientation = c.orientation;
        SURFOBJ so = device.surface(4, 2);
        startDoc(&so, u"x");
        size_t headerEnd = device.spool.size();
        startPage(&so);
        sendPage(&so);
        auto records = readRecords(device.spool, headerEnd);
        EXPECT_NE(findRecord(records, c.rotate), nullptr);
        EXPECT_EQ(findRecord(records, "PgMagTyp|        ")->text(), c.magText);
        // One devmode value, the border density, feeds both fill records, so they must agree.
        EXPECT_EQ(findRecord(records, "PgFill  |Density ")->text(), c.borderText);
        EXPECT_EQ(findRecord(records, "ImFill  |Density ")->text(), c.borderText);
        EXPECT_EQ(findRecord(records, "ImScale |XDim    ")->int32(), c.fixedWidth);
        EXPECT_EQ(findRecord(records, "PgMedia |UniName ")->text(), c.film);
        EXPECT_EQ(findRecord(records, "ImPolrty|        ")->text(), c.polarityText);
    }
}

TEST_F(TesseraTest, JobEndsWithOneEndRecordAndItsEvents) {
    FakeDevice& device = newDevice(4, 2);
    SURFOBJ so = device.surface(4, 2);
    // The 31 is the job number given to StartDoc. It comes back in the first event below, next to
    // the document name.
    startDoc(&so, u"Chest", 31);
    startPage(&so);
    sendPage(&so);
    ASSERT_TRUE(endDoc(&so));
    auto records = readRecords(device.spool);
    EXPECT_EQ(records.back().key(), "EndJob  |        ");
    EXPECT_EQ(records.back().commandClass, "Mnd");
    EXPECT_EQ(records.back().length, 0);
    // These events go to a log of their own under the printer's name, not to Application.log,
    // where the LUT errors are written.
    std::string log = TestHome::readText(home.path() + "/eventlog/Tamro DICOM Status Storage.log");
    EXPECT_NE(log.find("\tFilm A\tinformation\t0x40000038\t2\tChest\t31\t01000000"),
              std::string::npos);
    EXPECT_NE(log.find("\tFilm A\tinformation\t0x40000039\t0\t01000000"), std::string::npos);
    EXPECT_EQ(jobtest::g_unidrvCalls, 3); // StartDoc, StartPage and EndDoc passed on
}

TEST_F(TesseraTest, UnavailableEventLogStillPrintsTheJob) {
    VxPlatformSetEventLogAvailable(false);
    FakeDevice& device = newDevice(4, 2);
    SURFOBJ so = device.surface(4, 2);
    startDoc(&so, u"Chest");
    startPage(&so);
    sendPage(&so);
    endDoc(&so);
    // The switch lies outside the fixture's device, so it is set back before the first ASSERT. A
    // failed ASSERT returns at once and would otherwise leave the event log off for the tests that
    // follow in this process.
    VxPlatformSetEventLogAvailable(true);
    auto records = readRecords(device.spool);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().key(), "EndJob  |        ");
}
