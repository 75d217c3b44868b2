// Reading the host's input images: PNG and PNM forms, alpha over white,
// 16-bit samples, and clear errors for what cannot be read; memory that
// grows with the data, not with what a header claims, and a print job
// that decodes each image when its page comes.
#include "HostImage.h"
#include "PrintSession.h"

#include "TestHome.h"

#include <png.h>

#include <gtest/gtest.h>

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>

// Every operator new of this program counts the bytes it holds, so a test
// can see the most memory an action took (libpng's own malloc aside).
namespace {

// Builds PNG and PNM files in a temporary folder, loads them with LoadHostImage and compares
// samples, sizes and error texts with values computed here. Well-formed PNGs come from libpng's
// writers or WritePng8; files whose headers claim too much are put together from bytes, with
// pngChunk supplying the checksums. The replaced operators new and delete all go through
// countedAllocation and countedRelease, which keep two shared counters. peakBytesOf reads these
// around an action, so tests can bound the memory of a refused image or of a print job.
std::atomic<size_t> g_liveBytes{0};
// Highest value of g_liveBytes since peakBytesOf last reset it. Both counters are
// constant-initialised, so allocations made by static initialisers before main already find them
// ready.
std::atomic<size_t> g_peakBytes{0};

// Counts the block's usable size, not the size asked for, because the release has just the pointer
// and must subtract the same amount.
void* countedAllocation(size_t size) {
    // malloc(0) may return null, which operator new would take for a failure, so an empty request
    // gets one byte.
    void* p = std::malloc(size ? size : 1);
    if (!p)
        return nullptr;
    // fetch_add returns the total from before, so the size is added once more to get the total
    // with this block.
    const size_t live = g_liveBytes.fetch_add(malloc_usable_size(p)) + malloc_usable_size(p);
    size_t peak = g_peakBytes.load();
    // A failed exchange puts the current peak into peak. The loop therefore ends when this thread
    // has stored its value or another has stored one at least as high.
    while (live > peak && !g_peakBytes.compare_exchange_weak(peak, live)) {
    }
    return p;
}

void countedRelease(void* p) noexcept {
    if (!p)
        return;
    // The size has to be read before free, while the block still exists.
    g_liveBytes.fetch_sub(malloc_usable_size(p));
    std::free(p);
}

// The most bytes held by operator new while `action` runs, over what was
// held when it started.
template <typename Action> size_t peakBytesOf(Action action) {
    const size_t before = g_liveBytes.load();
    // The peak starts at the present level and can just grow during the action, so the difference
    // is not negative; an action that allocates nothing gives 0. Calls must not be nested, since
    // the inner one would reset the outer one's peak.
    g_peakBytes.store(before);
    action();
    return g_peakBytes.load() - before;
}

} // namespace

