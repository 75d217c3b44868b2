// The process-wide colour-space registry: one prototype of every concrete
// class, registered at load in a fixed order, from which spaces are made by
// class name (the text reader's road back from the written form).
#pragma once

#include "ZebColorSpace.h"

#include "VxcMutex.h"
#include "VxcRefCount.h"

#include <cstddef>
#include <string>

class ZebColorSpaceRegistryEntry : public VxcRefCount<VxcMutex> {
public:
    // Holds the prototype and appends the entry to the registry (made on
    // first use); `shortName` must outlive the entry.
    ZebColorSpaceRegistryEntry(const ZebColorSpacePtr& prototype, const char* shortName);
    ZebColorSpaceRegistryEntry(const ZebColorSpaceRegistryEntry&) = delete;
    ZebColorSpaceRegistryEntry& operator=(const ZebColorSpaceRegistryEntry&) = delete;
    // Removes the entry (the registry goes with its last entry), then
    // releases the prototype.
    virtual ~ZebColorSpaceRegistryEntry();

    const ZebColorSpacePtr& prototype() const { return m_prototype; }
    const char* shortName() const { return m_shortName; }

private:
    const char* m_shortName;
    ZebColorSpacePtr m_prototype;
};

class ZebColorSpaceRegistry final {
public:
    ZebColorSpaceRegistry() = delete;

    // The first entry, in registration order, whose prototype's class name
    // is exactly `className`; null when none is.
    static const ZebColorSpaceRegistryEntry* find(const std::string& className);
    // A clone of the prototype of that class; 13 "Class <name> is not
    // registered as an ZebColorSpace." when no entry has it.
    static ZebColorSpacePtr create(const std::string& className);

    static size_t countForTesting();
    // Null past the end.
    static const ZebColorSpaceRegistryEntry* entryForTesting(size_t index);
};
