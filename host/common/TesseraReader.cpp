/*
 * Reads a Tessera print stream record by record, from memory or from an open file, and refuses it
 * at the first departure from the format. next() checks the signature once, then readRecord
 * matches a header against the command table, readPayload brings in or skips the payload, and
 * checkOrder tests the record's place in the job. m_pos follows the position for both sources, and
 * m_page collects the current page across records. A fault is final: later calls to next() repeat
 * it. ReadTesseraStream drives the reader over a whole buffer.
 */
#include "TesseraReader.h"

#include <vxplatform/state.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

constexpr char kSignature[] = "\x1bMndTESSERA V001.00100000020545072696E74657242696E496E74656C";
// Marks a payload of UTF-16 text, which may have any even length.
constexpr int64_t kText = -1;

// Names are compared with their padding spaces, so they must fill 3, 8 and 8 characters. A length
// of zero or more is exact; kText asks for an even one; the -2 of the Fls commands sets no length
// here, leaving checkOrder to judge data blocks.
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

// Class, name and subname must all match, as several commands share a name. The pointer leads into
// the constant table and stays valid.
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

// Gives 0 when the payload is absent or too short for the value. memcpy is used because a payload
// may start at any address.
int32_t TesseraRecordView::int32(size_t at) const {
    int32_t v = 0;
    if (payload && at + 4 <= static_cast<size_t>(length))
        std::memcpy(&v, payload + at, 4);
    return v;
}

int16_t TesseraRecordView::int16(size_t at) const {
    int16_t v = 0;
    if (payload && at + 2 <= static_cast<size_t>(length))
        std::memcpy(&v, payload + at, 2);
    return v;
}

// The cast undoes the sign: a stored 40000 comes from int16 as -25536 and is 40000 again here.
uint16_t TesseraRecordView::uint16(size_t at) const {
    return static_cast<uint16_t>(int16(at));
}

std::string TesseraRecordView::utf8() const {
    // The payload is little-endian UTF-16; an odd last byte is dropped.
    std::u16string text;
    if (payload && length > 1)
        text.reserve(static_cast<size_t>(length / 2)); // a text may be as long as the file
    for (int64_t i = 0; payload && i + 1 < length; i += 2)
        text += static_cast<char16_t>(payload[i] | (payload[i + 1] << 8));
    return VxPlatformToUtf8(text);
}

TesseraReader::TesseraReader(const uint8_t* bytes, size_t size, bool keepPixels)
    : m_bytes(bytes), m_size(size), m_keepPixels(keepPixels) {}

TesseraReader::TesseraReader(FILE* file, uint64_t size, bool keepPixels)
    : m_file(file), m_size(size), m_keepPixels(keepPixels) {}

// Keeps the message for later calls and returns false, so that a check can report and leave in one
// statement.
bool TesseraReader::fault(uint64_t offset, const std::string& what, std::string& error) {
    m_failed = true;
    m_fault = error = at(offset, what);
    return false;
}

// The memory branch has no bounds test of its own: callers must first make sure that `size` bytes
// remain before m_size. m_pos moves only on success.
bool TesseraReader::fetch(uint8_t* into, size_t size, std::string& error) {
    if (m_bytes) {
        std::memcpy(into, m_bytes + m_pos, size);
    } else if (std::fread(into, 1, size, m_file) != size) {
        // The file is shorter than it was when the reading began, or failed.
        return fault(m_pos, std::ferror(m_file) ? "cannot read the file" : "the file ended early",
                     error);
    }
    m_pos += size;
    return true;
}

// Seeking beyond the end of a file succeeds, so a file that shrank meanwhile is noticed at the
// next read, not here.
bool TesseraReader::pass(uint64_t size, std::string& error) {
    if (m_file && size && fseeko(m_file, static_cast<off_t>(size), SEEK_CUR) != 0)
        return fault(m_pos, "cannot read the file", error);
    m_pos += size;
    return true;
}

