/*
 * Maps names to factories and holds the table's lock while a factory's create() runs, so threads
 * create from one table in turn.
 */
#include "MdkFactoryTable.h"

MdkFactoryTable::MdkFactoryTable() : m_lock(std::make_unique<VxcMutex>()) {}

MdkFactoryTable::~MdkFactoryTable() {
    {
        VxcMutexLock guard(*m_lock);
        m_factories.clear();
    }
    // The inner scope has ended the guard, which must not outlive its mutex.
    m_lock.reset();
}

MdkObjectPtr MdkFactoryTable::lookup(const VxString& name) {
    VxcMutexLock guard(*m_lock);
    auto found = m_factories.find(name);
    if (found == m_factories.end())
        return nullptr;
    // The smart pointer takes the one reference the caller receives.
    return MdkObjectPtr(found->second->create());
}

bool MdkFactoryTable::registerFactoryForTesting(const VxString& name, MdkFactoryPtr factory) {
    VxcMutexLock guard(*m_lock);
    return m_factories.try_emplace(name, factory).second;
}
