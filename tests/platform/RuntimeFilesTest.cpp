// The runtime's file services of the stand-in: narrow path splitting,
// temporary names, file status, exclusive creation, wide removal and
// renaming.
#include <crt16.h>
#include <crtfiles.h>
#include <io.h>

#include "TestHome.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <unistd.h>

namespace {

// Reads in binary so that bytes compare exactly. A file that cannot be opened gives an empty
// string, not an error.
std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(SplitPath, NarrowPartsAsTheWideForm) {
    struct Case {
        const char* path;
        const char* drive;
        const char* dir;
        const char* fname;
        const char* ext;
    };
    // The drive keeps its colon, the folder its last separator and the extension its dot, so the
    // four parts joined give the path again. Only the last dot after the last separator starts an
    // extension: "/tmp/a.b/film" has none, and "film.tar.gz" has ".gz".
    const Case cases[] = {
        {"C:\\films\\out.raw", "C:", "\\films\\", "out", ".raw"},
        {"/tmp/a.b/film", "", "/tmp/a.b/", "film", ""},
        {"film.tar.gz", "", "", "film.tar", ".gz"},
        {"", "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        char drive[_MAX_DRIVE], dir[_MAX_DIR], fname[_MAX_FNAME], ext[_MAX_EXT];
        _splitpath(c.path, drive, dir, fname, ext);
        EXPECT_STREQ(drive, c.drive);
        EXPECT_STREQ(dir, c.dir);
        EXPECT_STREQ(fname, c.fname);
        EXPECT_STREQ(ext, c.ext);
    }
    char dir[_MAX_DIR];
    // A drive may be followed by a relative folder; "D:x\y" gives "x\" without a leading
    // separator.
    _splitpath("D:x\\y", nullptr, dir, nullptr, nullptr); // outputs may be null
    EXPECT_STREQ(dir, "x\\");
}

TEST(TemporaryName, SeparatorThenAnUnpredictableNameEveryTime) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        char name[L_tmpnam_s];
        ASSERT_EQ(tmpnam_s(name, sizeof name), 0);
        const std::string text = name;
        // The 19 characters are a backslash, an "s", 16 random ones and a closing dot. The
        // alphabet has 26 letters and 6 digits, 32 symbols in all, so the first character outside
        // it after the prefix must be the dot at index 18.
        ASSERT_EQ(text.size(), 19u) << text;
        EXPECT_EQ(text.substr(0, 2), "\\s");
        EXPECT_EQ(text.back(), '.');
        EXPECT_EQ(text.find_first_not_of("abcdefghijklmnopqrstuvwxyz012345", 2), 18u) << text;
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 200u);
    // One byte less than the documented size must be refused with an error and not answered with a
    // shortened name.
    char small[L_tmpnam_s - 1];
    EXPECT_EQ(tmpnam_s(small, sizeof small), ERANGE);
    EXPECT_EQ(tmpnam_s(nullptr, 64), EINVAL);
}

TEST(FileStatus, FoundOrMissingWithErrno) {
    TestHome home;
    home.write("f.raw", "12345");
    struct _stat status;
    ASSERT_EQ(_stat((home.path() + "/f.raw").c_str(), &status), 0);
    EXPECT_EQ(status.st_size, 5);
    // A Windows-form name with a backslash maps onto the same file.
    EXPECT_EQ(_stat((home.path() + "/.\\f.raw").c_str(), &status), 0);
    // Successful calls do not reset errno, so it is cleared before each call whose error code is
    // checked.
    errno = 0;
    EXPECT_EQ(_stat((home.path() + "/missing").c_str(), &status), -1);
    EXPECT_EQ(errno, ENOENT);

    ASSERT_EQ(_wstat(home.widePath("f.raw").c_str(), &status), 0);
    EXPECT_EQ(status.st_size, 5);
    EXPECT_EQ(status.st_mode & _S_IFMT, static_cast<uint32_t>(_S_IFREG));
    // An empty relative path leads to the home folder itself, which has to be reported as a
    // directory.
    ASSERT_EQ(_wstat(home.widePath("").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & _S_IFMT, static_cast<uint32_t>(_S_IFDIR));
    errno = 0;
    EXPECT_EQ(_wstat(home.widePath("missing").c_str(), &status), -1);
    EXPECT_EQ(errno, ENOENT);
}

TEST(ExclusiveCreation, RefusesAnExistingFileAndALink) {
    TestHome home;
    const std::u16string fresh = home.widePath("fresh");
    // _O_EXCL together with _O_CREAT makes the check for an existing name and the creation a
    // single step, so a second caller cannot slip in between.
    const int flags = _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY;
    int fd = _wopen(fresh.c_str(), flags, _S_IREAD | _S_IWRITE);
    ASSERT_GE(fd, 0);
    _close(fd);
    errno = 0;
    EXPECT_EQ(_wopen(fresh.c_str(), flags, _S_IREAD | _S_IWRITE), -1);
    EXPECT_EQ(errno, EEXIST);

    home.write("victim", "keep");
    ASSERT_EQ(symlink((home.path() + "/victim").c_str(), (home.path() + "/link").c_str()), 0);
    errno = 0;
    // _O_TRUNC makes a followed link visible: the victim would be emptied. The name is taken by
    // the link itself, so the open fails and the text stays.
    EXPECT_EQ(_wopen(home.widePath("link").c_str(), flags | _O_TRUNC, _S_IWRITE), -1);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(contents(home.path() + "/victim"), "keep");
}

TEST(WideRemoveAndRename, RenameReplacesTheTargetInOneStep) {
    TestHome home;
    home.write("new", "new content");
    home.write("target", "old content");
    // The target exists already and is replaced, where Microsoft's own runtime would fail. Callers
    // can therefore write a new file aside and swap it in.
    ASSERT_EQ(_wrename(home.widePath("new").c_str(), home.widePath("target").c_str()), 0);
    EXPECT_EQ(contents(home.path() + "/target"), "new content");
    EXPECT_FALSE(std::filesystem::exists(home.path() + "/new"));

    errno = 0;
    EXPECT_EQ(_wrename(home.widePath("gone").c_str(), home.widePath("target").c_str()), -1);
    EXPECT_EQ(errno, ENOENT);
    // A rename whose source is missing must not remove the target first.
    EXPECT_EQ(contents(home.path() + "/target"), "new content");

    ASSERT_EQ(_wremove(home.widePath("target").c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(home.path() + "/target"));
    errno = 0;
    EXPECT_EQ(_wremove(home.widePath("target").c_str()), -1);
    EXPECT_EQ(errno, ENOENT);
}

} // namespace
