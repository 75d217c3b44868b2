// The toolkit's static objects that nothing reads: an empty array of
// (text, text, number) entries, a lock, a set of texts and the static-table
// registry. Made at load in that order, torn down once each at unload in
// the reverse order.
#pragma once

#include "MdkKeyLess.h"
#include "MdkObject.h"
#include "VxString.h"
#include "VxcMutex.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

struct MdkStaticEntry {
    VxString first;
    VxString second;
    int32_t value;
};

// A table of the factory table's shape: counted objects by name, and a lock.
struct MdkStaticTable {
    std::map<VxString, MdkObjectPtr, MdkKeyLess> entries;
    std::unique_ptr<VxcMutex> lock = std::make_unique<VxcMutex>();
    // The lock first, then the entries.
    ~MdkStaticTable();
};

class MdkStaticTableRegistry final {
public:
    MdkStaticTableRegistry() = default;
    MdkStaticTableRegistry(const MdkStaticTableRegistry&) = delete;
    MdkStaticTableRegistry& operator=(const MdkStaticTableRegistry&) = delete;

    size_t sizeForTesting() const { return m_tables.size(); }

private:
    std::map<VxString, std::unique_ptr<MdkStaticTable>, MdkKeyLess> m_tables;
};

// Read-only views of the four objects; false once torn down.
bool mdkStaticTablesLiveForTesting();
size_t mdkStaticEntryCountForTesting();
size_t mdkStaticTextCountForTesting();
size_t mdkStaticTableRegistrySizeForTesting();
