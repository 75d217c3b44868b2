// vxprint and vxui against hostile and broken state: links planted at every
// file a job writes, outputs that are links, many first jobs at once on a
// fresh home, a full disk at first use, a home too long for the driver's
// paths, and a job killed in the middle of its page.
#include "ShellHelpers.h"

#include "HostImage.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr char kPrinterLog[] = "eventlog/Tamro DICOM Status Storage.log";

// A started host program; its output and errors go to files.
struct Child {
    pid_t pid = -1;
};

class HostStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vxstate-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        home = dir / "home";
        std::vector<uint8_t> samples(16 * 16, 0x80);
        std::string error;
        image = (dir / "g.png").string();
        ASSERT_TRUE(WritePng8(image, 16, 16, 1, samples, error)) << error;
    }
    void TearDown() override { fs::remove_all(dir); }

    // Starts `program` with the arguments; `inChild` runs in the child before
    // the program does (limits, signals). A child that hangs is ended by its
    // alarm, which survives the exec.
    Child start(const char* program, const std::vector<std::string>& args, const std::string& tag,
                const std::function<void()>& inChild = {}) {
        Child child;
        child.pid = fork();
        if (child.pid == 0) {
            int out = ::open((dir / (tag + ".out")).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            int err = ::open((dir / (tag + ".err")).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(out, 1);
            dup2(err, 2);
            if (inChild)
                inChild();
            std::vector<char*> argv = {const_cast<char*>(program)};
            for (const auto& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            alarm(120);
            execv(program, argv.data());
            _exit(127);
        }
        return child;
    }
    // The exit status, or 128 + the signal that ended it.
    static int finish(const Child& child) {
        int status = 0;
        if (child.pid <= 0 || waitpid(child.pid, &status, 0) != child.pid)
            return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    int vxprint(std::vector<std::string> args, const std::string& tag = "job",
                const std::function<void()>& inChild = {}) {
        args.insert(args.begin(), {"--home", home.string(), "--dpi", "10"});
        return finish(start(VXPRINT_PATH, args, tag, inChild));
    }
    std::string err(const std::string& tag = "job") { return readText(dir / (tag + ".err")); }
    std::string out(const std::string& tag = "job") { return readText(dir / (tag + ".out")); }
    std::string listing(const fs::path& spool) {
        EXPECT_EQ(finish(start(VXTESSERA_PATH, {spool.string()}, "list")), 0) << err("list");
        return out("list");
    }

    fs::path dir, home;
    std::string image;
};

size_t linesIn(const std::string& text) {
    size_t lines = 0;
    for (char c : text)
        lines += c == '\n';
    return lines;
}

} // namespace

TEST_F(HostStateTest, LinksPlantedAtTheFilesAJobWritesAreNeverFollowed) {
    const fs::path driver = home / "driver/3";
    fs::create_directories(driver);
    fs::create_directories(home / "eventlog");
    const fs::path output = dir / "job.tsr";
    const std::vector<fs::path> planted = {driver / "VXdicom_printer.ini",
                                           driver / "VXdicom_install.ini", home / kPrinterLog};
    for (size_t i = 0; i < planted.size(); ++i) {
        std::ofstream(dir / ("victim" + std::to_string(i))) << "keep";
        fs::create_symlink(dir / ("victim" + std::to_string(i)), planted[i]);
    }
    // The spool's temporary file under the name the job's process id gave it
    // once: the link is planted between the fork and the program's start.
    std::ofstream(dir / "spool-victim") << "keep";
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    Child job =
        start(VXPRINT_PATH, {"--home", home.string(), "--dpi", "10", image, "-o", output.string()},
              "job", [&] {
                  close(go[1]);
                  char start;
                  if (read(go[0], &start, 1) != 0)
                      _exit(126);
              });
    ASSERT_GT(job.pid, 0);
    close(go[0]);
    fs::create_symlink(dir / "spool-victim", dir / ("job.tsr.part-" + std::to_string(job.pid)));
    close(go[1]);
    ASSERT_EQ(finish(job), 0) << err();

    for (size_t i = 0; i < planted.size(); ++i)
        EXPECT_EQ(readText(dir / ("victim" + std::to_string(i))), "keep") << planted[i];
    EXPECT_EQ(readText(dir / "spool-victim"), "keep");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(output)));
}

TEST_F(HostStateTest, AnOutputLinkIsWrittenThroughToARegularFileAndRefusedOtherwise) {
    std::ofstream(dir / "real.tsr") << "old";
    fs::create_symlink(dir / "real.tsr", dir / "job.tsr");
    ASSERT_EQ(vxprint({image, "-o", (dir / "job.tsr").string()}), 0) << err();
    EXPECT_TRUE(fs::is_symlink(dir / "job.tsr"));
    EXPECT_NE(listing(dir / "real.tsr").find("TESSERA"), std::string::npos);

    fs::create_symlink("/dev/null", dir / "device.tsr");
    fs::create_symlink(dir / "none", dir / "nowhere.tsr");
    struct Case {
        const char* name;
        int code;
    };
    for (const Case& c : {Case{"device.tsr", 2}, Case{"nowhere.tsr", 1}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(vxprint({image, "-o", (dir / c.name).string()}), c.code);
        EXPECT_NE(err().find("not a regular file"), std::string::npos) << err();
        EXPECT_TRUE(fs::is_symlink(dir / c.name));
    }
    EXPECT_FALSE(fs::exists(dir / "none"));
    struct stat null {};
    ASSERT_EQ(stat("/dev/null", &null), 0);
    EXPECT_TRUE(S_ISCHR(null.st_mode));
}

TEST_F(HostStateTest, SixteenFirstJobsAtOnceOnAFreshHomeAllPrintAndLogToThePrintersLog) {
    constexpr int kJobs = 16;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        fs::remove_all(home);
        std::vector<Child> jobs;
        for (int j = 0; j < kJobs; ++j)
            jobs.push_back(start(VXPRINT_PATH,
                                 {"--home", home.string(), "--dpi", "10", image, "-o",
                                  (dir / ("job" + std::to_string(j) + ".tsr")).string()},
                                 "job" + std::to_string(j)));
        for (int j = 0; j < kJobs; ++j) {
            const std::string tag = "job" + std::to_string(j);
            EXPECT_EQ(finish(jobs[j]), 0) << err(tag);
        }
        // A start and an end event of every job, none sent elsewhere.
        EXPECT_EQ(linesIn(readText(home / kPrinterLog)), 2u * kJobs);
        EXPECT_FALSE(fs::exists(home / "eventlog/Application.log"));
    }
}

