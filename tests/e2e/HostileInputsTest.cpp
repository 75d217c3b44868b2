// vxprint, vxui and vxtessera given what a careless user or an attacker
// would give them: devmodes that are devices, pipes, or of the wrong size, a
// cut-short plug-in module, links planted where they write, a spool that
// never ends and one of millions of records. Each run is a child process
// with a time limit, so a hang fails the test instead of stalling it.
#include "ShellHelpers.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Generous for a loaded machine and the sanitizers; only a hang reaches it.
constexpr auto kTimeLimit = std::chrono::seconds(60);

// Where the sanitizers cannot run under an address-space limit, none is set.
#if defined(__SANITIZE_ADDRESS__)
const std::string kMemoryLimit;
#else
// A program that reads without end fails within this much memory rather
// than taking the machine's.
const std::string kMemoryLimit = "ulimit -v 2000000; ";
#endif

// Writes a spool file: the job header text, then records of a head and a
// payload.
class SpoolWriter {
public:
    explicit SpoolWriter(const fs::path& path) : m_out(path, std::ios::binary) {
        m_out << "\x1bMndTESSERA V001.00100000020545072696E74657242696E496E74656C";
    }
    void record(const char* head, const std::string& payload) {
        const auto length = static_cast<int64_t>(payload.size());
        m_out << '\x1b' << head;
        m_out.write(reinterpret_cast<const char*>(&length), 8);
        m_out << payload;
    }

private:
    std::ofstream m_out;
};

struct ChildRun {
    bool finished = false; // false: killed at the time limit
    int status = 0;        // as waitpid gives it
    long peakKb = 0;       // the largest resident size of the process
    bool exited(int code) const {
        return finished && WIFEXITED(status) && WEXITSTATUS(status) == code;
    }
};

// Runs `command` with sh in a process group of its own, and kills the group
// when it outlasts the time limit.
ChildRun runLimited(const std::string& command) {
    ChildRun run;
    pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    if (pid < 0)
        return run;
    const auto deadline = std::chrono::steady_clock::now() + kTimeLimit;
    struct rusage usage {};
    for (;;) {
        pid_t done = wait4(pid, &run.status, WNOHANG, &usage);
        if (done == pid) {
            run.finished = true;
            break;
        }
        if (done < 0 || std::chrono::steady_clock::now() > deadline) {
            kill(-pid, SIGKILL);
            wait4(pid, &run.status, 0, &usage);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    run.peakKb = usage.ru_maxrss;
    return run;
}

class HostileInputsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vxhostile-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        home = dir / "home";
        std::ofstream(dir / "show.txt") << "show\n";
    }
    void TearDown() override { fs::remove_all(dir); }

    // The program with the arguments, under the memory limit; stderr goes
    // to err.txt, stdout to out.txt.
    ChildRun program(const std::string& path, const std::vector<std::string>& args) {
        std::string command = kMemoryLimit + "cd " + quote(dir.string()) + " && exec " + path + " ";
        for (const auto& a : args)
            command += " " + quote(a);
        return runLimited(command + " >out.txt 2>err.txt");
    }
    ChildRun vxprint(const std::vector<std::string>& args) {
        std::vector<std::string> all = {"--home", home.string(), "--dpi", "10", image()};
        all.insert(all.end(), args.begin(), args.end());
        all.insert(all.end(), {"-o", (dir / "j.tsr").string()});
        return program(VXPRINT_PATH, all);
    }
    ChildRun vxui(const std::vector<std::string>& args) {
        std::vector<std::string> all = {"--home", home.string()};
        all.insert(all.end(), args.begin(), args.end());
        return program(VXUI_PATH, all);
    }
    std::string error() { return readText(dir / "err.txt"); }
    static std::string image() {
        return std::string(E2E_DIR) + "/sample_film/Inputs/grey_test_film.png";
    }
    // No spool file nor a temporary one (".j.tsr.part-...") left in the test folder.
    bool noSpoolLeft() {
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.path().filename().string().find("j.tsr") != std::string::npos)
                return false;
        return true;
    }

    fs::path dir, home;
};

} // namespace

