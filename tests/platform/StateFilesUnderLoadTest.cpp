// The state files as concurrent jobs, crashes and planted links meet them:
// updates from many processes all kept, a log line cut off by a crash not
// joined by the next, links at a log's name refused, control characters in
// key names written escaped, and the access of files made to replace others.
#include <io.h>
#include <windows.h>
#include <vxplatform/files.h>
#include <vxplatform/state.h>

#include "TestHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// 16 jobs with 8 updates each give the 128 entries counted at the end for each kind of state.
constexpr int kJobs = 16;
constexpr int kUpdatesPerJob = 8;

std::u16string wide(const std::string& text) {
    return VxPlatformFromUtf8(text);
}

// A last line without a line break is kept as a line of its own, which the test of a cut-off log
// depends on. A closing line break adds no empty line, and empty text gives no lines.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

// Job `job`'s share of the load: its own registry values, INI keys and
// events, each a read-modify-write of a file that every job changes.
void runJob(int job, const std::u16string& ini) {
    // This runs in a forked child and leaves through _exit on every path, so the child neither
    // returns into the test framework nor runs the exit handlers it inherited. The exit codes tell
    // which step failed: 2 for a key, 3 for a value, 4 for the INI file, 5 for an event; 6 comes
    // from the start gate in the test.
    for (int i = 0; i < kUpdatesPerJob; ++i) {
        const std::u16string name = wide("job" + std::to_string(job) + "-" + std::to_string(i));
        HKEY key = nullptr;
        // A key of its own too: creating one rewrites the file as well.
        if (RegCreateKeyW(HKEY_LOCAL_MACHINE, (u"SOFTWARE\\Load\\" + name).c_str(), &key) !=
            ERROR_SUCCESS)
            _exit(2);
        RegCloseKey(key);
        if (RegCreateKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Load", &key) != ERROR_SUCCESS)
            _exit(2);
        // Unique for each update, as i stays below 100: job 3 with update 5 writes 305. A value
        // stored under the wrong name would therefore be noticed.
        DWORD value = static_cast<DWORD>(job * 100 + i);
        if (RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                           sizeof value) != ERROR_SUCCESS)
            _exit(3);
        RegCloseKey(key);
        if (!WritePrivateProfileStringW(u"Load", name.c_str(), u"1", ini.c_str()))
            _exit(4);
        HANDLE source = RegisterEventSourceW(nullptr, u"Load");
        if (!source ||
            !ReportEventW(source, EVENTLOG_INFORMATION_TYPE, 0, 1, nullptr, 0, 0, nullptr, nullptr))
            _exit(5);
        DeregisterEventSource(source);
    }
    _exit(0);
}

} // namespace

TEST(StateFilesUnderLoadTest, ConcurrentProcessesLoseNoUpdate) {
    TestHome home;
    const std::u16string ini = home.widePath("load.ini");
    // Every job starts at once, as the jobs of a busy print server do.
    int go[2];
    // The pipe is the starting gate. The children block reading it, and nothing is ever written;
    // they are released by the end of file.
    ASSERT_EQ(pipe(go), 0);
    std::vector<pid_t> jobs;
    for (int job = 0; job < kJobs; ++job) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            alarm(120); // a job that hangs fails instead of stopping the suite
            // End of file comes only when no process holds the write end. A child that kept its
            // inherited copy would block itself and the others until the alarm.
            close(go[1]);
            char start;
            // A result of 0 is the end of file, and the signal to start. Anything else means the
            // gate failed.
            if (read(go[0], &start, 1) != 0)
                _exit(6);
            runJob(job, ini);
        }
        jobs.push_back(child);
    }
    close(go[0]);
    // Closing the last write end releases the waiting children together, once all of them have
    // been forked.
    close(go[1]);
    for (pid_t child : jobs) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // A child ended by a signal, such as the alarm, counts as failed just like one with a
        // nonzero exit code.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }

    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Load", 0, 0, &key), ERROR_SUCCESS);
    int values = 0, subkeys = 0, iniKeys = 0;
    for (int job = 0; job < kJobs; ++job) {
        for (int i = 0; i < kUpdatesPerJob; ++i) {
            const std::u16string name = wide("job" + std::to_string(job) + "-" + std::to_string(i));
            DWORD value = 0, size = sizeof value;
            // Counts the value only if the query succeeds and the number is the one this job wrote
            // for this update.
            values += RegQueryValueExW(key, name.c_str(), nullptr, nullptr,
                                       reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS &&
                      value == static_cast<DWORD>(job * 100 + i);
            HKEY sub = nullptr;
            if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, (u"SOFTWARE\\Load\\" + name).c_str(), 0, 0,
                              &sub) == ERROR_SUCCESS) {
                ++subkeys;
                RegCloseKey(sub);
            }
            iniKeys += GetPrivateProfileIntW(u"Load", name.c_str(), 0, ini.c_str()) == 1;
        }
    }
    RegCloseKey(key);
    EXPECT_EQ(values, kJobs * kUpdatesPerJob);
    EXPECT_EQ(subkeys, kJobs * kUpdatesPerJob);
    EXPECT_EQ(iniKeys, kJobs * kUpdatesPerJob);
    const auto events = linesOf(TestHome::readText(home.path() + "/eventlog/Application.log"));
    // One line for each event: a lost event or two events joined on one line would make the count
    // too small.
    EXPECT_EQ(events.size(), static_cast<size_t>(kJobs * kUpdatesPerJob));
}

