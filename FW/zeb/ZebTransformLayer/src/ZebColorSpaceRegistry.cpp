/*
 * Keeps a process-wide list of colour space prototypes and makes new spaces from it by class name.
 * Static entry objects put themselves on the list while the program loads and take themselves off
 * when destroyed. Lookup walks the list, and creation clones the prototype it finds.
 */
#include "ZebColorSpaceRegistry.h"

#include "ZebColorSpaceFamily.h"

#include "ZebError.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using Registry = std::vector<ZebColorSpaceRegistryEntry*>;

// Made by the first registration and dropped with the last entry; static
// registration and removal run on the loader's thread, lookups take no lock.
std::unique_ptr<Registry>& registry() {
    // Local to the function, so it exists as soon as the first entry asks for it, whatever the
    // order of static initialization. It is complete before that entry is, and is therefore
    // destroyed after it, which lets the entries' destructors still use it.
    static std::unique_ptr<Registry> entries;
    return entries;
}

// The entry of one class: its prototype with the table's band count and
// range, named by a temporary object of the class.
template <class Space> class Registration final {
public:
    Registration() : m_entry(ZebColorSpacePtr(new Space()), Space().name()) {}

private:
    ZebColorSpaceRegistryEntry m_entry;
};

// Registered at load in this order, removed at unload in the reverse order.
const Registration<ZebGenericColorSpace> kGeneric;
const Registration<ZebNormalizedColorSpace> kNormalized;
const Registration<ZebRGBColorSpace> kRGB;
const Registration<ZebRGBAColorSpace> kRGBA;
const Registration<ZebLumColorSpace> kLum;
const Registration<ZebLumAColorSpace> kLumA;
const Registration<ZebRVQYCCColorSpace> kRVQYCC;
const Registration<ZebRVQYCCAColorSpace> kRVQYCCA;
const Registration<ZebRVQLumColorSpace> kRVQLum;
const Registration<ZebRVQLumAColorSpace> kRVQLumA;
const Registration<ZebRVQRGBColorSpace> kRVQRGB;
const Registration<ZebRVQRGBAColorSpace> kRVQRGBA;
const Registration<ZebYCbCrColorSpace> kYCbCr;
const Registration<ZebYCbCrAColorSpace> kYCbCrA;

} // namespace

ZebColorSpaceRegistryEntry::ZebColorSpaceRegistryEntry(const ZebColorSpacePtr& prototype,
                                                       const char* shortName)
    : m_shortName(shortName), m_prototype(prototype) {
    // Taken by reference, because the shared pointer itself is filled here and reset in the
    // destructor.
    std::unique_ptr<Registry>& entries = registry();
    if (!entries)
        entries = std::make_unique<Registry>();
    // The list stores the bare address and does not own the entry, so an entry has to stay where
    // it was built until its destructor removes it.
    entries->push_back(this);
}

ZebColorSpaceRegistryEntry::~ZebColorSpaceRegistryEntry() {
    std::unique_ptr<Registry>& entries = registry();
    if (entries) {
        auto found = std::find(entries->begin(), entries->end(), this);
        if (found != entries->end())
            entries->erase(found);
        // Once the last entry is gone there is no list at all; find then returns null and create
        // throws 13. A later registration would make a new list.
        if (entries->empty())
            entries.reset();
    }
    m_prototype.release();
}

const ZebColorSpaceRegistryEntry* ZebColorSpaceRegistry::find(const std::string& className) {
    const std::unique_ptr<Registry>& entries = registry();
    if (!entries)
        return nullptr;
    for (const ZebColorSpaceRegistryEntry* entry : *entries) {
        // Matches the full class name, the one ZebColorSpace::write puts in front of the bracket,
        // and not the entry's short name. If two entries had the same class, the one registered
        // first would win.
        if (entry->prototype()->className() == className)
            return entry;
    }
    return nullptr;
}

ZebColorSpacePtr ZebColorSpaceRegistry::create(const std::string& className) {
    const ZebColorSpaceRegistryEntry* entry = find(className);
    if (!entry)
        throw ZebError(13, "Class " + className + " is not registered as an ZebColorSpace.",
                       "ZebColorSpaceRegistry.cpp", 107);
    // The caller gets a clone, so reading a text form into it leaves the registered prototype as
    // it was.
    return entry->prototype()->clone();
}

size_t ZebColorSpaceRegistry::countForTesting() {
    const std::unique_ptr<Registry>& entries = registry();
    return entries ? entries->size() : 0;
}

const ZebColorSpaceRegistryEntry* ZebColorSpaceRegistry::entryForTesting(size_t index) {
    const std::unique_ptr<Registry>& entries = registry();
    // Null both for an index past the end and when no list exists.
    return entries && index < entries->size() ? (*entries)[index] : nullptr;
}
