#include "TesseraReader.h"

#include <vxplatform/state.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr char kSignature[] = "\x1bMndTESSERA V001.00100000020545072696E74657242696E496E74656C";
constexpr int64_t kText = -1;

struct CommandShape {
    const char* cls;
    const char* name;
    const char* subName;
    int64_t length;
};

// Every command the format knows; the printer rejects anything else.
constexpr CommandShape kCommands[] = {
    {"Mnd", "BgnJob  ", "Print   ", 8},     {"Skp", "SrtJbDef", "Setup   ", 0},
    {"Mnd", "JbDrvTtl", "        ", kText}, {"Mnd", "JbPrtTtl", "        ", kText},
    {"Mnd", "JbImpUID", "        ", kText}, {"Mnd", "JbImpNam", "        ", kText},
    {"Mnd", "JbIPAddr", "        ", kText}, {"Mnd", "JbPortNo", "        ", 2},
    {"Skp", "JbCopies", "        ", 4},     {"Skp", "PgCopies", "        ", 4},
    {"Mnd", "JbPrty  ", "        ", kText}, {"Mnd", "PgMedia ", "Type    ", kText},
    {"Mnd", "PgMedia ", "DestStd ", 12},    {"Skp", "StpJbDef", "        ", 0},
    {"Skp", "PgLayout", "        ", kText}, {"Skp", "PgRotate", "None    ", 0},
    {"Skp", "PgRotate", "90CCW   ", 0},     {"Mnd", "ImSpec  ", "Size    ", 16},
    {"Mnd", "ImSpec  ", "Color   ", 20},    {"Skp", "ImSpec  ", "BitsAloc", 2},
    {"Skp", "ImSpec  ", "HighBit ", 2},     {"Skp", "ImSpec  ", "AspRatio", 4},
    {"Skp", "PgMagTyp", "        ", kText}, {"Skp", "PgFill  ", "Density ", kText},
    {"Skp", "ImFill  ", "Density ", kText}, {"Skp", "PgDens  ", "Min     ", 2},
    {"Skp", "PgDens  ", "Max     ", 2},     {"Skp", "PgTrim  ", "        ", kText},
    {"Skp", "ImPositn", "Specify ", 8},     {"Skp", "ImPolrty", "        ", kText},
    {"Skp", "ImScale ", "Behavior", kText}, {"Skp", "ImSpec  ", "PixelRep", 2},
    {"Skp", "ImScale ", "XDim    ", 4},     {"Skp", "PgMedia ", "UniName ", kText},
    {"Mnd", "BgnLPage", "Normal  ", 4},     {"Mnd", "EndLPage", "        ", 0},
    {"Mnd", "EndJob  ", "        ", 0},     {"Skp", "JbID    ", "JobName ", kText},
    {"Skp", "JbID    ", "JobNum  ", 4},     {"Fls", "PLUT    ", "        ", -2},
    {"Fls", "Data    ", "Block   ", -2},
};

const CommandShape* shapeOf(const TesseraRecordView& r) {
    for (const auto& c : kCommands)
        if (r.commandClass == c.cls && r.name == c.name && r.subName == c.subName)
            return &c;
    return nullptr;
}

std::string at(uint64_t offset, const std::string& what) {
    return "offset " + std::to_string(offset) + ": " + what;
}

} // namespace

int32_t TesseraRecordView::int32(size_t at) const {
    int32_t v = 0;
    if (at + 4 <= static_cast<size_t>(length))
        std::memcpy(&v, payload + at, 4);
    return v;
}

int16_t TesseraRecordView::int16(size_t at) const {
    int16_t v = 0;
    if (at + 2 <= static_cast<size_t>(length))
        std::memcpy(&v, payload + at, 2);
    return v;
}

uint16_t TesseraRecordView::uint16(size_t at) const {
    return static_cast<uint16_t>(int16(at));
}

