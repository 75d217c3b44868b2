// The numbering of metadata value types: 1 a composite, then from 2 on a
// scalar type and its vector in pairs. The definition table also uses -1 to
// close a nested element.
#pragma once

#include "VxString.h"

#include <cstdint>

using MdkTypeCode = int32_t;

inline constexpr MdkTypeCode kMdkCloseCode = -1;
inline constexpr MdkTypeCode kMdkCompositeCode = 1;
inline constexpr MdkTypeCode kMdkLastTypeCode = 23;

// The C-string name of a code ("composite", "bool", ..., "vector<wstring>");
// "" for 0, negative codes and codes above 23.
const char* mdkTypeCodeText(MdkTypeCode code);
// The same as a VxString. Keeps no state and takes no lock.
VxString mdkTypeCodeName(MdkTypeCode code);
