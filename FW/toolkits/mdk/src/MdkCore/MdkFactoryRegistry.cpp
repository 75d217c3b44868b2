/*
 * Finds the factory table of a namespace and has it create an object. The registry lives in a
 * static slot, which the first instance() call fills. Its lock covers only the map of tables; the
 * lookup that follows takes the table's own lock.
 */
#include "MdkFactoryRegistry.h"

#include "MdkStaticSlot.h"

#include <cstdlib>
#include <mutex>

namespace {
MdkStaticSlot<MdkFactoryRegistry> g_registrySlot;

void tearDownRegistryAtExit() {
    g_registrySlot.destroy();
}
} // namespace

MdkFactoryRegistry::~MdkFactoryRegistry() {
    teardown();
}

MdkFactoryRegistry& MdkFactoryRegistry::instance() {
    // A function-local static is made once even when threads race to it.
    static const bool made = [] {
        g_registrySlot.create();
        std::atexit(tearDownRegistryAtExit);
        return true;
    }();
    (void)made;
    return g_registrySlot.get();
}

MdkObjectPtr MdkFactoryRegistry::create(const VxString& nameSpace) {
    return instance().findOrCreateTable(nameSpace)->lookup(VxString());
}

MdkFactoryTable* MdkFactoryRegistry::findOrCreateTable(const VxString& nameSpace) {
    VxcMutexLock guard(m_lock);
    auto found = m_tables.lower_bound(nameSpace);
    // lower_bound gives the first key not below the namespace, so one more comparison settles
    // equality; otherwise the position serves as the insertion hint.
    if (found != m_tables.end() && !MdkKeyLess()(nameSpace, found->first))
        return found->second.get();
    auto made = m_tables.emplace_hint(found, nameSpace, std::make_unique<MdkFactoryTable>());
    return made->second.get();
}

void MdkFactoryRegistry::teardown() {
    VxcMutexLock guard(m_lock);
    m_tables.clear();
}

size_t MdkFactoryRegistry::namespaceCountForTesting() {
    VxcMutexLock guard(m_lock);
    return m_tables.size();
}