bool TesseraReader::readSignature(std::string& error) {
    if (m_size < 60)
        return fault(m_size, "truncated signature record", error);
    uint8_t signature[60];
    if (!fetch(signature, sizeof signature, error))
        return false;
    // The fault names the first byte that differs.
    for (size_t i = 0; i < 60; ++i)
        if (signature[i] != static_cast<uint8_t>(kSignature[i]))
            return fault(i, "not a Tessera signature record", error);
    m_signatureRead = true;
    return true;
}

TesseraReader::Step TesseraReader::next(std::string& error) {
    if (m_failed) {
        error = m_fault;
        return Step::Fault;
    }
    // Cleared on each step, so it is set only for the record that closed a page.
    m_pageEnded = false;
    if (!m_signatureRead && !readSignature(error))
        return Step::Fault;
    // Running out of bytes is a proper end only after EndJob; a stream cut cleanly between two
    // records is still a fault.
    if (m_pos >= m_size) {
        if (m_ended)
            return Step::End;
        fault(m_size, "truncated stream: no end of job", error);
        return Step::Fault;
    }
    return readRecord(error) ? Step::Record : Step::Fault;
}

// A header is 28 bytes: ESC, 3 of class, 8 of name, 8 of subname and an 8-byte payload length.
// next() calls this only with m_pos below m_size, so the subtraction below cannot wrap.
bool TesseraReader::readRecord(std::string& error) {
    const uint64_t pos = m_pos;
    if (m_ended)
        return fault(pos, "data after the end of job", error);
    if (m_size - pos < 28)
        return fault(pos, "truncated record header", error);
    uint8_t header[28];
    if (!fetch(header, sizeof header, error))
        return false;
    if (header[0] != 0x1B)
        return fault(pos, "record does not start with ESC", error);
    TesseraRecordView& r = m_record;
    r.offset = pos;
    const char* p = reinterpret_cast<const char*>(header);
    r.commandClass.assign(p + 1, 3);
    r.name.assign(p + 4, 8);
    r.subName.assign(p + 12, 8);
    std::memcpy(&r.length, p + 20, 8);
    // The record object is reused, so the previous payload pointer must not survive into this one.
    r.payload = nullptr;
    const CommandShape* shape = shapeOf(r);
    if (!shape)
        return fault(pos,
                     "unknown command " + r.commandClass + " '" + r.name + "' '" + r.subName + "'",
                     error);
    // The sign is tested before the cast, which would turn a negative length into a huge one. With
    // 100 bytes left from the record's start, a payload may take at most 72.
    if (r.length < 0 || static_cast<uint64_t>(r.length) > m_size - pos - 28)
        return fault(pos, "truncated payload of " + r.name, error);
    // checkOrder and DescribeTesseraPayload index fixed-size payloads without testing their length
    // and depend on this check.
    if (shape->length >= 0 && r.length != shape->length)
        return fault(pos,
                     r.name + " has length " + std::to_string(r.length) + ", not " +
                         std::to_string(shape->length),
                     error);
    if (shape->length == kText && r.length % 2 != 0)
        return fault(pos, r.name + " text of odd length", error);
    return readPayload(error);
}

bool TesseraReader::readPayload(std::string& error) {
    TesseraRecordView& r = m_record;
    const uint64_t length = static_cast<uint64_t>(r.length);
    const bool data = r.commandClass == "Fls" && r.name == "Data    ";
    // From memory the payload is not copied: it points into the caller's buffer, which must
    // outlive the record.
    if (m_bytes) {
        r.payload = m_bytes + m_pos;
        if (!checkOrder(error))
            return false;
        // checkOrder has by now confirmed the 8-byte "Image   " mark, which is skipped to leave
        // whole rows.
        if (data && m_keepPixels)
            m_page.pixels.insert(m_page.pixels.end(), r.payload + 8, r.payload + length);
        m_pos += length;
        return true;
    }
    if (r.commandClass != "Fls") {
        // readRecord has limited the length to what the stream still holds. The buffer is reused,
        // so a payload read from a file is valid only until the next record. Fls records from a
        // file keep a null payload.
        m_payload.resize(length);
        if (!fetch(m_payload.data(), m_payload.size(), error))
            return false;
        r.payload = m_payload.data();
        return checkOrder(error);
    }
    // A data block's "Image   " is all the checks read of it; its rows go
    // to the page's pixels or are passed over, like the LUT.
    uint64_t head = data && length >= sizeof m_dataHead ? sizeof m_dataHead : 0;
    // For a block too short for the mark, nothing is fetched, and checkOrder refuses it by its
    // length before looking at m_dataHead.
    if (!fetch(m_dataHead, head, error))
        return false;
    // Checked before the pixels grow, so a block with too many rows takes no memory.
    if (!checkOrder(error))
        return false;
    if (data && m_keepPixels) {
        std::vector<uint8_t>& pixels = m_page.pixels;
        const size_t old = pixels.size();
        pixels.resize(old + (length - head));
        return fetch(pixels.data() + old, length - head, error);
    }
    return pass(length - head, error);
}

