/*
 * Holds an object's attributes twice, in the order they were added and by name, with both
 * containers sharing the same counted attributes. Copying clones each attribute for the new owner,
 * and destruction takes the owner's callbacks off the attributes.
 */
#include "ZebAttributeBased.h"

#include "ZebError.h"

ZebAttributeBased::ZebAttributeBased() = default;

ZebAttributeBased::ZebAttributeBased(const ZebAttributeBased& other) : VxcRefCount<VxcMutex>() {
    for (const ZebAttributePtr& attribute : other.m_ordered) {
        const std::string& name = other.attributeName(attribute.get());
        // The clone receives both the old and the new owner, so that callbacks bound to the old
        // one can be made anew for this object.
        ZebAttributePtr copy = attribute->clone(const_cast<ZebAttributeBased*>(&other), this);
        m_ordered.push_back(copy);
        m_byName.emplace(name, copy);
    }
}

ZebAttributeBased::~ZebAttributeBased() {
    // Attributes are counted and may outlive this object; a callback left behind would point to a
    // dead owner.
    for (const ZebAttributePtr& attribute : m_ordered)
        attribute->removeCallbacksOf(this);
}

bool ZebAttributeBased::addAttribute(const ZebAttributePtr& attribute) {
    if (!attribute)
        return false;
    // An illegal name throws 24, whereas a null attribute or a name already taken only returns
    // false.
    isLegalAttributeName(attribute->name());
    if (m_byName.count(attribute->name()))
        return false;
    m_ordered.push_back(attribute);
    m_byName.emplace(attribute->name(), attribute);
    return true;
}

ZebAttributePtr ZebAttributeBased::getAttribute(const std::string& name) const {
    auto found = m_byName.find(name);
    return found == m_byName.end() ? zebNullAttribute : found->second;
}

ZebAttributePtr ZebAttributeBased::getAttribute(int32_t index) const {
    // A negative index turns into a huge position, -1 into 4294967295, and so fails the same bound
    // check as one past the end.
    const auto position = static_cast<uint32_t>(index);
    return position < m_ordered.size() ? m_ordered[position] : zebNullAttribute;
}

const std::string& ZebAttributeBased::attributeName(const ZebAttribute* attribute) const {
    for (const auto& [name, held] : m_byName) {
        if (held.get() == attribute)
            return name;
    }
    ZEB_THROW(3, "Could not find attribute");
}

bool ZebAttributeBased::isLegalAttributeName(const std::string& name) {
    const bool illegal = name.find('=') != std::string::npos ||
                         name.find("  ") != std::string::npos ||
                         name.find('\t') != std::string::npos || (!name.empty() && name[0] == '}');
    if (illegal)
        ZEB_THROW(24, "Illegal attribute name " + name);
    return true;
}
