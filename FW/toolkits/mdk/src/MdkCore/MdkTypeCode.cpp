/*
 * Turns a metadata type code into its name by indexing a constant table, with out-of-range codes
 * mapped to the empty entry 0.
 */
#include "MdkTypeCode.h"

#include <iterator>

namespace {
// Indexed by code; entry 0 is the name of every code outside the table.
constexpr const char* kTypeCodeNames[] = {
    "",       "composite",      "bool",           "vector<bool>",
    "char",   "vector<char>",   "unsigned char",  "vector<unsigned char>",
    "short",  "vector<short>",  "unsigned short", "vector<unsigned short>",
    "long",   "vector<long>",   "unsigned long",  "vector<unsigned long>",
    "float",  "vector<float>",  "double",         "vector<double>",
    "string", "vector<string>", "wstring",        "vector<wstring>",
};
// Entries 0 to 23 make 24; a name added or dropped without moving the last code stops the build.
static_assert(std::size(kTypeCodeNames) == kMdkLastTypeCode + 1);
} // namespace

const char* mdkTypeCodeText(MdkTypeCode code) {
    if (code < 0 || code > kMdkLastTypeCode)
        return kTypeCodeNames[0];
    // Code 12 gives "long" and 13 "vector<long>", as each vector follows its scalar.
    return kTypeCodeNames[code];
}

VxString mdkTypeCodeName(MdkTypeCode code) {
    return VxString(mdkTypeCodeText(code));
}
