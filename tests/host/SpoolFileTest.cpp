// The print host's spool: the bytes reach the file exactly as the plug-in
// wrote them, through the buffer and past it, and a job whose spool cannot
// be written fails with the reason and leaves no file. The temporary file is
// private and never a planted link, a killed job's is gone by the next job,
// and an output that is a link is written through only to a regular file.
#include "PrintSession.h"
#include "SpoolFile.h"

#include "TestHome.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// istreambuf_iterator skips no whitespace, so the bytes come back exactly. A file that cannot be
// opened gives an empty vector, which fails a comparison with expected bytes just as wrong content
// does.
std::vector<BYTE> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>((std::istreambuf_iterator<char>(in)), {});
}

// An empty folder passes too, so the presence of the file has to be checked separately. Paths are
// compared as text, so `file` must be built from the same `dir`.
bool onlyFileIs(const fs::path& dir, const fs::path& file) {
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path() != file)
            return false;
    return true;
}

} // namespace

TEST(SpoolFileTest, BytesArriveInOrderThroughAndPastTheBuffer) {
    TestHome home;
    const fs::path dir = fs::path(home.path()) / "out";
    fs::create_directories(dir);
    fs::path output = dir / "job.tsr";
    // Writes of every size the plug-in makes (1 and 2 bytes, records, rows),
    // some crossing the buffer's end, and one larger than the buffer.
    const size_t sizes[] = {1,
                            2,
                            8,
                            28,
                            4134,
                            12402,
                            SpoolFile::kBufferBytes - 5,
                            3,
                            7,
                            SpoolFile::kBufferBytes + 11,
                            2,
                            0,
                            1,
                            SpoolFile::kBufferBytes};
    std::vector<BYTE> expected;
    {
        SpoolFile spool;
        std::string error;
        ASSERT_TRUE(spool.open(output.string(), error)) << error;
        UniDrvDevice device(u"Spool test", nullptr, &spool);
        // The generator runs on across the pieces, so a lost, repeated or swapped piece shows in
        // the comparison. Unsigned arithmetic wraps, and bits 16 to 23 of the state become the
        // byte: the first is 1103527590 >> 16 = 16838, cut to 198.
        uint32_t next = 1;
        for (size_t size : sizes) {
            std::vector<BYTE> piece(size);
            for (BYTE& b : piece)
                b = static_cast<BYTE>((next = next * 1103515245u + 12345u) >> 16);
            expected.insert(expected.end(), piece.begin(), piece.end());
            DWORD size32 = static_cast<DWORD>(size);
            ASSERT_EQ(UniDrvDevice::writeSpoolBuf(&device.devobj, piece.data(), size32), size32);
        }
        EXPECT_EQ(spool.bytes(), expected.size());
        EXPECT_FALSE(fs::exists(output)); // not before the job is complete
        ASSERT_TRUE(spool.commit(error)) << error;
        EXPECT_EQ(spool.bytes(), expected.size());
        EXPECT_EQ(spool.head(),
                  std::vector<BYTE>(expected.begin(), expected.begin() + SpoolFile::kHeadBytes));
    }
    // The spool is destroyed by now, so its destructor must leave a committed output alone and no
    // temporary file beside it.
    EXPECT_EQ(readFile(output), expected);
    EXPECT_TRUE(onlyFileIs(dir, output));

    // A spool that is never committed leaves nothing behind.
    fs::path unfinished = dir / "unfinished.tsr";
    {
        SpoolFile spool;
        std::string error;
        ASSERT_TRUE(spool.open(unfinished.string(), error)) << error;
        BYTE byte = 1;
        EXPECT_EQ(spool.write(&byte, 1), 1u);
    }
    EXPECT_TRUE(onlyFileIs(dir, output));
}

