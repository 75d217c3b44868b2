/*
 * Builds a vector of equal values; the count is checked in the initializer, so zero throws before
 * m_values exists.
 */
#include "ZebValueVector.h"

#include "ZebError.h"

namespace {
size_t checkedCount(size_t count) {
    if (count == 0)
        ZEB_THROW(13, "Value vector size must be greater than zero");
    return count;
}
} // namespace

ZebValueVector::ZebValueVector(const ZebValue& fill, size_t count)
    : m_values(checkedCount(count), fill) {}

ZebValueVector::~ZebValueVector() = default;
