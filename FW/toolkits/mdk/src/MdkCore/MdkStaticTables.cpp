/*
 * Builds four process-wide objects at load and destroys them through exit handlers. One static
 * maker object creates each in its slot and registers its teardown straight after, and the query
 * functions test the slot's live flag, so they answer false or 0 once it is gone.
 */
#include "MdkStaticTables.h"

#include "MdkInitOrder.h"
#include "MdkStaticSlot.h"

#include <cstdlib>

MdkStaticTable::~MdkStaticTable() {
    lock.reset();
    entries.clear();
}

namespace {
MdkStaticSlot<std::vector<MdkStaticEntry>> g_entries;
MdkStaticSlot<VxcMutex> g_lock;
MdkStaticSlot<std::set<VxString, MdkKeyLess>> g_texts;
MdkStaticSlot<MdkStaticTableRegistry> g_tableRegistry;

// Each object registers its own exit handler as it is made, so the handlers
// run in the reverse order of construction.
template <class T> void makeWithTeardown(MdkStaticSlot<T>& slot, void (*teardown)()) {
    slot.create();
    // Exit handlers run last registered first, so the registry goes first and the entries last.
    // The lambdas capture nothing, which lets them convert to plain function pointers.
    std::atexit(teardown);
}

struct StaticsMaker {
    StaticsMaker() {
        makeWithTeardown(g_entries, [] { g_entries.destroy(); });
        makeWithTeardown(g_lock, [] { g_lock.destroy(); });
        makeWithTeardown(g_texts, [] { g_texts.destroy(); });
        makeWithTeardown(g_tableRegistry, [] { g_tableRegistry.destroy(); });
    }
};
MDK_INIT_STATICS StaticsMaker g_staticsMaker;
} // namespace

bool mdkStaticTablesLiveForTesting() {
    return g_entries.live() && g_lock.live() && g_texts.live() && g_tableRegistry.live();
}
size_t mdkStaticEntryCountForTesting() {
    return g_entries.live() ? g_entries.get().size() : 0;
}
size_t mdkStaticTextCountForTesting() {
    return g_texts.live() ? g_texts.get().size() : 0;
}
size_t mdkStaticTableRegistrySizeForTesting() {
    return g_tableRegistry.live() ? g_tableRegistry.get().sizeForTesting() : 0;
}