TEST(SpoolFileTest, JobWhoseSpoolCannotBeWrittenFailsAndLeavesNoFile) {
    TestHome home;
    fs::path image = fs::path(home.path()) / "grey.pgm";
    {
        std::ofstream pgm(image, std::ios::binary);
        pgm << "P5 64 64 255\n" << std::string(64 * 64, '\x80');
    }
    // A file-size limit of 256 KiB stands in for a full disk: an 8x10in
    // page at 300 dpi is 7 MB, so the spool fails in the page's rows, after
    // the job header and the first buffers went out.
    for (int bandRows : {0, 512}) {
        SCOPED_TRACE(bandRows);
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        // The limit is set in a child because a lowered hard limit cannot be raised again without
        // privilege and would also bind the test process's own files.
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipeFds[0]);
            rlimit limit{256 * 1024, 256 * 1024};
            // Writing past RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process. The
            // message expected below needs a write that returns EFBIG instead, so the signal must
            // not have its default effect during the job.
            setrlimit(RLIMIT_FSIZE, &limit);
            PrintOptions options;
            options.images = {image.string()};
            options.output = (fs::path(home.path()) / "job.tsr").string();
            options.features["PaperSize"] = "8x10in";
            options.bandRows = bandRows;
            PrintResult result;
            std::string error;
            bool printed = RunPrintJob(options, result, error);
            ssize_t ignored = write(pipeFds[1], error.data(), error.size());
            (void)ignored;
            // _exit runs no destructors or exit handlers, so the child neither tears down the
            // parent's test state nor flushes output buffers copied by the fork.
            _exit(printed ? 0 : 1);
        }
        // The parent's copy of the write end has to be closed first: read returns 0 only when no
        // writer is left, and the loop below would otherwise wait forever.
        close(pipeFds[1]);
        std::string error;
        char text[256];
        for (ssize_t n; (n = read(pipeFds[0], text, sizeof text)) > 0;)
            error.append(text, static_cast<size_t>(n));
        close(pipeFds[0]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_EQ(error,
                  (fs::path(home.path()) / "job.tsr").string() + ": write failed: File too large");
        // Searching for the substring finds a leftover such as .job.tsr.part-abcdefgh0123 as well
        // as the output itself.
        for (const auto& entry : fs::directory_iterator(home.path()))
            EXPECT_EQ(entry.path().string().find(".tsr"), std::string::npos) << entry.path();
    }
}

namespace {

std::vector<std::string> namesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A failed stat gives 0, which matches none of the modes expected in these tests, so a missing
// file fails the comparison.
mode_t modeOf(const fs::path& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Each case once with an unnamed temporary file, once with a named one.
class SpoolFileKindTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        // The switch is static and outlives the test, so TearDown puts true back to keep a
        // named-file run from changing the tests after it.
        SpoolFile::SetUnnamedFilesForTesting(GetParam());
        dir = fs::path(home.path()) / "out";
        fs::create_directories(dir);
    }
    void TearDown() override { SpoolFile::SetUnnamedFilesForTesting(true); }

    TestHome home;
    fs::path dir;
};

} // namespace

TEST_P(SpoolFileKindTest, TemporaryFileIsPrivateAndTheOutputTakesTheAccessOfTheFileItReplaces) {
    struct Case {
        const char* name;
        int targetMode; // -1: no output there yet
        mode_t mask;
        mode_t committed;
    };
    // The mode of an existing output wins: 0640 survives a umask of 077, and 0600 is not widened
    // to the 0644 that 022 would allow. A new output gets 0666 less the umask: 0666 & ~022 = 0644
    // and 0666 & ~077 = 0600.
    const Case cases[] = {
        {"private output", 0600, 022, 0600},
        {"group-readable output", 0640, 077, 0640},
        {"new output", -1, 022, 0644},
        {"new output under a strict umask", -1, 077, 0600},
    };
    const fs::path output = dir / "job.tsr";
    const mode_t oldMask = umask(022);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An output left by the previous case would lend its mode to a case that needs none there.
        fs::remove(output);
        if (c.targetMode >= 0) {
            std::ofstream(output) << "old";
            fs::permissions(output, static_cast<fs::perms>(c.targetMode));
        }
        umask(c.mask);
        SpoolFile spool;
        std::string error;
        ASSERT_TRUE(spool.open(output.string(), error)) << error;
        BYTE byte = 7;
        EXPECT_EQ(spool.write(&byte, 1), 1u);
        const auto names = namesIn(dir);
        // Unnamed: nothing to see; named: one hidden file of the owner's alone.
        size_t partials = 0;
        for (const auto& name : names) {
            if (name == "job.tsr")
                continue;
            ++partials;
            // rfind from position 0 tests for a prefix. With 14 characters of prefix and 12 of
            // suffix the name has 26, the shape by which a later job recognises a leftover.
            EXPECT_EQ(name.rfind(".job.tsr.part-", 0), 0u) << name;
            EXPECT_EQ(name.size(), std::string(".job.tsr.part-").size() + 12) << name;
            // This holds even where the output ends as 0640 or 0644: group and others get no
            // access before the commit.
            EXPECT_EQ(modeOf(dir / name), 0600u) << name;
        }
        EXPECT_EQ(partials, GetParam() ? 0u : 1u);
        ASSERT_TRUE(spool.commit(error)) << error;
        EXPECT_EQ(readFile(output), std::vector<BYTE>{7});
        EXPECT_EQ(modeOf(output), c.committed);
        EXPECT_EQ(namesIn(dir), std::vector<std::string>{"job.tsr"});
    }
    umask(oldMask);
}

