// A number together with the id of its unit of measure. Values convert
// between units that share a base unit and compare within the tolerance of
// the left operand's unit.
#pragma once

#include "ZebUnitInfo.h"

#include <cstdint>
#include <iosfwd>

class ZebValue {
public:
    // 0.0 in the arbitrary unit.
    ZebValue() = default;
    // Validates the unit (300, 301).
    ZebValue(double value, int32_t unit);
    // The other value expressed in `unit` (300, 301, 306).
    ZebValue(const ZebValue& other, int32_t unit);
    ZebValue(const ZebValue&) = default;
    ZebValue& operator=(const ZebValue&) = default;

    // Converts the number into `unit` (the same unit changes nothing).
    void setUnit(int32_t unit);
    int32_t baseUnit() const;
    // The other value's number in this value's unit. Any unit converts into
    // the arbitrary unit and back unchanged; different base units throw 306.
    // `unitSlot`, when given, receives this value's unit slot first.
    double convertValue(const ZebValue& other, const ZebUnitInfo** unitSlot = nullptr) const;

    // Tolerant comparisons; the tolerance is that of this value's unit.
    bool operator==(const ZebValue& other) const;
    bool operator<(const ZebValue& other) const;
    // Against a plain number in this value's unit: false when x + tolerance
    // is below the value.
    bool operator<=(double x) const;

    double value() const { return m_value; }
    int32_t unit() const { return m_unit; }

private:
    double m_value = 0.0;
    int32_t m_unit = ZEB_UNIT_ARBITRARY;
};

// 0.0 in the arbitrary unit, made at load; making it builds the unit table.
extern const ZebValue kZebZeroValue;

// The number (default format), a blank and the unit's singular name when the
// value equals 1 in its unit, else its plural name.
std::ostream& operator<<(std::ostream& out, const ZebValue& value);
// A number, then a unit name of one or more words (case-sensitive). Throws 13
// "Bad unit for ZebValue" and leaves the stream failed when either is missing.
std::istream& operator>>(std::istream& in, ZebValue& value);
