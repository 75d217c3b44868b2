// Scaled images printed through vxprint and read back with vxtessera: for
// every magnification type in the grey, colour and 15-bit page modes, whole
// and banded, the page holds exactly what the resampling op that the
// framework picks (MMX for 3 bytes a pixel, fixed point for the 15-bit
// values) makes of the image, and a banded page equals the whole one.
#include "HostImage.h"
#include "ResampleReference.h"
#include "ShellHelpers.h"
#include "TesseraReader.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
namespace R = ResampleReference;
using U8 = unsigned char;

namespace {

constexpr int kPageWidth = 96, kPageHeight = 120; // 8x10in at 12 dpi
constexpr int kLeft = 5, kTop = 7, kRight = 90, kBottom = 100;

int run(const std::string& command) {
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void unpack555(int v, U8 out[3]) {
    out[0] = static_cast<U8>((v >> 7) & 0xF8);
    out[1] = static_cast<U8>((v >> 2) & 0xF8);
    out[2] = static_cast<U8>((v << 3) & 0xFF);
}
int pack555(const U8 b[3]) {
    return (b[0] >> 3) << 10 | (b[1] >> 3) << 5 | (b[2] >> 3);
}

enum class Mode { Grey, Colour, Bits15 };

// The expected page: background, and the scaled image in its rectangle,
// as the page's data blocks carry it (1, 3 or 2 bytes a pixel).
std::vector<uint8_t> expectedPage(const HostImage& image, Mode mode, int magnification) {
    const int w = kRight - kLeft, h = kBottom - kTop;
    const int bytes = mode == Mode::Grey ? 1 : mode == Mode::Colour ? 3 : 2;
    std::vector<uint8_t> page(static_cast<size_t>(kPageWidth) * kPageHeight * bytes);
    auto put = [&](int x, int y, const uint8_t* value) {
        std::copy(value, value + bytes,
                  page.begin() + (static_cast<size_t>(y) * kPageWidth + x) * bytes);
    };
    // Backgrounds: black grey pages, white colour pages, 4095 in 15 bits.
    const uint8_t white[3] = {0xFF, 0xFF, 0xFF}, level4095[2] = {0xFF, 0x0F};
    for (int y = 0; y < kPageHeight; ++y)
        for (int x = 0; x < kPageWidth; ++x)
            if (mode != Mode::Grey)
                put(x, y, mode == Mode::Colour ? white : level4095);

    if (mode == Mode::Bits15) {
        // The host codes each 8-bit grey sample as a 12-bit level in the
        // source's bytes; the bridge packs it back into one 16-bit value.
        RefImage<short> levels(image.width, image.height, 1);
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                const int s = image.at(x, y, 0);
                levels(x, y, 0) = static_cast<short>(s << 4 | s >> 4);
            }
        RefImage<short> out =
            magnification == 0   ? R::fixedBilinear<short>(levels, w, h, -32768, 32767)
            : magnification == 1 ? R::fixedBicubic<short>(levels, w, h, -32768, 32767)
                                 : R::nearest(levels, w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int v = std::clamp<int>(out(x, y, 0), 0, 4095);
                U8 b[3];
                unpack555(v, b);
                const int sent = pack555(b);
                const uint8_t le[2] = {static_cast<uint8_t>(sent), static_cast<uint8_t>(sent >> 8)};
                put(kLeft + x, kTop + y, le);
            }
        return page;
    }
    // Sources are B,G,R (a grey one through its table): three equal or
    // reversed bands, resampled by the MMX op.
    RefImage<U8> source(image.width, image.height, 3);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            for (int c = 0; c < 3; ++c)
                source(x, y, c) = static_cast<U8>(image.at(x, y, image.channels == 1 ? 0 : 2 - c));
    const RefImage<U8> out = magnification == 0   ? R::mmxBilinear(source, w, h)
                             : magnification == 1 ? R::mmxBicubic(source, w, h)
                                                  : R::nearest(source, w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t rgb[3] = {out(x, y, 2), out(x, y, 1), out(x, y, 0)};
            put(kLeft + x, kTop + y, rgb); // a grey page takes the first (all are equal)
        }
    return page;
}

} // namespace

