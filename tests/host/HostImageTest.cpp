// Reading the host's input images: PNG and PNM forms, alpha over white,
// 16-bit samples, and clear errors for what cannot be read.
#include "HostImage.h"

#include <png.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

class HostImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "vximg-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string write(const std::string& name, const std::string& bytes) {
        std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::string writePng(const std::string& name, int w, int h, png_uint_32 format,
                         const std::vector<uint8_t>& data) {
        std::string path = dir + "/" + name;
        png_image image;
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        image.width = w;
        image.height = h;
        image.format = format;
        EXPECT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, data.data(), 0, nullptr));
        return path;
    }
    std::string dir;
};

} // namespace

TEST_F(HostImageTest, PnmFormsGiveTheirSamples) {
    struct Case {
        const char* name;
        std::string bytes;
        int channels, bits;
        std::vector<uint16_t> samples;
    };
    const Case cases[] = {
        {"binary grey", std::string("P5\n# comment\n2 1\n255\n") + '\x00' + '\xff', 1, 8, {0, 255}},
        {"text grey", "P2 2 1 15\n0 15\n", 1, 8, {0, 255}},
        {"binary 16-bit grey", std::string("P5 1 1 65535\n") + '\x12' + '\x34', 1, 16, {0x1234}},
        {"binary colour", std::string("P6 1 1 255\n") + "\x01\x02\x03", 3, 8, {1, 2, 3}},
        {"text colour 12-bit", "P3 1 1 4095\n4095 0 2048\n", 3, 16, {65535, 0, 32776}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HostImage image;
        std::string error;
        ASSERT_TRUE(LoadHostImage(write("x.pnm", c.bytes), image, error)) << error;
        EXPECT_EQ(image.channels, c.channels);
        EXPECT_EQ(image.bits, c.bits);
        EXPECT_EQ(image.samples, c.samples);
    }
}

TEST_F(HostImageTest, PngAlphaIsCompositedOnWhite) {
    std::string path = writePng("a.png", 2, 1, PNG_FORMAT_RGBA, {10, 20, 30, 255, 0, 0, 0, 0});
    HostImage image;
    std::string error;
    ASSERT_TRUE(LoadHostImage(path, image, error)) << error;
    EXPECT_EQ(image.channels, 3);
    EXPECT_EQ(image.samples, (std::vector<uint16_t>{10, 20, 30, 255, 255, 255}));

    path = writePng("ga.png", 1, 1, PNG_FORMAT_GA, {0, 128});
    ASSERT_TRUE(LoadHostImage(path, image, error)) << error;
    EXPECT_EQ(image.channels, 1);
    EXPECT_EQ(image.samples, (std::vector<uint16_t>{127}));
}

TEST_F(HostImageTest, SixteenBitPngKeepsItsSamples) {
    // Written with the classic interface: 16-bit grey, big-endian samples.
    std::string path = dir + "/g16.png";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, 2, 1, 16, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_byte row[4] = {0x12, 0x34, 0xFF, 0xF0};
    png_write_row(png, row);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    HostImage image;
    std::string error;
    ASSERT_TRUE(LoadHostImage(path, image, error)) << error;
    EXPECT_EQ(image.bits, 16);
    EXPECT_EQ(image.samples, (std::vector<uint16_t>{0x1234, 0xFFF0}));
}

TEST_F(HostImageTest, UnreadableFilesGiveAReason) {
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"text", "hello world"},
        {"truncated PNM", "P5 4 4 255\n\x01\x02"},
        {"sample above maximum", "P2 1 1 10\n11\n"},
        {"zero size", "P5 0 4 255\n"},
        {"truncated PNG", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        HostImage image;
        std::string error;
        EXPECT_FALSE(LoadHostImage(write("bad", bytes), image, error));
        EXPECT_FALSE(error.empty());
    }
    HostImage image;
    std::string error;
    EXPECT_FALSE(LoadHostImage(dir + "/missing.png", image, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(LoadHostImage(dir, image, error));
    EXPECT_EQ(error, "is a folder, not an image");
}

TEST_F(HostImageTest, HugeClaimedSizesAreRefusedBeforeMemoryIsTaken) {
    // A few bytes of header claim gigabytes of pixels; once they were
    // allocated (and the program aborted) before the data was looked at.
    auto bigEndian = [](uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                           static_cast<char>(v >> 8), static_cast<char>(v)};
    };
    auto chunk = [&](const std::string& type, const std::string& data) {
        std::string body = type + data;
        uint32_t crc = 0xFFFFFFFFu; // the PNG chunk CRC
        for (unsigned char byte : body) {
            crc ^= byte;
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        crc ^= 0xFFFFFFFFu;
        return bigEndian(static_cast<uint32_t>(data.size())) + body +
               bigEndian(static_cast<uint32_t>(crc));
    };
    auto png = [&](uint32_t side) {
        std::string ihdr = bigEndian(side) + bigEndian(side) + std::string("\x10\x06\0\0\0", 5);
        return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) +
               chunk("IDAT", std::string("\x78\x9c\x03\0\0\0\0\x01", 8)) + chunk("IEND", "");
    };
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"PNG of 60000 x 60000 16-bit RGBA", png(60000), "too large"},
        // 2 GiB of rows in 68 bytes, within the side limit.
        {"PNG of 16384 x 16384 16-bit RGBA", png(16384), "too large: the limit is 256 MiB"},
        {"binary PGM of 65536 x 65536", "P5 65536 65536 65535\n" + std::string(10, '\0'),
         "ends early"},
        {"text PPM of 60000 x 60000", "P3 60000 60000 255\n1 2 3\n", "ends early"},
        // 288 MiB of 16-bit samples, all present (sparse file).
        {"binary PGM of 12288 x 12288 16-bit", "", "too large: the limit is 256 MiB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = write("huge", c.bytes);
        if (c.bytes.empty()) {
            std::ofstream(path, std::ios::binary) << "P5 12288 12288 65535\n";
            std::filesystem::resize_file(path, 21 + uint64_t(12288) * 12288 * 2);
        }
        HostImage image;
        std::string error;
        EXPECT_FALSE(LoadHostImage(path, image, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_TRUE(image.samples.empty());
    }
}

TEST_F(HostImageTest, WrittenPngReadsBack) {
    std::vector<uint8_t> samples = {0, 64, 128, 255, 1, 2};
    std::string path = dir + "/w.png", error;
    ASSERT_TRUE(WritePng8(path, 3, 2, 1, samples, error)) << error;
    HostImage image;
    ASSERT_TRUE(LoadHostImage(path, image, error)) << error;
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.samples, std::vector<uint16_t>(samples.begin(), samples.end()));
    EXPECT_FALSE(WritePng8(path, 3, 3, 1, samples, error));
}
