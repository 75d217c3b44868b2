#include "ZebSimpleAttribute.h"

#include <cstdint>
#include <string>

template <> void ZebSimpleAttribute<ZebValue>::set(const ZebValue& value) {
    checkUnlocked();
    m_value = ZebValue(m_value.convertValue(value), m_value.unit());
    changed();
}

template <> void ZebSimpleAttribute<ZebInterpolationFcn>::write(std::ostream& out) const {
    out << reinterpret_cast<uintptr_t>(m_value);
}

template <> void ZebSimpleAttribute<ZebInterpolationFcn>::read(std::istream& in) {
    checkUnlocked();
    std::string word;
    in >> word;
    // Text never becomes a code address: only the null function reads back.
    if (word != "0")
        ZEB_THROW(13, "Attribute " + name() + " holds a function and cannot be read from text");
    m_value = nullptr;
    changed();
}

template <>
void ZebSimpleAttribute<ConstVxcSmartPtr<ZebColorSpace>>::write(std::ostream& out) const {
    ZebWriteColorSpace(out, m_value);
}

template <> void ZebSimpleAttribute<ConstVxcSmartPtr<ZebColorSpace>>::read(std::istream& in) {
    checkUnlocked();
    ConstVxcSmartPtr<ZebColorSpace> value = m_value;
    if (ZebReadColorSpace(in, value))
        m_value = value;
    changed();
}

template class ZebSimpleAttribute<int>;
template class ZebSimpleAttribute<double>;
template class ZebSimpleAttribute<bool>;
template class ZebSimpleAttribute<ZebValue>;
template class ZebSimpleAttribute<ZebInterpolationFcn>;
template class ZebSimpleAttribute<ConstVxcSmartPtr<ZebColorSpace>>;
