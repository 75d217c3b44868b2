// A sink whose file an upstream image file source reads: the render writes a
// temporary file in the same folder, which replaces the target afterwards;
// a failed render or commit leaves the target as it was.
#include "ZebFilenameAttribute.h"
#include "ZebImageFileSource.h"
#include "ZebSink.h"
#include "ZebSinkOutputFile.h"
#include "ZebSinkRenderedItem.h"

#include "ZebSinkTestSupport.h"
#include "ZebTransformTestSupport.h"

#include "TestHome.h"

#include <vxplatform/state.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>

namespace {

// Attribute names are wide and may hold backslashes; the standard library and POSIX calls in these
// tests need the mapped path.
std::string nativePath(const std::u16string& name) {
    return VxPlatformMapPath(name.c_str());
}

// A file that cannot be opened reads as an empty string, the same as an empty file, so whether a
// file exists has to be asked of filesIn or std::filesystem.
std::string readFile(const std::u16string& name) {
    std::ifstream in(nativePath(name), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Dot files are listed too, so a temporary file left behind shows up; the set makes the result
// independent of the directory's order.
std::set<std::string> filesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

class ZebTestFileSource final : public ZebImageFileSource {
public:
    explicit ZebTestFileSource(const std::u16string& filename) {
        setLabel("file source");
        addConnectionPoint(static_cast<ZebOutputConnectionPoint*>(new ZebTestOutput("out")));
        setFilenameAttribute(
            ZebSimpleAttribute<std::u16string>::create("filename", filename, this));
    }
    ZebTransformPtr clone() const override { ZEB_THROW(3, "not copied in these tests"); }
    void setupTransform() override { setStatusOK(); }
    void releaseFile() override {
        // Counted before the hook runs, so a release that raises is counted as well.
        ++releases;
        if (onRelease)
            onRelease();
    }

    int releases = 0;
    std::function<void()> onRelease;
};

// Writes `content` to its current file name, as a file-writing sink does.
class ZebTestFileSink final : public ZebSink, public ZebFilenameAttribute {
public:
    explicit ZebTestFileSink(const std::u16string& filename) {
        setLabel("file sink");
        addConnectionPoint(static_cast<ZebInputConnectionPoint*>(new ZebTestInput("in")));
        setFilenameAttribute(
            ZebSimpleAttribute<std::u16string>::create("filename", filename, this));
    }
    ZebTransformPtr clone() const override { ZEB_THROW(3, "not copied in these tests"); }
    void setupTransform() override { setStatusOK(); }
    // The name is read during the render, because the redirection to a temporary file lasts only
    // that long. The file is looked at before it is opened, since opening it for output would
    // create or empty it.
    void renderItem(ZebSinkRenderedItem&) override {
        writtenTo = getFilename();
        existedEmpty = std::filesystem::exists(nativePath(writtenTo)) &&
                       std::filesystem::file_size(nativePath(writtenTo)) == 0;
        // The stream is a temporary that closes at the end of this statement, so afterWrite finds
        // the whole content on disk.
        std::ofstream(nativePath(writtenTo), std::ios::binary) << content;
        if (afterWrite)
            afterWrite();
    }

    std::string content = "new content";
    std::u16string writtenTo;
    bool existedEmpty = false;
    std::function<void()> afterWrite;
};

class ZebSinkOutputFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        target = home.widePath("film.raw");
        home.write("film.raw", "old content");
    }

    // source -> sink, both naming `sinkName` / `sourceName`.
    void build(const std::u16string& sourceName, const std::u16string& sinkName) {
        // Replaces the pair from an earlier call, hooks and counters included, so a loop can build
        // afresh for each case.
        source = VxcSmartPtr<ZebTestFileSource>(new ZebTestFileSource(sourceName));
        sink = VxcSmartPtr<ZebTestFileSink>(new ZebTestFileSink(sinkName));
        zebConnect(source.get(), sink.get());
    }

    // Declared first and so destroyed last, after the sink and source that name files in it.
    TestHome home;
    std::u16string target;
    VxcSmartPtr<ZebTestFileSource> source;
    VxcSmartPtr<ZebTestFileSink> sink;
};

} // namespace

