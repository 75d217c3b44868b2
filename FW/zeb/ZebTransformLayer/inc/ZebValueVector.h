// A fixed-size array of values, the storage of the point and vector classes.
#pragma once

#include "ZebValue.h"

#include <cstddef>
#include <vector>

class ZebValueVector {
public:
    // `count` copies of `fill`; a count of 0 throws 13.
    ZebValueVector(const ZebValue& fill, size_t count);
    ZebValueVector(const ZebValueVector&) = default;
    ZebValueVector& operator=(const ZebValueVector&) = default;
    virtual ~ZebValueVector();

    size_t count() const { return m_values.size(); }
    // Unchecked; the index must be below count().
    ZebValue& operator[](size_t index) { return m_values[index]; }
    const ZebValue& operator[](size_t index) const { return m_values[index]; }

private:
    std::vector<ZebValue> m_values;
};
