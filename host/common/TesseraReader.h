// Reads a Tessera spool stream and checks it against the record format: the
// 60-byte signature record, then records of ESC, class, name, sub-name,
// int64 length and payload, with the command table's fixed lengths, data
// blocks that hold whole rows of their page, and one end of job at the end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TesseraRecordView {
    uint64_t offset = 0;                     // of the ESC byte
    std::string commandClass, name, subName; // name and sub-name keep their padding
    int64_t length = 0;
    const uint8_t* payload = nullptr; // into the stream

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

struct TesseraStream {
    std::vector<TesseraRecordView> records;
    std::vector<TesseraPage> pages;
};

// Parses the stream; the records' payloads point into `bytes`, which must
// outlive them. False with `error` naming the byte offset and the fault
// for a truncated or malformed stream. Keeps each page's pixels when
// `keepPixels` is set.
bool ReadTesseraStream(const std::vector<uint8_t>& bytes, bool keepPixels, TesseraStream& stream,
                       std::string& error);

// The record's payload decoded for a listing: texts as UTF-8, numbers as
// numbers, data blocks and the presentation LUT by their size.
std::string DescribeTesseraPayload(const TesseraRecordView& record);
