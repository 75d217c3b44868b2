// A spool stream of any bytes: the reader refuses it or reads it, and
// describes every record it kept, without touching memory outside it. Read
// from a file, the stream gives the same records, pages and fault.
#include "FuzzTarget.h"
#include "TesseraReader.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The stream read as vxtessera reads a file; the records' descriptions, the
// pages and the fault are compared with the reading from memory.
void readAsFile(std::vector<uint8_t>& bytes, const TesseraStream& fromMemory, bool read,
                const std::string& memoryError) {
    FILE* file = fmemopen(bytes.empty() ? nullptr : bytes.data(), bytes.size(), "rb");
    if (!file)
        return; // an empty buffer on an older C library
    TesseraReader reader(file, bytes.size(), true);
    std::string error;
    size_t records = 0, pages = 0;
    TesseraReader::Step step;
    while ((step = reader.next(error)) == TesseraReader::Step::Record) {
        FuzzCheck(records < fromMemory.records.size() || !read);
        if (records < fromMemory.records.size()) {
            const TesseraRecordView& a = reader.record();
            const TesseraRecordView& b = fromMemory.records[records];
            FuzzCheck(a.offset == b.offset && a.name == b.name && a.length == b.length);
            FuzzCheck(DescribeTesseraPayload(a) == DescribeTesseraPayload(b));
        }
        ++records;
        if (TesseraPage* page = reader.endedPage()) {
            if (read)
                FuzzCheck(page->pixels == fromMemory.pages.at(pages).pixels);
            ++pages;
        }
    }
    std::fclose(file);
    FuzzCheck((step == TesseraReader::Step::End) == read);
    FuzzCheck(read ? records == fromMemory.records.size() : error == memoryError);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly the input's size, so a read past it is seen.
    std::vector<uint8_t> bytes(data, data + size);
    TesseraStream stream;
    std::string error;
    bool read = ReadTesseraStream(bytes, true, stream, error);
    readAsFile(bytes, stream, read, error);
    if (!read) {
        FuzzCheck(!error.empty());
        return 0;
    }
    for (const auto& record : stream.records)
        DescribeTesseraPayload(record);
    for (const auto& page : stream.pages) {
        FuzzCheck(page.rowsReceived == page.height);
        FuzzCheck(page.pixels.size() == static_cast<size_t>(page.rowBytes) * page.height);
    }
    return 0;
}
