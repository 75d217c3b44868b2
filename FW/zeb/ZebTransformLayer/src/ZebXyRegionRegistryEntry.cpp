/*
 * Keeps a process-wide list of region factories, which entries join in their constructor and leave
 * in their destructor. The list holds plain pointers and owns none of them. The entry for
 * ZebXySimpleRegion is a static object here, so it is listed as soon as this code is loaded.
 */
#include "ZebXyRegionRegistryEntry.h"

#include "ZebCoreMiscFunctions.h"
#include "ZebXySimpleRegion.h"

#include "VxcTypeName.h"

#include <algorithm>
#include <memory>
#include <typeinfo>
#include <vector>

namespace {

using Registry = std::vector<ZebXyRegionRegistryEntry*>;

// Made by the first registration and dropped with the last entry; static
// registration and removal run on the loader's thread.
std::unique_ptr<Registry>& registry() {
    // A function-local static exists before the first entry asks for it, whatever order static
    // objects are built in, and outlives the static entries that registered through it.
    static std::unique_ptr<Registry> entries;
    return entries;
}

// Registered at load, removed at unload.
const ZebXySimpleRegionRegistryEntry kSimpleRegionEntry;

} // namespace

ZebXyRegionRegistryEntry::ZebXyRegionRegistryEntry(const char* shortName) : m_shortName(shortName) {
    std::unique_ptr<Registry>& entries = registry();
    if (!entries)
        entries = std::make_unique<Registry>();
    entries->push_back(this);
}

ZebXyRegionRegistryEntry::~ZebXyRegionRegistryEntry() {
    std::unique_ptr<Registry>& entries = registry();
    if (!entries)
        return;
    // Erasing closes the gap, so entries registered later move down one index.
    auto found = std::find(entries->begin(), entries->end(), this);
    if (found != entries->end())
        entries->erase(found);
    if (entries->empty())
        entries.reset();
}

size_t ZebXyRegionRegistryEntry::countForTesting() {
    const std::unique_ptr<Registry>& entries = registry();
    return entries ? entries->size() : 0;
}

// An index past the end, or an empty registry, gives nullptr.
const ZebXyRegionRegistryEntry* ZebXyRegionRegistryEntry::entryForTesting(size_t index) {
    const std::unique_ptr<Registry>& entries = registry();
    return entries && index < entries->size() ? (*entries)[index] : nullptr;
}

ZebXySimpleRegionRegistryEntry::~ZebXySimpleRegionRegistryEntry() = default;

// The new region covers the full extent of a fresh pixel space.
VxcSmartPtr<ZebXyRegion> ZebXySimpleRegionRegistryEntry::create() const {
    VxcSmartPtr<ZebXyCoordSpace> space(new ZebXyCoordSpace(ZEB_UNIT_PIXEL));
    return VxcSmartPtr<ZebXyRegion>(new ZebXySimpleRegion(space));
}

std::string ZebXySimpleRegionRegistryEntry::className() const {
    return ZebDemangledName(vxcTypeName(typeid(ZebXySimpleRegion)));
}
