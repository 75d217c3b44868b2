// Printing one 35x43cm film at 300 dpi (4134 x 5079 pixels) through
// VXdicom_gdi, in grey, colour and 15-bit mode, whole and in bands of 512
// rows; the rate is megabytes of spool output per second.
//   build/bench/vxprint_bench [--benchmark_filter=...]
#include "HostImage.h"
#include "PrintSession.h"

#include <vxplatform/state.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

enum Mode { kGrey = 0, kColour = 1, kBits15 = 2 };

// A scratch folder with a state home per mode and the source images.
struct Scratch {
    Scratch() {
        std::string pattern = (fs::temp_directory_path() / "vxbench-XXXXXX").string();
        dir = mkdtemp(pattern.data()) ? pattern : "/tmp";
        std::vector<uint8_t> grey(1000 * 1200), colour(1000 * 1200 * 3);
        for (size_t i = 0; i < grey.size(); ++i)
            grey[i] = static_cast<uint8_t>((i % 1000) * 255 / 999);
        for (size_t i = 0; i < colour.size(); ++i)
            colour[i] = static_cast<uint8_t>(i * 7);
        std::string error;
        WritePng8(dir + "/grey.png", 1000, 1200, 1, grey, error);
        WritePng8(dir + "/colour.png", 1000, 1200, 3, colour, error);
        // 16-bit grey for the 15-bit mode.
        std::ofstream pgm(dir + "/grey16.pgm", std::ios::binary);
        pgm << "P5 1000 1200 65535\n";
        for (size_t i = 0; i < grey.size(); ++i)
            pgm.put(static_cast<char>(grey[i])).put(static_cast<char>(i));
    }
    ~Scratch() {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    std::string dir;
};

Scratch& scratch() {
    static Scratch s;
    return s;
}

void BM_PrintFilm(benchmark::State& state) {
    Mode mode = static_cast<Mode>(state.range(0));
    int bandRows = static_cast<int>(state.range(1));
    std::string home = scratch().dir + "/home" + std::to_string(mode);
    setenv("VXDICOM_HOME", home.c_str(), 1);
    std::string error;
    InstallPrinterFiles("Tamro Film", error);
    if (mode == kColour) {
        std::string ini = home + "/driver/3/VXdicom.ini";
        std::ifstream in(ini);
        std::stringstream text;
        text << in.rdbuf();
        std::string s = text.str();
        size_t at = s.find("Color_Support=0");
        if (at != std::string::npos)
            s.replace(at, 15, "Color_Support=1");
        std::ofstream(ini) << s;
    }
    PrintOptions options;
    options.images = {scratch().dir + (mode == kColour   ? "/colour.png"
                                       : mode == kBits15 ? "/grey16.pgm"
                                                         : "/grey.png")};
    options.output = scratch().dir + "/film.tsr";
    options.features["PaperSize"] = "35x43cm";
    options.dpi = 300;
    options.bits15 = mode == kBits15;
    options.bandRows = bandRows;
    uint64_t bytes = 0;
    for (auto _ : state) {
        PrintResult result;
        if (!RunPrintJob(options, result, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        bytes += result.bytes;
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.SetLabel(std::string(mode == kGrey     ? "grey"
                               : mode == kColour ? "colour"
                                                 : "15-bit") +
                   (bandRows ? ", bands of 512 rows" : ", whole page"));
}

} // namespace

BENCHMARK(BM_PrintFilm)
    ->ArgsProduct({{kGrey, kColour, kBits15}, {0, 512}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
