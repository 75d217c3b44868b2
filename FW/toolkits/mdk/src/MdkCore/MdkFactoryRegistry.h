// The process-wide registry of factories: a namespace names a table, a name
// within it a factory. Built on first use; an exit handler tears it down at
// unload. In the driver nothing registers a factory, so create() answers
// null after making the empty namespace's table.
#pragma once

#include "MdkFactoryTable.h"
#include "MdkKeyLess.h"
#include "VxString.h"
#include "VxcMutex.h"

#include <map>
#include <memory>

class MdkFactoryRegistry final {
public:
    MdkFactoryRegistry() = default;
    MdkFactoryRegistry(const MdkFactoryRegistry&) = delete;
    MdkFactoryRegistry& operator=(const MdkFactoryRegistry&) = delete;
    ~MdkFactoryRegistry();

    // The first call makes the registry (safely against a concurrent first
    // call) and registers its teardown as an exit handler.
    static MdkFactoryRegistry& instance();
    // The object made by the factory under the empty name in the namespace's
    // table, with one reference for the caller, or null.
    static MdkObjectPtr create(const VxString& nameSpace);

    // The namespace's table, made empty when missing; owned by the registry.
    // One lock covers the find and the insertion.
    MdkFactoryTable* findOrCreateTable(const VxString& nameSpace);

    // Destroys every table, then the namespace map; runs once.
    void teardown();

    size_t namespaceCountForTesting();

private:
    VxcMutex m_lock;
    std::map<VxString, std::unique_ptr<MdkFactoryTable>, MdkKeyLess> m_tables;
};