TEST(StateFilesUnderLoadTest, AnEventAfterALineCutOffStartsALineOfItsOwn) {
    TestHome home;
    std::filesystem::create_directories(home.path() + "/eventlog");
    // The text ends in the middle of a word and without a line break, as a write stopped by a
    // crash leaves it. Appending directly would make one line of two events.
    home.write("eventlog/Application.log", "2026-12-18T20:12:22Z\tApplication\tQuorvex\terr");
    HANDLE source = RegisterEventSourceW(nullptr, u"Quorvex");
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(
        ReportEventW(source, EVENTLOG_ERROR_TYPE, 0, 0xC0000006, nullptr, 0, 0, nullptr, nullptr));
    DeregisterEventSource(source);
    const auto lines = linesOf(TestHome::readText(home.path() + "/eventlog/Application.log"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "2026-12-18T20:12:22Z\tApplication\tQuorvex\terr");
    // Makes sure there is text after the timestamp, which takes 20 characters and is skipped
    // because it changes from run to run. The rest of the line is compared exactly.
    ASSERT_GT(lines[1].size(), 20u);
    EXPECT_EQ(lines[1].substr(20), "\tApplication\tQuorvex\terror\t0xC0000006\t0\t-");
}

TEST(StateFilesUnderLoadTest, AnEventLogThatIsALinkIsNotWrittenThrough) {
    TestHome home;
    std::filesystem::create_directories(home.path() + "/eventlog");
    home.write("victim", "keep");
    std::filesystem::create_symlink(home.path() + "/victim",
                                    home.path() + "/eventlog/Application.log");
    HANDLE source = RegisterEventSourceW(nullptr, u"Quorvex");
    ASSERT_NE(source, nullptr);
    // The log must not be opened through the link, since the event would then be appended to a
    // file outside the log folder. The call reports failure, and the victim keeps its text.
    EXPECT_FALSE(
        ReportEventW(source, EVENTLOG_ERROR_TYPE, 0, 0xC0000006, nullptr, 0, 0, nullptr, nullptr));
    DeregisterEventSource(source);
    EXPECT_EQ(TestHome::readText(home.path() + "/victim"), "keep");
}

TEST(StateFilesUnderLoadTest, ControlCharactersInKeyNamesAreWrittenEscapedAndReadBack) {
    TestHome home;
    // The name holds an escape character, a tab and a delete character. Written raw, they could
    // act on a terminal that shows the file.
    const std::u16string printer = u"Film\x1b[2J\tA\x7f";
    const std::u16string sourceKey =
        u"SYSTEM\\CurrentControlSet\\Services\\EventLog\\My Log\\" + printer;
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyW(HKEY_LOCAL_MACHINE, sourceKey.c_str(), &key), ERROR_SUCCESS);
    DWORD types = 7;
    ASSERT_EQ(RegSetValueExW(key, u"TypesSupported", 0, REG_DWORD,
                             reinterpret_cast<const BYTE*>(&types), sizeof types),
              ERROR_SUCCESS);
    RegCloseKey(key);

    const std::string file = TestHome::readText(home.path() + "/registry.txt");
    int rawControls = 0;
    for (char c : file)
        rawControls += c != '\n' && (static_cast<unsigned char>(c) < 0x20 || c == 0x7f);
    EXPECT_EQ(rawControls, 0) << file;
    // A separator in the path stays a single backslash, while an escape starts with two, so the
    // reader can tell "\x09" as part of a name from the start of a subkey. The tab comes out as
    // \\x09.
    EXPECT_NE(file.find("\\My Log\\Film\\\\x1b[2J\\\\x09A\\\\x7f]\n"), std::string::npos) << file;

    // The key reads back by its name, and the printer's events find its log.
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, sourceKey.c_str(), 0, 0, &key), ERROR_SUCCESS);
    DWORD read = 0, size = sizeof read;
    EXPECT_EQ(RegQueryValueExW(key, u"TypesSupported", nullptr, nullptr,
                               reinterpret_cast<BYTE*>(&read), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(read, 7u);
    RegCloseKey(key);
    // The source is registered by the printer's name alone. Its log has to be found through the
    // registry key above, whose parent is "My Log", so the event lands in a file of that name.
    HANDLE source = RegisterEventSourceW(nullptr, printer.c_str());
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(ReportEventW(source, EVENTLOG_INFORMATION_TYPE, 0, 0x40000039, nullptr, 0, 0,
                             nullptr, nullptr));
    DeregisterEventSource(source);
    EXPECT_TRUE(std::filesystem::exists(home.path() + "/eventlog/My Log.log"));
}

TEST(FileAccessTest, ACreatedFileIsItsOwnersAloneUntilItTakesItsTargetsAccess) {
    TestHome home;
    // The mask belongs to the whole process, so the old one is kept and put back after the cases.
    // With 022 a file made in the usual way would be readable by others; the new one must still
    // come out as 0600.
    const mode_t oldMask = umask(022);
    const std::u16string fresh = home.widePath("fresh");
    int fd =
        _wopen(fresh.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    ASSERT_GE(fd, 0);
    _close(fd);
    struct stat info;
    ASSERT_EQ(stat((home.path() + "/fresh").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);

    struct Case {
        const char* name;
        int targetMode; // -1: no target
        mode_t mask;
        mode_t expected;
    };
    // An existing target passes on its mode whatever the mask is: 0640 stays 0640 under 077.
    // Without a target the file gets what a new file would, 0666 less the mask, so 022 gives 0644
    // and 077 gives 0600.
    const Case cases[] = {
        {"private target", 0600, 022, 0600},
        {"group-readable target", 0640, 077, 0640},
        {"open target", 0666, 077, 0666},
        {"new target", -1, 022, 0644},
        {"new target, strict umask", -1, 077, 0600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(home.path() + "/target");
        if (c.targetMode >= 0) {
            home.write("target", "old");
            // chmod ignores the mask, so the target has exactly the mode the case asks for.
            ASSERT_EQ(chmod((home.path() + "/target").c_str(), c.targetMode), 0);
        }
        // Back to private before each case, so that the mode left by the previous one cannot pass
        // for a result.
        ASSERT_EQ(chmod((home.path() + "/fresh").c_str(), 0600), 0);
        umask(c.mask);
        EXPECT_EQ(VxPlatformGiveAccessOf(fresh.c_str(), home.widePath("target").c_str()), 0);
        ASSERT_EQ(stat((home.path() + "/fresh").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, c.expected);
    }
    umask(oldMask);

    // A link is never given anything.
    std::filesystem::create_symlink(home.path() + "/target", home.path() + "/link");
    EXPECT_EQ(VxPlatformGiveAccessOf(home.widePath("link").c_str(), fresh.c_str()), -1);
}

TEST(FileAccessTest, AReplacementTakesTheTargetsOwnerWhereTheProcessMay) {
    if (geteuid() != 0)
        GTEST_SKIP() << "only the superuser gives a file to another user";
    TestHome home;
    home.write("target", "old");
    home.write("fresh", "new");
    // The target gets an owner and group other than the superuser's, under which the new file was
    // written. All three of owner, group and mode must then carry over.
    ASSERT_EQ(chown((home.path() + "/target").c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod((home.path() + "/target").c_str(), 0640), 0);
    ASSERT_EQ(
        VxPlatformGiveAccessOf(home.widePath("fresh").c_str(), home.widePath("target").c_str()), 0);
    struct stat info;
    ASSERT_EQ(stat((home.path() + "/fresh").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}
