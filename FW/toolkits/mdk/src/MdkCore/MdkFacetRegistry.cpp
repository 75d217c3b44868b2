/*
 * Keeps the facet prototypes in a map that a static initialiser builds in a static slot. The
 * registrations reach it through instance() and add(), so the maker has to run before them.
 * Teardown empties both optionals, and add() needs both filled.
 */
#include "MdkFacetRegistry.h"

#include "MdkInitOrder.h"
#include "MdkStaticSlot.h"

#include <cstdlib>

namespace {
MdkStaticSlot<MdkFacetRegistry> g_registrySlot;

void tearDownRegistryAtExit() {
    if (g_registrySlot.live())
        g_registrySlot.get().teardown();
}

// Made after the toolkit's constants and unused statics and immediately
// before the registrations; the exit handler then runs before their
// teardowns at unload.
struct RegistryMaker {
    RegistryMaker() {
        g_registrySlot.create();
        std::atexit(tearDownRegistryAtExit);
    }
};
MDK_INIT_FACET_REGISTRY RegistryMaker g_registryMaker;
} // namespace

MdkFacetRegistry::MdkFacetRegistry() {
    m_table.emplace();
    m_lock.emplace();
}

MdkFacetRegistry::~MdkFacetRegistry() {
    teardown();
}

MdkFacetRegistry& MdkFacetRegistry::instance() {
    return g_registrySlot.get();
}

bool MdkFacetRegistry::add(const VxString& key, MdkFacetPtr prototype) {
    VxcMutexLock guard(*m_lock);
    return m_table->try_emplace(key, prototype).second;
}

void MdkFacetRegistry::teardown() {
    // The exit handler and the destructor can both lead here; an absent table means the work is
    // done.
    if (!m_table)
        return;
    m_lock.reset();
    m_table->clear();
    m_table.reset();
}

// Entries come out in MdkKeyLess order, not in registration order.
std::vector<std::pair<VxString, MdkFacetPtr>> MdkFacetRegistry::entriesForTesting() const {
    std::vector<std::pair<VxString, MdkFacetPtr>> entries;
    if (m_table)
        for (const auto& [key, prototype] : *m_table)
            entries.emplace_back(key, prototype);
    return entries;
}
