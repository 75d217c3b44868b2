// vxprint and vxtessera as a user runs them: the shipped sample film, every
// pixel mode whole and banded, several pages, the escapes and devmode
// options, and the errors that must leave no spool file behind.
#include "HostImage.h"
#include "ResampleReference.h"
#include "ShellHelpers.h"
#include "TesseraReader.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Drives the two programs as separate processes and checks their exit codes, text output, spool
// contents and event logs. A test typically makes small images in a fresh temporary folder, prints
// them to a spool file there, then lists the spool with vxtessera or parses it in process through
// read(). The captured output files have fixed names, so a test must look at them before the next
// run replaces them. The home folder lasts for the whole test unless the test deletes it, which
// lets job numbers and edited settings carry over between runs. The signal and memory tests start
// vxprint themselves, as they need its process id or a limit set in its shell.
class EndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place with a unique suffix, so the pattern
        // has to be a writable string and becomes the folder's name only after the call.
        std::string pattern = (fs::temp_directory_path() / "vxe2e-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        // Only the path is set here; nothing creates the folder before the first vxprint run.
        home = dir / "home";
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs vxprint with the arguments; stdout and stderr go to files.
    int vxprint(const std::vector<std::string>& args) {
        // std::system hands the line to a shell, so paths and arguments go through quote() to
        // arrive as single words, such as the document title "Sample film".
        std::string command = std::string(VXPRINT_PATH) + " --home " + quote(home.string());
        for (const auto& a : args)
            command += " " + quote(a);
        command +=
            " >" + quote((dir / "out.txt").string()) + " 2>" + quote((dir / "err.txt").string());
        int status = std::system(command.c_str());
        // -1 lies outside the 0 to 255 range of exit codes, so a run that did not exit normally
        // cannot match an expected code.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // The listing goes to list.txt, which leaves vxprint's out.txt intact, but err.txt is shared:
    // after this call it holds vxtessera's errors and no longer vxprint's.
    int vxtessera(const std::vector<std::string>& args) {
        std::string command = VXTESSERA_PATH;
        for (const auto& a : args)
            command += " " + quote(a);
        command +=
            " >" + quote((dir / "list.txt").string()) + " 2>" + quote((dir / "err.txt").string());
        int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // A parse error is recorded as a non-fatal failure and the stream is returned anyway, so
    // callers assert the page count before they index into pages.
    TesseraStream read(const fs::path& spool) {
        std::ifstream in(spool, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        TesseraStream stream;
        std::string error;
        EXPECT_TRUE(ReadTesseraStream(bytes, true, stream, error)) << error;
        return stream;
    }
    // Writes a one-channel PNG whose samples step by 37 and wrap at 256: seed 1 gives 1, 38, 75
    // and so on, and sample 7 is 260, stored as 4. As 37 is odd, 256 samples pass before the
    // pattern repeats, so shifted or swapped rows show up. The seed makes images of one test
    // differ.
    std::string grey(const std::string& name, int w, int h, int seed) {
        std::vector<uint8_t> s(static_cast<size_t>(w) * h);
        for (size_t i = 0; i < s.size(); ++i)
            s[i] = static_cast<uint8_t>(i * 37 + seed);
        std::string path = (dir / name).string(), error;
        EXPECT_TRUE(WritePng8(path, w, h, 1, s, error)) << error;
        return path;
    }
    // The three channels of a pixel differ, the first pixel being 0, 11, 22 and the second 33, 44,
    // 55, so a swapped channel order changes the data.
    std::string colour(const std::string& name, int w, int h) {
        std::vector<uint8_t> s(static_cast<size_t>(w) * h * 3);
        for (size_t i = 0; i < s.size(); ++i)
            s[i] = static_cast<uint8_t>(i * 11);
        std::string path = (dir / name).string(), error;
        EXPECT_TRUE(WritePng8(path, w, h, 3, s, error)) << error;
        return path;
    }
    // Matches ".tsr" anywhere in the path, so a working name with something added after the
    // extension counts as a leftover too. Only the top level of the folder is searched, and a test
    // that calls this must not keep an earlier spool of its own there.
    bool noSpoolLeft() {
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.path().string().find(".tsr") != std::string::npos)
                return false;
        return true;
    }

    fs::path dir, home;
};

} // namespace

// Follows one job from the shipped input to the decoded page, with exact expectations at each
// stage: the summary line, the record listing, the pixels and the event log.
TEST_F(EndToEndTest, SampleFilmPrintsAndReadsBack) {
    fs::path spool = dir / "film.tsr";
    std::string input = std::string(E2E_DIR) + "/sample_film/Inputs/grey_test_film.png";
    ASSERT_EQ(vxprint({"--paper", "8x10in", "--dpi", "100", "--document", "Sample film", input,
                       "-o", spool.string()}),
              0)
        << readText(dir / "err.txt");
    // The whole of stdout is compared, so an extra line or a changed byte count fails, even if the
    // page itself is right.
    EXPECT_EQ(readText(dir / "out.txt"),
              "vxprint: job 1, 1 page, 801398 bytes, spool file " + spool.string() + "\n");
    ASSERT_EQ(vxtessera({"--pages", (dir / "pages").string(), spool.string()}), 0)
        << readText(dir / "err.txt");
    // The reference is compared as a whole, so the listing must not contain things that vary
    // between runs, such as the temporary folder's name.
    EXPECT_EQ(readText(dir / "list.txt"),
              readText(std::string(E2E_DIR) + "/sample_film/ref/records.txt"));

    // The page is the film enlarged twice through the framework, by the
    // devmode's default bicubic interpolation (the MMX op for 8-bit data).
    HostImage film, page;
    std::string error;
    ASSERT_TRUE(LoadHostImage(input, film, error)) << error;
    ASSERT_TRUE(LoadHostImage((dir / "pages/page-001.png").string(), page, error)) << error;
    ASSERT_EQ(page.width, 800);
    ASSERT_EQ(page.height, 1000);
    // The reference op works on three bands, so the grey sample is copied into all three; the
    // bands stay equal and comparing band 0 is enough.
    RefImage<unsigned char> grey(film.width, film.height, 3);
    for (int y = 0; y < film.height; ++y)
        for (int x = 0; x < film.width; ++x)
            for (int c = 0; c < 3; ++c)
                grey(x, y, c) = static_cast<unsigned char>(film.at(x, y, 0));
    const RefImage<unsigned char> scaled = ResampleReference::mmxBicubic(grey, 800, 1000);
    // The fatal assertion stops at the first wrong pixel; otherwise a bad page could report up to
    // 800,000 failures.
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x)
            ASSERT_EQ(page.at(x, y, 0), scaled(x, y, 0)) << x << "," << y;

    // The job's events, and a second job takes the next number.
    std::string log = readText(home / "eventlog/Tamro DICOM Status Storage.log");
    EXPECT_NE(log.find("\tTamro Film\tinformation\t0x40000038\t2\tSample film\t1\t01000000"),
              std::string::npos);
    EXPECT_NE(log.find("\t0x40000039\t0\t01000000"), std::string::npos);
    // Uses the same home, where the first run was job 1, and overwrites the same spool file. The
    // low resolution just keeps the run short.
    ASSERT_EQ(vxprint({"--paper", "8x10in", "--dpi", "20", input, "-o", spool.string()}), 0);
    EXPECT_NE(readText(dir / "out.txt").find("job 2,"), std::string::npos);
}