std::string TesseraRecordView::utf8() const {
    // The payload is little-endian UTF-16; an odd last byte is dropped.
    std::u16string text;
    for (int64_t i = 0; i + 1 < length; i += 2)
        text += static_cast<char16_t>(payload[i] | (payload[i + 1] << 8));
    return VxPlatformToUtf8(text);
}

bool ReadTesseraStream(const std::vector<uint8_t>& bytes, bool keepPixels, TesseraStream& stream,
                       std::string& error) {
    stream = TesseraStream();
    if (bytes.size() < 60) {
        error = at(bytes.size(), "truncated signature record");
        return false;
    }
    for (size_t i = 0; i < 60; ++i)
        if (bytes[i] != static_cast<uint8_t>(kSignature[i])) {
            error = at(i, "not a Tessera signature record");
            return false;
        }
    bool inJobHeader = false, headerDone = false, ended = false;
    TesseraPage* page = nullptr;
    bool pageOpen = false;
    bool pageBegun = false; // BgnLPage of the open page seen: its size is checked
    size_t pos = 60;
    while (pos < bytes.size()) {
        if (ended) {
            error = at(pos, "data after the end of job");
            return false;
        }
        if (bytes.size() - pos < 28) {
            error = at(pos, "truncated record header");
            return false;
        }
        if (bytes[pos] != 0x1B) {
            error = at(pos, "record does not start with ESC");
            return false;
        }
        TesseraRecordView r;
        r.offset = pos;
        const char* p = reinterpret_cast<const char*>(bytes.data() + pos);
        r.commandClass.assign(p + 1, 3);
        r.name.assign(p + 4, 8);
        r.subName.assign(p + 12, 8);
        std::memcpy(&r.length, p + 20, 8);
        const CommandShape* shape = shapeOf(r);
        if (!shape) {
            error = at(pos, "unknown command " + r.commandClass + " '" + r.name + "' '" +
                                r.subName + "'");
            return false;
        }
        if (r.length < 0 || static_cast<uint64_t>(r.length) > bytes.size() - pos - 28) {
            error = at(pos, "truncated payload of " + r.name);
            return false;
        }
        if (shape->length >= 0 && r.length != shape->length) {
            error = at(pos, r.name + " has length " + std::to_string(r.length) + ", not " +
                                std::to_string(shape->length));
            return false;
        }
        if (shape->length == kText && r.length % 2 != 0) {
            error = at(pos, r.name + " text of odd length");
            return false;
        }
        r.payload = bytes.data() + pos + 28;
        pos += 28 + static_cast<size_t>(r.length);

        if (stream.records.empty() && r.name != "BgnJob  ") {
            error = at(r.offset, "the job does not begin with BgnJob");
            return false;
        }
        if (r.name == "BgnJob  ") {
            if (!stream.records.empty()) {
                error = at(r.offset, "second BgnJob");
                return false;
            }
            inJobHeader = true;
        } else if (r.name == "StpJbDef") {
            inJobHeader = false;
            headerDone = true;
        } else if (r.name == "PgLayout") {
            if (!headerDone || pageOpen) {
                error = at(r.offset, "page header outside a job or inside a page");
                return false;
            }
            stream.pages.emplace_back();
            page = &stream.pages.back();
            pageOpen = true;
            pageBegun = false;
        } else if (r.name == "ImSpec  " && page && pageOpen) {
            if (pageBegun) {
                error = at(r.offset, "image description after the page's BgnLPage");
                return false;
            }
            if (r.subName == "Size    ") {
                page->width = r.int32(0);
                page->height = r.int32(4);
                page->rowBytes = r.int32(8);
            } else if (r.subName == "Color   ") {
                page->bitsStored = r.payload[0];
                page->colourCode = r.payload[3];
            } else if (r.subName == "BitsAloc") {
                page->bitsAllocated = r.int16();
            }
        } else if (r.name == "BgnLPage" && page && pageOpen) {
            if (pageBegun) {
                error = at(r.offset, "second BgnLPage in a page");
                return false;
            }
            page->number = r.int32();
            if (page->width < 1 || page->height < 1 || page->rowBytes < page->width ||
                page->rowBytes % page->width != 0 || page->rowBytes / page->width > 3) {
                error = at(r.offset, "page size or row bytes out of range");
                return false;
            }
            page->bytesPerPixel = page->rowBytes / page->width;
            pageBegun = true;
        } else if (r.commandClass == "Fls" && r.name == "Data    ") {
            if (!page || !pageOpen || !pageBegun) {
                error = at(r.offset, "data block outside a page");
                return false;
            }
            if (r.length < 8 || std::memcmp(r.payload, "Image   ", 8) != 0) {
                error = at(r.offset, "data block without \"Image   \"");
                return false;
            }
            int64_t data = r.length - 8;
            if (data % page->rowBytes != 0) {
                error = at(r.offset, "data block of " + std::to_string(data) +
                                         " bytes is not whole rows of " +
                                         std::to_string(page->rowBytes));
                return false;
            }
            int64_t rows = data / page->rowBytes;
            if (rows > int64_t(page->height) - page->rowsReceived) {
                error = at(r.offset, "more rows than the page has");
                return false;
            }
            page->rowsReceived += static_cast<int>(rows);
            if (keepPixels)
                page->pixels.insert(page->pixels.end(), r.payload + 8, r.payload + r.length);
        } else if (r.name == "EndLPage") {
            if (!pageOpen || !pageBegun) {
                error = at(r.offset, "end of page without a page");
                return false;
            }
            if (page->rowsReceived != page->height) {
                error = at(r.offset, "page " + std::to_string(page->number) + " ends after " +
                                         std::to_string(page->rowsReceived) + " of " +
                                         std::to_string(page->height) + " rows");
                return false;
            }
            pageOpen = false;
        } else if (r.name == "EndJob  ") {
            if (pageOpen || inJobHeader) {
                error = at(r.offset, "end of job inside a page or the job header");
                return false;
            }
            ended = true;
        }
        stream.records.push_back(r);
    }
    if (!ended) {
        error = at(bytes.size(), "truncated stream: no end of job");
        return false;
    }
    return true;
}

