// The print host's spool: the bytes reach the file exactly as the plug-in
// wrote them, through the buffer and past it, and a job whose spool cannot
// be written fails with the reason and leaves no file.
#include "PrintSession.h"
#include "SpoolFile.h"

#include "TestHome.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<BYTE> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>((std::istreambuf_iterator<char>(in)), {});
}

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
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipeFds[0]);
            rlimit limit{256 * 1024, 256 * 1024};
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
            _exit(printed ? 0 : 1);
        }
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
        for (const auto& entry : fs::directory_iterator(home.path()))
            EXPECT_EQ(entry.path().string().find(".tsr"), std::string::npos) << entry.path();
    }
}
