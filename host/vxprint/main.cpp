// vxprint: prints images through the VXdicom_gdi rendering plug-in into a
// Tessera spool file, driving the plug-in as UniDrv, GDI and the spooler do.
#include "PrintSession.h"

#include "DriverModules.h"

#include <vxplatform/state.h>

#include <unistd.h>

#include <csignal>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Takes the stream so that requested help goes to stdout and help after an error to stderr. The
// MiB figure is computed from the constant (a limit of 1073741824 bytes would print 1024), but the
// other ranges are typed into the text and must be changed along with the checks in main().
void usage(FILE* out) {
    std::fprintf(
        out,
        "usage: vxprint [options] IMAGE... -o FILE\n"
        "Prints each image (PNG, PGM or PPM) as one page of a Tessera job.\n"
        "  -o, --output FILE      spool file to write\n"
        "  --paper NAME           film size: 8x10in 8.5x11in 8.5x12in 10x12in 11x14in\n"
        "                         35x35cm 35x43cm _A4 10x14in 11x17in 14x14in 14x17in\n"
        "                         24x24cm 24x30cm _A3 (default 35x43cm)\n"
        "  --media NAME           ClearFilm, BlueFilm, Paper (default ClearFilm)\n"
        "  --bin NAME             Magazine, Processor, Tray_1..Tray_9 (default Magazine)\n"
        "  --polarity NAME        Normal, Reverse (default Normal)\n"
        "  --dpi N                resolution, 10..1200 (default 300)\n"
        "  --copies N, --collate, --landscape, --color   public devmode\n"
        "  --printer NAME         printer name (default \"Tamro Film\")\n"
        "  --document NAME        document name (default: the first image's file name)\n"
        "  --job-id N             spooler job id (default 1)\n"
        "  --15bpp                send the \"image:15-bpp\" escape before the first page\n"
        "  --width VALUE          send the \"width:\" escape with VALUE\n"
        "  --band-rows N          render each page in bands of N rows\n"
        "  --place L,T,R,B        destination rectangle in page pixels, each within\n"
        "                         -134217727..134217727\n"
        "  --set FIELD=VALUE      private devmode option: Print_Priority, Magnification_Type,\n"
        "                         Border_Density, Min_Density, Max_Density, Apply_PLUT,\n"
        "                         PLUT_File\n"
        "  --devmode FILE         private devmode saved by vxui, merged before --set\n"
        "  --home DIR             state home (default $VXDICOM_HOME or ~/.local/state/vxdicom)\n"
        "  --plugin FILE          the plug-in to load (default: the one built with vxprint)\n"
        "An image whose decoded samples (width x height x channels, alpha included,\n"
        "x 1 or 2 bytes) exceed %llu MiB is refused before it is read.\n",
        static_cast<unsigned long long>(kHostImageMaxDecodedBytes >> 20));
}

// Accepts decimal text only if strtol consumes all of it: "12x" stops at the x and is refused, as
// is an empty string. The range is inclusive, and value is untouched on failure.
bool number(const char* text, long min, long max, long& value) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (!*text || *end || v < min || v > max)
        return false;
    value = v;
    return true;
}

} // namespace

