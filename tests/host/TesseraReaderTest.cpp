// The stream checker: a well-formed job reads back; every truncation and
// each kind of malformed record is refused with its byte offset.
#include "TesseraReader.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

void put(std::vector<uint8_t>& out, const std::string& bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// Copies the bytes in the host's order, so the streams are little-endian only on a little-endian
// machine: there int32_t 2 becomes 02 00 00 00.
template <typename T> void putValue(std::vector<uint8_t>& out, T value) {
    uint8_t bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    out.insert(out.end(), bytes, bytes + sizeof value);
}

// Lays out one record: ESC, the three names run together, an eight-byte payload length, then the
// payload. Nothing is padded or checked, so callers must pass 3, 8 and 8 characters, spaces
// included. The header then takes 1 + 3 + 8 + 8 + 8 = 28 bytes, on which the fixed offsets in the
// tests rest.
void record(std::vector<uint8_t>& out, const char* cls, const char* name, const char* sub,
            const std::vector<uint8_t>& payload) {
    out.push_back(0x1B);
    put(out, std::string(cls) + name + sub);
    putValue<int64_t>(out, static_cast<int64_t>(payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
}

std::vector<uint8_t> ints(std::initializer_list<int32_t> values) {
    std::vector<uint8_t> out;
    for (int32_t v : values)
        putValue(out, v);
    return out;
}

// Two bytes per character, low byte first, which is UTF-16 little-endian as long as the input is
// ASCII. "Chest" gives 10 bytes.
std::vector<uint8_t> text(const std::string& ascii) {
    std::vector<uint8_t> out;
    for (char c : ascii)
        out.push_back(static_cast<uint8_t>(c)), out.push_back(0);
    return out;
}

// A one-page grey job of 2 x 2 pixels sent in two data blocks.
std::vector<uint8_t> smallJob() {
    // The signature takes 60 bytes, so the first record starts at offset 60, and the whole job is
    // 498 bytes long. Tests index stream.records in the order of the calls below, with BgnJob as
    // 0, so inserting a record shifts them.
    std::vector<uint8_t> s;
    put(s, "\x1bMndTESSERA V001.00100000020545072696E74657242696E496E74656C");
    record(s, "Mnd", "BgnJob  ", "Print   ", {'V', '0', '0', '1', '.', '0', '0', '0'});
    record(s, "Skp", "SrtJbDef", "Setup   ", {});
    record(s, "Skp", "JbID    ", "JobName ", text("Chest"));
    record(s, "Skp", "StpJbDef", "        ", {});
    record(s, "Skp", "PgLayout", "        ", text("STANDARD\\1,1"));
    record(s, "Mnd", "ImSpec  ", "Size    ", ints({2, 2, 2, 0}));
    std::vector<uint8_t> colour = {8, 0, 0, 1};
    colour.insert(colour.end(), 16, ' ');
    record(s, "Mnd", "ImSpec  ", "Color   ", colour);
    record(s, "Mnd", "BgnLPage", "Normal  ", ints({1}));
    // A data payload starts with an eight-character tag; the two bytes after it are one row of the
    // size given above.
    record(s, "Fls", "Data    ", "Block   ", {'I', 'm', 'a', 'g', 'e', ' ', ' ', ' ', 1, 2});
    record(s, "Fls", "Data    ", "Block   ", {'I', 'm', 'a', 'g', 'e', ' ', ' ', ' ', 3, 4});
    record(s, "Mnd", "EndLPage", "        ", {});
    record(s, "Mnd", "EndJob  ", "        ", {});
    return s;
}

} // namespace

TEST(TesseraReaderTest, WellFormedJobReadsBack) {
    const std::vector<uint8_t> job = smallJob(); // the records point into it
    TesseraStream stream;
    std::string error;
    ASSERT_TRUE(ReadTesseraStream(job, true, stream, error)) << error;
    ASSERT_EQ(stream.pages.size(), 1u);
    EXPECT_EQ(stream.pages[0].pixels, (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(stream.pages[0].rowsReceived, 2);
    // Index 2 is the JobName record, 5 the Size record and 8 the first data block, whose 10
    // payload bytes are described as 2 because the tag is not counted.
    EXPECT_EQ(stream.records[2].utf8(), "Chest");
    EXPECT_EQ(DescribeTesseraPayload(stream.records[2]), "\"Chest\"");
    EXPECT_EQ(DescribeTesseraPayload(stream.records[5]), "width 2 height 2 row-bytes 2 0");
    EXPECT_EQ(DescribeTesseraPayload(stream.records[8]), "2 bytes");
}

TEST(TesseraReaderTest, EveryTruncationIsRefused) {
    std::vector<uint8_t> job = smallJob();
    // Cuts between records are included: at 470 bytes just the EndJob record is missing, and the
    // job still has to be refused.
    for (size_t size = 0; size < job.size(); ++size) {
        std::vector<uint8_t> cut(job.begin(), job.begin() + size);
        TesseraStream stream;
        std::string error;
        ASSERT_FALSE(ReadTesseraStream(cut, false, stream, error)) << size;
        EXPECT_EQ(error.rfind("offset ", 0), 0u) << error;
    }
}

TEST(TesseraReaderTest, MalformedRecordsNameTheirOffset) {
    struct Case {
        const char* name;
        size_t at; // byte to change
        uint8_t value;
        std::string expected; // start of the error text
    };
    const size_t first = 60;
    // The length field starts 20 bytes into the record, low byte first, so 9 replaces 8. Its high
    // byte is at 27, where 0x40 makes the length 2^62 + 8. That breaks the fixed length too, yet
    // truncation is expected, so the reader has to look at the bytes left before the fixed length.
    // Record faults are reported at the record's start, the signature's at the byte that differs.
    const Case cases[] = {
        {"signature", 5, 'X', "offset 5: not a Tessera signature"},
        {"escape", first, 'X', "offset 60: record does not start with ESC"},
        {"class", first + 1, 'X', "offset 60: unknown command"},
        {"fixed length", first + 20, 9, "offset 60: BgnJob   has length 9, not 8"},
        {"huge length", first + 27, 0x40, "offset 60: truncated payload of BgnJob"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> job = smallJob();
        job[c.at] = c.value;
        TesseraStream stream;
        std::string error;
        EXPECT_FALSE(ReadTesseraStream(job, false, stream, error));
        EXPECT_EQ(error.rfind(c.expected, 0), 0u) << error;
    }
}

TEST(TesseraReaderTest, StructuralFaultsAreRefused) {
    // Both are shared by the blocks below and not cleared between them. The exact comparison in
    // the third block holds only if ReadTesseraStream replaces the earlier text rather than adding
    // to it.
    std::string error;
    TesseraStream stream;
    // A data block that is not whole rows.
    std::vector<uint8_t> s = smallJob();
    // A job that opens a page of two rows of 2 pixels and sends it `block`.
    auto pageOfTwoRows = [&](std::vector<uint8_t> block) {
        // Leaves out the job name and the colour, and ends with the page still open, so a caller
        // can append the record that brings out the fault.
        std::vector<uint8_t> job;
        put(job, std::string(s.begin(), s.begin() + 60));
        record(job, "Mnd", "BgnJob  ", "Print   ", {'V', '0', '0', '1', '.', '0', '0', '0'});
        record(job, "Skp", "StpJbDef", "        ", {});
        record(job, "Skp", "PgLayout", "        ", {});
        record(job, "Mnd", "ImSpec  ", "Size    ", ints({2, 2, 2, 0}));
        record(job, "Mnd", "BgnLPage", "Normal  ", ints({1}));
        record(job, "Fls", "Data    ", "Block   ", block);
        return job;
    };
    {
        std::vector<uint8_t> job = pageOfTwoRows({'I', 'm', 'a', 'g', 'e', ' ', ' ', ' ', 1});
        EXPECT_FALSE(ReadTesseraStream(job, false, stream, error));
        EXPECT_NE(error.find("not whole rows"), std::string::npos) << error;
    }
    // A page that ends before all its rows came.
    {
        // Two bytes make one whole row, so the block is accepted and the fault is found at
        // EndLPage.
        std::vector<uint8_t> job = pageOfTwoRows({'I', 'm', 'a', 'g', 'e', ' ', ' ', ' ', 1, 2});
        record(job, "Mnd", "EndLPage", "        ", {});
        EXPECT_FALSE(ReadTesseraStream(job, false, stream, error));
        EXPECT_NE(error.find("page 1 ends after 1 of 2 rows"), std::string::npos) << error;
    }
    // A fixed-length command with another length.
    {
        std::vector<uint8_t> job;
        put(job, std::string(s.begin(), s.begin() + 60));
        record(job, "Mnd", "BgnJob  ", "Print   ", {'V'});
        EXPECT_FALSE(ReadTesseraStream(job, false, stream, error));
        EXPECT_EQ(error, "offset 60: BgnJob   has length 1, not 8");
    }
    // Data after the end of the job.
    {
        std::vector<uint8_t> job = smallJob();
        record(job, "Mnd", "EndJob  ", "        ", {});
        EXPECT_FALSE(ReadTesseraStream(job, false, stream, error));
        EXPECT_NE(error.find("after the end of job"), std::string::npos);
    }
}

TEST(TesseraReaderTest, PageRecordsOutOfOrderAreRefusedNotCrashedOn) {
    // Each job opens a page and then breaks its order; a data block before
    // the page's size is known once divided by a zero row size.
    const std::vector<uint8_t> image = {'I', 'm', 'a', 'g', 'e', ' ', ' ', ' ', 1, 2};
    struct Case {
        const char* name;
        bool sizeFirst, begin, sizeAfterBegin;
        const char* message;
    };
    // The offsets follow from the record sizes: 60 + 36 for BgnJob + 28 + 28 = 152. A Size record
    // adds 28 + 16 = 44, giving 196, and BgnLPage adds 28 + 4 = 32, giving 228, where the third
    // case has its second Size record.
    const Case cases[] = {
        {"data before BgnLPage, no size", false, false, false, "offset 152: data block outside"},
        {"data before BgnLPage", true, false, false, "offset 196: data block outside"},
        {"size again after BgnLPage", true, true, true, "offset 228: image description after"},
    };
    std::vector<uint8_t> s = smallJob();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> job;
        put(job, std::string(s.begin(), s.begin() + 60));
        record(job, "Mnd", "BgnJob  ", "Print   ", {'V', '0', '0', '1', '.', '0', '0', '0'});
        record(job, "Skp", "StpJbDef", "        ", {});
        record(job, "Skp", "PgLayout", "        ", {});
        // One row of two bytes, which the image block fills exactly, so the order is wrong and not
        // the amount of data.
        if (c.sizeFirst)
            record(job, "Mnd", "ImSpec  ", "Size    ", ints({2, 1, 2, 0}));
        if (c.begin)
            record(job, "Mnd", "BgnLPage", "Normal  ", ints({1}));
        // The row size is 0 here, so the job has to be refused at this record, before the data
        // block can divide by it.
        if (c.sizeAfterBegin)
            record(job, "Mnd", "ImSpec  ", "Size    ", ints({2, 1, 0, 0}));
        record(job, "Fls", "Data    ", "Block   ", image);
        record(job, "Mnd", "EndLPage", "        ", {});
        record(job, "Mnd", "EndJob  ", "        ", {});
        std::string error;
        TesseraStream stream;
        EXPECT_FALSE(ReadTesseraStream(job, true, stream, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

namespace {

// Reads `bytes` record by record as from a file of `size` bytes: the
// listing (offset and description per record), the pages' pixels, and the
// fault or "end".
std::string readFromFile(std::vector<uint8_t> bytes, uint64_t size,
                         std::vector<std::vector<uint8_t>>* pixels = nullptr) {
    // fmemopen takes a non-const pointer, hence the by-value `bytes`, which also has to outlive
    // `file`. `size` is passed separately so that it can differ from what the file really holds.
    FILE* file = fmemopen(bytes.data(), bytes.size(), "rb");
    if (!file)
        return "cannot open";
    TesseraReader reader(file, size, pixels != nullptr);
    std::string listing, error;
    TesseraReader::Step step;
    while ((step = reader.next(error)) == TesseraReader::Step::Record) {
        listing += std::to_string(reader.record().offset) + " " +
                   DescribeTesseraPayload(reader.record()) + "\n";
        // endedPage() is null after a step that ends no page. The pixels are moved out of the
        // reader's page, not copied.
        if (TesseraPage* page = reader.endedPage(); page && pixels)
            pixels->push_back(std::move(page->pixels));
    }
    std::fclose(file);
    return listing + (step == TesseraReader::Step::End ? "end" : error);
}

// The same from memory.
std::string readFromMemory(const std::vector<uint8_t>& bytes) {
    TesseraReader reader(bytes.data(), bytes.size(), false);
    std::string listing, error;
    TesseraReader::Step step;
    while ((step = reader.next(error)) == TesseraReader::Step::Record)
        listing += std::to_string(reader.record().offset) + " " +
                   DescribeTesseraPayload(reader.record()) + "\n";
    return listing + (step == TesseraReader::Step::End ? "end" : error);
}

} // namespace

TEST(TesseraReaderTest, FileIsReadAsMemoryIs) {
    const std::vector<uint8_t> job = smallJob();
    std::vector<std::vector<uint8_t>> pixels;
    EXPECT_EQ(readFromFile(job, job.size(), &pixels), readFromMemory(job));
    EXPECT_EQ(pixels, (std::vector<std::vector<uint8_t>>{{1, 2, 3, 4}}));
    for (size_t size = 0; size < job.size(); ++size) {
        SCOPED_TRACE(size);
        std::vector<uint8_t> cut(job.begin(), job.begin() + size);
        EXPECT_EQ(readFromFile(cut, cut.size()), readFromMemory(cut));
    }
    // XOR with 0x41 changes a byte whatever it was, for example ESC from 0x1B to 0x5A. Lengths,
    // names and payloads are all hit, and both sources have to give the same records and the same
    // fault text.
    for (size_t at = 0; at < job.size(); ++at) {
        SCOPED_TRACE(at);
        std::vector<uint8_t> changed = job;
        changed[at] ^= 0x41;
        EXPECT_EQ(readFromFile(changed, changed.size()), readFromMemory(changed));
    }
}

TEST(TesseraReaderTest, FileShorterThanItsSizeIsAFault) {
    // The file shrank after its size was taken: the record that is cut is
    // refused with its offset, the records before it are given.
    const std::vector<uint8_t> job = smallJob();
    // EndLPage and EndJob take 28 bytes each, so cutting 40 leaves 16 bytes of the EndLPage
    // header. The size handed over is still 498, so the reader meets the shortfall only while
    // reading.
    const std::vector<uint8_t> cut(job.begin(), job.end() - 40);
    const std::string listing = readFromFile(cut, job.size());
    EXPECT_NE(listing.find("\"Chest\"\n"), std::string::npos) << listing;
    // Each listed record ends in a newline and the fault text comes last without one, so what
    // follows the last newline is the fault.
    const std::string last = listing.substr(listing.rfind('\n') + 1);
    EXPECT_EQ(last.rfind("offset ", 0), 0u) << last;
    EXPECT_NE(last.find("the file ended early"), std::string::npos) << last;
}
