#include "HostImage.h"

#include <png.h>

#include <cctype>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>

namespace {

constexpr int kMaxSide = 1 << 16;

// The refusal of an image beyond kHostImageMaxDecodedBytes, in one wording.
std::string tooLarge(uint64_t width, uint64_t height, uint64_t bytes) {
    return "image of " + std::to_string(width) + "x" + std::to_string(height) + " pixels (" +
           std::to_string(bytes >> 20) + " MiB decoded) is too large: the limit is " +
           std::to_string(kHostImageMaxDecodedBytes >> 20) + " MiB";
}

struct FileCloser {
    void operator()(FILE* f) const {
        if (f)
            std::fclose(f);
    }
};
using File = std::unique_ptr<FILE, FileCloser>;

struct PngHeader {
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colourType = 0;
};

// libpng reports errors by longjmp: this function holds nothing that needs
// a destructor between setjmp and the reads.
bool readPngRows(FILE* file, PngHeader* header, std::vector<png_byte>* pixels, size_t* rowBytes,
                 char* message, size_t messageSize) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    png_bytep* volatile rows = nullptr; // read after a longjmp
    if (setjmp(png_jmpbuf(png))) {
        std::snprintf(message, messageSize, "not a readable PNG file");
        if (rows)
            png_free(png, rows);
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_set_user_limits(png, kMaxSide, kMaxSide);
    png_read_info(png, info);
    png_set_expand(png); // palette to RGB, low grey depths to 8 bits, tRNS to alpha
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    header->width = png_get_image_width(png, info);
    header->height = png_get_image_height(png, info);
    header->bitDepth = png_get_bit_depth(png, info);
    header->colourType = png_get_color_type(png, info);
    *rowBytes = png_get_rowbytes(png, info);
    if (uint64_t(*rowBytes) * header->height > kHostImageMaxDecodedBytes) {
        std::snprintf(
            message, messageSize, "%s",
            tooLarge(header->width, header->height, uint64_t(*rowBytes) * header->height).c_str());
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    try {
        pixels->resize(*rowBytes * header->height);
    } catch (const std::bad_alloc&) {
        std::snprintf(message, messageSize, "not enough memory for the image");
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    rows = static_cast<png_bytep*>(png_malloc(png, sizeof(png_bytep) * header->height));
    for (png_uint_32 y = 0; y < header->height; ++y)
        rows[y] = pixels->data() + *rowBytes * y;
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    png_free(png, rows);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

bool loadPng(FILE* file, HostImage& image, std::string& error) {
    PngHeader header;
    std::vector<png_byte> pixels;
    size_t rowBytes = 0;
    char message[160] = "out of memory";
    if (!readPngRows(file, &header, &pixels, &rowBytes, message, sizeof message)) {
        error = message;
        return false;
    }
    int inChannels = 0;
    switch (header.colourType) {
    case PNG_COLOR_TYPE_GRAY:
        inChannels = 1;
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        inChannels = 2;
        break;
    case PNG_COLOR_TYPE_RGB:
        inChannels = 3;
        break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        inChannels = 4;
        break;
    default:
        error = "unsupported PNG colour type";
        return false;
    }
    bool alpha = inChannels == 2 || inChannels == 4;
    const size_t pixelCount = static_cast<size_t>(header.width) * header.height;
    image.width = static_cast<int>(header.width);
    image.height = static_cast<int>(header.height);
    image.channels = alpha ? inChannels - 1 : inChannels;
    image.bits = header.bitDepth == 16 ? 16 : 8;
    const uint32_t maxValue = image.bits == 16 ? 65535 : 255;
    const int bytes = image.bits == 16 ? 2 : 1;
    try {
        image.samples.resize(pixelCount * image.channels);
    } catch (const std::bad_alloc&) {
        error = "not enough memory for the image";
        return false;
    }
    size_t out = 0;
    for (int y = 0; y < image.height; ++y) {
        const png_byte* row = pixels.data() + rowBytes * y;
        for (int x = 0; x < image.width; ++x) {
            uint32_t value[4];
            for (int c = 0; c < inChannels; ++c) {
                const png_byte* p = row + (static_cast<size_t>(x) * inChannels + c) * bytes;
                value[c] = bytes == 2 ? (p[0] << 8 | p[1]) : p[0];
            }
            uint32_t a = alpha ? value[inChannels - 1] : maxValue;
            for (int c = 0; c < image.channels; ++c) {
                // Over white: v * a + max * (max - a), rounded.
                uint64_t v = static_cast<uint64_t>(value[c]) * a +
                             static_cast<uint64_t>(maxValue) * (maxValue - a);
                image.samples[out++] = static_cast<uint16_t>((v + maxValue / 2) / maxValue);
            }
        }
    }
    return true;
}

// PNM tokens: numbers separated by blanks and '#' comments.
bool pnmNumber(FILE* file, long& value) {
    int c = std::fgetc(file);
    for (;;) {
        while (c != EOF && std::isspace(c))
            c = std::fgetc(file);
        if (c != '#')
            break;
        while (c != EOF && c != '\n')
            c = std::fgetc(file);
    }
    if (c == EOF || !std::isdigit(c))
        return false;
    value = 0;
    while (c != EOF && std::isdigit(c)) {
        value = value * 10 + (c - '0');
        if (value > 1000000000L)
            return false;
        c = std::fgetc(file);
    }
    // The single blank after the header belongs to the header.
    if (c != EOF && !std::isspace(c))
        std::ungetc(c, file);
    return true;
}

bool loadPnm(FILE* file, char kind, HostImage& image, std::string& error) {
    long width = 0, height = 0, maxValue = 0;
    if (!pnmNumber(file, width) || !pnmNumber(file, height) || !pnmNumber(file, maxValue)) {
        error = "bad PNM header";
        return false;
    }
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide || maxValue < 1 ||
        maxValue > 65535) {
        error = "PNM size or maximum value out of range";
        return false;
    }
    bool binary = kind == '5' || kind == '6';
    const int channels = (kind == '3' || kind == '6') ? 3 : 1;
    const uint64_t count64 = uint64_t(width) * uint64_t(height) * channels;
    // The samples must be in the file: each takes one or two bytes in binary
    // form and at least two (digit and blank) in text form, the last one.
    const uint64_t needed = binary ? count64 * (maxValue > 255 ? 2 : 1) : count64 * 2 - 1;
    long here = std::ftell(file);
    if (here < 0 || std::fseek(file, 0, SEEK_END) != 0) {
        error = "cannot read the PNM data";
        return false;
    }
    long end = std::ftell(file);
    if (end < here || std::fseek(file, here, SEEK_SET) != 0) {
        error = "cannot read the PNM data";
        return false;
    }
    if (uint64_t(end - here) < needed) {
        error = "PNM data ends early";
        return false;
    }
    const uint64_t decoded = count64 * (maxValue > 255 ? 2 : 1);
    if (decoded > kHostImageMaxDecodedBytes) {
        error = tooLarge(uint64_t(width), uint64_t(height), decoded);
        return false;
    }
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.channels = channels;
    image.bits = maxValue > 255 ? 16 : 8;
    const uint32_t target = image.bits == 16 ? 65535 : 255;
    size_t count = static_cast<size_t>(count64);
    try {
        image.samples.resize(count);
    } catch (const std::bad_alloc&) {
        error = "not enough memory for the image";
        return false;
    }
    for (size_t i = 0; i < count; ++i) {
        long v = 0;
        if (binary) {
            int hi = std::fgetc(file);
            int lo = maxValue > 255 ? std::fgetc(file) : 0;
            if (hi == EOF || lo == EOF) {
                error = "PNM data ends early";
                return false;
            }
            v = maxValue > 255 ? (hi << 8 | lo) : hi;
        } else if (!pnmNumber(file, v)) {
            error = "PNM data ends early";
            return false;
        }
        if (v > maxValue) {
            error = "PNM sample above its maximum value";
            return false;
        }
        image.samples[i] = static_cast<uint16_t>(
            (static_cast<uint64_t>(v) * target + static_cast<uint64_t>(maxValue) / 2) /
            static_cast<uint64_t>(maxValue));
    }
    return true;
}

} // namespace

bool LoadHostImage(const std::string& path, HostImage& image, std::string& error) {
    image = HostImage();
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        error = std::strerror(errno);
        return false;
    }
    unsigned char magic[8] = {0};
    size_t got = std::fread(magic, 1, sizeof magic, file.get());
    if (std::ferror(file.get())) {
        error = errno == EISDIR ? std::string("is a folder, not an image")
                                : std::string("cannot read: ") + std::strerror(errno);
        return false;
    }
    if (got == 8 && png_sig_cmp(magic, 0, 8) == 0) {
        std::rewind(file.get());
        return loadPng(file.get(), image, error);
    }
    if (got >= 2 && magic[0] == 'P' && std::strchr("2356", magic[1]) && magic[1]) {
        std::fseek(file.get(), 2, SEEK_SET);
        return loadPnm(file.get(), static_cast<char>(magic[1]), image, error);
    }
    error = "not a PNG, PGM or PPM file";
    return false;
}

bool WritePng8(const std::string& path, int width, int height, int channels,
               const std::vector<uint8_t>& samples, std::string& error) {
    if (width < 1 || height < 1 || (channels != 1 && channels != 3) ||
        samples.size() != static_cast<size_t>(width) * height * channels) {
        error = "bad image for PNG";
        return false;
    }
    png_image out;
    std::memset(&out, 0, sizeof out);
    out.version = PNG_IMAGE_VERSION;
    out.width = static_cast<png_uint_32>(width);
    out.height = static_cast<png_uint_32>(height);
    out.format = channels == 1 ? PNG_FORMAT_GRAY : PNG_FORMAT_RGB;
    if (!png_image_write_to_file(&out, path.c_str(), 0, samples.data(), 0, nullptr)) {
        error = out.message[0] ? out.message : "cannot write PNG";
        png_image_free(&out);
        return false;
    }
    return true;
}