TEST_F(HostileInputsTest, DevmodeFilesAreRefusedAlikeByVxprintAndVxui) {
    const fs::path pipe = dir / "pipe.bin";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    struct Case {
        const char* name;
        std::string path;
        size_t size; // of the file written at `path`; none for a device or pipe
        const char* message;
    };
    const std::string file = (dir / "dm.bin").string();
    const Case cases[] = {
        {"empty", file, 0, "is too short"},
        {"three bytes", file, 3, "is too short"},
        {"a header but one byte", file, 11, "is too short"},
        {"one byte more than a devmode", file, 1049,
         "is not a devmode file (more than 1048 bytes)"},
        {"a device without end", "/dev/zero", SIZE_MAX,
         "is not a devmode file (not a regular file)"},
        {"a pipe without a writer", pipe.string(), SIZE_MAX,
         "is not a devmode file (not a regular file)"},
    };
    for (const Case& c : cases) {
        if (c.size != SIZE_MAX)
            std::ofstream(c.path, std::ios::binary) << std::string(c.size, '\x01');
        const std::string expected = "the devmode " + c.path + " " + c.message;
        {
            SCOPED_TRACE(std::string("vxprint, ") + c.name);
            ChildRun run = vxprint({"--devmode", c.path});
            EXPECT_TRUE(run.exited(1)) << run.finished << " " << run.status;
            EXPECT_NE(error().find(expected), std::string::npos) << error();
            EXPECT_TRUE(noSpoolLeft());
        }
        {
            SCOPED_TRACE(std::string("vxui, ") + c.name);
            ChildRun run = vxui({"--devmode", c.path, "show.txt"});
            EXPECT_TRUE(run.exited(1)) << run.finished << " " << run.status;
            EXPECT_EQ(error(), "vxui: " + expected + "\n");
        }
    }
}

TEST_F(HostileInputsTest, CutShortModuleIsRefusedBeforeItIsMapped) {
    // The first 100,000 bytes of the rendering plug-in: its program headers
    // name segments past that.
    std::string module = readText(VXDICOM_GDI_PATH);
    ASSERT_GT(module.size(), 100000u);
    const std::string cut = (dir / "cut.so").string();
    std::ofstream(cut, std::ios::binary) << module.substr(0, 100000);
    for (bool ui : {false, true}) {
        SCOPED_TRACE(ui ? "vxui" : "vxprint");
        ChildRun run = ui ? vxui({"--plugin", cut, "show.txt"}) : vxprint({"--plugin", cut});
        EXPECT_TRUE(run.exited(1)) << run.finished << " " << run.status;
        EXPECT_NE(error().find("cannot load the plug-in: " + cut +
                               " is cut short: a segment ends "
                               "at byte "),
                  std::string::npos)
            << error();
        EXPECT_TRUE(noSpoolLeft());
    }
}

TEST_F(HostileInputsTest, RefusedOkExitsWithOneAndWritesNothing) {
    struct Case {
        const char* name;
        const char* script;
        int status;
        bool written;
    };
    const Case cases[] = {
        {"minimum not below maximum", "type 1007 300\ntype 1006 200\nok\n", 1, false},
        {"P-LUT without a file", "item 1 0\nok\n", 1, false},
        {"refused, then taken", "item 1 0\nok\nitem 2 x.lut\nok\n", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(dir / "dm.bin");
        std::ofstream(dir / "script.txt") << c.script;
        ChildRun run = vxui({"--devmode", "dm.bin", "script.txt"});
        EXPECT_TRUE(run.exited(c.status)) << run.finished << " " << run.status << " " << error();
        EXPECT_NE(readText(dir / "out.txt").find("> ok\nnot applied\n"), std::string::npos);
        EXPECT_EQ(fs::exists(dir / "dm.bin"), c.written);
        if (c.status) {
            EXPECT_EQ(error(), "vxui: ok was refused: nothing applied, nothing written\n");
        }
    }
}

TEST_F(HostileInputsTest, LinkPlantedAtAWrittenFileIsReplacedNotFollowed) {
    ASSERT_TRUE(vxprint({}).exited(0)) << error();
    struct Case {
        const char* name;
        fs::path written;
        std::function<ChildRun()> run;
    };
    const Case cases[] = {
        {"vxui's devmode", dir / "dm.bin",
         [&] {
             std::ofstream(dir / "ok.txt") << "ok\n";
             return vxui({"--devmode", "dm.bin", "ok.txt"});
         }},
        {"vxtessera's page", dir / "pages/page-001.png",
         [&] {
             return program(VXTESSERA_PATH, {"--pages", "pages", "j.tsr"});
         }},
    };
    fs::create_directory(dir / "pages");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path victim = dir / "victim.txt";
        std::ofstream(victim) << "not to be overwritten";
        fs::create_symlink(victim, c.written);
        EXPECT_TRUE(c.run().exited(0)) << error();
        EXPECT_TRUE(readText(victim) == "not to be overwritten"); // not the written bytes
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(c.written)));
        EXPECT_GT(fs::file_size(c.written), 100u);
        // No temporary file is left beside it.
        size_t files = 0;
        for (const auto& entry : fs::directory_iterator(c.written.parent_path()))
            files += entry.path().filename().string()[0] == '.';
        EXPECT_EQ(files, 0u);
    }
}

