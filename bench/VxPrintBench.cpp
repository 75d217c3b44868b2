// Printing one 35x43cm film at 300 dpi (4134 x 5079 pixels) through
// VXdicom_gdi, in grey, colour and 15-bit mode, whole and in bands of 512
// rows, beside each mode's floor measured in the same run: the least work
// any print of the page does (erase a page surface, turn its rows into the
// mode's rows, write them to a file). The rate is megabytes of spool output
// per second. And loading the page-size image beside a plain read of it.
//   build/bench/vxprint_bench [--benchmark_filter=...]
#include "HostImage.h"
#include "PrintSession.h"

#include <vxplatform/state.h>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <fstream>
#include <sstream>
#include <vector>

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

// How the page is drawn: by the plug-in's own stretch through the framework
// (the INI file as installed), or by the host's GDI StretchBlt, to which the
// plug-in passes the call with OEMStretchBlt=0.
enum Drawing { kPlugin = 0, kHostGdi = 1 };

void replaceInFile(const std::string& path, const std::string& from, const std::string& to) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    size_t at = s.find(from);
    if (at != std::string::npos)
        s.replace(at, from.size(), to);
    std::ofstream(path) << s;
}

void BM_PrintFilm(benchmark::State& state) {
    Mode mode = static_cast<Mode>(state.range(0));
    int bandRows = static_cast<int>(state.range(1));
    Drawing drawing = static_cast<Drawing>(state.range(2));
    std::string home =
        scratch().dir + "/home" + std::to_string(mode) + "-" + std::to_string(drawing);
    setenv("VXDICOM_HOME", home.c_str(), 1);
    std::string error;
    if (!std::filesystem::exists(home)) {
        InstallPrinterFiles("Tamro Film", error);
        std::string ini = home + "/driver/3/VXdicom.ini";
        if (mode == kColour)
            replaceInFile(ini, "Color_Support=0", "Color_Support=1");
        if (drawing == kHostGdi)
            replaceInFile(ini, "OEMStretchBlt=1", "OEMStretchBlt=0");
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
                   (bandRows ? ", bands of 512 rows" : ", whole page") +
                   (drawing == kPlugin ? ", plug-in stretch" : ", host GDI stretch"));
}

constexpr size_t kPageWidth = 4134, kPageRows = 5079;

