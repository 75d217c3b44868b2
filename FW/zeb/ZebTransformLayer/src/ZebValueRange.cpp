/*
 * Models an interval by its minimum, maximum and width, plus a flag at each end telling whether
 * the end belongs to it. The three values share one unit and are kept consistent: setting the
 * origin or the width recomputes the maximum, while setting the maximum or the unit recomputes the
 * width. In a discrete range the ends are whole numbers and the width counts the whole numbers
 * contained, so it depends on the two flags.
 */
#include "ZebValueRange.h"

#include "ZebError.h"

#include <cmath>
#include <sstream>

// Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2.
double ZebValueRange::round(double x) {
    return std::floor(x + 0.5);
}

ZebValueRange::ZebValueRange(const ZebValue& origin, const ZebValue& width, bool discrete,
                             bool minInclusive, bool maxInclusive)
    : m_min(origin), m_max(origin), m_width(width, origin.unit()), m_minInclusive(minInclusive),
      m_maxInclusive(maxInclusive), m_discrete(discrete) {
    // Rounding precedes the width check, so a discrete width of -0.3 becomes 0 and is accepted.
    if (m_discrete) {
        m_min = ZebValue(round(m_min.value()), m_min.unit());
        m_width = ZebValue(round(m_width.value()), m_width.unit());
    }
    checkWidth(m_width.value());
    computeMax();
}

ZebValueRange::~ZebValueRange() = default;

void ZebValueRange::checkWidth(double width) {
    if (width < 0.0)
        ZEB_THROW(309, "Negative width value");
}

void ZebValueRange::computeMax() {
    m_max = ZebValue(m_min, m_max.unit());
    // An empty range has both ends at one point, so the two flags must agree.
    if (m_width.value() == 0.0) {
        m_maxInclusive = m_minInclusive;
        return;
    }
    double max = m_max.value() + m_max.convertValue(m_width);
    // With min 3 and width 4, [3, 6], [3, 7) and (3, 8) each hold four whole numbers. The plain
    // sum 7 therefore fits the half-open case and is moved by one for the others.
    if (m_discrete) {
        if (m_minInclusive && m_maxInclusive)
            max -= 1.0;
        else if (!m_minInclusive && !m_maxInclusive)
            max += 1.0;
    }
    m_max = ZebValue(max, m_max.unit());
}

// The inverse of computeMax: [3, 6] gives 3 + 1 = 4 and (3, 8) gives 5 - 1 = 4. Coinciding
// discrete ends give 1 if included and 0 if not.
void ZebValueRange::computeWidth() {
    if (m_min == m_max)
        m_maxInclusive = m_minInclusive;
    double width = m_max.value() - m_max.convertValue(m_min);
    if (m_discrete) {
        if (width == 0.0) {
            width = m_minInclusive && m_maxInclusive ? 1.0 : 0.0;
        } else if (m_minInclusive && m_maxInclusive) {
            width += 1.0;
        } else if (!m_minInclusive && !m_maxInclusive) {
            width -= 1.0;
        }
    }
    m_width = ZebValue(width, m_max.unit());
}

void ZebValueRange::setOrigin(const ZebValue& origin) {
    ZebValue min(origin, m_min.unit());
    if (m_discrete)
        min = ZebValue(round(min.value()), min.unit());
    m_min = min;
    computeMax();
}

void ZebValueRange::setWidth(const ZebValue& width) {
    ZebValue w(width, m_min.unit());
    if (m_discrete)
        w = ZebValue(round(w.value()), w.unit());
    // Checked before anything is assigned, so a refused width leaves the range unchanged.
    checkWidth(w.value());
    m_width = w;
    computeMax();
}

void ZebValueRange::setMax(const ZebValue& max) {
    ZebValue newMax(max, m_max.unit());
    ZebValue newMin = m_min;
    if (m_discrete) {
        newMin = ZebValue(round(newMin.value()), newMin.unit());
        newMax = ZebValue(round(newMax.value()), newMax.unit());
        // An empty range stays empty here. Going on to computeWidth would give it a width of 1
        // when its ends are inclusive.
        if (newMin == newMax && m_width.value() == 0.0)
            return;
    }
    if (newMax < newMin) {
        std::ostringstream text;
        text << "Range with min value of " << newMin.value() << " and max value of "
             << newMax.value() << " (unit identifier = " << newMin.unit() << ")";
        ZEB_THROW(308, text.str());
    }
    m_min = newMin;
    m_max = newMax;
    computeWidth();
}

