/*
 * Holds a resolution as dots per unit and gives it in other units on request.
 */
#include "ZebResolution.h"

#include "ZebError.h"
#include "ZebValue.h"

ZebResolution::ZebResolution(double dotsPerUnit, int32_t unit)
    : ZebResolution(dotsPerUnit, unit, 0) {}

ZebResolution::ZebResolution(double dotsPerUnit, int32_t unit, uint32_t samples)
    : m_dpu(dotsPerUnit), m_unit(unit), m_samples(samples) {
    ZebGetUnitInfo(unit);
    if (dotsPerUnit < 0.0)
        ZEB_THROW(402, "negative dots per unit");
}

double ZebResolution::dotsPerUnit(int32_t unit) const {
    if (isArbitrary())
        ZEB_THROW(403, "cannot do unit conversion on arbitrary res object");
    if (!hasRate())
        ZEB_THROW(402, "cannot convert resolution object with no dpu info");
    if (unit == m_unit)
        return m_dpu;
    // The pitch is converted rather than the rate, since it is a plain length: 254 dots per inch
    // is 1/254 inch, or 0.1 mm, which gives 10 dots per mm.
    ZebValue pitch(1.0 / m_dpu, m_unit);
    pitch.setUnit(unit);
    return 1.0 / pitch.value();
}
