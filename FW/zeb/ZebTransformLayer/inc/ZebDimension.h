// One named axis of a coordinate space with its extent. What a dimension may
// be and do depends on its unit:
//
//   pixels           discrete, both ends inclusive, origin 0, width > 0 whole
//   relative units   continuous, origin 0, width exactly 0.0 or 1.0, fixed
//   other units      as constructed, width > 0 (within tolerance)
#pragma once

#include "ZebValueRange.h"

#include <memory>
#include <string>

class ZebDimension {
public:
    // `count` pixels from 0; 0 throws 309.
    ZebDimension(const std::string& name, uint32_t count);
    // From 0 in the width's unit; discrete exactly in pixels.
    ZebDimension(const std::string& name, const ZebValue& width);
    ZebDimension(const std::string& name, const ZebValue& origin, const ZebValue& width,
                 bool discrete);
    ZebDimension(const ZebDimension&) = default;
    ZebDimension& operator=(const ZebDimension&) = default;
    virtual ~ZebDimension();

    virtual std::unique_ptr<ZebDimension> clone() const;
    // Into pixels or a relative unit only from the arbitrary unit (306).
    virtual void convert(int32_t unit);
    virtual void setName(const std::string& name);
    // Refused (312) for pixels and relative units.
    virtual void setOrigin(const ZebValue& origin);
    // Refused (312) for relative units; 309 when the width is <= 0.0.
    virtual void setWidth(const ZebValue& width);
    // Width from the range, then (except in pixels) the origin.
    virtual void setExtent(const ZebValueRange& range);
    // Refused (312) for pixels and relative units.
    virtual void translate(const ZebValue& delta);
    // Pixels: |factor| x width, rounded; relative units refused (312).
    virtual void scale(double factor);

    const std::string& name() const { return m_name; }
    const ZebValueRange& extent() const { return m_extent; }
    int32_t unit() const { return m_extent.unit(); }
    bool isPixel() const { return unit() == ZEB_UNIT_PIXEL; }
    bool isRelative() const { return zebIsRelativeUnit(unit()); }

protected:
    ZebValueRange& mutableExtent() { return m_extent; }
    void checkPositiveWidth(const char* message) const;
    // 312 "<what> \"<plural name of the unit>\"".
    [[noreturn]] void refuse(const char* what) const;

private:
    std::string m_name;
    ZebValueRange m_extent;
};