// The run without bands is the reference for its mode, and the banded runs must reproduce it byte
// for byte.
TEST_F(EndToEndTest, EveryModeGivesTheSamePagesWholeAndBanded) {
    struct Mode {
        const char* name;
        std::vector<std::string> options;
        bool colourModel;
    };
    const Mode modes[] = {
        {"grey", {}, false}, {"colour", {"--color"}, true}, {"15-bit", {"--15bpp"}, false}};
    // Three images give three pages. The colour one in the middle is also printed in the two grey
    // modes, and the sizes differ so that state left over from one page would disturb the next.
    std::vector<std::string> images = {grey("a.png", 30, 20, 1), colour("b.png", 17, 23),
                                       grey("c.png", 5, 5, 9)};
    for (const auto& mode : modes) {
        SCOPED_TRACE(mode.name);
        // A fresh home brings back an ini file with Color_Support=0, so the edit made for the
        // colour mode does not leak into the 15-bit mode.
        fs::remove_all(home);
        // Install, then choose the model's colour support.
        ASSERT_EQ(vxprint({"--dpi", "10", images[0], "-o", (dir / "install.tsr").string()}), 0);
        fs::path ini = home / "driver/3/VXdicom.ini";
        std::string text = readText(ini);
        // 15 is the length of "Color_Support=0". If the installed file lacks that text, find
        // returns npos and replace throws, so the test fails instead of carrying on without colour
        // support.
        if (mode.colourModel)
            text.replace(text.find("Color_Support=0"), 15, "Color_Support=1");
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before the next vxprint starts.
        std::ofstream(ini, std::ios::binary) << text;

        std::vector<TesseraStream> runs;
        // "0" stands for leaving the option out. Against the page's 120 rows, 7 leaves a last band
        // of one row (17 x 7 = 119), 64 leaves one of 56, and 1000 is taller than the page.
        for (const char* bands : {"0", "7", "64", "1000"}) {
            SCOPED_TRACE(bands);
            std::vector<std::string> args = {"--paper", "8x10in", "--dpi", "12"};
            args.insert(args.end(), mode.options.begin(), mode.options.end());
            if (std::string(bands) != "0")
                args.insert(args.end(), {"--band-rows", bands});
            args.insert(args.end(), images.begin(), images.end());
            args.insert(args.end(), {"-o", (dir / "job.tsr").string()});
            ASSERT_EQ(vxprint(args), 0) << readText(dir / "err.txt");
            // The spool is parsed into memory at once because the next run writes to the same
            // job.tsr.
            runs.push_back(read(dir / "job.tsr"));
            ASSERT_EQ(runs.back().pages.size(), 3u);
        }
        for (size_t r = 1; r < runs.size(); ++r)
            for (size_t p = 0; p < 3; ++p) {
                EXPECT_EQ(runs[r].pages[p].pixels, runs[0].pages[p].pixels) << r << " " << p;
                // Checks the count of rows delivered as well, since equal pixels alone would not
                // show that a band was missing or sent twice.
                EXPECT_EQ(runs[r].pages[p].rowsReceived, runs[0].pages[p].height);
            }
        const TesseraPage& page = runs[0].pages[0];
        // 8 x 10 inches at 12 dpi is 96 x 120 pixels.
        EXPECT_EQ(page.width, 96);
        EXPECT_EQ(page.height, 120);
        // Colour has three bytes a pixel. Of the other two modes only grey has no options, so an
        // empty list means one byte and --15bpp means two.
        EXPECT_EQ(page.bytesPerPixel, mode.colourModel ? 3 : (mode.options.empty() ? 1 : 2));
    }
}