TEST_F(ZebSinkOutputFileTest, NothingHappensWithoutAFileNameOrTheMixIn) {
    build(u"", u"");
    sink->render(ZebDataDescPtr(), zebDefaultRenderContext);
    EXPECT_EQ(sink->writtenTo, u"");
    EXPECT_EQ(filesIn(home.path()), (std::set<std::string>{"film.raw"}));

    ZebScriptedSinkPtr plain(new ZebScriptedSink); // no file name at all
    // The qualified calls reach ZebSink's own versions and not an override; these must do nothing
    // for a sink that has no file name attribute.
    plain->ZebSink::prepareOutputFile();
    plain->ZebSink::commitOutputFile();
    plain->ZebSink::discardOutputFile();
    EXPECT_EQ(filesIn(home.path()), (std::set<std::string>{"film.raw"}));
}

// The accented e fits one byte and becomes 0xE9. A single character without such a form empties
// the whole narrow name, so the caller does not get a name with a part replaced.
TEST_F(ZebSinkOutputFileTest, NarrowFileNameIsTheMultibyteFormOrEmpty) {
    build(u"", u"");
    const struct {
        std::u16string wide;
        std::string narrow;
    } cases[] = {
        {u"C:\\films\\out.raw", "C:\\films\\out.raw"},
        {u"/films/caf\u00e9", "/films/caf\xe9"},
        {u"/films/\u4e2d.raw", ""}, // no one-byte form: no narrow name at all
    };
    for (const auto& c : cases) {
        sink->setFilename(c.wide);
        EXPECT_EQ(sink->getFilename(), c.wide);
        EXPECT_EQ(sink->getFilenameNarrow(), c.narrow);
    }
}

// The names are compared exactly. As they differ, no redirection takes place: the sink writes the
// target itself and the source is not asked to release anything.
TEST_F(ZebSinkOutputFileTest, ANameDifferingOnlyInCaseIsAnotherFile) {
    home.write("Film.raw", "the source's");
    build(home.widePath("Film.raw"), target);
    sink->render(ZebDataDescPtr(), zebDefaultRenderContext);
    EXPECT_EQ(sink->writtenTo, target);
    EXPECT_EQ(readFile(target), "new content");
    EXPECT_EQ(source->releases, 0);
}

TEST_F(ZebSinkOutputFileTest, SuccessfulRenderReplacesTheTargetFromATemporaryFileBesideIt) {
    build(target, target);
    // Both hooks look at the target while the render is under way: the replacement may come only
    // after the sink's write and the source's release.
    source->onRelease = [&] { EXPECT_EQ(readFile(target), "old content"); };
    sink->afterWrite = [&] { EXPECT_EQ(readFile(target), "old content"); };
    sink->render(ZebDataDescPtr(), zebDefaultRenderContext);

    const std::u16string folder = home.widePath("");
    ASSERT_NE(sink->writtenTo, target);
    // The temporary name is the target's folder, then ".\s" and a part that varies, so 3
    // characters past the folder are compared. Staying in the same folder lets a rename put the
    // file in place.
    EXPECT_EQ(sink->writtenTo.substr(0, folder.size() + 3), folder + u".\\s");
    EXPECT_TRUE(sink->existedEmpty); // made before the render, by the sink's preparation
    EXPECT_EQ(source->releases, 1);
    EXPECT_EQ(readFile(target), "new content");
    EXPECT_EQ(filesIn(home.path()), (std::set<std::string>{"film.raw"}));
    EXPECT_EQ(sink->getFilename(), target);

    // A second render takes another temporary name.
    const std::u16string first = sink->writtenTo;
    // The hooks expect "old content", which the first render has replaced, so they must go before
    // the second.
    source->onRelease = nullptr;
    sink->afterWrite = nullptr;
    sink->content = "newer";
    sink->render(ZebDataDescPtr(), zebDefaultRenderContext);
    EXPECT_NE(sink->writtenTo, first);
    EXPECT_EQ(readFile(target), "newer");
}

