// A spool stream of any bytes: the reader refuses it or reads it, and
// describes every record it kept, without touching memory outside it.
#include "FuzzTarget.h"
#include "TesseraReader.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly the input's size, so a read past it is seen.
    std::vector<uint8_t> bytes(data, data + size);
    TesseraStream stream;
    std::string error;
    if (!ReadTesseraStream(bytes, true, stream, error)) {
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
