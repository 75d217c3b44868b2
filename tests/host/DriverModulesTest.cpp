// The hosts' first-use install: the two plug-ins linked into the driver's
// version folder once (a file already there kept, a link whose module has
// gone made again, a module a concurrent job installed counted as done), the
// INI files written whole or not at all, and the limit on the home's length.
#include "DriverModules.h"

#include "TestHome.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// Calls InstallDriverModules, InstallDriverFile and StateHomeFits and judges them by what is left
// on disk or by the message returned. The file tests work in a TestHome of their own and compare
// contents as well as the number of directory entries, which shows leftovers that a content check
// would miss. State that belongs to the whole process needs care here: the race hook is cleared
// after use, VXDICOM_HOME is put back, and the file-size limit is set in a child made by
// failedJobsOf.
TEST(DriverModulesTest, InstallsOnceKeepsFilesAndRepairsLinksWhoseModuleHasGone) {
    TestHome home;
    home.write("gdi.so", "gdi module");
    home.write("ui.so", "ui module");
    const std::string gdi = home.path() + "/gdi.so";
    const std::string ui = home.path() + "/ui.so";
    const fs::path gdiTarget = home.driverDir() + "/vxdicom_gdi.dll";
    const fs::path uiTarget = home.driverDir() + "/vxdicom_ui.dll";
    std::string error;

    ASSERT_TRUE(InstallDriverModules(gdi, ui, error)) << error;
    EXPECT_EQ(TestHome::readText(gdiTarget), "gdi module");
    EXPECT_EQ(TestHome::readText(uiTarget), "ui module");

    // A module installed by hand stays as it is.
    fs::remove(uiTarget);
    home.write("driver/3/vxdicom_ui.dll", "installed by hand");
    // The build that the link named is gone.
    fs::remove(gdiTarget);
    // The link's target was not created, so the link dangles: the name is taken in the folder, yet
    // opening it fails.
    fs::create_symlink(home.path() + "/removed-build/gdi.so", gdiTarget);
    ASSERT_TRUE(InstallDriverModules(gdi, ui, error)) << error;
    EXPECT_EQ(TestHome::readText(gdiTarget), "gdi module");
    EXPECT_EQ(TestHome::readText(uiTarget), "installed by hand");

    // No module to install (the host was built without it): nothing added.
    fs::remove(gdiTarget);
    ASSERT_TRUE(InstallDriverModules("", ui, error)) << error;
    // fs::exists on the bare path follows links and would report a dangling one as absent.
    // symlink_status looks at the entry itself, so a leftover broken link fails here too.
    EXPECT_FALSE(fs::exists(fs::symlink_status(gdiTarget)));
}

namespace {

// Runs `job` in `count` child processes that all start at once; the number
// of them that failed (exit status not 0, or not ended within a minute).
template <typename Job> int failedJobsOf(int count, Job job) {
    // The pipe is a starting gate. Nothing is written to it; the children block in read until the
    // last write end is closed, which gives them end of file together.
    int go[2];
    // Without the gate no job runs, so all of them count as failed and a caller expecting 0 does
    // not pass by accident.
    if (pipe(go) != 0)
        return count;
    std::vector<pid_t> children;
    for (int i = 0; i < count; ++i) {
        pid_t child = fork();
        if (child == 0) {
            // If the job hangs, SIGALRM kills the child, WIFEXITED is then false and the parent's
            // waitpid returns instead of blocking for good.
            alarm(60);
            // The child inherits a write end of its own. Left open, it would keep the pipe alive
            // and the read below would wait for itself.
            close(go[1]);
            char start;
            if (read(go[0], &start, 1) != 0)
                _exit(3);
            // _exit runs no destructors or exit handlers, so the child neither removes the
            // parent's test folder nor flushes output buffers copied by the fork.
            _exit(job() ? 0 : 1);
        }
        if (child > 0)
            children.push_back(child);
    }
    close(go[0]);
    close(go[1]); // every child starts
    // Forks that failed have no entry in children and are counted here.
    int failed = count - static_cast<int>(children.size());
    for (pid_t child : children) {
        int status = 0;
        failed +=
            waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0;
    }
    return failed;
}

} // namespace