TEST_F(ZebSinkOutputFileTest, FailedRenderRemovesTheTemporaryFileAndKeepsTheTarget) {
    build(target, target);
    sink->afterWrite = [] { ZEB_THROW(7, "the sink broke"); };
    EXPECT_VXC_ERROR(sink->render(ZebDataDescPtr(), zebDefaultRenderContext), 7, "the sink broke");
    EXPECT_EQ(readFile(target), "old content");
    EXPECT_EQ(filesIn(home.path()), (std::set<std::string>{"film.raw"}));
    EXPECT_EQ(sink->getFilename(), target);
    // A failed render has nothing to commit, so the source is not asked to let go of its file.
    EXPECT_EQ(source->releases, 0);
}

TEST_F(ZebSinkOutputFileTest, NoTemporaryFileBesideTheTargetFailsTheRenderBeforeItWrites) {
    const std::u16string nowhere = home.widePath("missing-folder/film.raw");
    build(nowhere, nowhere);
    ZebTestRenderContextPtr context(new ZebTestRenderContext);
    EXPECT_VXC_ERROR(sink->render(ZebDataDescPtr(), context), 130,
                     "Error creating temporary output file '" + home.path() +
                         "/missing-folder/.\\s");
    // Still empty because renderItem was never reached: the temporary file is made during
    // preparation.
    EXPECT_EQ(sink->writtenTo, u"");
    EXPECT_EQ(sink->getFilename(), nowhere);
    // The failure comes before any item is computed, yet the context still gets the error and its
    // one completion.
    EXPECT_EQ(context->completions(), 1);
    EXPECT_EQ(context->getErrors().size(), 1u);
}

