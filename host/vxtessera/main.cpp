// vxtessera: checks a Tessera spool file against the record format and lists
// its records; --pages writes each page's pixels as PNG.
#include "HostImage.h"
#include "TesseraReader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

void usage(FILE* out) {
    std::fprintf(out, "usage: vxtessera [--pages DIR] FILE\n"
                      "Checks a Tessera spool file and prints one line per record:\n"
                      "offset, class, name, sub-name, length and the decoded payload.\n"
                      "  --pages DIR   write each page as DIR/page-NNN.png\n");
}

std::string trimmed(const std::string& text) {
    size_t end = text.find_last_not_of(' ');
    return end == std::string::npos ? std::string("-") : text.substr(0, end + 1);
}

// The listing keeps one line per record: a control character in a text
// (a line break in a document name, say) is shown escaped.
std::string listed(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c >= 0x20 && c != 0x7F) {
            out += static_cast<char>(c);
            continue;
        }
        char escaped[8];
        switch (c) {
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
        }
    }
    return out;
}

// The whole file, or false with the reason (a folder, an unreadable file).
bool readSpoolFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
        return error = "is a folder, not a spool file", false;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return error = std::string("cannot open: ") + std::strerror(errno), false;
    uint8_t chunk[1 << 16];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    bool failed = std::ferror(file) != 0;
    int cause = errno;
    std::fclose(file);
    if (failed)
        return error = std::string("cannot read: ") + std::strerror(cause), false;
    return true;
}

bool writePage(const TesseraPage& page, const std::string& path, std::string& error) {
    int channels = page.bytesPerPixel == 3 ? 3 : 1;
    size_t pixels = static_cast<size_t>(page.width) * page.rowsReceived;
    std::vector<uint8_t> samples(pixels * channels);
    if (page.bytesPerPixel == 2) {
        for (size_t i = 0; i < pixels; ++i) {
            unsigned v = page.pixels[2 * i] | (page.pixels[2 * i + 1] << 8);
            // 12 stored bits, scaled to 8; larger codes saturate.
            v = std::min(v, 4095u);
            samples[i] = static_cast<uint8_t>((v * 255 + 2047) / 4095);
        }
    } else {
        samples.assign(page.pixels.begin(), page.pixels.end());
    }
    if (page.rowsReceived < 1)
        return error = "page without rows", false;
    return WritePng8(path, page.width, page.rowsReceived, channels, samples, error);
}

} // namespace

int main(int argc, char** argv) {
    std::string file, pagesDir;
    auto bad = [](const std::string& why) {
        std::fprintf(stderr, "vxtessera: %s\n", why.c_str());
        usage(stderr);
        return 2;
    };
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            usage(stdout);
            return 0;
        } else if (arg == "--pages") {
            if (i + 1 >= argc)
                return bad("--pages needs a folder");
            pagesDir = argv[++i];
        } else if (arg.size() > 1 && arg[0] == '-') {
            return bad("unknown option " + arg);
        } else if (file.empty()) {
            file = arg;
        } else {
            return bad("one spool file at a time (" + file + " and " + arg + ")");
        }
    }
    if (file.empty())
        return bad("no spool file");
    std::vector<uint8_t> bytes;
    std::string error;
    if (!readSpoolFile(file, bytes, error)) {
        std::fprintf(stderr, "vxtessera: %s: %s\n", file.c_str(), error.c_str());
        return 1;
    }
    TesseraStream stream;
    if (!ReadTesseraStream(bytes, !pagesDir.empty(), stream, error)) {
        std::fprintf(stderr, "vxtessera: %s: %s\n", file.c_str(), listed(error).c_str());
        return 1;
    }
    std::printf("%8d Mnd TESSERA  V001.001 32 \"545072696E74657242696E496E74656C\"\n", 0);
    for (const auto& r : stream.records)
        std::printf("%8llu %s %-8s %-8s %lld %s\n", static_cast<unsigned long long>(r.offset),
                    r.commandClass.c_str(), trimmed(r.name).c_str(), trimmed(r.subName).c_str(),
                    static_cast<long long>(r.length), listed(DescribeTesseraPayload(r)).c_str());
    if (!pagesDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(pagesDir, ec);
        for (size_t i = 0; i < stream.pages.size(); ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "/page-%03zu.png", i + 1);
            if (!writePage(stream.pages[i], pagesDir + name, error)) {
                std::fprintf(stderr, "vxtessera: %s%s: %s\n", pagesDir.c_str(), name,
                             error.c_str());
                return 1;
            }
        }
    }
    return 0;
}
