// The extent of an image along one axis: minimum (the origin), maximum and
// width, with a flag per end saying whether it belongs to the range and a
// flag for discrete (pixel samples) or continuous axes. A discrete range
// counts samples: its width is the number of samples and its ends are
// rounded with floor(x + 0.5).
//
//   discrete, both ends inclusive:   max = min + width - 1
//   discrete, one end inclusive:     max = min + width
//   discrete, both ends exclusive:   max = min + width + 1
//   continuous:                      max = min + width
#pragma once

#include "ZebValue.h"

class ZebValueRange {
public:
    // The width is converted into the origin's unit; a discrete range rounds
    // origin and width. A negative width throws 309.
    ZebValueRange(const ZebValue& origin, const ZebValue& width, bool discrete, bool minInclusive,
                  bool maxInclusive);
    ZebValueRange(const ZebValueRange&) = default;
    ZebValueRange& operator=(const ZebValueRange&) = default;
    virtual ~ZebValueRange();

    // Moves the origin (converted, rounded when discrete); the width stays.
    void setOrigin(const ZebValue& origin);
    // Converted, rounded when discrete, 309 when negative; the maximum moves.
    void setWidth(const ZebValue& width);
    // Sets the maximum and derives the width; 308 when it lies below the
    // minimum. Changes nothing when it throws.
    void setMax(const ZebValue& max);
    // Re-expresses the range in another unit.
    void setUnit(int32_t unit);
    // Adds an offset (converted, rounded when discrete) to both ends.
    void translate(const ZebValue& offset);
    // Multiplies origin and width; a negative factor mirrors the range first
    // (min becomes -max, the inclusive flags swap).
    void scale(double factor);
    // The overlap with another range, in this range's unit; an empty overlap
    // is the range of width 0.0 at 0 with both ends exclusive.
    ZebValueRange intersect(const ZebValueRange& other) const;

    // Throws 309 "Negative width value" for a negative number.
    static void checkWidth(double width);

    const ZebValue& min() const { return m_min; }
    const ZebValue& max() const { return m_max; }
    const ZebValue& width() const { return m_width; }
    int32_t unit() const { return m_min.unit(); }
    bool minInclusive() const { return m_minInclusive; }
    bool maxInclusive() const { return m_maxInclusive; }
    bool discrete() const { return m_discrete; }

    // floor(x + 0.5), the rounding of discrete coordinates.
    static double round(double x);

private:
    void computeMax();
    void computeWidth();

    ZebValue m_min;
    ZebValue m_max;
    ZebValue m_width;
    bool m_minInclusive;
    bool m_maxInclusive;
    bool m_discrete;
};