// The mode's floor: a page-sized 24-bit buffer allocated once, erased with
// memset, converted row by row with a plain loop (grey: the exact integer
// sum; colour: the rows as they stand; 15-bit: PackRgb555 per pixel) and
// written to a file with one fwrite per row.
void BM_Floor(benchmark::State& state) {
    Mode mode = static_cast<Mode>(state.range(0));
    const size_t rowBytes = kPageWidth * 3;
    std::unique_ptr<uint8_t[]> page(new uint8_t[rowBytes * kPageRows]);
    std::unique_ptr<uint8_t[]> out(new uint8_t[rowBytes]);
    std::string path = scratch().dir + "/floor.bin";
    uint64_t bytes = 0;
    for (auto _ : state) {
        std::memset(page.get(), 0xFF, rowBytes * kPageRows);
        FILE* file = std::fopen(path.c_str(), "wb");
        if (!file) {
            state.SkipWithError("cannot open the floor's file");
            return;
        }
        for (size_t y = 0; y < kPageRows; ++y) {
            const uint8_t* p = page.get() + y * rowBytes;
            size_t n = 0;
            if (mode == kGrey) {
                for (size_t x = 0; x < kPageWidth; ++x, p += 3)
                    out[x] = static_cast<uint8_t>((299u * p[0] + 587u * p[1] + 114u * p[2]) / 1000u);
                n = std::fwrite(out.get(), 1, kPageWidth, file);
            } else if (mode == kColour) {
                n = std::fwrite(p, 1, rowBytes, file);
            } else {
                auto* words = reinterpret_cast<uint16_t*>(out.get());
                for (size_t x = 0; x < kPageWidth; ++x, p += 3)
                    words[x] = static_cast<uint16_t>(((p[0] >> 3) << 10) | ((p[1] >> 3) << 5) |
                                                     (p[2] >> 3));
                n = std::fwrite(out.get(), 1, kPageWidth * 2, file);
            }
            bytes += n;
        }
        std::fclose(file);
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.SetLabel(std::string(mode == kGrey     ? "grey"
                               : mode == kColour ? "colour"
                                                 : "15-bit") +
                   ", floor");
}

// The scaled page: a 2048 x 2048 image stretched by the plug-in to fill the
// whole film (each magnification type), beside the same page from an image
// of the page's own 4134 x 5079 pixels drawn 1:1 (magnification type -1).
// Raw PGM and PPM inputs keep the image loading small beside the print.
struct ScaledScratch {
    ScaledScratch() {
        write("/square.pgm", 2048, 2048, 1);
        write("/square.ppm", 2048, 2048, 3);
        write("/page.pgm", 4134, 5079, 1);
        write("/page.ppm", 4134, 5079, 3);
    }
    static void write(const std::string& name, int w, int h, int channels) {
        std::ofstream out(scratch().dir + name, std::ios::binary);
        out << (channels == 1 ? "P5 " : "P6 ") << w << " " << h << " 255\n";
        std::vector<char> row(static_cast<size_t>(w) * channels);
        for (int y = 0; y < h; ++y) {
            for (size_t i = 0; i < row.size(); ++i)
                row[i] = static_cast<char>((i * 255 / row.size()) ^ (y & 0x3F));
            out.write(row.data(), static_cast<std::streamsize>(row.size()));
        }
    }
};

void BM_ScaledFilm(benchmark::State& state) {
    static ScaledScratch inputs;
    const Mode mode = static_cast<Mode>(state.range(0));
    const int magnification = static_cast<int>(state.range(1));
    const int bandRows = static_cast<int>(state.range(2));
    const std::string home = scratch().dir + "/scaled" + std::to_string(mode);
    setenv("VXDICOM_HOME", home.c_str(), 1);
    std::string error;
    if (!std::filesystem::exists(home)) {
        InstallPrinterFiles("Tamro Film", error);
        if (mode == kColour)
            replaceInFile(home + "/driver/3/VXdicom.ini", "Color_Support=0", "Color_Support=1");
    }
    static const char* const types[] = {"BILINEAR", "CUBIC", "REPLICATE"};
    PrintOptions options;
    const bool unscaled = magnification < 0;
    options.images = {scratch().dir + (unscaled ? "/page" : "/square") +
                      (mode == kColour ? ".ppm" : ".pgm")};
    options.output = scratch().dir + "/scaled.tsr";
    options.features["PaperSize"] = "35x43cm";
    options.dpi = 300;
    options.bandRows = bandRows;
    options.placed = true;
    options.place = {0, 0, static_cast<LONG>(kPageWidth), static_cast<LONG>(kPageRows)};
    options.settings = {{"Magnification_Type", unscaled ? "BILINEAR" : types[magnification]}};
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
    state.SetLabel(
        std::string(mode == kGrey ? "grey" : "colour") +
        (unscaled ? ", page-size image 1:1" : std::string(", 2048x2048 ") + types[magnification]) +
        (bandRows ? ", bands of 512 rows" : ", whole page"));
}

// Loading the 1:1 page's 4134 x 5079 colour PPM (63 MB of samples) with
// LoadHostImage, beside a plain read(2) of the whole file into fresh memory
// of its size, the least any loader does. The file is in the page cache.
enum Load { kLoadHostImage = 0, kPlainRead = 1 };

void BM_LoadPageImage(benchmark::State& state) {
    static ScaledScratch inputs;
    const Load load = static_cast<Load>(state.range(0));
    const std::string path = scratch().dir + "/page.ppm";
    uint64_t bytes = 0;
    for (auto _ : state) {
        if (load == kLoadHostImage) {
            HostImage image;
            std::string error;
            if (!LoadHostImage(path, image, error)) {
                state.SkipWithError(error.c_str());
                return;
            }
            benchmark::DoNotOptimize(image.samples8.data());
        } else {
            const int fd = open(path.c_str(), O_RDONLY);
            struct stat info;
            if (fd < 0 || fstat(fd, &info) != 0) {
                state.SkipWithError("cannot open the page image");
                return;
            }
            const size_t size = static_cast<size_t>(info.st_size);
            std::unique_ptr<char[]> data(new char[size]);
            for (size_t done = 0; done < size;) {
                const ssize_t n = read(fd, data.get() + done, size - done);
                if (n <= 0)
                    break;
                done += static_cast<size_t>(n);
            }
            close(fd);
            benchmark::DoNotOptimize(data.get());
        }
        bytes += std::filesystem::file_size(path);
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.SetLabel(load == kLoadHostImage ? "LoadHostImage, 4134x5079 PPM"
                                          : "plain read, 4134x5079 PPM");
}

} // namespace

BENCHMARK(BM_LoadPageImage)
    ->Arg(kPlainRead)
    ->Arg(kLoadHostImage)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ScaledFilm)
    ->ArgsProduct({{kGrey, kColour}, {-1, 0, 1, 2}, {0, 512}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Floor)
    ->Arg(kGrey)
    ->Arg(kColour)
    ->Arg(kBits15)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_PrintFilm)
    ->ArgsProduct({{kGrey, kColour, kBits15}, {0, 512}, {kPlugin, kHostGdi}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