// Works in three stages: parse the arguments into PrintOptions, check them, run the job. Exit
// status 2 means the arguments or the state home were refused, 1 that the job failed, 0 that it
// was printed or help was shown.
int main(int argc, char** argv) {
    PrintOptions options;
    // Descriptor 2 is stderr, so progress is off when stderr goes to a file or pipe.
    options.progress = isatty(2);
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Advances the loop's own index, so it must be called just once per option. The next
        // argument is taken whatever it looks like: "--printer --dpi" makes "--dpi" the printer
        // name.
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "vxprint: %s needs a value\n", name);
                std::exit(2);
            }
            return argv[++i];
        };
        // Exits instead of returning, so the code after each check below can rely on a valid
        // value.
        auto bad = [&](const std::string& what) {
            std::fprintf(stderr, "vxprint: %s\n", what.c_str());
            std::exit(2);
        };
        long n = 0;
        if (arg == "-h" || arg == "--help") {
            usage(stdout);
            return 0;
        } else if (arg == "-o" || arg == "--output") {
            options.output = value("-o");
        } else if (arg == "--paper") {
            // The four feature options store their names unchecked in this loop; a repeated option
            // replaces the earlier value.
            options.features["PaperSize"] = value("--paper");
        } else if (arg == "--media") {
            options.features["MediaType"] = value("--media");
        } else if (arg == "--bin") {
            options.features["OutputBin"] = value("--bin");
        } else if (arg == "--polarity") {
            options.features["Polarity"] = value("--polarity");
        } else if (arg == "--dpi") {
            if (!number(value("--dpi"), 10, 1200, n))
                bad("--dpi takes 10..1200");
            options.dpi = static_cast<int>(n);
        } else if (arg == "--copies") {
            // 32767 is the largest short, the type of dmCopies in a DEVMODE.
            if (!number(value("--copies"), 1, 32767, n))
                bad("--copies takes 1..32767");
            options.copies = static_cast<int>(n);
        } else if (arg == "--collate") {
            options.collate = true;
        } else if (arg == "--landscape") {
            options.landscape = true;
        } else if (arg == "--color") {
            options.color = true;
        } else if (arg == "--printer") {
            options.printer = value("--printer");
        } else if (arg == "--document") {
            options.document = value("--document");
        } else if (arg == "--job-id") {
            // Zero is allowed, and the upper bound is the largest signed 32-bit value, so the cast
            // to DWORD loses nothing.
            if (!number(value("--job-id"), 0, 2147483647, n))
                bad("--job-id takes a number");
            options.jobId = static_cast<DWORD>(n);
        } else if (arg == "--15bpp") {
            options.bits15 = true;
        } else if (arg == "--width") {
            options.width = value("--width");
        } else if (arg == "--band-rows") {
            if (!number(value("--band-rows"), 1, 1 << 20, n))
                bad("--band-rows takes a positive number");
            options.bandRows = static_cast<int>(n);
        } else if (arg == "--place") {
            const char* text = value("--place");
            long l, t, r, b;
            char tail;
            // The trailing %c catches leftovers: "0,0,100,200x" converts five items and "0,0,100"
            // three, and only exactly four pass.
            if (std::sscanf(text, "%ld,%ld,%ld,%ld%c", &l, &t, &r, &b, &tail) != 4)
                bad("--place takes L,T,R,B");
            // Checked while still long, before the casts to LONG. With a 64-bit long, 4294967296
            // would otherwise become 0 in a 32-bit LONG. Negative edges are allowed, and the order
            // of left and right or top and bottom is not compared here.
            for (long v : {l, t, r, b})
                if (v < -kMaxPlaceCoordinate || v > kMaxPlaceCoordinate)
                    bad("--place takes L,T,R,B within -" + std::to_string(kMaxPlaceCoordinate) +
                        ".." + std::to_string(kMaxPlaceCoordinate));
            options.placed = true;
            options.place = {static_cast<LONG>(l), static_cast<LONG>(t), static_cast<LONG>(r),
                             static_cast<LONG>(b)};
        } else if (arg == "--set") {
            std::string setting = value("--set");
            // Splits at the first '=', so a value may hold more of them: "PLUT_File=a=b" gives
            // "PLUT_File" and "a=b". "=5" is refused for its empty field, while "PLUT_File="
            // passes with an empty value. Repeats are all kept, in command-line order.
            size_t eq = setting.find('=');
            if (eq == std::string::npos || eq == 0)
                bad("--set takes FIELD=VALUE");
            options.settings.emplace_back(setting.substr(0, eq), setting.substr(eq + 1));
        } else if (arg == "--devmode") {
            options.devmodeFile = value("--devmode");
        } else if (arg == "--home") {
            // Replaces an inherited value, and takes effect during parsing so that the environment
            // is set before StateHomeFits() and the job run.
            setenv("VXDICOM_HOME", value("--home"), 1);
        } else if (arg == "--plugin") {
            options.plugin = value("--plugin");
        } else if (arg.size() > 1 && arg[0] == '-') {
            // A lone "-" does not come here but counts as an image. There is no "--" end marker,
            // so an image whose name starts with a dash has to be given with a path, as in
            // ./-scan.png.
            std::fprintf(stderr, "vxprint: unknown option %s\n", arg.c_str());
            usage(stderr);
            return 2;
        } else {
            options.images.push_back(arg);
        }
    }
    // Past a file-size limit a write fails (EFBIG) and the program says so
    // and cleans up, instead of ending at once with its temporary files left.
    signal(SIGXFSZ, SIG_IGN);
    std::string error;
    // Has to follow the loop, since --home may come anywhere among the arguments.
    if (!StateHomeFits(error)) {
        std::fprintf(stderr, "vxprint: %s\n", error.c_str());
        return 2;
    }
    if (!ValidatePrintOptions(options, error)) {
        std::fprintf(stderr, "vxprint: %s\n", error.c_str());
        // The long usage text is added only when the image or output is missing; for other errors
        // it would bury the one-line reason.
        if (options.images.empty() || options.output.empty())
            usage(stderr);
        return 2;
    }
    PrintResult result;
    if (!RunPrintJob(options, result, error)) {
        std::fprintf(stderr, "vxprint: %s\n", error.c_str());
        return 1;
    }
    // Reached only after the job succeeded. The summary goes to stdout and errors to stderr, so a
    // script can capture them apart.
    std::printf("vxprint: job %d, %d page%s, %llu bytes, spool file %s\n", result.jobNumber,
                result.pages, result.pages == 1 ? "" : "s",
                static_cast<unsigned long long>(result.bytes), options.output.c_str());
    return 0;
}