// Checks that the extra depth survives: the 16-bit levels must arrive as their top 12 bits, not as
// 8-bit values widened again.
TEST_F(EndToEndTest, FifteenBitModeCarriesTwelveBitGreyLevels) {
    // A 16-bit grey PGM of four levels, printed 1:1.
    std::string pgm = "P5 4 1 65535\n";
    const uint16_t levels[4] = {0x0000, 0x1234, 0xABCD, 0xFFFF};
    // Binary PGM with a maximum above 255 stores the high byte first, the opposite of the order in
    // which the page's pixels are read below.
    for (uint16_t v : levels)
        pgm += static_cast<char>(v >> 8), pgm += static_cast<char>(v & 0xFF);
    std::ofstream(dir / "levels.pgm", std::ios::binary) << pgm;
    ASSERT_EQ(vxprint({"--paper", "8x10in", "--dpi", "10", "--15bpp", "--place", "0,0,4,1",
                       (dir / "levels.pgm").string(), "-o", (dir / "j.tsr").string()}),
              0)
        << readText(dir / "err.txt");
    TesseraStream stream = read(dir / "j.tsr");
    ASSERT_EQ(stream.pages.size(), 1u);
    const TesseraPage& page = stream.pages[0];
    EXPECT_EQ(page.bitsStored, 12);
    EXPECT_EQ(page.bitsAllocated, 16);
    // Reads one 16-bit pixel, low byte first. The page is 80 pixels wide, so (10, 10) starts at
    // byte (10 x 80 + 10) x 2 = 1620.
    auto value = [&](int x, int y) {
        size_t at = (static_cast<size_t>(y) * page.width + x) * 2;
        return page.pixels[at] | (page.pixels[at + 1] << 8);
    };
    // 0x1234 must come back as 0x123 (291) and 0xABCD as 0xABC (2748).
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(value(x, 0), levels[x] >> 4) << x;
    EXPECT_EQ(value(10, 10), 4095); // the cleared page

    // The page as PNG: the 12-bit levels scaled to 8 bits.
    ASSERT_EQ(vxtessera({"--pages", (dir / "pages").string(), (dir / "j.tsr").string()}), 0);
    HostImage png;
    std::string error;
    ASSERT_TRUE(LoadHostImage((dir / "pages/page-001.png").string(), png, error)) << error;
    EXPECT_EQ(png.channels, 1);
    EXPECT_EQ(png.width, page.width);
    EXPECT_EQ(png.at(0, 0, 0), 0);
    // 291 x 255 / 4095 is about 18.1, which gives 18.
    EXPECT_EQ(png.at(1, 0, 0), 18);  // 0x123 of 4095
    EXPECT_EQ(png.at(3, 0, 0), 255); // 4095
}