// The record's place in the job and its page, from its header and the
// payload's first bytes; the page's state follows it.
bool TesseraReader::checkOrder(std::string& error) {
    // The flags form a small state machine: BgnJob opens the job header, StpJbDef closes it,
    // PgLayout opens a page, BgnLPage starts its data, EndLPage closes the page and EndJob the
    // job. Commands without a branch here are accepted anywhere after BgnJob.
    const TesseraRecordView& r = m_record;
    if (!m_anyRecord && r.name != "BgnJob  ")
        return fault(r.offset, "the job does not begin with BgnJob", error);
    if (r.name == "BgnJob  ") {
        if (m_anyRecord)
            return fault(r.offset, "second BgnJob", error);
        m_inJobHeader = true;
    } else if (r.name == "StpJbDef") {
        m_inJobHeader = false;
        m_headerDone = true;
    } else if (r.name == "PgLayout") {
        if (!m_headerDone || m_pageOpen)
            return fault(r.offset, "page header outside a job or inside a page", error);
        // Starts from a fresh page, so no size, row count or pixels carry over from the one
        // before.
        m_page = TesseraPage();
        m_pageOpen = true;
        m_pageBegun = false;
    } else if (r.name == "ImSpec  " && m_pageOpen) {
        // BgnLPage has checked the size, and data blocks are counted against it, so it may not
        // change afterwards.
        if (m_pageBegun)
            return fault(r.offset, "image description after the page's BgnLPage", error);
        if (r.subName == "Size    ") {
            m_page.width = r.int32(0);
            m_page.height = r.int32(4);
            m_page.rowBytes = r.int32(8);
        } else if (r.subName == "Color   ") {
            // The table fixes this payload at 20 bytes, so both indexes lie inside it.
            m_page.bitsStored = r.payload[0];
            m_page.colourCode = r.payload[3];
        } else if (r.subName == "BitsAloc") {
            m_page.bitsAllocated = r.int16();
        }
    } else if (r.name == "BgnLPage" && m_pageOpen) {
        if (m_pageBegun)
            return fault(r.offset, "second BgnLPage in a page", error);
        m_page.number = r.int32();
        // The width is tested first, so the remainder and the quotient never divide by zero. A
        // width of 1000 allows rows of 1000, 2000 or 3000 bytes; 2500 leaves a remainder and 4000
        // gives 4 bytes a pixel, and both are refused. Data blocks later divide by rowBytes, which
        // is at least 1 from here on.
        if (m_page.width < 1 || m_page.height < 1 || m_page.rowBytes < m_page.width ||
            m_page.rowBytes % m_page.width != 0 || m_page.rowBytes / m_page.width > 3)
            return fault(r.offset, "page size or row bytes out of range", error);
        m_page.bytesPerPixel = m_page.rowBytes / m_page.width;
        m_pageBegun = true;
    } else if (r.commandClass == "Fls" && r.name == "Data    ") {
        if (!m_pageOpen || !m_pageBegun)
            return fault(r.offset, "data block outside a page", error);
        // From a file the payload pointer is null, and readPayload has put the mark in m_dataHead
        // instead.
        const uint8_t* head = m_bytes ? r.payload : m_dataHead;
        if (r.length < 8 || std::memcmp(head, "Image   ", 8) != 0)
            return fault(r.offset, "data block without \"Image   \"", error);
        // A block of 6008 bytes holds 6000 of samples, which is two rows at 3000 bytes each. A
        // block with the mark alone adds no rows and passes.
        int64_t data = r.length - 8;
        if (data % m_page.rowBytes != 0)
            return fault(r.offset,
                         "data block of " + std::to_string(data) + " bytes is not whole rows of " +
                             std::to_string(m_page.rowBytes),
                         error);
        int64_t rows = data / m_page.rowBytes;
        // Compared in 64 bits against the rows still due, which also makes the cast to int below
        // lossless.
        if (rows > int64_t(m_page.height) - m_page.rowsReceived)
            return fault(r.offset, "more rows than the page has", error);
        if (m_keepPixels && m_page.pixels.empty()) {
            // Room for the page at once, but never more than the stream
            // still holds: a header may claim any size.
            uint64_t page = uint64_t(m_page.rowBytes) * uint64_t(m_page.height);
            m_page.pixels.reserve(static_cast<size_t>(std::min(page, m_size - m_pos)));
        }
        m_page.rowsReceived += static_cast<int>(rows);
    } else if (r.name == "EndLPage") {
        if (!m_pageOpen || !m_pageBegun)
            return fault(r.offset, "end of page without a page", error);
        // Too many rows were refused block by block, so a difference here means that rows are
        // missing.
        if (m_page.rowsReceived != m_page.height)
            return fault(r.offset,
                         "page " + std::to_string(m_page.number) + " ends after " +
                             std::to_string(m_page.rowsReceived) + " of " +
                             std::to_string(m_page.height) + " rows",
                         error);
        // m_pageBegun stays set, but it is tested only together with m_pageOpen, and the next
        // PgLayout clears it.
        m_pageOpen = false;
        m_pageEnded = true;
    } else if (r.name == "EndJob  ") {
        // A job without pages passes, provided StpJbDef has closed the header.
        if (m_pageOpen || m_inJobHeader)
            return fault(r.offset, "end of job inside a page or the job header", error);
        m_ended = true;
    }
    // Reached only when the record passed its checks, so the first one accepted is BgnJob.
    m_anyRecord = true;
    return true;
}