// The blocks come from malloc, so the forms of delete below must be replaced along with this one;
// otherwise a block could be released without being subtracted.
void* operator new(size_t size) {
    if (void* p = countedAllocation(size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size) {
    return operator new(size);
}
// Reports failure by the null that countedAllocation returns, where the plain form throws.
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    return countedAllocation(size);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    return countedAllocation(size);
}
void operator delete(void* p) noexcept {
    countedRelease(p);
}
void operator delete[](void* p) noexcept {
    countedRelease(p);
}
// The size passed in is the one asked for, not the one counted, and is therefore ignored.
void operator delete(void* p, size_t) noexcept {
    countedRelease(p);
}
void operator delete[](void* p, size_t) noexcept {
    countedRelease(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    countedRelease(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    countedRelease(p);
}

namespace {

// Every sample as a value of 0..255 or 0..65535, whatever its storage.
std::vector<uint16_t> samplesOf(const HostImage& image) {
    // The order is row by row with the channels of a pixel together. An 8-bit 255 stays 255 here,
    // so callers check bits separately where the depth matters.
    std::vector<uint16_t> values;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            for (int c = 0; c < image.channels; ++c)
                values.push_back(image.at(x, y, c));
    return values;
}

// PNG stores its integers with the highest byte first: 16000 becomes 00 00 3E 80. The braces make
// a string of exactly four characters, zero bytes included.
std::string bigEndian(uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 8), static_cast<char>(v)};
}

// A PNG chunk with its CRC (or a wrong one).
std::string pngChunk(const std::string& type, const std::string& data, bool rightCrc = true) {
    // The checksum covers the type and the data but not the length field, and the length counts
    // the data alone.
    std::string body = type + data;
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : body) {
        crc ^= byte;
        // Works through the byte bit by bit. The subtraction gives a mask of all ones when the
        // lowest bit is set and zero otherwise, so the polynomial is applied just when it is due.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    crc ^= 0xFFFFFFFFu;
    return bigEndian(static_cast<uint32_t>(data.size())) + body +
           bigEndian(static_cast<uint32_t>(rightCrc ? crc : ~crc));
}

class HostImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "vximg-XXXXXX").string();
        // mkdtemp writes the final name into pattern itself, so dir is taken from it afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string write(const std::string& name, const std::string& bytes) {
        std::string path = dir + "/" + name;
        // The temporary stream is closed at the end of the statement, so the file is complete when
        // its path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::string writePng(const std::string& name, int w, int h, png_uint_32 format,
                         const std::vector<uint8_t>& data) {
        std::string path = dir + "/" + name;
        png_image image;
        // The simplified interface expects a cleared structure with its version set. In the write
        // call, the stride of 0 stands for rows packed without gaps.
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        image.width = w;
        image.height = h;
        image.format = format;
        EXPECT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, data.data(), 0, nullptr));
        return path;
    }
    // Any PNG form through libpng's classic writer: rows as stored.
    std::string writeClassicPng(const std::string& name, int w, int h, int depth, int colourType,
                                bool interlaced, const std::vector<std::vector<png_byte>>& rows) {
        std::string path = dir + "/" + name;
        FILE* f = std::fopen(path.c_str(), "wb");
        // This function returns a value, so the fatal ASSERT form cannot be used here.
        EXPECT_NE(f, nullptr);
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_init_io(png, f);
        png_set_IHDR(png, info, w, h, depth, colourType,
                     interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        // The pointers refer to the caller's rows, which must stay in place until png_write_image
        // is done. That call also makes the passes of an interlaced image, so the rows are given
        // whole in both cases.
        std::vector<png_bytep> pointers;
        for (const auto& row : rows)
            pointers.push_back(const_cast<png_bytep>(row.data()));
        png_write_image(png, pointers.data());
        png_write_end(png, nullptr);
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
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
    // A maximum up to 255 is scaled to 0..255, a larger one to 0..65535. In the 12-bit case 2048
    // gives (2048 * 65535 + 2047) / 4095 = 32776. The zero byte is added as a character since a
    // literal would end at it.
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
        EXPECT_EQ(samplesOf(image), c.samples);
    }
}

TEST_F(HostImageTest, PngAlphaIsCompositedOnWhite) {
    // The opaque pixel keeps its colour; the fully transparent black one turns white. The alpha
    // channel is gone from the result.
    std::string path = writePng("a.png", 2, 1, PNG_FORMAT_RGBA, {10, 20, 30, 255, 0, 0, 0, 0});
    HostImage image;
    std::string error;
    ASSERT_TRUE(LoadHostImage(path, image, error)) << error;
    EXPECT_EQ(image.channels, 3);
    EXPECT_EQ(samplesOf(image), (std::vector<uint16_t>{10, 20, 30, 255, 255, 255}));

    // Black at alpha 128 lets 255 - 128 = 127 parts of the white through. The same image object is
    // loaded again, so the three-channel contents from before must be replaced.
    path = writePng("ga.png", 1, 1, PNG_FORMAT_GA, {0, 128});
    ASSERT_TRUE(LoadHostImage(path, image, error)) << error;
    EXPECT_EQ(image.channels, 1);
    EXPECT_EQ(samplesOf(image), (std::vector<uint16_t>{127}));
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
    // These samples show a detour through 8 bits: 0x1234 would come back as 0x1212 and 0xFFF0 as
    // 0xFFFF.
    png_byte row[4] = {0x12, 0x34, 0xFF, 0xF0};
    png_write_row(png, row);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    HostImage image;
    std::string error;
    ASSERT_TRUE(LoadHostImage(path, image, error)) << error;
    EXPECT_EQ(image.bits, 16);
    EXPECT_EQ(samplesOf(image), (std::vector<uint16_t>{0x1234, 0xFFF0}));
}