std::string DescribeTesseraPayload(const TesseraRecordView& r) {
    const CommandShape* shape = shapeOf(r);
    char text[160];
    if (!shape)
        return "";
    if (shape->length == kText)
        return "\"" + r.utf8() + "\"";
    if (r.commandClass == "Fls")
        return std::to_string(r.name == "Data    " ? r.length - 8 : r.length) + " bytes";
    if (r.name == "BgnJob  ")
        return std::string(reinterpret_cast<const char*>(r.payload), 8);
    if (r.name == "PgMedia " && r.subName == "DestStd ") {
        std::snprintf(text, sizeof text, "%.8s tray %d", reinterpret_cast<const char*>(r.payload),
                      r.int32(8));
        return text;
    }
    if (r.name == "ImSpec  " && r.subName == "Size    ") {
        std::snprintf(text, sizeof text, "width %d height %d row-bytes %d %d", r.int32(0),
                      r.int32(4), r.int32(8), r.int32(12));
        return text;
    }
    if (r.name == "ImSpec  " && r.subName == "Color   ") {
        std::snprintf(text, sizeof text, "bits-stored %d colour %d", r.payload[0], r.payload[3]);
        return text;
    }
    if (r.name == "ImSpec  " && r.subName == "AspRatio")
        return std::to_string(r.uint16(0)) + ":" + std::to_string(r.uint16(2));
    if (r.name == "JbPortNo")
        return std::to_string(r.uint16());
    if (r.length == 2)
        return std::to_string(r.int16());
    if (r.length == 4)
        return std::to_string(r.int32());
    return "";
}