TEST_P(SpoolFileKindTest, AKilledJobLeavesNothingOnceTheNextJobComesIntoTheFolder) {
    const fs::path output = dir / "job.tsr";
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A child that hangs is ended by SIGALRM, so waitpid returns and the SIGKILL check fails
        // instead of the test blocking.
        alarm(60);
        SpoolFile spool;
        std::string error;
        if (!spool.open(output.string(), error))
            _exit(1);
        std::vector<BYTE> bytes(3 * SpoolFile::kBufferBytes, 1);
        spool.write(bytes.data(), static_cast<DWORD>(bytes.size()));
        // SIGKILL cannot be caught, so no destructor runs. Cleaning up falls to the kernel for an
        // unnamed file and to the next job for a named one.
        raise(SIGKILL);
        _exit(2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    if (GetParam()) {
        EXPECT_EQ(namesIn(dir), std::vector<std::string>{}); // unnamed: gone with the job
    }
    SpoolFile next;
    std::string error;
    // The next job writes another output, so the clean-up has to cover the whole folder and not
    // just leftovers of its own name. With named files one name must remain; if the dead job's
    // file stayed there would be 2.
    ASSERT_TRUE(next.open((dir / "other.tsr").string(), error)) << error;
    const auto names = namesIn(dir);
    EXPECT_EQ(names.size(), GetParam() ? 0u : 1u); // the next job's own
    EXPECT_FALSE(fs::exists(output));
}

INSTANTIATE_TEST_SUITE_P(UnnamedAndNamed, SpoolFileKindTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Unnamed" : "Named"; });

TEST(SpoolFileTest, TheNextJobRemovesOnlyTheTemporaryFilesOfEndedJobs) {
    TestHome home;
    const fs::path dir = home.path();
    SpoolFile::SetUnnamedFilesForTesting(false);
    // Both end in .part- and 12 lower-case letters or digits. The second also has .part- inside
    // the output's own name, so splitting at the first one would give a suffix of the wrong length
    // and leave the file.
    const std::vector<std::string> left = {".job.tsr.part-abcdefgh0123",
                                           ".a.part-b.tsr.part-0123456789ab"};
    const std::vector<std::string> kept = {
        ".live.tsr.part-abcdefgh0123", // a job still writing it holds its lock
        "job.tsr.part-abcdefgh0123",   // not hidden: not one of ours
        ".job.tsr.part-short",         ".job.tsr.part-ABCDEFGH0123",
        ".linked.part-abcdefgh0123", // a link is never opened
    };
    for (const auto& name : left)
        std::ofstream(dir / name) << "killed";
    for (size_t i = 0; i + 1 < kept.size(); ++i)
        std::ofstream(dir / kept[i]) << "kept";
    // This name fits the pattern, so being a link is what has to keep it from removal.
    fs::create_symlink(dir / kept[0], dir / kept.back());
    const int live = ::open((dir / kept[0]).c_str(), O_RDONLY);
    ASSERT_GE(live, 0);
    // A flock belongs to the open file and not to the process, so it conflicts with a lock tried
    // through another open even within this process. It must be held until spool.open has gone
    // through the folder.
    ASSERT_EQ(flock(live, LOCK_EX), 0);
    {
        SpoolFile spool;
        std::string error;
        ASSERT_TRUE(spool.open((dir / "job.tsr").string(), error)) << error;
    }
    close(live);
    SpoolFile::SetUnnamedFilesForTesting(true);
    for (const auto& name : left)
        EXPECT_FALSE(fs::exists(dir / name)) << name;
    // symlink_status looks at the link itself, where plain exists would follow it and report on
    // its target.
    for (const auto& name : kept)
        EXPECT_TRUE(fs::exists(fs::symlink_status(dir / name))) << name;
}

TEST(SpoolFileTest, AnOutputLinkedToARegularFileIsWrittenThroughAndAnyOtherLinkIsRefused) {
    TestHome home;
    const fs::path dir = home.path();
    std::ofstream(dir / "real.tsr") << "old";
    fs::create_symlink(dir / "real.tsr", dir / "job.tsr");
    {
        SpoolFile spool;
        std::string error;
        ASSERT_TRUE(spool.open((dir / "job.tsr").string(), error)) << error;
        BYTE byte = 9;
        spool.write(&byte, 1);
        ASSERT_TRUE(spool.commit(error)) << error;
    }
    // Had the commit renamed its file onto job.tsr, the link would be gone and real.tsr would
    // still hold the old text.
    EXPECT_TRUE(fs::is_symlink(dir / "job.tsr"));
    EXPECT_EQ(readFile(dir / "real.tsr"), std::vector<BYTE>{9});

    fs::create_symlink("/dev/null", dir / "device.tsr");
    fs::create_symlink(dir / "none", dir / "nowhere.tsr");
    for (const char* name : {"device.tsr", "nowhere.tsr"}) {
        SCOPED_TRACE(name);
        SpoolFile spool;
        std::string error;
        EXPECT_FALSE(spool.open((dir / name).string(), error));
        EXPECT_EQ(error, "-o names " + (dir / name).string() +
                             ", a link to something that is not a regular file");
        EXPECT_TRUE(fs::is_symlink(dir / name));
    }
    // Opening a dangling link with O_CREAT would create its target, so the absence of the file
    // shows that the refusal came before that.
    EXPECT_FALSE(fs::exists(dir / "none"));
}

// Root printing into a shared sticky folder must not follow another user's
// link there where the kernel forbids it (fs.protected_symlinks).
TEST(SpoolFileTest, AnotherUsersLinkInAStickyFolderIsNotFollowedWhereTheKernelForbidsIt) {
    std::ifstream rule("/proc/sys/fs/protected_symlinks");
    int protectedLinks = 0;
    rule >> protectedLinks;
    if (geteuid() != 0 || protectedLinks != 1)
        GTEST_SKIP() << "needs root and fs.protected_symlinks=1";
    TestHome home;
    const fs::path shared = fs::path(home.path()) / "shared";
    fs::create_directory(shared);
    // The kernel's rule applies in folders that are both sticky and world-writable. chmod sets
    // exactly that, where create_directory is subject to the umask.
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    const fs::path victim = fs::path(home.path()) / "victim";
    std::ofstream(victim) << "secret";
    const fs::path planted = shared / "job.tsr";
    fs::create_symlink(victim, planted);
    // lchown changes the link and not the victim. The link's owner has to differ from the user
    // following it and from the folder's owner, both root here, or the kernel would allow it.
    ASSERT_EQ(lchown(planted.c_str(), 65534, 65534), 0);

    SpoolFile spool;
    std::string error;
    EXPECT_FALSE(spool.open(planted.string(), error));
    // The victim is a regular file, yet the message is the one for a device: a link that cannot be
    // followed is treated like one that leads to no regular file.
    EXPECT_EQ(error,
              "-o names " + planted.string() + ", a link to something that is not a regular file");
    std::ifstream kept(victim);
    std::string text;
    kept >> text;
    EXPECT_EQ(text, "secret");
}
