// The process-wide table of units of measure: 256 slots indexed by unit id,
// built on first use with the framework's 24 built-in units.
#pragma once

#include <cstdint>
#include <string>

constexpr int32_t ZEB_UNIT_ARBITRARY = 0;
constexpr int32_t ZEB_UNIT_PIXEL = 1;
constexpr int32_t ZEB_UNIT_WIDTH_RELATIVE = 2;
constexpr int32_t ZEB_UNIT_HEIGHT_RELATIVE = 3;
constexpr int32_t ZEB_UNIT_NORMALIZED = 4;
constexpr int32_t ZEB_UNIT_METER = 5;
constexpr int32_t ZEB_UNIT_SECOND = 6;
constexpr int32_t ZEB_UNIT_RADIAN = 7;
constexpr int32_t ZEB_UNIT_DEGREE = 10;
constexpr int32_t ZEB_UNIT_GRAD = 11;
constexpr int32_t ZEB_UNIT_ARC_MINUTE = 12;
constexpr int32_t ZEB_UNIT_ARC_SECOND = 13;
constexpr int32_t ZEB_UNIT_MINUTE = 20;
constexpr int32_t ZEB_UNIT_HOUR = 21;
constexpr int32_t ZEB_UNIT_FRAME = 22;
constexpr int32_t ZEB_UNIT_VIDEO_FRAME = 23;
constexpr int32_t ZEB_UNIT_MICRON = 30;
constexpr int32_t ZEB_UNIT_MILLIMETER = 31;
constexpr int32_t ZEB_UNIT_CENTIMETER = 32;
constexpr int32_t ZEB_UNIT_DECIMETER = 33;
constexpr int32_t ZEB_UNIT_MIL = 40;
constexpr int32_t ZEB_UNIT_POINT = 41;
constexpr int32_t ZEB_UNIT_PICA = 42;
constexpr int32_t ZEB_UNIT_INCH = 43;

constexpr int32_t kZebUnitSlots = 256;

// One slot of the unit table.
struct ZebUnitInfo {
    std::string singular;
    std::string plural;
    int32_t id = 0;
    int32_t baseId = 0;
    double factor = 0.0;    // base units per unit; unused for a base unit
    double tolerance = 0.0; // comparison tolerance, in this unit
    unsigned char registered = 0;
    unsigned char isBase = 0;
};

// The slot of a unit id. Throws 300 for an id outside 0..255 and 301 for a
// free slot.
const ZebUnitInfo& ZebGetUnitInfo(int32_t id);
// The singular name of a unit id (same failures).
const std::string& ZebGetUnitName(int32_t id);
// The registered unit whose singular name, else plural name, equals `name`
// without regard to case; throws 300 when none does.
const ZebUnitInfo& ZebFindUnitByName(const std::string& name);
// Fills the slot `id` (300 when outside the table); only the builder uses it.
void ZebRegisterUnit(const char* singular, const char* plural, int32_t id, int32_t baseId,
                     double factor, double tolerance);
// Builds the table once; later calls do nothing. Thread-safe.
void ZebBuildUnitTable();

// Pixel (1) and the relative units (2 to 4) follow rules of their own.
inline bool zebIsRelativeUnit(int32_t unit) {
    return unit == ZEB_UNIT_WIDTH_RELATIVE || unit == ZEB_UNIT_HEIGHT_RELATIVE ||
           unit == ZEB_UNIT_NORMALIZED;
}