// Sets many options in one job and looks for their effect in the listing. The values are respelled
// on the way, for example BlueFilm becomes "BLUE FILM" and Tray_3 becomes "tray 3".
TEST_F(EndToEndTest, EscapesAndDevmodeOptionsReachTheJob) {
    // Only the length matters to the check: the listing has to show a 300-byte file record.
    std::string lut(300, 'L');
    std::ofstream(dir / "film.lut", std::ios::binary) << lut;
    ASSERT_EQ(vxprint({"--dpi",
                       "10",
                       "--width",
                       "2.5",
                       "--copies",
                       "3",
                       "--collate",
                       "--landscape",
                       "--media",
                       "BlueFilm",
                       "--bin",
                       "Tray_3",
                       "--polarity",
                       "Reverse",
                       "--paper",
                       "14x17in",
                       "--printer",
                       "Film B",
                       "--job-id",
                       "77",
                       "--set",
                       "Print_Priority=HIGH",
                       "--set",
                       "Magnification_Type=REPLICATE",
                       "--set",
                       "Border_Density=WHITE",
                       "--set",
                       "Min_Density=20",
                       "--set",
                       "Max_Density=300",
                       "--set",
                       "Apply_PLUT=1",
                       "--set",
                       "PLUT_File=" + (dir / "film.lut").string(),
                       grey("g.png", 4, 4, 0),
                       "-o",
                       (dir / "j.tsr").string()}),
              0)
        << readText(dir / "err.txt");
    ASSERT_EQ(vxtessera({(dir / "j.tsr").string()}), 0) << readText(dir / "err.txt");
    std::string list = readText(dir / "list.txt");
    // With --landscape the 14 x 17 inch sheet at 10 dpi is 170 wide and 140 high, and one byte a
    // pixel makes 170 row bytes. The XDim value 163840 is 2.5 x 65536, from --width 2.5.
    for (const char* line :
         {" Skp JbCopies -        4 3\n", " Mnd JbPrty   -        8 \"HIGH\"\n",
          " Mnd PgMedia  Type     18 \"BLUE FILM\"\n",
          " Mnd PgMedia  DestStd  12 BIN      tray 3\n", " Fls PLUT     -        300 300 bytes\n",
          " Skp PgRotate 90CCW    0 \n", " Skp PgMagTyp -        18 \"REPLICATE\"\n",
          " Skp PgFill   Density  10 \"WHITE\"\n", " Skp PgDens   Min      2 20\n",
          " Skp PgDens   Max      2 300\n", " Skp ImPolrty -        14 \"REVERSE\"\n",
          " Skp ImScale  XDim     4 163840\n", " Skp PgMedia  UniName  18 \"35CMX43CM\"\n",
          " Mnd ImSpec   Size     16 width 170 height 140 row-bytes 170 0\n"}) {
        SCOPED_TRACE(line);
        // The strings end in a newline, so a value has to finish its line: a density of 200 would
        // not pass for 20.
        EXPECT_NE(list.find(line), std::string::npos) << list;
    }
    std::string log = readText(home / "eventlog/Tamro DICOM Status Storage.log");
    // No --document was given, so the event carries the image's file name as the title, next to
    // the chosen printer and job id.
    EXPECT_NE(log.find("\tFilm B\tinformation\t0x40000038\t2\tg.png\t77\t"), std::string::npos);
}

