// The owner of a set of named attributes: a lookup by name and the creation
// order, which the text form and the dump follow. Every transform is one.
#pragma once

#include "ZebAttribute.h"

#include "VxcMutex.h"
#include "VxcRefCount.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class ZebAttributeBased : public virtual VxcRefCount<VxcMutex> {
public:
    ZebAttributeBased();
    // Every attribute of `other`, in creation order, cloned for this owner
    // under the same name: the clones carry the callbacks that belonged to
    // `other`, re-targeted to this object.
    ZebAttributeBased(const ZebAttributeBased& other);
    ZebAttributeBased& operator=(const ZebAttributeBased&) = delete;
    // Detaches this owner's callbacks from every attribute first, so that an
    // attribute held elsewhere no longer calls into the destroyed owner.
    virtual ~ZebAttributeBased();

    // False for the null attribute and for a name already present (the first
    // attribute of a name stays); throws 24 for an illegal name.
    bool addAttribute(const ZebAttributePtr& attribute);
    // The null attribute when there is none.
    ZebAttributePtr getAttribute(const std::string& name) const;
    // The null attribute for an index past the end (taken as unsigned).
    ZebAttributePtr getAttribute(int32_t index) const;
    int32_t numAttributes() const { return static_cast<int32_t>(m_ordered.size()); }
    // The name under which that very attribute is entered; 3 "Could not find
    // attribute" when it is not.
    const std::string& attributeName(const ZebAttribute* attribute) const;

    // True, or throws 24 "Illegal attribute name <name>": a name may not hold
    // "=", two blanks in a row or a tab, nor begin with "}".
    static bool isLegalAttributeName(const std::string& name);

private:
    std::map<std::string, ZebAttributePtr> m_byName;
    std::vector<ZebAttributePtr> m_ordered;
};
