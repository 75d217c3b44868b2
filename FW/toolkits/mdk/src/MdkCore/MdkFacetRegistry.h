// The process-wide table of facet prototypes: one empty facet of each of the
// 42 instances, under "<facet name>-<type name>" (for example
// "xsd:enumeration-char"). The one registry is made by a static initialiser
// and torn down by an exit handler at unload; the 42 registrations follow it
// at load.
#pragma once

#include "MdkFacet.h"
#include "MdkKeyLess.h"
#include "VxString.h"
#include "VxcMutex.h"

#include <map>
#include <optional>
#include <utility>
#include <vector>

// The results of the 42 registrations made at load, in their order.
std::vector<bool> mdkFacetRegistrationResultsForTesting();
// The registry's entry count when all 42 registrations succeeded, else -1.
extern "C" int mdkFacetPrototypeCountForTesting();

class MdkFacetRegistry final {
public:
    using Table = std::map<VxString, MdkFacetPtr, MdkKeyLess>;

    // An empty table and its lock; the process-wide one is instance().
    MdkFacetRegistry();
    MdkFacetRegistry(const MdkFacetRegistry&) = delete;
    MdkFacetRegistry& operator=(const MdkFacetRegistry&) = delete;
    ~MdkFacetRegistry();

    static MdkFacetRegistry& instance();

    // Under the lock: true when the key was new and the prototype entered;
    // false when the key is taken, the existing prototype kept and the
    // offered reference released with the argument.
    bool add(const VxString& key, MdkFacetPtr prototype);

    // Deletes the lock, then releases every entry and the table; runs once.
    void teardown();

    // Read-only views.
    std::vector<std::pair<VxString, MdkFacetPtr>> entriesForTesting() const;
    bool tornDownForTesting() const { return !m_table.has_value(); }

private:
    std::optional<Table> m_table;
    std::optional<VxcMutex> m_lock;
};
