#include "HostImage.h"

#include <png.h>

#include <sys/stat.h>

#include <algorithm>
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

// The file's size when it is a regular file, else 0 (unknown).
uint64_t regularFileSize(FILE* file) {
    struct stat info;
    if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0)
        return 0;
    return static_cast<uint64_t>(info.st_size);
}

// Grows a vector, reporting a failed allocation instead of throwing: the
// PNG reader calls it between setjmp and libpng's longjmp.
template <typename T> bool growTo(std::vector<T>& v, size_t size) {
    try {
        v.resize(size);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
}

template <typename T> bool reserveAtLeast(std::vector<T>& v, size_t size) {
    try {
        v.reserve(size);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
}

// ---- PNG

// Deflate gives back at most 1032 bytes per byte it reads (a 258-byte match
// in two bits); with some slack this bounds how many rows a file of a given
// size can hold, whatever its header claims.
constexpr uint64_t kDeflateMostBytesPerByte = 1032;
constexpr uint64_t kDeflateSlack = 1 << 16;

// The reader's state. It lives outside the function that calls setjmp, so
// nothing in that function needs to survive libpng's longjmp.
struct PngRead {
    HostImage* image = nullptr;
    bool headerOnly = false;
    uint64_t fileBytes = 0; // 0: unknown
    char reason[200] = "";  // libpng's last error
    char message[320] = "out of memory";
    int inChannels = 0;          // as libpng delivers them, alpha included
    size_t rowBytes = 0;         // one delivered row
    std::vector<png_byte> raw;   // a delivered row, or every row of an interlaced image
    std::vector<png_bytep> rows; // pointers into the rows of an interlaced image
};

// libpng's error text goes into the loader's message; nothing is printed.
void pngError(png_structp png, png_const_charp text) {
    auto* read = static_cast<PngRead*>(png_get_error_ptr(png));
    std::snprintf(read->reason, sizeof read->reason, "%s", text ? text : "");
    png_longjmp(png, 1);
}

// A warning leaves the image readable: the loader says nothing of it.
void pngWarning(png_structp, png_const_charp) {}

// One delivered row, alpha composited over white, into the image's samples.
template <typename Sample>
void convertPngRow(const png_byte* row, int width, int inChannels, int channels, Sample* out) {
    constexpr bool kSixteen = sizeof(Sample) == 2;
    constexpr uint32_t kMax = kSixteen ? 65535 : 255;
    if (inChannels == channels) {
        if constexpr (kSixteen) {
            const size_t count = static_cast<size_t>(width) * channels;
            for (size_t i = 0; i < count; ++i)
                out[i] = static_cast<Sample>(row[2 * i] << 8 | row[2 * i + 1]);
        } else {
            std::memcpy(out, row, static_cast<size_t>(width) * channels);
        }
        return;
    }
    for (int x = 0; x < width; ++x) {
        uint32_t value[4];
        for (int c = 0; c < inChannels; ++c) {
            const png_byte* p = row + (static_cast<size_t>(x) * inChannels + c) * sizeof(Sample);
            value[c] = kSixteen ? static_cast<uint32_t>(p[0] << 8 | p[1]) : p[0];
        }
        const uint32_t a = value[inChannels - 1];
        for (int c = 0; c < channels; ++c) {
            // Over white: v * a + max * (max - a), rounded.
            const uint64_t v = static_cast<uint64_t>(value[c]) * a + uint64_t(kMax) * (kMax - a);
            *out++ = static_cast<Sample>((v + kMax / 2) / kMax);
        }
    }
}

// Appends a delivered row to the image; false when memory runs out.
bool appendPngRow(PngRead* read, const png_byte* row) {
    HostImage& image = *read->image;
    const size_t rowSamples = static_cast<size_t>(image.width) * image.channels;
    if (image.bits == 16) {
        const size_t at = image.samples16.size();
        if (!growTo(image.samples16, at + rowSamples))
            return false;
        convertPngRow(row, image.width, read->inChannels, image.channels,
                      image.samples16.data() + at);
    } else {
        const size_t at = image.samples8.size();
        if (!growTo(image.samples8, at + rowSamples))
            return false;
        convertPngRow(row, image.width, read->inChannels, image.channels,
                      image.samples8.data() + at);
    }
    return true;
}

bool reserveSamples(HostImage& image, size_t count) {
    return image.bits == 16 ? reserveAtLeast(image.samples16, count)
                            : reserveAtLeast(image.samples8, count);
}

// libpng reports errors by longjmp: this function and the ones it calls
// hold nothing that needs a destructor; what they fill is in `read`.
bool readPng(FILE* file, PngRead* read) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, read, pngError, pngWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        std::snprintf(read->message, sizeof read->message, "not a readable PNG file%s%s",
                      read->reason[0] ? ": " : "", read->reason);
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_set_user_limits(png, kMaxSide, kMaxSide);
    png_read_info(png, info);
    // The stored form, before expansion: what the file's data must hold.
    const uint64_t storedPixelBits =
        uint64_t(png_get_bit_depth(png, info)) * png_get_channels(png, info);
    const bool interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    png_set_expand(png); // palette to RGB, low grey depths to 8 bits, tRNS to alpha
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    read->rowBytes = png_get_rowbytes(png, info);
    if (uint64_t(read->rowBytes) * height > kHostImageMaxDecodedBytes) {
        std::snprintf(read->message, sizeof read->message, "%s",
                      tooLarge(width, height, uint64_t(read->rowBytes) * height).c_str());
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    switch (png_get_color_type(png, info)) {
    case PNG_COLOR_TYPE_GRAY:
        read->inChannels = 1;
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        read->inChannels = 2;
        break;
    case PNG_COLOR_TYPE_RGB:
        read->inChannels = 3;
        break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        read->inChannels = 4;
        break;
    default:
        std::snprintf(read->message, sizeof read->message, "unsupported PNG colour type");
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    if (read->headerOnly) {
        png_destroy_read_struct(&png, &info, nullptr);
        return true;
    }
    HostImage& image = *read->image;
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.channels =
        read->inChannels == 2 || read->inChannels == 4 ? read->inChannels - 1 : read->inChannels;
    image.bits = bitDepth == 16 ? 16 : 8;
    const size_t rowSamples = static_cast<size_t>(width) * image.channels;

    // A file of n bytes holds the data of at most this many stored rows
    // (each with its filter byte), whatever its header claims.
    uint64_t rowsHeld = height;
    if (read->fileBytes) {
        const uint64_t streamBound = read->fileBytes * kDeflateMostBytesPerByte + kDeflateSlack;
        const uint64_t storedRowBytes = (uint64_t(width) * storedPixelBits + 7) / 8 + 1;
        rowsHeld = std::min<uint64_t>(height, streamBound / storedRowBytes + 1);
    }
    bool ok = true;
    if (!interlaced) {
        // Row by row: memory grows with the rows libpng delivers.
        ok = reserveSamples(image, static_cast<size_t>(rowsHeld) * rowSamples) &&
             growTo(read->raw, read->rowBytes);
        for (png_uint_32 y = 0; ok && y < height; ++y) {
            png_read_row(png, read->raw.data(), nullptr);
            ok = appendPngRow(read, read->raw.data());
        }
    } else {
        // The passes fill every row again, so all of them are needed at
        // once: refused when the file is too short to hold them.
        if (rowsHeld < height) {
            std::snprintf(read->message, sizeof read->message,
                          "not a readable PNG file: the file is too short for its image data");
            png_destroy_read_struct(&png, &info, nullptr);
            return false;
        }
        ok = growTo(read->raw, read->rowBytes * height) && growTo(read->rows, height);
        for (png_uint_32 y = 0; ok && y < height; ++y)
            read->rows[y] = read->raw.data() + read->rowBytes * y;
        if (ok)
            png_read_image(png, read->rows.data());
        ok = ok && reserveSamples(image, rowSamples * height);
        for (png_uint_32 y = 0; ok && y < height; ++y)
            ok = appendPngRow(read, read->rows[y]);
    }
    if (!ok) {
        std::snprintf(read->message, sizeof read->message, "not enough memory for the image");
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

bool loadPng(FILE* file, HostImage* image, std::string& error) {
    auto read = std::make_unique<PngRead>();
    read->image = image;
    read->headerOnly = image == nullptr;
    read->fileBytes = regularFileSize(file);
    if (!readPng(file, read.get())) {
        error = read->message;
        if (image)
            *image = HostImage();
        return false;
    }
    return true;
}

// ---- PGM and PPM

// The PNM reader's view of the file: bytes in blocks, and runs of samples
// read straight into their place.
class PnmReader {
public:
    explicit PnmReader(FILE* file) : m_file(file), m_block(new unsigned char[kBlockBytes]) {}

    int get() {
        if (m_at == m_end && !refill())
            return EOF;
        return m_block[m_at++];
    }
    // Gives back the byte get() just returned.
    void unget() { --m_at; }

    // Copies up to `count` bytes into `out`; fewer only at the file's end.
    size_t take(unsigned char* out, size_t count) {
        size_t done = std::min(count, m_end - m_at);
        std::memcpy(out, m_block.get() + m_at, done);
        m_at += done;
        if (done < count)
            done += std::fread(out + done, 1, count - done, m_file);
        return done;
    }

    // The bytes between the read position and the file's end; false when
    // the file cannot be sized that way.
    bool bytesLeft(uint64_t& left) {
        const long filePosition = std::ftell(m_file);
        if (filePosition < 0 || std::fseek(m_file, 0, SEEK_END) != 0)
            return false;
        const long end = std::ftell(m_file);
        const long here = filePosition - static_cast<long>(m_end - m_at);
        if (end < here || std::fseek(m_file, filePosition, SEEK_SET) != 0)
            return false;
        left = static_cast<uint64_t>(end - here);
        return true;
    }

private:
    static constexpr size_t kBlockBytes = 64 << 10;

    bool refill() {
        m_at = 0;
        m_end = std::fread(m_block.get(), 1, kBlockBytes, m_file);
        return m_end > 0;
    }

    FILE* m_file;
    std::unique_ptr<unsigned char[]> m_block;
    size_t m_at = 0, m_end = 0;
};

// PNM tokens: numbers separated by blanks and '#' comments.
bool pnmNumber(PnmReader& in, long& value) {
    int c = in.get();
    for (;;) {
        while (c != EOF && std::isspace(c))
            c = in.get();
        if (c != '#')
            break;
        while (c != EOF && c != '\n')
            c = in.get();
    }
    if (c == EOF || !std::isdigit(c))
        return false;
    value = 0;
    while (c != EOF && std::isdigit(c)) {
        value = value * 10 + (c - '0');
        if (value > 1000000000L)
            return false;
        c = in.get();
    }
    // The single blank after the header belongs to the header.
    if (c != EOF && !std::isspace(c))
        in.unget();
    return true;
}

// Each stored value 0..maxValue as its sample of 0..target, rounded.
template <typename Sample> std::vector<Sample> scaleTable(uint32_t maxValue, uint32_t target) {
    std::vector<Sample> table(maxValue + 1);
    for (uint32_t v = 0; v <= maxValue; ++v)
        table[v] = static_cast<Sample>((uint64_t(v) * target + maxValue / 2) / maxValue);
    return table;
}

// Turns `count` stored values, already in place, into samples; false at
// the first value above the maximum.
bool scaleBinary8(uint8_t* samples, size_t count, uint32_t maxValue) {
    if (maxValue == 255)
        return true;
    const std::vector<uint8_t> table = scaleTable<uint8_t>(maxValue, 255);
    for (size_t i = 0; i < count; ++i) {
        if (samples[i] > maxValue)
            return false;
        samples[i] = table[samples[i]];
    }
    return true;
}

// The same for big-endian 2-byte values read into the samples' memory.
bool scaleBinary16(uint16_t* samples, size_t count, uint32_t maxValue) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(samples);
    if (maxValue == 65535) {
        for (size_t i = 0; i < count; ++i)
            samples[i] = static_cast<uint16_t>(bytes[2 * i] << 8 | bytes[2 * i + 1]);
        return true;
    }
    const std::vector<uint16_t> table = scaleTable<uint16_t>(maxValue, 65535);
    for (size_t i = 0; i < count; ++i) {
        const uint32_t v = static_cast<uint32_t>(bytes[2 * i] << 8 | bytes[2 * i + 1]);
        if (v > maxValue)
            return false;
        samples[i] = table[v];
    }
    return true;
}

// Binary samples in blocks: each block is read straight into the samples
// and converted there, so a fault is reported where the old byte-by-byte
// read found it (a value above the maximum before a short end).
template <typename Sample>
bool readBinarySamples(PnmReader& in, std::vector<Sample>& samples, uint32_t maxValue,
                       std::string& error) {
    constexpr size_t kBlockSamples = size_t(1) << 20;
    const size_t count = samples.size();
    for (size_t at = 0; at < count; at += kBlockSamples) {
        const size_t want = std::min(kBlockSamples, count - at);
        const size_t got =
            in.take(reinterpret_cast<unsigned char*>(samples.data() + at), want * sizeof(Sample)) /
            sizeof(Sample);
        const bool scaled =
            sizeof(Sample) == 2
                ? scaleBinary16(reinterpret_cast<uint16_t*>(samples.data() + at), got, maxValue)
                : scaleBinary8(reinterpret_cast<uint8_t*>(samples.data() + at), got, maxValue);
        if (!scaled) {
            error = "PNM sample above its maximum value";
            return false;
        }
        if (got < want) {
            error = "PNM data ends early";
            return false;
        }
    }
    return true;
}

template <typename Sample>
bool readTextSamples(PnmReader& in, std::vector<Sample>& samples, uint32_t maxValue,
                     std::string& error) {
    const std::vector<Sample> table =
        scaleTable<Sample>(maxValue, sizeof(Sample) == 2 ? 65535 : 255);
    for (Sample& sample : samples) {
        long v = 0;
        if (!pnmNumber(in, v)) {
            error = "PNM data ends early";
            return false;
        }
        if (v > static_cast<long>(maxValue)) {
            error = "PNM sample above its maximum value";
            return false;
        }
        sample = table[static_cast<size_t>(v)];
    }
    return true;
}

// `image` null: the header only.
bool loadPnm(FILE* file, char kind, HostImage* image, std::string& error) {
    PnmReader in(file);
    long width = 0, height = 0, maxValue = 0;
    if (!pnmNumber(in, width) || !pnmNumber(in, height) || !pnmNumber(in, maxValue)) {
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
    uint64_t left = 0;
    if (!in.bytesLeft(left)) {
        error = "cannot read the PNM data";
        return false;
    }
    if (left < needed) {
        error = "PNM data ends early";
        return false;
    }
    const uint64_t decoded = count64 * (maxValue > 255 ? 2 : 1);
    if (decoded > kHostImageMaxDecodedBytes) {
        error = tooLarge(uint64_t(width), uint64_t(height), decoded);
        return false;
    }
    if (!image)
        return true;
    image->width = static_cast<int>(width);
    image->height = static_cast<int>(height);
    image->channels = channels;
    image->bits = maxValue > 255 ? 16 : 8;
    const size_t count = static_cast<size_t>(count64);
    const uint32_t max = static_cast<uint32_t>(maxValue);
    const bool sixteen = image->bits == 16;
    if (!(sixteen ? growTo(image->samples16, count) : growTo(image->samples8, count))) {
        error = "not enough memory for the image";
        return false;
    }
    if (binary)
        return sixteen ? readBinarySamples(in, image->samples16, max, error)
                       : readBinarySamples(in, image->samples8, max, error);
    return sixteen ? readTextSamples(in, image->samples16, max, error)
                   : readTextSamples(in, image->samples8, max, error);
}

// `image` null: the header only.
bool loadImage(const std::string& path, HostImage* image, std::string& error) {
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
        const bool loaded = loadPnm(file.get(), static_cast<char>(magic[1]), image, error);
        if (!loaded && image)
            *image = HostImage();
        return loaded;
    }
    error = "not a PNG, PGM or PPM file";
    return false;
}

} // namespace

bool LoadHostImage(const std::string& path, HostImage& image, std::string& error) {
    image = HostImage();
    return loadImage(path, &image, error);
}

bool CheckHostImageHeader(const std::string& path, std::string& error) {
    return loadImage(path, nullptr, error);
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
