// The text reader of ZebResamplingType, the counterpart of its writer in the
// resampling ops' library: the Resample transform's "resamplingType"
// attribute reads its value through it.
#pragma once

#include "ZebResamplingType.h"

#include <iosfwd>

// Skips white space, then takes letters as long as they come (the first
// other character stays in the stream) and compares the word,
// case-sensitively, with the names. No match, also an empty word: the stream
// is set bad, the value is unchanged and ZebError 13 "Unknown
// ZebResamplingType::Enum" is thrown.
std::istream& operator>>(std::istream& in, ZebResamplingType::Enum& value);