TEST_F(EndToEndTest, BadInputFailsWithoutASpoolFile) {
    std::ofstream(dir / "notes.txt") << "not an image";
    // A header claiming 64k x 64k 16-bit samples, with ten bytes of data.
    std::ofstream(dir / "huge_header_aborted.pgm", std::ios::binary) << "P5 65536 65536 65535\n"
                                                                     << std::string(10, '\0');
    std::string good = grey("g.png", 4, 4, 0);
    // Opening a pipe for writing normally waits for a reader, and none comes here. vxprint
    // therefore has to refuse the path before such an open, or this test would hang.
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int code;
        const char* message;
    };
    std::string out = (dir / "j.tsr").string();
    // Code 2 goes with arguments that are refused and code 1 with files or folders that cannot be
    // used. The first case puts a good image ahead of the bad one, so a failure at the second page
    // must also leave nothing behind. In the last case the width would be 10 + 2147483648, more
    // than a 32-bit int holds; the accepted limit, 134217727, is 2^27 - 1.
    const Case cases[] = {
        {"not an image", {good, (dir / "notes.txt").string(), "-o", out}, 1, "notes.txt: "},
        {"missing image", {(dir / "none.png").string(), "-o", out}, 1, "none.png: "},
        {"huge claimed size",
         {(dir / "huge_header_aborted.pgm").string(), "-o", out},
         1,
         "huge_header_aborted.pgm: PNM data ends early"},
        {"unknown paper", {"--paper", "A4", good, "-o", out}, 2, "unknown PaperSize option"},
        {"unknown bin", {"--bin", "tray_1", good, "-o", out}, 2, "unknown OutputBin option"},
        {"bad setting", {"--set", "Print_Priority=9", good, "-o", out}, 2, "Print_Priority"},
        {"unknown field", {"--set", "Spare_Value=1", good, "-o", out}, 2, "unknown devmode field"},
        {"no output", {good}, 2, "no spool file"},
        {"unknown option", {"--fast", good, "-o", out}, 2, "unknown option --fast"},
        {"missing folder", {good, "-o", (dir / "no/such/j.tsr").string()}, 1, "j.tsr: "},
        {"output is an input", {good, "-o", good}, 2, "-o names the image"},
        {"output is a pipe", {good, "-o", (dir / "fifo").string()}, 2, "not a regular file"},
        {"devmode is a folder", {"--devmode", dir.string(), good, "-o", out}, 1, "is a folder"},
        {"placement beyond 28 bits",
         {"--band-rows", "10", "--place", "-2147483648,0,10,2147483647", good, "-o", out},
         2,
         "--place takes L,T,R,B within -134217727..134217727"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(vxprint(c.args), c.code);
        EXPECT_NE(readText(dir / "err.txt").find(c.message), std::string::npos)
            << readText(dir / "err.txt");
        // Checked inside the loop, so a leftover is reported under the case that made it first.
        EXPECT_TRUE(noSpoolLeft());
    }
    // One case named this image as its own output, so it must still load, which shows that the
    // refusal came before the file was overwritten.
    HostImage image;
    std::string error;
    EXPECT_TRUE(LoadHostImage(good, image, error)) << error;
}

