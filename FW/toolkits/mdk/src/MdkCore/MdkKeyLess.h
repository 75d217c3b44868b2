// The key order of every toolkit table: characters compared one by one as
// unsigned bytes up to the first NUL, a prefix sorting first.
#pragma once

#include "VxString.h"

#include <cstring>

struct MdkKeyLess {
    // strcmp compares as unsigned char and stops at the NUL.
    bool operator()(const VxString& a, const VxString& b) const {
        return std::strcmp(a.c_str(), b.c_str()) < 0;
    }
};
