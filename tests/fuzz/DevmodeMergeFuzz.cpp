// Two private devmodes of any bytes, as UniDrv hands them to the merge:
// the output is stamped, its Spare_Value is at most 100, and no byte is
// read or written past either record, whatever their sizes claim.
// Input: the input record's bytes, then the output record's (each padded
// or cut to 1048).
#include "FuzzTarget.h"
#include "PV_Devmode.h"

#include <algorithm>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr size_t kRecord = sizeof(DicomDevmode);
    // Records of exactly their size on the heap: a read past one is seen.
    auto in = std::make_unique<DicomDevmode>();
    auto out = std::make_unique<DicomDevmode>();
    std::memset(in.get(), 0, kRecord);
    std::memset(out.get(), 0, kRecord);
    std::memcpy(in.get(), data, std::min(size, kRecord));
    if (size > kRecord)
        std::memcpy(out.get(), data + kRecord, std::min(size - kRecord, kRecord));
    DicomDevmode before;
    std::memcpy(&before, out.get(), kRecord);

    OEMDMPARAM param{};
    param.cbSize = sizeof param;
    param.pOEMDMIn = in.get();
    param.pOEMDMOut = out.get();
    FuzzCheck(OEMDevMode(OEMDM_MERGE, &param) == S_OK);

    FuzzCheck(out->dmExtraHeader.dwSize == kRecord);
    FuzzCheck(out->dmExtraHeader.dwSignature == kDicomSignature);
    FuzzCheck(out->dmExtraHeader.dwVersion == 1);
    FuzzCheck(out->Spare_Value <= 100);
    const auto* result = reinterpret_cast<const uint8_t*>(out.get());
    const auto* input = reinterpret_cast<const uint8_t*>(in.get());
    const auto* kept = reinterpret_cast<const uint8_t*>(&before);
    size_t copied = 0;
    if (in->dmExtraHeader.dwSignature == before.dmExtraHeader.dwSignature)
        copied = std::min<size_t>({in->dmExtraHeader.dwSize, before.dmExtraHeader.dwSize, kRecord});
    // Past the header and before Spare_Value: the input's bytes where they
    // were copied, the output's own elsewhere.
    for (size_t i = sizeof(OEM_DMEXTRAHEADER); i < offsetof(DicomDevmode, Spare_Value); ++i)
        FuzzCheck(result[i] == (i < copied ? input[i] : kept[i]));
    return 0;
}
