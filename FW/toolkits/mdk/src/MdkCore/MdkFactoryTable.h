// The factories of one namespace, by name, under the table's own lock.
#pragma once

#include "MdkFactory.h"
#include "MdkKeyLess.h"
#include "VxString.h"
#include "VxcMutex.h"

#include <map>
#include <memory>

class MdkFactoryTable final {
public:
    MdkFactoryTable();
    MdkFactoryTable(const MdkFactoryTable&) = delete;
    MdkFactoryTable& operator=(const MdkFactoryTable&) = delete;
    // Under the lock releases every factory, then deletes the lock.
    ~MdkFactoryTable();

    // Under the lock: the object made by the factory registered under the
    // name, with one reference held for the caller; null when the name has
    // no factory or the factory makes nothing. A factory's exception leaves
    // the lock on its way out.
    MdkObjectPtr lookup(const VxString& name);

    // Nothing in the driver registers a factory; tests do. True when the
    // name was new.
    bool registerFactoryForTesting(const VxString& name, MdkFactoryPtr factory);
    size_t sizeForTesting() const { return m_factories.size(); }
    bool firstFlagForTesting() const { return m_firstFlag; }
    bool secondFlagForTesting() const { return m_secondFlag; }

private:
    std::map<VxString, MdkFactoryPtr, MdkKeyLess> m_factories;
    std::unique_ptr<VxcMutex> m_lock;
    // Two flags that nothing sets.
    bool m_firstFlag = false;
    bool m_secondFlag = false;
};