// Places the image far outside the 96 x 120 page, where coordinate arithmetic is most likely to go
// wrong between bands.
TEST_F(EndToEndTest, ExtremePlacementGivesTheSamePageWholeAndBanded) {
    std::string image = grey("a.png", 30, 20, 1);
    // The first rectangle spans the full accepted range, 268435454 pixels each way. The second has
    // left and right exchanged. The third has its top below its bottom and overhangs the page on
    // both sides, from -50 to 140.
    for (const char* place : {"-134217727,-134217727,134217727,134217727",
                              "134217727,-134217727,-134217727,134217727", "-50,117,140,-3"}) {
        SCOPED_TRACE(place);
        std::vector<TesseraStream> runs;
        for (const char* bands : {"0", "7", "100"}) {
            SCOPED_TRACE(bands);
            std::vector<std::string> args = {"--paper", "8x10in", "--dpi", "12", "--place", place};
            if (std::string(bands) != "0")
                args.insert(args.end(), {"--band-rows", bands});
            args.insert(args.end(), {image, "-o", (dir / "job.tsr").string()});
            ASSERT_EQ(vxprint(args), 0) << readText(dir / "err.txt");
            runs.push_back(read(dir / "job.tsr"));
            ASSERT_EQ(runs.back().pages.size(), 1u);
        }
        for (size_t r = 1; r < runs.size(); ++r)
            EXPECT_EQ(runs[r].pages[0].pixels, runs[0].pages[0].pixels) << r;
    }
}

// Forks directly instead of using vxprint(), so that the signal goes to the program itself and the
// wait status is its own, not that of a shell in between.
TEST_F(EndToEndTest, JobEndedBySignalLeavesNoSpoolFile) {
    std::string image = grey("g.png", 64, 64, 0);
    std::string homeArg = home.string(), out = (dir / "j.tsr").string();
    struct Row {
        int signal;
        bool ignoredAtStart; // as nohup starts a program
    };
    for (Row row :
         {Row{SIGINT, false}, Row{SIGTERM, false}, Row{SIGPIPE, false}, Row{SIGHUP, true}}) {
        SCOPED_TRACE(row.signal);
        // The last row's job completes and leaves its spool, and an old one would also be mistaken
        // for a sign that the new job has started.
        fs::remove(out);
        // The job's start event follows the spool's opening; the spool may
        // have no name to see until the job is complete.
        const fs::path startLog = home / "eventlog" / "Tamro DICOM Status Storage.log";
        // Without this the log of the previous row would end the wait below at once, and the
        // signal could arrive before the job has opened its spool.
        fs::remove(startLog);
        // A page of 14x17in at 600 dpi takes long enough to be interrupted;
        // one that carries on through the signal needs half that.
        const char* dpi = row.ignoredAtStart ? "300" : "600";
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // An ignored signal stays ignored across exec, whereas a handler would be reset to the
            // default, so this is how the new program inherits the setting.
            if (row.ignoredAtStart)
                signal(row.signal, SIG_IGN);
            execl(VXPRINT_PATH, VXPRINT_PATH, "--home", homeArg.c_str(), "--dpi", dpi, "--paper",
                  "14x17in", image.c_str(), "-o", out.c_str(), static_cast<char*>(nullptr));
            // Reached only if exec fails. _exit skips the exit handlers and buffered output copied
            // from the test process, and code 127 fails the status checks below.
            _exit(127);
        }
        bool started = false;
        // Polls about once a millisecond for at least 20 seconds before giving up.
        for (int wait = 0; wait < 20000 && !started; ++wait) {
            started = !noSpoolLeft() || fs::exists(startLog);
            if (!started)
                usleep(1000);
        }
        // Non-fatal on purpose of the steps that follow: the child still has to be signalled and
        // reaped if no start was seen.
        EXPECT_TRUE(started);
        kill(child, row.signal);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (row.ignoredAtStart) {
            // The signal stays ignored: the job carries on to its spool file.
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            EXPECT_TRUE(fs::exists(out));
        } else {
            // The process must end by the signal itself; removing the spool and then exiting with
            // an ordinary code would not pass, as the parent could not tell that it was
            // interrupted.
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == row.signal) << status;
            EXPECT_TRUE(noSpoolLeft());
        }
    }
}