TEST(DriverModulesTest, AModuleThatAConcurrentJobInstalledCountsAsInstalled) {
    TestHome home;
    home.write("gdi.so", "gdi module");
    home.write("ui.so", "ui module");
    home.write("other.so", "another module");
    const std::string gdi = home.path() + "/gdi.so";
    const std::string ui = home.path() + "/ui.so";
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> otherJob;
    };
    const Case cases[] = {
        {"linked",
         [&](const fs::path& target) {
             // One hook serves both modules, so the file name of the target decides which source
             // belongs there.
             fs::create_symlink(target.filename() == "vxdicom_gdi.dll" ? gdi : ui, target);
         }},
        {"copied",
         [&](const fs::path& target) {
             fs::copy_file(target.filename() == "vxdicom_gdi.dll" ? gdi : ui, target);
         }},
        // Not the module: it makes way for the right one.
        {"something else linked",
         [&](const fs::path& target) { fs::create_symlink(home.path() + "/other.so", target); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(home.driverDir());
        // The lambdas hold references to this test's locals, so the hook must not outlive the
        // test. The install is checked with EXPECT because an ASSERT would return before the hook
        // is cleared.
        ModuleInstallRaceForTesting() = c.otherJob;
        std::string error;
        EXPECT_TRUE(InstallDriverModules(gdi, ui, error)) << error;
        ModuleInstallRaceForTesting() = nullptr;
        EXPECT_EQ(TestHome::readText(home.driverDir() + "/vxdicom_gdi.dll"), "gdi module");
        EXPECT_EQ(TestHome::readText(home.driverDir() + "/vxdicom_ui.dll"), "ui module");
        EXPECT_EQ(std::distance(fs::directory_iterator(home.driverDir()), fs::directory_iterator()),
                  2);
    }
}

TEST(DriverFileTest, InstallsWhatIsMissingOrEmptyKeepsWhatHasContentsAndNeverWritesThroughALink) {
    TestHome home;
    home.makeDriverDir();
    const std::string dir = home.driverDir();
    home.write("victim", "keep");
    struct Case {
        const char* name;
        std::function<void()> plant;
        const char* expected;
    };
    const Case cases[] = {
        {"missing", [] {}, "fresh"},
        {"empty", [&] { home.writeIni("a.ini", ""); }, "fresh"},
        {"with contents", [&] { home.writeIni("a.ini", "[Mine]\r\n"); }, "[Mine]\r\n"},
        {"link to an empty file",
         [&] {
             home.write("empty", "");
             fs::create_symlink(home.path() + "/empty", dir + "/a.ini");
         },
         "fresh"},
        {"link to nothing", [&] { fs::create_symlink(home.path() + "/none", dir + "/a.ini"); },
         "fresh"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the link itself, not the file it names, and does nothing when a.ini is absent.
        fs::remove(dir + "/a.ini");
        c.plant();
        std::string error;
        ASSERT_TRUE(InstallDriverFile(dir, "a.ini", "fresh", error)) << error;
        EXPECT_EQ(TestHome::readText(dir + "/a.ini"), c.expected);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    }
    // Writing through the dangling link would have created this file, and writing through the
    // other link would have filled "empty".
    EXPECT_FALSE(fs::exists(home.path() + "/none"));
    EXPECT_EQ(TestHome::readText(home.path() + "/empty"), "");
    EXPECT_EQ(TestHome::readText(home.path() + "/victim"), "keep");
}

TEST(DriverFileTest, AFileThatCannotBeWrittenWholeFailsAndLeavesNothing) {
    TestHome home;
    home.makeDriverDir();
    const std::string dir = home.driverDir();
    // As a full disk: the file-size limit cuts the write short.
    EXPECT_EQ(failedJobsOf(1,
                           [&] {
                               // The default action of SIGXFSZ ends the process. Ignored, the
                               // signal turns into a write error that the installer has to report.
                               signal(SIGXFSZ, SIG_IGN);
                               // The text is 12 bytes long, so 8 fit and the rest is refused. A
                               // lowered limit would hamper the later tests, hence the child
                               // process.
                               struct rlimit limit = {8, 8};
                               setrlimit(RLIMIT_FSIZE, &limit);
                               std::string error;
                               bool ok = InstallDriverFile(dir, "a.ini", "[Renderer]\r\n", error);
                               return !ok && error.find("cannot install " + dir + "/a.ini: ") == 0;
                           }),
              0);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 0);
}

TEST(StateHomeTest, AHomeTooLongForTheDriversPathsIsRefusedNamingTheLimit) {
    const char* old = std::getenv("VXDICOM_HOME");
    // setenv may invalidate the pointer from getenv, so the text is copied first. Afterwards old
    // serves just to tell an unset variable from an empty one.
    const std::string saved = old ? old : "";
    struct Case {
        std::string home;
        bool fits;
    };
    // "é" is one UTF-16 character in two bytes.
    const Case cases[] = {
        {"/" + std::string(229, 'h'), true},
        {"/" + std::string(230, 'h'), false},
        {"/" + std::string(200, 'h') + "/" + std::string(28, 'h') + "/", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.home.size());
        setenv("VXDICOM_HOME", c.home.c_str(), 1);
        std::string error;
        EXPECT_EQ(StateHomeFits(error), c.fits);
        if (!c.fits) {
            EXPECT_NE(error.find("at most 230"), std::string::npos) << error;
        }
    }
    // A limit measured in bytes would refuse this home, one measured in UTF-16 characters accepts
    // it.
    std::string accented = "/";
    for (int i = 0; i < 229; ++i)
        accented += "\xc3\xa9";
    setenv("VXDICOM_HOME", accented.c_str(), 1);
    std::string error;
    EXPECT_TRUE(StateHomeFits(error)) << "230 characters in 459 bytes";
    if (old)
        setenv("VXDICOM_HOME", saved.c_str(), 1);
    else
        unsetenv("VXDICOM_HOME");
}
