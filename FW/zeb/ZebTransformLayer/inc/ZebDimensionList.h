// The dimension list that coordinate spaces share between copies. The first
// member is the holder count that ZebCowPtr changes; the list owns its
// dimensions, and copying it clones every one of them.
#pragma once

#include "ZebDimension.h"

#include <windows.h>

#include <memory>
#include <vector>

struct ZebDimensionList {
    ZebDimensionList() = default;
    // Count 0 and a clone of every dimension; a failing clone destroys the
    // clones made so far and passes on.
    ZebDimensionList(const ZebDimensionList& other);
    ZebDimensionList& operator=(const ZebDimensionList&) = delete;
    ~ZebDimensionList();

    LONG holders = 0;
    std::vector<std::unique_ptr<ZebDimension>> dimensions; // never null
};