TEST_F(HostImageTest, UnreadableFilesGiveAReason) {
    // The truncated PNG is given with its length, 16, because the chunk length inside it contains
    // zero bytes. It stops right after the chunk's type.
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
    // On Linux a folder can be opened for reading and fails later, at the read, so it gets a
    // message of its own.
    EXPECT_FALSE(LoadHostImage(dir, image, error));
    EXPECT_EQ(error, "is a folder, not an image");
}

TEST_F(HostImageTest, HugeClaimedSizesAreRefusedBeforeMemoryIsTaken) {
    // A few bytes of header claim gigabytes of pixels; once they were
    // allocated (and the program aborted) before the data was looked at.
    auto chunk = [](const std::string& type, const std::string& data) {
        return pngChunk(type, data);
    };
    // Makes a complete PNG whose checksums are right, so that the claimed size is what the loader
    // has to object to, not a damaged chunk.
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
    // The 65536 x 65536 PGM claims 8 GiB but is reported as ending early: for PNM the missing data
    // is noticed ahead of the size limit. The last case has its data in full, so there the limit
    // itself must answer.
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
        // An empty string marks the case that is built on disk instead of in memory.
        if (c.bytes.empty()) {
            std::ofstream(path, std::ios::binary) << "P5 12288 12288 65535\n";
            // The header line is 21 bytes long; the rest, two bytes a sample, is added as zeros
            // without being written out.
            std::filesystem::resize_file(path, 21 + uint64_t(12288) * 12288 * 2);
        }
        HostImage image;
        std::string error;
        EXPECT_FALSE(LoadHostImage(path, image, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(image.sampleCount(), 0u);
    }
}

TEST_F(HostImageTest, WrittenPngReadsBack) {
    std::vector<uint8_t> samples = {0, 64, 128, 255, 1, 2};
    std::string path = dir + "/w.png", error;
    ASSERT_TRUE(WritePng8(path, 3, 2, 1, samples, error)) << error;
    HostImage image;
    ASSERT_TRUE(LoadHostImage(path, image, error)) << error;
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(samplesOf(image), std::vector<uint16_t>(samples.begin(), samples.end()));
    // 3 x 3 grey pixels need nine samples and there are six, so the writer must refuse them
    // instead of reading on.
    EXPECT_FALSE(WritePng8(path, 3, 3, 1, samples, error));
}

TEST_F(HostImageTest, BinaryPnmGivesItsSamplesAtEveryWidthAndMaximum) {
    // Widths that leave odd bytes at row ends; maxima at both ends of each
    // sample size; and images that cross the reader's blocks.
    struct Case {
        char kind;
        int width, height;
        uint32_t maxValue;
    };
    // Two kinds, eight maxima and five widths give 80 small images, to which three large ones are
    // added.
    std::vector<Case> cases;
    for (char kind : {'5', '6'})
        for (uint32_t maxValue : {1u, 100u, 254u, 255u, 256u, 4095u, 65534u, 65535u})
            for (int width : {1, 2, 3, 7, 33})
                cases.push_back({kind, width, 3, maxValue});
    cases.push_back({'6', 700, 600, 254}); // 1.26 M samples in 1 MiB blocks
    cases.push_back({'5', 1100, 1000, 65535});
    cases.push_back({'5', 1031, 1003, 300});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("P") + c.kind + " " + std::to_string(c.width) + "x" +
                     std::to_string(c.height) + " max " + std::to_string(c.maxValue));
        const int channels = c.kind == '6' ? 3 : 1;
        // The maximum decides the storage: 255 still takes one byte a sample, 256 already two.
        const bool sixteen = c.maxValue > 255;
        const size_t count = size_t(c.width) * c.height * channels;
        std::string bytes = std::string("P") + c.kind + "\n" + std::to_string(c.width) + " " +
                            std::to_string(c.height) + "\n" + std::to_string(c.maxValue) + "\n";
        std::vector<uint16_t> expected(count);
        const uint32_t target = sixteen ? 65535 : 255;
        for (size_t i = 0; i < count; ++i) {
            // Every value up to the maximum, the maximum itself at the end.
            const uint32_t v = i + 1 == count ? c.maxValue : (i * 7919 + i / 13) % (c.maxValue + 1);
            // Two-byte samples have their high byte first.
            if (sixteen)
                bytes += static_cast<char>(v >> 8);
            bytes += static_cast<char>(v);
            // Half the maximum is added before the division so that the result is rounded to the
            // nearest value: 50 of 100 becomes (50 * 255 + 50) / 100 = 128.
            expected[i] =
                static_cast<uint16_t>((uint64_t(v) * target + c.maxValue / 2) / c.maxValue);
        }
        HostImage image;
        std::string error;
        ASSERT_TRUE(LoadHostImage(write("x.pnm", bytes), image, error)) << error;
        ASSERT_EQ(image.width, c.width);
        ASSERT_EQ(image.height, c.height);
        ASSERT_EQ(image.channels, channels);
        ASSERT_EQ(image.bits, sixteen ? 16 : 8);
        // An 8-bit image keeps one byte a sample.
        EXPECT_EQ(image.samples8.size(), sixteen ? 0 : count);
        // The samples are in one of the two vectors and the other stays empty.
        EXPECT_EQ(image.samples16.size(), sixteen ? count : 0);
        EXPECT_EQ(samplesOf(image), expected);
    }
}

