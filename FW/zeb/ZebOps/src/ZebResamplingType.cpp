/*
 * Maps resampling type values to their names, for strings and streams.
 */
#include "ZebResamplingType.h"

#include <ostream>

// Indexed by the enum value, so the order must follow the enum.
const char* const ZebResamplingType::names[ZebResamplingType::count] = {"NEAREST", "BILINEAR",
                                                                        "BICUBIC"};

const char* ZebResamplingType::name(int32_t value) {
    return value >= 0 && value < count ? names[value] : "??";
}

std::ostream& operator<<(std::ostream& out, ZebResamplingType::Enum value) {
    return out << ZebResamplingType::name(value);
}
