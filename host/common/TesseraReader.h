// Reads a Tessera spool stream and checks it against the record format: the
// 60-byte signature record, then records of ESC, class, name, sub-name,
// int64 length and payload, with the command table's fixed lengths, data
// blocks that hold whole rows of their page, and one end of job at the end.
// TesseraReader reads record by record, from memory or from a file, and
// keeps no more than the open page (its pixels only when asked), so a
// listing takes the same memory for any number of records.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct TesseraRecordView {
    uint64_t offset = 0;                     // of the ESC byte
    std::string commandClass, name, subName; // name and sub-name keep their padding
    int64_t length = 0;
    const uint8_t* payload = nullptr; // see TesseraReader::record()

    // Numbers and text from the payload; 0 or empty where it has none.
    int32_t int32(size_t at = 0) const;
    int16_t int16(size_t at = 0) const;
    uint16_t uint16(size_t at = 0) const;
    std::string utf8() const; // a UTF-16LE payload
};

struct TesseraPage {
    int number = 0; // from BgnLPage
    int32_t width = 0, height = 0, rowBytes = 0;
    int bitsStored = 0, colourCode = 0, bitsAllocated = 8;
    int bytesPerPixel = 1;
    std::vector<uint8_t> pixels; // rows as sent, top row first
    int rowsReceived = 0;
};

class TesseraReader {
public:
    enum class Step { Record, End, Fault };

    // Reads the stream of `size` bytes at `bytes`, which must outlive the
    // reader and the records it gives.
    TesseraReader(const uint8_t* bytes, size_t size, bool keepPixels);
    // Reads `size` bytes from `file` (open for reading, at the stream's
    // start; not closed here). The payloads of data blocks and of the
    // presentation LUT are never held: passed over, or kept as the page's
    // pixels when `keepPixels` is set.
    TesseraReader(FILE* file, uint64_t size, bool keepPixels);
    TesseraReader(const TesseraReader&) = delete;
    TesseraReader& operator=(const TesseraReader&) = delete;

    // Reads and checks the next record (the signature record first, not
    // given as a record). Record: record() holds it; End: the stream ended
    // well after its end of job; Fault: `error` names the byte offset and
    // the fault, and every further call gives Fault again.
    Step next(std::string& error);

    // The last record read. Its payload lasts until the next call: in the
    // stream's bytes when reading from memory; from a file, in the reader,
    // and null for data blocks and the presentation LUT.
    const TesseraRecordView& record() const { return m_record; }

    // After an EndLPage record: the page it ended, whole, which the caller
    // may move from; null after any other record.
    TesseraPage* endedPage() { return m_pageEnded ? &m_page : nullptr; }

private:
    bool fault(uint64_t offset, const std::string& what, std::string& error);
    bool fetch(uint8_t* into, size_t size, std::string& error);
    bool pass(uint64_t size, std::string& error);
    bool readSignature(std::string& error);
    bool readRecord(std::string& error);
    bool readPayload(std::string& error);
    bool checkOrder(std::string& error);

    const uint8_t* m_bytes = nullptr; // the stream in memory, or null
    FILE* m_file = nullptr;
    const uint64_t m_size;
    const bool m_keepPixels;
    uint64_t m_pos = 0;
    bool m_signatureRead = false, m_failed = false;
    std::string m_fault; // the first fault, given again by every later call
    bool m_anyRecord = false, m_inJobHeader = false, m_headerDone = false, m_ended = false;
    bool m_pageOpen = false;
    bool m_pageBegun = false; // BgnLPage of the open page seen: its size is checked
    bool m_pageEnded = false;
    TesseraRecordView m_record;
    std::vector<uint8_t> m_payload; // a record's payload read from a file
    uint8_t m_dataHead[8] = {};     // a data block's "Image   " read from a file
    TesseraPage m_page;
};

// The whole stream read into `stream`, every record and page kept; the
// records' payloads point into `bytes`, which must outlive them. False with
// `error` naming the byte offset and the fault for a truncated or malformed
// stream. Keeps each page's pixels when `keepPixels` is set.
struct TesseraStream {
    std::vector<TesseraRecordView> records;
    std::vector<TesseraPage> pages;
};
bool ReadTesseraStream(const std::vector<uint8_t>& bytes, bool keepPixels, TesseraStream& stream,
                       std::string& error);

// The record's payload decoded for a listing: texts as UTF-8, numbers as
// numbers, data blocks and the presentation LUT by their size.
std::string DescribeTesseraPayload(const TesseraRecordView& record);
