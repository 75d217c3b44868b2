/*
 * Copies a dimension list by cloning each dimension, so copy and original share no dimension
 * objects.
 */
#include "ZebDimensionList.h"

ZebDimensionList::ZebDimensionList(const ZebDimensionList& other) {
    dimensions.reserve(other.dimensions.size());
    for (const auto& dimension : other.dimensions)
        dimensions.push_back(dimension->clone());
}

ZebDimensionList::~ZebDimensionList() {
    holders = -1;
}
