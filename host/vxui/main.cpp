// vxui: shows the document properties of the printer through the
// VXdicom_ui user-interface plug-in as text, and applies scripted input,
// driving the plug-in as UniDrv and the common property-sheet UI do.
#include "UiSession.h"

#include "DriverModules.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

namespace {

// The caller picks the stream: requested help goes to standard output with status 0, help after an
// unknown option to standard error with status 2.
void usage(FILE* out) {
    std::fprintf(
        out, "usage: vxui [options] [SCRIPT]\n"
             "Shows the printer's document properties through the user-interface plug-in and\n"
             "applies the script's lines (from SCRIPT, or \"-\" for standard input; without\n"
             "one the sheet is shown and cancelled):\n"
             "  show                the sheet: its option items and the active page\n"
             "  page N              activate page N (1 DICOM Configuration, 2 About)\n"
             "  type ID TEXT        type TEXT into control ID of the active page\n"
             "  choose ID INDEX     choose entry INDEX (from 0) of list ID\n"
             "  item N VALUE        set option item N (1 switch: 0 Yes, 1 No; 2 file: a path)\n"
             "  apply               apply the sheet and keep it open\n"
             "  ok                  apply and close; the devmode is written to --devmode FILE\n"
             "  cancel              close without applying\n"
             "  initialize          send the printer-initialisation event (install check)\n"
             "Options:\n"
             "  --printer NAME      printer name (default \"Tamro Film\")\n"
             "  --home DIR          state home (default $VXDICOM_HOME or ~/.local/state/vxdicom)\n"
             "  --devmode FILE      private devmode (1048 bytes) to start from and to write on ok\n"
             "  --plugin FILE       the plug-in to load (default: the one built with vxui)\n"
             "  -h, --help          this text\n");
}

} // namespace

int main(int argc, char** argv) {
    UiOptions options;
    // Stays empty when no script is named, which later leaves the stream null and makes the
    // session show the sheet and cancel.
    std::string script;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Steps i past the value, so the loop does not see it as an argument: for "--printer X" at
        // 1 it returns argv[2] and the loop goes on at 3. The next argument is taken whatever it
        // looks like, even with a leading dash.
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "vxui: %s needs a value\n", name);
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "-h" || arg == "--help") {
            usage(stdout);
            return 0;
        } else if (arg == "--printer") {
            options.printer = value("--printer");
        } else if (arg == "--home") {
            // Passed on through the environment and not in UiOptions; the 1 replaces a value
            // inherited from the caller.
            setenv("VXDICOM_HOME", value("--home"), 1);
        } else if (arg == "--devmode") {
            options.devmodeFile = value("--devmode");
        } else if (arg == "--plugin") {
            // The length test lets a lone "-" through, as it stands for standard input and is no
            // option.
            options.plugin = value("--plugin");
        } else if (arg.size() > 1 && arg[0] == '-') {
            std::fprintf(stderr, "vxui: unknown option %s\n", arg.c_str());
            usage(stderr);
            return 2;
        } else if (script.empty()) {
            script = arg;
        } else {
            std::fprintf(stderr, "vxui: one script only\n");
            return 2;
        }
    }

    // Past a file-size limit a write fails (EFBIG) and the program says so
    // and cleans up, instead of ending at once with its temporary files left.
    signal(SIGXFSZ, SIG_IGN);
    std::string error;
    // Checked before the script is opened and the plug-in is loaded, so a state home that does not
    // fit ends the program with nothing started.
    if (!StateHomeFits(error)) {
        std::fprintf(stderr, "vxui: %s\n", error.c_str());
        return 2;
    }
    // Declared outside the branch that opens it, because the session reads through a pointer to
    // it.
    std::ifstream file;
    std::istream* in = nullptr;
    if (script == "-") {
        in = &std::cin;
    } else if (!script.empty()) {
        file.open(script);
        std::error_code notFolder;
        // On Linux a folder can be opened for reading and fails only at the first read, which
        // would pass for an empty script. The error code overload reports trouble without
        // throwing.
        if (!file || std::filesystem::is_directory(script, notFolder)) {
            std::fprintf(stderr, "vxui: cannot read %s\n", script.c_str());
            return 2;
        }
        in = &file;
    }
    // The session's status becomes the exit status. The transcript goes to standard output and the
    // reason for a failure to standard error, so the two can be redirected apart.
    int status = RunUiSession(options, in, std::cout, error);
    if (status != 0)
        std::fprintf(stderr, "vxui: %s\n", error.c_str());
    return status;
}