TEST_F(ZebSinkOutputFileTest, FailedCommitKeepsTheTargetIsRecordedAndCompletesTheContext) {
    struct Case {
        const char* what;
        // Runs after the sink has written and before the commit, to make one step of the commit
        // fail.
        std::function<void(const std::u16string& temporary, const std::u16string& target)> spoil;
        const char* failure;
        int error;
        int releases;
    };
    // The release count places each failure: the missing temporary file is noticed before the
    // source is asked to let go, giving 0 releases, and the failed rename after it, giving 1. The
    // folder case must stay last, since it leaves a folder where another case would expect a file.
    const Case cases[] = {
        {"temporary file gone",
         [](const std::u16string& temporary, const std::u16string&) {
             std::filesystem::remove(nativePath(temporary));
         },
         kZebOutputFileStatFailed, ENOENT, 0},
        // A rename cannot put a file over a folder: the one-step replacement
        // fails and the target stays.
        {"target is a folder",
         [](const std::u16string&, const std::u16string& target) {
             std::filesystem::remove(nativePath(target));
             std::filesystem::create_directory(nativePath(target));
             std::ofstream(nativePath(target) + "/kept") << "kept";
         },
         kZebOutputFileRenameFailed, EISDIR, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        build(target, target);
        sink->afterWrite = [&] { c.spoil(sink->writtenTo, target); };
        ZebTestRenderContextPtr context(new ZebTestRenderContext);
        std::string temporary;
        try {
            sink->render(ZebDataDescPtr(), context);
            ADD_FAILURE() << "no error";
        } catch (const VxcError& error) {
            EXPECT_EQ(error.getCode(), 130);
            temporary = VxPlatformToUtf8(sink->writtenTo);
            const std::string expected = "Error moving temporary output file from '" + temporary +
                                         "' to '" + VxPlatformToUtf8(target) + "'. " + c.failure +
                                         " with errno " + std::to_string(c.error);
            const std::string text = error.getText();
            EXPECT_EQ(text.substr(text.size() - expected.size()), expected) << text;
        }
        EXPECT_EQ(context->completions(), 1);
        ASSERT_EQ(context->getErrors().size(), 1u);
        EXPECT_EQ(context->getErrors()[0].getCode(), 130);
        // In the folder case the temporary file still existed when the rename failed, so the
        // failing commit has to remove it.
        EXPECT_FALSE(std::filesystem::exists(nativePath(sink->writtenTo)));
        EXPECT_EQ(sink->getFilename(), target);
        EXPECT_EQ(source->releases, c.releases);
        if (std::filesystem::is_directory(nativePath(target)))
            EXPECT_EQ(filesIn(nativePath(target)), (std::set<std::string>{"kept"}));
        else
            EXPECT_EQ(readFile(target), "old content");
    }
}

// A redirection that cannot be set up, or a source that cannot let go of
// the file: the render fails, and neither the target nor a temporary file
// is touched or left behind.
TEST_F(ZebSinkOutputFileTest, AFailingRedirectionOrReleaseKeepsTheTargetAndLeavesNoTemporary) {
    const struct {
        const char* what;
        std::function<void()> spoil;
        int code;
    } cases[] = {
        {"file name attribute locked",
         [this] { sink->filenameAttribute()->setLockedForTesting(true); },
         21},
        {"source fails to release its file",
         [this] { source->onRelease = [] { ZEB_THROW(8, "the source holds on"); }; },
         8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        build(target, target);
        // Must follow build, as the entries reach the new source and sink through the fixture when
        // they are called.
        c.spoil();
        try {
            sink->render(ZebDataDescPtr(), zebDefaultRenderContext);
            ADD_FAILURE() << "no error";
        } catch (const VxcError& error) {
            EXPECT_EQ(error.getCode(), c.code);
        }
        EXPECT_EQ(readFile(target), "old content");
        EXPECT_EQ(filesIn(home.path()), (std::set<std::string>{"film.raw"}));
        // In the locked case the attribute never left the target's name; in the other it was
        // redirected for the write and has to be put back although the release raised.
        EXPECT_EQ(sink->getFilename(), target);
    }
}

// The temporary file is its owner's alone while the render writes it; the
// committed file has the target's access, or a new file's when there was no
// target: a private image never becomes readable by everyone.
TEST_F(ZebSinkOutputFileTest, CommittedFileKeepsTheTargetsModeAndIsPrivateWhileWritten) {
    // An existing target's mode is carried over whatever the umask: 0664 stays 0664 under 077.
    // Without a target the usual 0666 less the mask applies: 022 gives 0644 and 027 gives 0640.
    const struct {
        const char* what;
        int targetMode; // -1: the target does not exist
        mode_t mask;
        mode_t committed;
    } cases[] = {
        {"private target", 0600, 022, 0600},
        {"group-readable target", 0640, 022, 0640},
        {"open target under a strict umask", 0664, 077, 0664},
        {"no target", -1, 022, 0644},
        {"no target under a strict umask", -1, 027, 0640},
    };
    const std::string native = home.path() + "/film.raw";
    // The mask belongs to the whole process, so the old one is kept here and restored after the
    // loop.
    const mode_t oldMask = umask(022);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(native);
        if (c.targetMode >= 0) {
            home.write("film.raw", "old content");
            // chmod ignores the umask, so the target has exactly the listed mode whatever mask the
            // previous case set.
            ASSERT_EQ(chmod(native.c_str(), static_cast<mode_t>(c.targetMode)), 0);
        }
        umask(c.mask);
        build(target, target);
        mode_t whileWritten = 0;
        sink->afterWrite = [&] {
            struct stat info {};
            EXPECT_EQ(stat(nativePath(sink->writtenTo).c_str(), &info), 0);
            whileWritten = info.st_mode & 07777;
        };
        sink->render(ZebDataDescPtr(), zebDefaultRenderContext);
        EXPECT_EQ(whileWritten, 0600u);
        struct stat info {};
        ASSERT_EQ(stat(native.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, c.committed);
        EXPECT_EQ(readFile(target), "new content");
    }
    umask(oldMask);
}

TEST_F(ZebSinkOutputFileTest, CommittedFileKeepsTheTargetsOwnerAndGroup) {
    if (geteuid() != 0)
        GTEST_SKIP() << "only the superuser gives a file to another user";
    const std::string native = home.path() + "/film.raw";
    // A rename puts a new file in the target's place, owned by whoever renders, so owner and group
    // have to be carried over; 65534 for both differs from the superuser running this.
    ASSERT_EQ(chown(native.c_str(), 65534, 65534), 0);
    build(target, target);
    sink->render(ZebDataDescPtr(), zebDefaultRenderContext);
    struct stat info {};
    ASSERT_EQ(stat(native.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
    EXPECT_EQ(readFile(target), "new content");
}