void ZebValueRange::setUnit(int32_t unit) {
    if (m_min.unit() == unit)
        return;
    ZebValue min(m_min, unit);
    ZebValue max(m_max, unit);
    // Discrete ends are rounded again after conversion, so an end at 1 inch lands on 25
    // millimeters, not 25.4. The width is then derived from the new ends instead of being
    // converted itself.
    if (m_discrete) {
        min = ZebValue(round(min.value()), unit);
        max = ZebValue(round(max.value()), unit);
    }
    m_min = min;
    m_max = max;
    if (m_width.value() == 0.0) {
        m_width = ZebValue(0.0, unit);
        return;
    }
    computeWidth();
}

void ZebValueRange::translate(const ZebValue& offset) {
    ZebValue delta(offset, m_min.unit());
    // Both ends move by the same rounded step, so the width needs no update. A discrete shift of
    // 0.4 rounds to 0 and does nothing.
    double d = m_discrete ? round(delta.value()) : delta.value();
    if (d == 0.0)
        return;
    m_min = ZebValue(m_min.value() + d, m_min.unit());
    m_max = ZebValue(m_max.value() + m_max.convertValue(ZebValue(d, m_min.unit())), m_max.unit());
}

void ZebValueRange::scale(double factor) {
    ZebValue min = m_min;
    bool minInclusive = m_minInclusive;
    bool maxInclusive = m_maxInclusive;
    // A negative factor mirrors the range: the old maximum, negated, becomes the minimum and the
    // flags trade places. Scaling [2, 5) by -1 gives (-5, -2].
    if (factor < 0.0) {
        min = ZebValue(-min.convertValue(m_max), min.unit());
        std::swap(minInclusive, maxInclusive);
        factor = -factor;
    }
    double newMin = min.value() * factor;
    double newWidth = m_width.value() * factor;
    if (m_discrete) {
        newMin = round(newMin);
        newWidth = round(newWidth);
    }
    checkWidth(newWidth);
    m_min = ZebValue(newMin, min.unit());
    m_width = ZebValue(newWidth, m_width.unit());
    m_minInclusive = minInclusive;
    m_maxInclusive = maxInclusive;
    computeMax();
}

ZebValueRange ZebValueRange::intersect(const ZebValueRange& other) const {
    const int32_t unit = m_min.unit();
    const double aMin = m_min.value();
    const double aMax = m_min.convertValue(m_max);
    const double bMin = ZebValue(other.m_min, unit).value();
    const double bMax = ZebValue(other.m_max, unit).value();
    const ZebValueRange empty(ZebValue(0.0, unit), ZebValue(0.0, unit), m_discrete, false, false);

    // These comparisons are exact, without the unit's tolerance. Ranges that only touch share a
    // point if both include it: [1, 3] and [3, 5) meet in 3, [1, 3) and [3, 5] do not.
    if (bMax < aMin || aMax < bMin)
        return empty;
    if (bMax == aMin && !(m_minInclusive && other.m_maxInclusive))
        return empty;
    if (bMin == aMax && !(m_maxInclusive && other.m_minInclusive))
        return empty;

    double newMin, newMax;
    bool minInclusive, maxInclusive;
    // The tighter bound brings its own flag along; where the bounds coincide, the point counts
    // only if both ranges include it.
    if (aMin > bMin) {
        newMin = aMin;
        minInclusive = m_minInclusive;
    } else if (bMin > aMin) {
        newMin = bMin;
        minInclusive = other.m_minInclusive;
    } else {
        newMin = aMin;
        minInclusive = m_minInclusive && other.m_minInclusive;
    }
    if (aMax < bMax) {
        newMax = aMax;
        maxInclusive = m_maxInclusive;
    } else if (bMax < aMax) {
        newMax = bMax;
        maxInclusive = other.m_maxInclusive;
    } else {
        newMax = aMax;
        maxInclusive = m_maxInclusive && other.m_maxInclusive;
    }
    // The width of 1 is a placeholder that setMax replaces. A width of 0 would make the
    // constructor overwrite maxInclusive, and would make setMax return early when a discrete
    // result is a single point.
    ZebValueRange result(ZebValue(newMin, unit), ZebValue(1.0, unit), m_discrete, minInclusive,
                         maxInclusive);
    result.setMax(ZebValue(newMax, unit));
    return result;
}
