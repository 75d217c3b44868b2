// The process-wide region registry: one entry per region class, registered
// by a static initialiser at load and removed at unload.
#pragma once

#include "ZebXyRegion.h"

#include <cstddef>
#include <string>

class ZebXyRegionRegistryEntry {
public:
    // Appends the entry to the registry (made on first use); `shortName`
    // must outlive the entry.
    explicit ZebXyRegionRegistryEntry(const char* shortName);
    ZebXyRegionRegistryEntry(const ZebXyRegionRegistryEntry&) = delete;
    ZebXyRegionRegistryEntry& operator=(const ZebXyRegionRegistryEntry&) = delete;
    // Removes the entry; the registry goes with its last entry.
    virtual ~ZebXyRegionRegistryEntry();

    virtual VxcSmartPtr<ZebXyRegion> create() const = 0;
    virtual std::string className() const = 0;
    virtual const char* shortName() const { return m_shortName; }

    static size_t countForTesting();
    // Null for an index past the end.
    static const ZebXyRegionRegistryEntry* entryForTesting(size_t index);

private:
    const char* m_shortName;
};

class ZebXySimpleRegionRegistryEntry final : public ZebXyRegionRegistryEntry {
public:
    ZebXySimpleRegionRegistryEntry() : ZebXyRegionRegistryEntry("ZebXySimpleRegion") {}
    ~ZebXySimpleRegionRegistryEntry() override;

    // A region over the 1 x 1 pixel space.
    VxcSmartPtr<ZebXyRegion> create() const override;
    std::string className() const override;
};