TEST(VxPrintStretchTest, ScaledPagesMatchTheirOpWholeAndBanded) {
    std::string pattern = (fs::temp_directory_path() / "vxstretch-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern, home = dir / "home";
    const std::string inputs = std::string(E2E_DIR) + "/stretch_scaled/Inputs/";
    struct Case {
        const char* name;
        Mode mode;
        const char* image;
        std::vector<std::string> options;
    };
    const Case cases[] = {
        {"grey", Mode::Grey, "grey_13x11.png", {}},
        {"colour", Mode::Colour, "colour_11x9.png", {"--color"}},
        {"15-bit", Mode::Bits15, "grey_13x11.png", {"--15bpp"}},
    };
    const char* const types[] = {"BILINEAR", "CUBIC", "REPLICATE", "NONE"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HostImage image;
        std::string error;
        ASSERT_TRUE(LoadHostImage(inputs + c.image, image, error)) << error;
        // Install, then give the model colour support for the colour page.
        fs::remove_all(home);
        const std::string base = std::string(VXPRINT_PATH) + " --home " + quote(home.string()) +
                                 " --paper 8x10in --dpi 12 --place " + std::to_string(kLeft) + "," +
                                 std::to_string(kTop) + "," + std::to_string(kRight) + "," +
                                 std::to_string(kBottom);
        const std::string quiet =
            " >" + quote((dir / "out.txt").string()) + " 2>" + quote((dir / "err.txt").string());
        ASSERT_EQ(run(base + " " + quote(inputs + c.image) + " -o " +
                      quote((dir / "install.tsr").string()) + quiet),
                  0);
        if (c.mode == Mode::Colour) {
            const fs::path ini = home / "driver/3/VXdicom.ini";
            std::string text = readText(ini);
            text.replace(text.find("Color_Support=0"), 15, "Color_Support=1");
            std::ofstream(ini, std::ios::binary) << text;
        }
        for (int magnification = 0; magnification < 4; ++magnification) {
            SCOPED_TRACE(types[magnification]);
            const std::vector<uint8_t> want = expectedPage(image, c.mode, magnification);
            for (const char* bands : {"0", "7"}) {
                SCOPED_TRACE(std::string("band rows ") + bands);
                std::string command = base + " --set Magnification_Type=" + types[magnification];
                for (const auto& o : c.options)
                    command += " " + o;
                if (std::string(bands) != "0")
                    command += std::string(" --band-rows ") + bands;
                const fs::path spool = dir / "job.tsr";
                command += " " + quote(inputs + c.image) + " -o " + quote(spool.string()) + quiet;
                ASSERT_EQ(run(command), 0) << readText(dir / "err.txt");
                // No fallback and no imaging error reached the event log.
                EXPECT_EQ(readText(home / "eventlog/Application.log").find("Quorvex\twarning"),
                          std::string::npos);
                EXPECT_EQ(readText(home / "eventlog/Application.log").find("Quorvex\terror"),
                          std::string::npos);
                ASSERT_EQ(run(std::string(VXTESSERA_PATH) + " " + quote(spool.string()) + quiet), 0)
                    << readText(dir / "err.txt");
                std::ifstream in(spool, std::ios::binary);
                std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
                TesseraStream stream;
                ASSERT_TRUE(ReadTesseraStream(bytes, true, stream, error)) << error;
                ASSERT_EQ(stream.pages.size(), 1u);
                const TesseraPage& page = stream.pages[0];
                ASSERT_EQ(page.width, kPageWidth);
                ASSERT_EQ(page.height, kPageHeight);
                ASSERT_EQ(page.pixels.size(), want.size());
                size_t mismatches = 0, first = 0;
                for (size_t i = 0; i < want.size(); ++i)
                    if (page.pixels[i] != want[i] && mismatches++ == 0)
                        first = i;
                EXPECT_EQ(mismatches, 0u) << "first at byte " << first;
            }
        }
    }
    fs::remove_all(dir);
}