TEST_F(HostStateTest, AFullDiskAtFirstUseFailsTheJobAndTheNextJobInstallsTheFilesAgain) {
    const fs::path output = dir / "job.tsr";
    // A file-size limit stands in for the full disk: every INI file is longer.
    // Its signal left as it comes (ending the process) or ignored, the job
    // fails with the reason and leaves no half-made file behind.
    for (bool signalIgnored : {false, true}) {
        SCOPED_TRACE(signalIgnored ? "signal ignored" : "signal as it comes");
        fs::remove_all(home);
        // The limit binds the error file too, so the errors come through a pipe.
        int errors[2];
        ASSERT_EQ(pipe(errors), 0);
        EXPECT_EQ(vxprint({image, "-o", output.string()}, "full",
                          [&] {
                              dup2(errors[1], 2);
                              signal(SIGXFSZ, signalIgnored ? SIG_IGN : SIG_DFL);
                              struct rlimit limit = {16, 16};
                              setrlimit(RLIMIT_FSIZE, &limit);
                          }),
                  1);
        close(errors[1]);
        std::string message;
        char text[512];
        for (ssize_t n; (n = read(errors[0], text, sizeof text)) > 0;)
            message.append(text, static_cast<size_t>(n));
        close(errors[0]);
        EXPECT_EQ(message.rfind("vxprint: cannot install " + (home / "driver/3").string() + "/", 0),
                  0u)
            << message;
        EXPECT_NE(message.find(": File too large\n"), std::string::npos) << message;
        EXPECT_FALSE(fs::exists(output));
        for (const auto& entry : fs::directory_iterator(home / "driver/3"))
            EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();

        ASSERT_EQ(vxprint({image, "-o", output.string()}), 0) << err();
        for (const char* ini : {"VXdicom.ini", "VXdicom_printer.ini", "VXdicom_install.ini"})
            EXPECT_GT(fs::file_size(home / "driver/3" / ini), 0u) << ini;
        const std::string records = listing(output);
        EXPECT_NE(records.find("JbPrtTtl -        20 \"TAMRO_FILM\""), std::string::npos)
            << records;
        EXPECT_NE(records.find("JbIPAddr -        18 \"127.0.0.1\""), std::string::npos) << records;
        fs::remove(output);
    }
}

TEST_F(HostStateTest, AHomeTooLongForTheDriversPathsIsRefusedAtStartNamingTheLimit) {
    // The longest home that fits: its jobs keep their addressing and numbers.
    const std::string base = dir.string() + "/";
    const fs::path longest = base + std::string(230 - base.size(), 'h');
    home = longest;
    ASSERT_EQ(vxprint({image, "-o", (dir / "a.tsr").string()}), 0) << err();
    ASSERT_EQ(vxprint({image, "-o", (dir / "b.tsr").string()}), 0) << err();
    EXPECT_NE(out().find("vxprint: job 2,"), std::string::npos) << out();
    EXPECT_NE(listing(dir / "b.tsr").find("\"TAMRO_FILM\""), std::string::npos);

    const fs::path tooLong = base + std::string(231 - base.size(), 'h');
    const std::string message = "the state home " + tooLong.string() +
                                " is 231 characters long; the driver's 260-character paths "
                                "take a home of at most 230\n";
    home = tooLong;
    EXPECT_EQ(vxprint({image, "-o", (dir / "c.tsr").string()}), 2);
    EXPECT_EQ(err(), "vxprint: " + message);
    EXPECT_EQ(finish(start(VXUI_PATH, {"--home", tooLong.string()}, "ui")), 2);
    EXPECT_EQ(err("ui"), "vxui: " + message);
    EXPECT_FALSE(fs::exists(tooLong));
    EXPECT_FALSE(fs::exists(dir / "c.tsr"));
}

TEST_F(HostStateTest, AJobKilledInItsPageLeavesNoSpoolFile) {
    const fs::path output = dir / "job.tsr";
    // A 14x17in page at 600 dpi takes long enough to be killed in.
    Child job = start(VXPRINT_PATH,
                      {"--home", home.string(), "--dpi", "600", "--paper", "14x17in", image, "-o",
                       output.string()},
                      "job");
    ASSERT_GT(job.pid, 0);
    bool started = false;
    for (int wait = 0; wait < 20000 && !started; ++wait) {
        started = fs::exists(home / kPrinterLog);
        if (!started)
            usleep(1000);
    }
    EXPECT_TRUE(started);
    kill(job.pid, SIGKILL);
    EXPECT_EQ(finish(job), 128 + SIGKILL);
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_EQ(entry.path().filename().string().find("job.tsr"), std::string::npos)
            << entry.path();
}
