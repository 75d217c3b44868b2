/*
 * Keeps one table of units of measure, indexed by unit id, and answers lookups by id or by name.
 * Units with the same baseId convert into each other: factor turns one of the unit into its base,
 * and tolerance is the difference, counted in the unit itself, up to which two values pass as
 * equal. The table is filled in one go on first use, and ZebRegisterUnit writes into the same
 * array later. References handed out point into that array, so registering an id again changes
 * what earlier callers see.
 */
#include "ZebUnitInfo.h"

#include "ZebError.h"

#include <cctype>
#include <memory>
#include <string>

namespace {

// The literal the unit table was defined with, not full-precision pi.
constexpr double P = 3.14159265359;

void fillSlot(ZebUnitInfo* table, const char* singular, const char* plural, int32_t id,
              int32_t baseId, double factor, double tolerance) {
    // The id is used as an index unchecked, so the caller must have tested its range. A slot
    // already in use is overwritten.
    ZebUnitInfo& slot = table[id];
    slot.singular = singular;
    slot.plural = plural;
    slot.id = id;
    slot.baseId = baseId;
    slot.factor = factor;
    slot.tolerance = tolerance;
    slot.registered = 1;
    slot.isBase = id == baseId;
}

std::unique_ptr<ZebUnitInfo[]> buildTable() {
    std::unique_ptr<ZebUnitInfo[]> table(new ZebUnitInfo[kZebUnitSlots]);
    ZebUnitInfo* t = table.get();
    // Units 0 through 4 are their own base and have no physical size. Their factor of 0 takes no
    // part in a conversion, because a base unit's factor is skipped there.
    fillSlot(t, "arbitrary unit", "arbitrary units", 0, 0, 0.0, 1e-6);
    fillSlot(t, "pixel", "pixels", 1, 1, 0.0, 1e-6);
    fillSlot(t, "width relative unit", "width relative units", 2, 2, 0.0, 1e-6);
    fillSlot(t, "height relative unit", "height relative units", 3, 3, 0.0, 1e-6);
    fillSlot(t, "normalized unit", "normalized units", 4, 4, 0.0, 1e-6);
    fillSlot(t, "meter", "meters", 5, 5, 1.0, 1e-6);
    fillSlot(t, "second", "seconds", 6, 6, 1.0, 1e-6);
    fillSlot(t, "radian", "radians", 7, 7, 1.0, 1e-6);
    // For most derived units the tolerance is 1e-6 of the base unit expressed in the unit itself:
    // 1e-6 radian is about 5.73e-5 degree.
    fillSlot(t, "degree", "degrees", 10, 7, P / 180, 1e-6 * 180 / P);
    fillSlot(t, "grad", "grads", 11, 7, P / 200, 1e-6 * 200 / P);
    fillSlot(t, "arc minute", "arc minutes", 12, 7, P / 10800, 1e-6 * 10800 / P);
    fillSlot(t, "arc second", "arc seconds", 13, 7, P / 648000, 1e-6 * 648000 / P);
    fillSlot(t, "minute", "minutes", 20, 6, 60.0, 1e-6 / 60);
    fillSlot(t, "hour", "hours", 21, 6, 3600.0, 1e-6 / 3600);
    fillSlot(t, "frame", "frames", 22, 6, 1.0 / 24, 1e-6 * 24);
    fillSlot(t, "video frame", "video frames", 23, 6, 1.0 / 30, 1e-6 * 30);
    // The micron's tolerance is a tenth of a micron, not one micron.
    fillSlot(t, "micron", "microns", 30, 5, 1e-6, 0.09999999999999999);
    fillSlot(t, "millimeter", "millimeters", 31, 5, 0.001, 0.001);
    fillSlot(t, "centimeter", "centimeters", 32, 5, 0.01, 1e-6 / 0.01);
    fillSlot(t, "decimeter", "decimeters", 33, 5, 0.1, 1e-6 / 0.1);
    fillSlot(t, "mil", "mils", 40, 5, 2.54e-5, 1e-6 / 2.54e-5);
    fillSlot(t, "point", "points", 41, 5, 0.0254 / 72, 1e-6 * 72 / 0.0254);
    fillSlot(t, "pica", "pica", 42, 5, 0.0254 / 6, 1e-6 * 6 / 0.0254);
    fillSlot(t, "inch", "inches", 43, 5, 0.0254, 1e-6 / 0.0254);
    return table;
}

// Built by the first caller (the static zero value, at load); the local
// static makes a concurrent first use wait instead of building twice. Freed
// at unload.
ZebUnitInfo* unitTable() {
    static const std::unique_ptr<ZebUnitInfo[]> table = buildTable();
    return table.get();
}

void checkRange(int32_t id) {
    // The cast folds both limits into one comparison: -1 becomes 4294967295 and fails like an id
    // that is too large.
    if (static_cast<uint32_t>(id) >= static_cast<uint32_t>(kZebUnitSlots)) {
        ZEB_THROW(300, "Unit identifier " + std::to_string(id) + " is not in the range 0 through " +
                           std::to_string(kZebUnitSlots - 1));
    }
}

bool equalNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // tolower is undefined for negative values other than EOF, and a plain char above 127 may
        // be negative, hence the casts.
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

} // namespace

void ZebBuildUnitTable() {
    unitTable();
}

const ZebUnitInfo& ZebGetUnitInfo(int32_t id) {
    checkRange(id);
    const ZebUnitInfo& slot = unitTable()[id];
    if (!slot.registered)
        ZEB_THROW(301, "Unit identifier " + std::to_string(id) + " has not been registered");
    return slot;
}

const std::string& ZebGetUnitName(int32_t id) {
    return ZebGetUnitInfo(id).singular;
}

const ZebUnitInfo& ZebFindUnitByName(const std::string& name) {
    const ZebUnitInfo* table = unitTable();
    // Singular names are searched through the whole table before any plural, so a singular match
    // wins over a plural match at a lower id. Within one pass the lowest id wins.
    for (int32_t id = 0; id < kZebUnitSlots; ++id) {
        if (table[id].registered && equalNoCase(table[id].singular, name))
            return table[id];
    }
    for (int32_t id = 0; id < kZebUnitSlots; ++id) {
        if (table[id].registered && equalNoCase(table[id].plural, name))
            return table[id];
    }
    ZEB_THROW(300, "The name \"" + name + "\" is not associated with a registered unit of measure");
}

void ZebRegisterUnit(const char* singular, const char* plural, int32_t id, int32_t baseId,
                     double factor, double tolerance) {
    // Must come before fillSlot, which indexes the table without a test.
    checkRange(id);
    fillSlot(unitTable(), singular, plural, id, baseId, factor, tolerance);
}