// 14 x 17 inches at 1200 dpi is 16800 x 20400 pixels, or 1,028,160,000 bytes at three bytes a
// pixel. ulimit counts units of 1024 bytes, so 900000 allows 921,600,000. The limit is set in the
// child shell and does not touch the test process.
TEST_F(EndToEndTest, JobThatRunsOutOfMemoryLeavesNoSpoolFile) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit";
#else
    // A 14x17in page at 1200 dpi needs a 1 GB surface; with 900 MB of address
    // space its allocation fails once the spool file is open.
    std::string command = "ulimit -v 900000; " + std::string(VXPRINT_PATH) + " --home " +
                          quote(home.string()) + " --dpi 1200 --paper 14x17in " +
                          quote(grey("g.png", 4, 4, 0)) + " -o " + quote((dir / "j.tsr").string()) +
                          " 2>" + quote((dir / "err.txt").string());
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    // A crash would reach the shell as 128 plus the signal number, so code 1 together with the
    // message shows that the failed allocation was handled.
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(readText(dir / "err.txt").find("vxprint: not enough memory for the job"),
              std::string::npos)
        << readText(dir / "err.txt");
    EXPECT_TRUE(noSpoolLeft());
#endif
}

// Covers vxtessera's failures: code 1 for a spool it cannot read, code 2 for arguments it cannot
// use.
TEST_F(EndToEndTest, TruncatedSpoolIsRefusedWithItsOffset) {
    ASSERT_EQ(vxprint({"--dpi", "10", grey("g.png", 4, 4, 0), "-o", (dir / "j.tsr").string()}), 0);
    std::string bytes = readText(dir / "j.tsr");
    // Dropping the last 30 bytes leaves the beginning valid, so the reader gets well into the file
    // before it finds the end missing.
    std::ofstream(dir / "cut.tsr", std::ios::binary) << bytes.substr(0, bytes.size() - 30);
    EXPECT_EQ(vxtessera({(dir / "cut.tsr").string()}), 1);
    EXPECT_NE(readText(dir / "err.txt").find("offset "), std::string::npos);
    EXPECT_EQ(vxtessera({(dir / "missing.tsr").string()}), 1);
    EXPECT_EQ(vxtessera({dir.string()}), 1);
    // err.txt holds only the latest run's errors, so this checks the folder case and not the
    // missing file before it.
    EXPECT_NE(readText(dir / "err.txt").find(dir.string() + ": is a folder"), std::string::npos)
        << readText(dir / "err.txt");
    // Arguments it cannot use are named before the usage.
    for (const auto& [args, message] :
         std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"--fast", "j.tsr"}, "vxtessera: unknown option --fast\nusage:"},
             {{"j.tsr", "--pages"}, "vxtessera: --pages needs a folder\nusage:"},
             {{}, "vxtessera: no spool file\nusage:"}}) {
        EXPECT_EQ(vxtessera(args), 2);
        // With a start position of 0, rfind can match only at the very beginning, so the message
        // must come first and the usage text directly after it.
        EXPECT_EQ(readText(dir / "err.txt").rfind(message, 0), 0u) << readText(dir / "err.txt");
    }
}

// The title holds a newline and an escape character, which printed raw would split a record over
// two lines or reach the terminal as a control code.
TEST_F(EndToEndTest, ListingShowsControlCharactersEscaped) {
    fs::path spool = dir / "j.tsr";
    ASSERT_EQ(vxprint({"--dpi", "10", "--document", "two\nlines\x1b", grey("g.png", 4, 4, 0), "-o",
                       spool.string()}),
              0);
    ASSERT_EQ(vxtessera({spool.string()}), 0) << readText(dir / "err.txt");
    std::string listing = readText(dir / "list.txt");
    EXPECT_NE(listing.find("\"two\\nlines\\x1B\""), std::string::npos) << listing;
    // One line per record, and the signature record's line.
    size_t lines = static_cast<size_t>(std::count(listing.begin(), listing.end(), '\n'));
    // An unescaped newline in the title would make the line count one too high.
    EXPECT_EQ(lines, read(spool).records.size() + 1);
}
