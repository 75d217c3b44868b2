// vxui as a user runs it: scripts against the document sheet whose
// transcripts are compared with the references, and the devmode it writes.
#include "ShellHelpers.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

class VxUiEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vxui-e2e-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs vxui in the test folder (so written files have short names) with
    // a fresh home; the transcript goes to out.txt.
    int vxui(const std::vector<std::string>& args) {
        std::string command = "cd " + quote(dir.string()) + " && " + VXUI_PATH + " --home home";
        for (const auto& a : args)
            command += " " + quote(a);
        command += " >out.txt 2>err.txt";
        int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // The transcript, with the project's version (shown by the About page)
    // written as @VERSION@ so the references outlive a version change.
    std::string output() {
        std::string text = readText(dir / "out.txt");
        const std::string version = VX_PROJECT_VERSION;
        for (size_t at = text.find(version); at != std::string::npos; at = text.find(version, at))
            text.replace(at, version.size(), "@VERSION@");
        return text;
    }
    fs::path caseDir(const std::string& name) { return fs::path(E2E_DIR) / name; }

    fs::path dir;
};

} // namespace

TEST_F(VxUiEndToEndTest, ScriptsGiveTheirReferenceTranscripts) {
    for (const char* name :
         {"ui_document_sheet", "ui_install_check", "ui_config_page", "ui_about_page"}) {
        SCOPED_TRACE(name);
        fs::remove_all(dir / "home");
        fs::remove(dir / "dm.bin");
        // A case may start from a home of its own (install file, hosts).
        if (fs::is_directory(caseDir(name) / "Inputs/home"))
            fs::copy(caseDir(name) / "Inputs/home", dir / "home", fs::copy_options::recursive);
        ASSERT_EQ(vxui({"--devmode", "dm.bin", (caseDir(name) / "Inputs/script.txt").string()}), 0)
            << readText(dir / "err.txt");
        EXPECT_EQ(output(), readText(caseDir(name) / "ref/transcript.txt"));
    }
}

TEST_F(VxUiEndToEndTest, WrittenDevmodeIsTheStartOfTheNextRun) {
    ASSERT_EQ(vxui({"--devmode", "dm.bin",
                    (caseDir("ui_document_sheet") / "Inputs/script.txt").string()}),
              0);
    ASSERT_EQ(fs::file_size(dir / "dm.bin"), 1048u);
    // Opened again, the items show what was stored; switching the P-LUT off
    // keeps the file.
    std::ofstream(dir / "off.txt") << "show\nitem 1 1\nok\n";
    ASSERT_EQ(vxui({"--devmode", "dm.bin", (dir / "off.txt").string()}), 0);
    std::string out = output();
    EXPECT_NE(out.find("  1 \"Apply P-LUT to print jobs\" = 0 \"Yes\"\n"), std::string::npos);
    EXPECT_NE(out.find("  2 \"File\" = \"C:\\\\luts\\\\film.lut\"\n"), std::string::npos);
    EXPECT_NE(out.find("devmode\n  Apply_PLUT: 1 -> 0\nwritten dm.bin\n"), std::string::npos);
}

TEST_F(VxUiEndToEndTest, CancelWritesNothingAndBadScriptsAreRefused) {
    std::ofstream(dir / "cancel.txt") << "item 1 0\nitem 2 x.lut\napply\ncancel\n";
    ASSERT_EQ(vxui({"--devmode", "dm.bin", (dir / "cancel.txt").string()}), 0);
    EXPECT_FALSE(fs::exists(dir / "dm.bin")); // applied, but not accepted with OK
    struct Case {
        const char* script;
        const char* error;
    } cases[] = {
        {"page 3\n", "vxui: line 1: page takes a number from 1 to 2\n"},
        {"type 4242 1\n", "vxui: line 1: the active page has no control 4242\n"},
        {"item 1 x\n", "vxui: line 1: item 1 takes a choice number\n"},
        {"choose 1002 x\n", "vxui: line 1: choose takes a control id and an entry index\n"},
        {"show\nfrobnicate\n", "vxui: line 2: unknown command frobnicate\n"},
        {"cancel\nshow\n", "vxui: line 2: the sheet is closed\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        std::ofstream(dir / "bad.txt") << c.script;
        EXPECT_EQ(vxui({(dir / "bad.txt").string()}), 2);
        EXPECT_EQ(readText(dir / "err.txt"), c.error);
    }
    // A script or devmode that is a folder is refused (short devmodes are
    // refused as vxprint refuses them, below).
    std::ofstream(dir / "show.txt") << "show\n";
    fs::create_directory(dir / "folder");
    EXPECT_EQ(vxui({"folder"}), 2);
    EXPECT_EQ(readText(dir / "err.txt"), "vxui: cannot read folder\n");
    EXPECT_EQ(vxui({"--devmode", "folder", (dir / "show.txt").string()}), 1);
    EXPECT_EQ(readText(dir / "err.txt"),
              "vxui: the devmode folder is a folder, not a devmode file\n");
}

TEST_F(VxUiEndToEndTest, DevmodeWrittenByVxuiIsPrintedByVxprint) {
    std::ofstream(dir / "film.lut", std::ios::binary) << std::string(300, '\x7f');
    std::ofstream(dir / "plut.txt")
        << "item 1 0\nitem 2 " << (dir / "film.lut").string() << "\nok\n";
    ASSERT_EQ(vxui({"--devmode", "dm.bin", (dir / "plut.txt").string()}), 0)
        << readText(dir / "err.txt");
    std::string image = (fs::path(E2E_DIR) / "sample_film/Inputs/grey_test_film.png").string();
    auto print = [&](const std::vector<std::string>& extra) {
        std::string command = "cd " + quote(dir.string()) + " && " + VXPRINT_PATH + " --home home";
        for (const auto& a : extra)
            command += " " + quote(a);
        command += " " + quote(image) + " -o j.tsr >out.txt 2>err.txt && " + VXTESSERA_PATH +
                   " j.tsr >list.txt 2>>err.txt";
        return std::system(command.c_str());
    };
    ASSERT_EQ(print({"--devmode", "dm.bin"}), 0) << readText(dir / "err.txt");
    EXPECT_NE(readText(dir / "list.txt").find(" Fls PLUT     -        300 300 bytes\n"),
              std::string::npos);
    ASSERT_EQ(print({}), 0) << readText(dir / "err.txt");
    EXPECT_EQ(readText(dir / "list.txt").find(" Fls PLUT "), std::string::npos);
    EXPECT_NE(print({"--devmode", "missing.bin"}), 0);
    EXPECT_NE(readText(dir / "err.txt").find("cannot read the devmode missing.bin"),
              std::string::npos);
}
