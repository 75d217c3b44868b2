// Value holders over a value vector: an n-dimensional point, a
// two-dimensional vector, and the two-dimensional point that is both (one
// shared vector of two values, x then y). Boxes hand out their upper corner
// as a ZebXyPoint.
#pragma once

#include "ZebValueVector.h"

class ZebPoint : public virtual ZebValueVector {
public:
    ZebPoint(const ZebValue& fill, size_t count) : ZebValueVector(fill, count) {}
    ~ZebPoint() override;
};

class ZebXyVector : public virtual ZebValueVector {
public:
    ZebXyVector(const ZebValue& x, const ZebValue& y) : ZebValueVector(x, 2) { (*this)[1] = y; }
    ~ZebXyVector() override;

    const ZebValue& x() const { return (*this)[0]; }
    const ZebValue& y() const { return (*this)[1]; }
};

class ZebXyPoint final : public ZebXyVector, public ZebPoint {
public:
    ZebXyPoint(const ZebValue& x, const ZebValue& y)
        : ZebValueVector(x, 2), ZebXyVector(x, y), ZebPoint(x, 2) {}
    ~ZebXyPoint() override;
};
