/*
 * Holds the metadata tree: plain values answer composite queries with null or nothing, while a
 * composite finds, makes and lists named items. Lookup through item() sees one level only, whereas
 * items() walks down through collect(), which gathers matches between two depths. The typed value
 * classes are instantiated here, once for each scalar type and its vector.
 */
#include "MdkMetadata.h"

#include <cstring>

MdkMetadata::MdkMetadata(const VxString& name, MdkTypeCode typeCode)
    : m_name(name), m_typeCode(typeCode) {}

MdkMetadata::~MdkMetadata() = default;

VxString MdkMetadata::typeName() const {
    return mdkTypeCodeName(m_typeCode);
}

bool MdkMetadata::isComposite() const {
    return false;
}

MdkMetadataPtr MdkMetadata::item(const VxString&, bool) {
    return nullptr;
}

std::vector<MdkMetadataPtr> MdkMetadata::items(const VxString&, int32_t, int32_t) const {
    return {};
}

template <class T> MdkMetadataT<T>::~MdkMetadataT() = default;

#define MDK_DEFINE_METADATA(type)                                                                  \
    template class MdkMetadataT<type>;                                                             \
    template class MdkMetadataT<std::vector<type>>;
// Eleven types, each with its vector, give 22 classes, one for each code from 2 to 23.
MDK_FOR_EACH_VALUE_TYPE(MDK_DEFINE_METADATA)
#undef MDK_DEFINE_METADATA

MdkMetadataComposite::MdkMetadataComposite(const VxString& name)
    : MdkMetadata(name, kMdkCompositeCode) {}

MdkMetadataComposite::~MdkMetadataComposite() = default;

bool MdkMetadataComposite::isComposite() const {
    return true;
}

MdkMetadataPtr MdkMetadataComposite::item(const VxString& name, bool create) {
    // A linear search, so the cost grows with the number of items; the caller gets the held item
    // itself, not a copy.
    for (const MdkMetadataPtr& held : m_items)
        if (held->name() == name)
            return held;
    if (!create)
        return nullptr;
    MdkMetadataPtr made(new MdkMetadataComposite(name));
    m_items.push_back(made);
    return made;
}

namespace {
bool inNamespace(const VxString& name, const VxString& nameSpace) {
    if (nameSpace.empty())
        return true;
    uint32_t n = nameSpace.length();
    // The length test comes first, so index n is inside the name. "ns" takes "ns:a" but not
    // "nsx:a" or "ns".
    return name.length() > n && std::strncmp(name.c_str(), nameSpace.c_str(), n) == 0 &&
           name.c_str()[n] == ':';
}
} // namespace

std::vector<MdkMetadataPtr> MdkMetadataComposite::items(const VxString& nameSpace, int32_t first,
                                                        int32_t second) const {
    std::vector<MdkMetadataPtr> out;
    collect(nameSpace, 1, first, second, out);
    return out;
}

void MdkMetadataComposite::collect(const VxString& nameSpace, int32_t depth, int32_t first,
                                   int32_t second, std::vector<MdkMetadataPtr>& out) const {
    if (depth > second)
        return;
    for (const MdkMetadataPtr& held : m_items) {
        // Depth and namespace only decide what is listed. A composite that fails either test is
        // still descended into, so first=2, second=2 lists only the items of items, each parent's
        // in order.
        if (depth >= first && inNamespace(held->name(), nameSpace))
            out.push_back(held);
        if (held->isComposite())
            static_cast<const MdkMetadataComposite&>(*held).collect(nameSpace, depth + 1, first,
                                                                    second, out);
    }
}