TEST_F(HostImageTest, TextPnmGivesItsSamplesAcrossBlocks) {
    // 200 x 200 numbers of up to five digits with comments between them:
    // some 250 KB, several of the reader's blocks.
    for (uint32_t maxValue : {255u, 65535u, 7u}) {
        SCOPED_TRACE(maxValue);
        std::string bytes = "P2 200 200 " + std::to_string(maxValue) + "\n";
        std::vector<uint16_t> expected;
        const uint32_t target = maxValue > 255 ? 65535 : 255;
        for (uint32_t i = 0; i < 200 * 200; ++i) {
            // The multiplier scatters the values over the whole range, so numbers of different
            // lengths follow one another and block ends fall at varied places within them.
            const uint32_t v = (i * 40503u) % (maxValue + 1);
            // Separators alternate between a tab and two spaces, and at every 997th number there
            // is a comment, whose newline ends it.
            bytes += std::to_string(v) + (i % 997 == 0 ? " # note\n" : i % 2 ? "\t" : "  ");
            expected.push_back(
                static_cast<uint16_t>((uint64_t(v) * target + maxValue / 2) / maxValue));
        }
        HostImage image;
        std::string error;
        ASSERT_TRUE(LoadHostImage(write("t.pgm", bytes), image, error)) << error;
        EXPECT_EQ(samplesOf(image), expected);
    }
}

TEST_F(HostImageTest, FaultyPnmFilesGiveTheirReasons) {
    // A value above the maximum past the first block, in the last sample.
    std::string lateFault = "P5 1100 1000 200\n" + std::string(1100 * 1000 - 1, '\x05') + '\xc9';
    struct Case {
        std::string bytes;
        const char* reason;
        // The header check can also see from the file's length that data is missing. Three samples
        // cannot fit in the text "1 2", but "100 200" is long enough, so its missing third number
        // shows up during the full read.
        bool inHeader; // found by the header check too
    };
    // The P6 case needs 2 * 2 * 3 * 2 = 24 bytes and has 23. The strings with a given length, 13
    // and 14, contain zero bytes; their samples are 255 over a maximum of 254 and 4096 over 4095.
    const Case cases[] = {
        {"P5 2", "bad PNM header", true},
        {"P5 2 2 0\n", "PNM size or maximum value out of range", true},
        {"P5 2 2 65536\n", "PNM size or maximum value out of range", true},
        {"P5 70000 1 255\n", "PNM size or maximum value out of range", true},
        {"P5 4 4 255\n\x01\x02", "PNM data ends early", true},
        {"P6 2 2 65535\n" + std::string(23, '\x01'), "PNM data ends early", true},
        {"P2 3 1 255\n1 2", "PNM data ends early", true},
        {"P2 3 1 255\n100 200", "PNM data ends early", false},
        {"P2 2 1 255\n1 x   ", "PNM data ends early", false},
        {"P2 1 1 255\n9999999999\n", "PNM data ends early", false},
        {"P2 1 1 10\n11\n", "PNM sample above its maximum value", false},
        // The value above the maximum comes before the data runs out.
        {"P2 3 1 10\n11 1  ", "PNM sample above its maximum value", false},
        {std::string("P5 2 1 254\n\x00\xff", 13), "PNM sample above its maximum value", false},
        {std::string("P5 1 1 4095\n\x10\x00", 14), "PNM sample above its maximum value", false},
        {lateFault, "PNM sample above its maximum value", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.substr(0, 24));
        HostImage image;
        std::string error, headerError;
        const std::string path = write("bad.pnm", c.bytes);
        EXPECT_FALSE(LoadHostImage(path, image, error));
        EXPECT_EQ(error, c.reason);
        EXPECT_EQ(image.sampleCount(), 0u);
        // A fault in the samples themselves must pass the header check and leave its error text
        // empty.
        EXPECT_EQ(CheckHostImageHeader(path, headerError), !c.inHeader);
        EXPECT_EQ(headerError, c.inHeader ? c.reason : "");
    }
}

