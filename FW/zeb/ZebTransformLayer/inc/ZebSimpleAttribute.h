// The attribute that holds one value of type T, and its factories. The
// instances of the framework are listed at the end of this file; an instance
// writes and reads its value through the stream operators of T unless it is
// specialised below.
//
//   auto gain = ZebSimpleAttribute<double>::create("gain", 1.0, transform);
//   gain->set(2.0); // invalidates `transform` and its downstream when set up
#pragma once

#include "ZebAttribute.h"
#include "ZebAttributeChangedRegistration.h"
#include "ZebColorSpace.h"
#include "ZebTransform.h"
#include "ZebValue.h"

#include "ZebCoreMiscFunctions.h"
#include "ZebError.h"

#include "VxcSmartPtr.h"
#include "VxcTypeName.h"

#include <istream>
#include <ostream>
#include <string>
#include <typeinfo>

// The value type of interpolation-function attributes.
using ZebInterpolationFcn = double (*)(double);

template <class T> class ZebSimpleAttribute : public ZebAttribute {
public:
    using Ptr = VxcSmartPtr<ZebSimpleAttribute>;

    ZebSimpleAttribute(const std::string& name, const T& value)
        : ZebAttribute(name), m_value(value) {}
    // Same name and value; no callbacks, not locked, a fresh stamp.
    ZebSimpleAttribute(const ZebSimpleAttribute& other)
        : ZebAttribute(other), m_value(other.m_value) {}
    ~ZebSimpleAttribute() override;

    ZebAttributePtr clone(ZebAttributeBased* oldOwner, ZebAttributeBased* newOwner) const override {
        Ptr copy(new ZebSimpleAttribute(*this));
        copyCallbacks(*copy, oldOwner, newOwner);
        return ZebAttributePtr(copy.get());
    }
    const std::type_info& type() const override { return typeid(T); }
    void write(std::ostream& out) const override;
    // 21 (the name) when locked. A failed extraction leaves the value as it
    // was and the stream failed; `changed` runs either way.
    void read(std::istream& in) override;
    bool assign(const ZebAttribute& other) override {
        const auto* same = dynamic_cast<const ZebSimpleAttribute*>(&other);
        if (!same)
            return false;
        set(same->get());
        return true;
    }

    const T& get() const { return m_value; }
    // 21 (the name) when locked. The caller that changes the value through
    // the reference calls `changed` itself.
    T& getMutable() {
        checkUnlocked();
        return m_value;
    }
    // 21 (the name) when locked; otherwise stores the value and calls
    // `changed`.
    void set(const T& value);

    // Makes the attribute, adds it to `owner` and registers the owner's
    // change handler on it. An illegal name throws 24; a name the owner
    // already holds throws 3 "Attribute <name> already exists in transform
    // <label>(<class>)" before anything is registered.
    static Ptr create(const std::string& name, const T& value, ZebTransform* owner);

    // The owner's attribute of that name holding a T; otherwise throws 3
    // "Transform class <class> does not have an attribute named <name>",
    // with " of type <T>\n     The attribute has type <actual>" when the name
    // exists with another value type.
    static Ptr find(const ZebTransform& owner, const std::string& name);

private:
    void checkUnlocked() const {
        if (locked())
            ZEB_THROW(21, name());
    }

    T m_value;
};

template <class T> ZebSimpleAttribute<T>::~ZebSimpleAttribute() = default;

template <class T> void ZebSimpleAttribute<T>::write(std::ostream& out) const {
    out << m_value;
}

template <class T> void ZebSimpleAttribute<T>::read(std::istream& in) {
    checkUnlocked();
    T value = m_value;
    if (in >> value)
        m_value = value;
    changed();
}

template <class T> void ZebSimpleAttribute<T>::set(const T& value) {
    checkUnlocked();
    m_value = value;
    changed();
}

template <class T>
typename ZebSimpleAttribute<T>::Ptr
ZebSimpleAttribute<T>::create(const std::string& name, const T& value, ZebTransform* owner) {
    if (!owner)
        ZEB_THROW(4, "NULL owner transform passed to the factory of attribute " + name);
    Ptr attribute(new ZebSimpleAttribute(name, value));
    if (!owner->addAttribute(ZebAttributePtr(attribute.get())))
        ZEB_THROW(3, "Attribute " + name + " already exists in transform " + owner->label() + "(" +
                         owner->className() + ")");
    attribute->addCallback(std::make_unique<ZebAttributeChangedRegistration<ZebTransform>>(
        owner,
        static_cast<void (ZebTransform::*)(const ZebAttributePtr&)>(&ZebTransform::onChange)));
    return attribute;
}

template <class T>
typename ZebSimpleAttribute<T>::Ptr ZebSimpleAttribute<T>::find(const ZebTransform& owner,
                                                                const std::string& name) {
    ZebAttributePtr attribute = owner.getAttribute(name);
    if (auto* typed = dynamic_cast<ZebSimpleAttribute*>(attribute.get()))
        return Ptr(typed);
    std::string message =
        "Transform class " + owner.className() + " does not have an attribute named " + name;
    if (attribute) {
        message += std::string(" of type ") + ZebDemangledName(vxcTypeName(typeid(T)));
        message += std::string("\n     The attribute has type ") +
                   ZebDemangledName(vxcTypeName(attribute->type()));
    }
    ZEB_THROW(3, message);
}

// A ZebValue attribute keeps its unit: `set` converts the new number into the
// current unit (306 between different base units); `read` replaces both.
template <> void ZebSimpleAttribute<ZebValue>::set(const ZebValue& value);

// A function attribute writes the code address as a decimal number and never
// turns text back into one: `read` takes "0" as the null function and
// refuses anything else with 13 "Attribute <name> holds a function and cannot
// be read from text", leaving the value unchanged.
template <> void ZebSimpleAttribute<ZebInterpolationFcn>::write(std::ostream& out) const;
template <> void ZebSimpleAttribute<ZebInterpolationFcn>::read(std::istream& in);

// A colour-space attribute writes the space's text form or "NULL" and reads
// through the colour-space reader; `set` swaps the counted pointer.
template <>
void ZebSimpleAttribute<ConstVxcSmartPtr<ZebColorSpace>>::write(std::ostream& out) const;
template <> void ZebSimpleAttribute<ConstVxcSmartPtr<ZebColorSpace>>::read(std::istream& in);

// A wide-string attribute (a file name, say) writes the value's UTF-8 form
// and reads the characters up to the next ";" (which stays in the stream),
// without the one blank the writer puts before it, as UTF-8. A value that
// holds a ";" would not read back: `write` refuses it with 13 naming the
// attribute and writes nothing.
template <> void ZebSimpleAttribute<std::u16string>::write(std::ostream& out) const;
template <> void ZebSimpleAttribute<std::u16string>::read(std::istream& in);

extern template class ZebSimpleAttribute<int>;
extern template class ZebSimpleAttribute<double>;
extern template class ZebSimpleAttribute<bool>;
extern template class ZebSimpleAttribute<ZebValue>;
extern template class ZebSimpleAttribute<ZebInterpolationFcn>;
extern template class ZebSimpleAttribute<ConstVxcSmartPtr<ZebColorSpace>>;
extern template class ZebSimpleAttribute<std::u16string>;
