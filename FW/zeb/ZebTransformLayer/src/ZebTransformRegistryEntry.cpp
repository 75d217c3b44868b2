/*
 * Keeps a list of plain pointers to the living registry entries, sorted by class name. An entry
 * inserts itself when constructed and takes itself out when destroyed, so the list owns nothing.
 * The lookups by count and index read the same list and must cope with its absence.
 */
#include "ZebTransformRegistryEntry.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using Registry = std::vector<ZebTransformRegistryEntry*>;

// Made by the first registration and dropped with the last entry; static
// registration and removal run on the loader's thread.
std::unique_ptr<Registry>& registry() {
    static std::unique_ptr<Registry> entries;
    return entries;
}

} // namespace

ZebTransformRegistryEntry::ZebTransformRegistryEntry(const std::string& className,
                                                     const char* shortName)
    : m_shortName(shortName), m_sortName(className) {
    std::unique_ptr<Registry>& entries = registry();
    if (!entries)
        entries = std::make_unique<Registry>();
    // std::string compares as unsigned bytes; equal names keep their order.
    auto position =
        std::find_if(entries->begin(), entries->end(), [&](const ZebTransformRegistryEntry* entry) {
            // Stopping at the first strictly greater name puts an equal one last among its equals:
            // B inserted into A, B, C lands just before C.
            return entry->m_sortName > className;
        });
    entries->insert(position, this);
}

ZebTransformRegistryEntry::~ZebTransformRegistryEntry() {
    std::unique_ptr<Registry>& entries = registry();
    if (!entries)
        return;
    auto found = std::find(entries->begin(), entries->end(), this);
    if (found != entries->end())
        entries->erase(found);
    if (entries->empty())
        entries.reset();
}

size_t ZebTransformRegistryEntry::countForTesting() {
    const std::unique_ptr<Registry>& entries = registry();
    return entries ? entries->size() : 0;
}

const ZebTransformRegistryEntry* ZebTransformRegistryEntry::entryForTesting(size_t index) {
    const std::unique_ptr<Registry>& entries = registry();
    // Null is returned both without a list and for an index past its end.
    return entries && index < entries->size() ? (*entries)[index] : nullptr;
}