TEST_F(HostileInputsTest, FileSizeLimitFailsTheWriteAndLeavesNoTemporaryFile) {
    ASSERT_TRUE(vxprint({}).exited(0)) << error();
    std::ofstream(dir / "ok.txt") << "ok\n";
    fs::create_directory(dir / "pages");
    struct Case {
        const char* name;
        std::string command; // under a limit of 1 KiB a file
        fs::path written;
        const char* message;
    };
    const Case cases[] = {
        {"vxui's devmode", std::string(VXUI_PATH) + " --home home --devmode dm.bin ok.txt",
         dir / "dm.bin", "vxui: cannot write dm.bin: File too large\n"},
        {"vxtessera's page", std::string(VXTESSERA_PATH) + " --pages pages j.tsr",
         dir / "pages/page-001.png", "vxtessera: pages/page-001.png: File too large\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChildRun run = runLimited("cd " + quote(dir.string()) + " && ulimit -f 2 && exec " +
                                  c.command + " >/dev/null 2>err.txt");
        EXPECT_TRUE(run.exited(1)) << run.finished << " " << run.status;
        EXPECT_EQ(error(), c.message);
        EXPECT_FALSE(fs::exists(c.written));
        for (const auto& entry : fs::directory_iterator(c.written.parent_path()))
            EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
    }
}

TEST_F(HostileInputsTest, SpoolReaderTakesRegularFilesOnly) {
    const fs::path pipe = dir / "pipe.tsr";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    for (const std::string& path : {std::string("/dev/zero"), pipe.string()}) {
        SCOPED_TRACE(path);
        ChildRun run = program(VXTESSERA_PATH, {path});
        EXPECT_TRUE(run.exited(1)) << run.finished << " " << run.status;
        EXPECT_EQ(error(), "vxtessera: " + path + ": is not a regular file, not a spool file\n");
    }
}

TEST_F(HostileInputsTest, ListingKeepsNoRecordsInMemory) {
    // A job of a million empty records (28 MB) is listed in a small part of
    // its size: each record is listed as it is read, then let go.
    const fs::path spool = dir / "many.tsr";
    {
        SpoolWriter out(spool);
        out.record("MndBgnJob  Print   ", "V001.000");
        out.record("SkpSrtJbDefSetup   ", "");
        out.record("SkpStpJbDef        ", "");
        for (int i = 0; i < 1000000; ++i)
            out.record("SkpPgRotateNone    ", "");
        out.record("MndEndJob          ", "");
    }
    const long fileKb = static_cast<long>(fs::file_size(spool) / 1024);
    ChildRun run = program(VXTESSERA_PATH, {spool.string()});
    ASSERT_TRUE(run.exited(0)) << error();
    EXPECT_LT(run.peakKb, 4 * fileKb) << "peak " << run.peakKb << " KiB for a file of " << fileKb;
    EXPECT_GT(fs::file_size(dir / "out.txt"), 28000000u); // a line per record
}

TEST_F(HostileInputsTest, ListingOfALongTextOfControlCharactersKeepsNoEscapedCopy) {
    // A document name of 20 million control characters (40 MB) is listed as
    // 80 MB of escapes, written out as they are made, never held whole.
    const fs::path spool = dir / "long.tsr";
    {
        SpoolWriter out(spool);
        out.record("MndBgnJob  Print   ", "V001.000");
        out.record("SkpSrtJbDefSetup   ", "");
        out.record("SkpJbID    JobName ", std::string(40000000, '\0'));
        out.record("SkpStpJbDef        ", "");
        out.record("MndEndJob          ", "");
    }
    ChildRun run = program(VXTESSERA_PATH, {spool.string()});
    ASSERT_TRUE(run.exited(0)) << error();
#if !defined(__SANITIZE_ADDRESS__) // its shadow and freed blocks held back are not the program's
    const long fileKb = static_cast<long>(fs::file_size(spool) / 1024);
    EXPECT_LT(run.peakKb, 4 * fileKb) << "peak " << run.peakKb << " KiB for a file of " << fileKb;
#endif
    EXPECT_GT(fs::file_size(dir / "out.txt"), 80000000u);
}