TEST_F(HostImageTest, InterlacedPngReadsAsThePlainOne) {
    struct Case {
        const char* name;
        int depth, colourType, bytesPerPixel;
    };
    const Case cases[] = {
        {"8-bit RGB", 8, PNG_COLOR_TYPE_RGB, 3},
        {"16-bit grey and alpha", 16, PNG_COLOR_TYPE_GRAY_ALPHA, 4},
        {"8-bit RGBA", 8, PNG_COLOR_TYPE_RGB_ALPHA, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Interlacing works on blocks of 8 x 8 pixels; at 13 x 7 the blocks at the right and
        // bottom are incomplete, so some passes have short rows.
        std::vector<std::vector<png_byte>> rows(7, std::vector<png_byte>(13 * c.bytesPerPixel));
        for (size_t y = 0; y < rows.size(); ++y)
            for (size_t i = 0; i < rows[y].size(); ++i)
                rows[y][i] = static_cast<png_byte>(y * 31 + i * 7);
        HostImage plain, interlaced;
        std::string error;
        ASSERT_TRUE(LoadHostImage(
            writeClassicPng("p.png", 13, 7, c.depth, c.colourType, false, rows), plain, error))
            << error;
        ASSERT_TRUE(LoadHostImage(
            writeClassicPng("i.png", 13, 7, c.depth, c.colourType, true, rows), interlaced, error))
            << error;
        EXPECT_EQ(interlaced.bits, plain.bits);
        EXPECT_EQ(interlaced.channels, plain.channels);
        EXPECT_EQ(samplesOf(interlaced), samplesOf(plain));
        // Two empty images would compare equal above, so the number of samples is checked as well.
        EXPECT_EQ(plain.sampleCount(), size_t(13 * 7 * plain.channels));
    }
}

TEST_F(HostImageTest, ShortPngClaimingAHugeImageTakesNoMemoryForIt) {
    // 150 bytes or so claiming 244 MiB of 8-bit samples, within the limit:
    // once the loader took the claimed size before libpng found no data.
    auto png = [](uint32_t side, int colourType, bool interlaced) {
        std::string ihdr = bigEndian(side) + bigEndian(side) + '\x08' +
                           static_cast<char>(colourType) + std::string("\0\0", 2) +
                           static_cast<char>(interlaced ? 1 : 0);
        return std::string("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr) +
               pngChunk("tEXt", std::string("Comment\0", 8) + std::string(80, 'x')) +
               pngChunk("IDAT", std::string("\x78\x9c\x03\0\0\0\0\x01", 8)) + pngChunk("IEND", "");
    };
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The claims are 256,000,000 and 243,000,000 bytes, both below the limit of 256 MiB, so the
    // size check alone does not turn these files away.
    const Case cases[] = {
        {"16000 x 16000 grey", png(16000, PNG_COLOR_TYPE_GRAY, false)},
        {"9000 x 9000 RGB", png(9000, PNG_COLOR_TYPE_RGB, false)},
        {"9000 x 9000 RGB interlaced", png(9000, PNG_COLOR_TYPE_RGB, true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = write("claim.png", c.bytes);
        HostImage image;
        std::string error;
        // The load is checked inside the action, and path and image exist before it, so the peak
        // is mainly the loader's own allocation.
        const size_t peak = peakBytesOf([&] { EXPECT_FALSE(LoadHostImage(path, image, error)); });
        // rfind with position 0 looks at the start of the text alone, which makes this a prefix
        // test.
        EXPECT_EQ(error.rfind("not a readable PNG file: ", 0), 0u) << error;
        EXPECT_LT(peak, size_t(4) << 20);
        EXPECT_EQ(image.sampleCount(), 0u);
        std::string headerError;
        // The header is valid and within the limit, so the header check accepts the file that the
        // full load refuses.
        EXPECT_TRUE(CheckHostImageHeader(path, headerError)) << headerError;
    }
}

TEST_F(HostImageTest, LibpngReasonEndsTheMessageAndNothingIsPrinted) {
    std::vector<std::vector<png_byte>> rows(40, std::vector<png_byte>(40 * 3));
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t i = 0; i < rows[y].size(); ++i)
            rows[y][i] = static_cast<png_byte>((y * 131 + i * 17) ^ (i >> 3));
    std::ifstream in(writeClassicPng("good.png", 40, 40, 8, PNG_COLOR_TYPE_RGB, false, rows),
                     std::ios::binary);
    const std::string good((std::istreambuf_iterator<char>(in)), {});
    // The chunks after the signature and IHDR (8 + 25 bytes).
    const std::string head = good.substr(0, 33), rest = good.substr(33);
    std::string badCrc = good;
    // find gives the place of the chunk's type. The four bytes before it are the length of its
    // data, highest byte first, which the loop below gathers.
    const size_t idat = good.find("IDAT");
    size_t idatLength = 0;
    for (size_t i = idat - 4; i < idat; ++i)
        idatLength = idatLength << 8 | static_cast<unsigned char>(good[i]);
    // Skips the four type bytes and the data: with 100 bytes of data the CRC begins at idat + 104.
    // One flipped bit is enough to make it wrong.
    badCrc[idat + 4 + idatLength] ^= 0x01; // the chunk's CRC
    struct Case {
        const char* name;
        std::string bytes;
        const char* message; // empty: loads
    };
    const Case cases[] = {
        {"data cut short", good.substr(0, good.size() / 2), "not a readable PNG file: "},
        {"IDAT CRC wrong", badCrc, "not a readable PNG file: IDAT: CRC error"},
        // libpng warns of an ancillary chunk's wrong CRC and drops the chunk.
        {"tEXt CRC wrong", head + pngChunk("tEXt", std::string("Title\0x", 7), false) + rest, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = write("m.png", c.bytes);
        HostImage image;
        std::string error;
        // libpng's default handlers print to stderr, so captured text would mean that the loader
        // left them in place. The result is kept in loaded and checked after the capture has
        // ended.
        testing::internal::CaptureStderr();
        const bool loaded = LoadHostImage(path, image, error);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        if (!*c.message) {
            EXPECT_TRUE(loaded) << error;
            continue;
        }
        EXPECT_FALSE(loaded);
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
        // libpng's reason follows the loader's own words.
        EXPECT_GT(error.size(), std::strlen("not a readable PNG file: ")) << error;
    }
}

TEST_F(HostImageTest, EachImageIsDecodedWhenItsPageIsPrinted) {
    TestHome home;
    // 1000 x 1000 RGB: 3 MB of 8-bit samples.
    std::string bytes = "P6 1000 1000 255\n";
    // i / 3000 is the row number, as a row has 3000 bytes, so successive rows differ.
    for (size_t i = 0; i < 1000 * 1000 * 3; ++i)
        bytes += static_cast<char>(i * 13 + i / 3000);
    const std::string image = write("page.ppm", bytes);
    auto job = [&](size_t pages) {
        PrintOptions options;
        // The same path is used for all pages, yet each page counts as an image of its own to be
        // decoded.
        options.images.assign(pages, image);
        options.output = dir + "/job.tsr";
        options.features["PaperSize"] = "8x10in";
        // At 20 dots an inch an 8 x 10 inch page is 160 x 200 pixels, small beside the 3 MB
        // source, so the decoded image weighs most in the peak.
        options.dpi = 20;
        PrintResult result;
        std::string error;
        const size_t peak =
            peakBytesOf([&] { EXPECT_TRUE(RunPrintJob(options, result, error)) << error; });
        EXPECT_EQ(result.pages, static_cast<int>(pages));
        return peak;
    };
    job(1); // first use installs the printer's files
    const size_t onePage = job(1), threePages = job(3);
    // A job holds one decoded image at a time: three pages take what one
    // does, not three images' worth.
    EXPECT_LT(threePages, onePage + 1500000) << onePage;
}
