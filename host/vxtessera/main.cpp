// vxtessera: checks a Tessera spool file against the record format and lists
// its records as they are read; --pages writes each page's pixels as PNG
// once the page has ended, holding no more than that one page.
#include "HostImage.h"
#include "RenamedIntoPlace.h"
#include "TesseraReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <utility>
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
void putListed(const std::string& text, FILE* out) {
    // Written as it is escaped: a text may be as long as the file, and its
    // escaped form up to four times that.
    char chunk[4096];
    size_t used = 0;
    auto put = [&](const char* bytes, size_t size) {
        if (used + size > sizeof chunk) {
            std::fwrite(chunk, 1, used, out);
            used = 0;
        }
        std::memcpy(chunk + used, bytes, size);
        used += size;
    };
    for (unsigned char c : text) {
        if (c >= 0x20 && c != 0x7F) {
            put(reinterpret_cast<const char*>(&c), 1);
            continue;
        }
        char escaped[8];
        switch (c) {
        case '\n':
            put("\\n", 2);
            break;
        case '\r':
            put("\\r", 2);
            break;
        case '\t':
            put("\\t", 2);
            break;
        default:
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            put(escaped, 4);
        }
    }
    std::fwrite(chunk, 1, used, out);
}

// The spool file open for reading, with its size; false with the reason.
// Only a regular file is read: a device or a pipe may never end.
bool openSpoolFile(const std::string& path, FILE*& file, uint64_t& size, std::string& error) {
    // Non-blocking, so that opening a pipe with no writer returns at once.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return error = std::string("cannot open: ") + std::strerror(errno), false;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        bool folder = S_ISDIR(st.st_mode);
        close(fd);
        return error = folder ? "is a folder, not a spool file"
                              : "is not a regular file, not a spool file",
               false;
    }
    file = fdopen(fd, "rb");
    if (!file) {
        int cause = errno;
        close(fd);
        return error = std::string("cannot open: ") + std::strerror(cause), false;
    }
    size = static_cast<uint64_t>(st.st_size);
    return true;
}

bool writePage(const TesseraPage& page, const std::string& path, std::string& error) {
    int channels = page.bytesPerPixel == 3 ? 3 : 1;
    size_t pixels = static_cast<size_t>(page.width) * page.rowsReceived;
    // 8-bit grey and colour rows are the PNG's samples as they stand.
    std::vector<uint8_t> scaled;
    if (page.bytesPerPixel == 2) {
        scaled.resize(pixels);
        for (size_t i = 0; i < pixels; ++i) {
            unsigned v = page.pixels[2 * i] | (page.pixels[2 * i + 1] << 8);
            // 12 stored bits, scaled to 8; larger codes saturate.
            v = std::min(v, 4095u);
            scaled[i] = static_cast<uint8_t>((v * 255 + 2047) / 4095);
        }
    }
    const std::vector<uint8_t>& samples = page.bytesPerPixel == 2 ? scaled : page.pixels;
    if (page.rowsReceived < 1)
        return error = "page without rows", false;
    // A link planted at the page's name is replaced, not written through.
    return WriteRenamedIntoPlace(
        path,
        [&](const std::string& temporary, std::string& why) {
            return WritePng8(temporary, page.width, page.rowsReceived, channels, samples, why);
        },
        error);
}

// Lists the records as they are read and writes each page as it ends; the
// exit status.
int listSpool(const std::string& file, const std::string& pagesDir) {
    FILE* opened = nullptr;
    uint64_t size = 0;
    std::string error;
    if (!openSpoolFile(file, opened, size, error)) {
        std::fprintf(stderr, "vxtessera: %s: %s\n", file.c_str(), error.c_str());
        return 1;
    }
    const std::unique_ptr<FILE, int (*)(FILE*)> spool(opened, std::fclose);
    TesseraReader reader(spool.get(), size, !pagesDir.empty());
    bool signatureListed = false, pagesFolderMade = false;
    auto makePagesFolder = [&] {
        if (pagesFolderMade || pagesDir.empty())
            return;
        std::error_code ec;
        std::filesystem::create_directories(pagesDir, ec);
        pagesFolderMade = true;
    };
    size_t pages = 0;
    for (;;) {
        TesseraReader::Step step = reader.next(error);
        if (step == TesseraReader::Step::Fault) {
            std::fprintf(stderr, "vxtessera: %s: ", file.c_str());
            putListed(error, stderr);
            std::fputc('\n', stderr);
            return 1;
        }
        if (step == TesseraReader::Step::End)
            break;
        if (!signatureListed) {
            std::printf("%8d Mnd TESSERA  V001.001 32 \"545072696E74657242696E496E74656C\"\n", 0);
            signatureListed = true;
        }
        const TesseraRecordView& r = reader.record();
        std::printf("%8llu %s %-8s %-8s %lld ", static_cast<unsigned long long>(r.offset),
                    r.commandClass.c_str(), trimmed(r.name).c_str(), trimmed(r.subName).c_str(),
                    static_cast<long long>(r.length));
        putListed(DescribeTesseraPayload(r), stdout);
        std::putchar('\n');
        TesseraPage* ended = reader.endedPage();
        if (!ended || pagesDir.empty())
            continue;
        // The page's pixels are let go once it is written.
        const TesseraPage page = std::move(*ended);
        makePagesFolder();
        char name[32];
        std::snprintf(name, sizeof name, "/page-%03zu.png", ++pages);
        if (!writePage(page, pagesDir + name, error)) {
            std::fprintf(stderr, "vxtessera: %s%s: %s\n", pagesDir.c_str(), name, error.c_str());
            return 1;
        }
    }
    makePagesFolder();
    return 0;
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
    // Past a file-size limit a write fails (EFBIG) and the program says so
    // and cleans up, instead of ending at once with its temporary files left.
    signal(SIGXFSZ, SIG_IGN);
    try {
        return listSpool(file, pagesDir);
    } catch (const std::bad_alloc&) {
        std::fflush(stdout);
        std::fprintf(stderr, "vxtessera: %s: not enough memory\n", file.c_str());
        return 1;
    }
}
