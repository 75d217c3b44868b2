// The process-wide transform registry: one static entry per transform
// class, kept sorted by class name, each able to make a transform of its
// class.
#pragma once

#include "VxcSmartPtr.h"

#include <cstddef>
#include <cstdint>
#include <string>

class ZebTransform;

class ZebTransformRegistryEntry {
public:
    // Inserts the entry before the first one whose class name compares
    // greater (byte-wise), so equal names keep their registration order; the
    // registry is made on first use. `shortName` must outlive the entry.
    ZebTransformRegistryEntry(const std::string& className, const char* shortName);
    ZebTransformRegistryEntry(const ZebTransformRegistryEntry&) = delete;
    ZebTransformRegistryEntry& operator=(const ZebTransformRegistryEntry&) = delete;

    virtual VxcSmartPtr<ZebTransform> create() const = 0;
    // The cleaned class name of the entry's transform class.
    virtual std::string className() const = 0;
    virtual int32_t firstNumber() const = 0;
    virtual int32_t secondNumber() const = 0;
    virtual const char* shortName() const { return m_shortName; }
    // Removes the entry; the registry goes with its last entry.
    virtual ~ZebTransformRegistryEntry();

    static size_t countForTesting();
    // Null past the end.
    static const ZebTransformRegistryEntry* entryForTesting(size_t index);

private:
    const char* m_shortName;
    std::string m_sortName; // the class name given at construction
};