// The stored records point into `bytes`, so the stream's payloads must not be used after that
// vector is changed or destroyed. After a fault, `stream` keeps the records and pages read before
// it.
bool ReadTesseraStream(const std::vector<uint8_t>& bytes, bool keepPixels, TesseraStream& stream,
                       std::string& error) {
    stream = TesseraStream();
    TesseraReader reader(bytes.data(), bytes.size(), keepPixels);
    for (;;) {
        switch (reader.next(error)) {
        case TesseraReader::Step::Record:
            stream.records.push_back(reader.record());
            // The page is moved out, sparing a copy of its pixels; the reader sets up a new one at
            // the next PgLayout.
            if (TesseraPage* page = reader.endedPage())
                stream.pages.push_back(std::move(*page));
            break;
        case TesseraReader::Step::End:
            return true;
        case TesseraReader::Step::Fault:
            return false;
        }
    }
}

// Special cases come before the general ones by length, which would otherwise claim them. The
// record must have passed the reader's checks, as some branches read the payload directly; Fls
// records need only their length and may have a null payload.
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
        // The name has no terminating zero, so the precision stops the print after its 8 bytes.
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
    // Two 16-bit halves: the pair 1 and 1 prints as "1:1", where the general 4-byte case would
    // give 65537.
    if (r.name == "ImSpec  " && r.subName == "AspRatio")
        return std::to_string(r.uint16(0)) + ":" + std::to_string(r.uint16(2));
    // Ports above 32767 would come out negative from the signed 2-byte case below.
    if (r.name == "JbPortNo")
        return std::to_string(r.uint16());
    if (r.length == 2)
        return std::to_string(r.int16());
    if (r.length == 4)
        return std::to_string(r.int32());
    // Commands with no payload, and those with no readable form here such as ImPositn, get an
    // empty description.
    return "";
}
