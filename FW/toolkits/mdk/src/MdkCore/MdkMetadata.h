// Metadata values: a named, typed value (MdkMetadataT<T>, one class for each
// value type of codes 2 to 23) or a composite holding named items. The
// transform graph's metadata propagation reads the name and type name, tells
// the typed values apart by their run-time type, and fills composites.
#pragma once

#include "MdkObject.h"
#include "MdkTypeCode.h"
#include "MdkValueTypes.h"
#include "VxString.h"
#include "VxcSmartPtr.h"

#include <cstdint>
#include <vector>

class MdkMetadata;
using MdkMetadataPtr = VxcSmartPtr<MdkMetadata>;

class MdkMetadata : public MdkObject {
public:
    ~MdkMetadata() override;

    // A copy sharing the name's characters.
    VxString name() const { return m_name; }
    MdkTypeCode typeCode() const { return m_typeCode; }
    // mdkTypeCodeName of the type code.
    VxString typeName() const;

    virtual bool isComposite() const;
    // The item of a composite for a name; when it is missing and create is
    // true a new, empty composite item is made under that name. Null for a
    // value that is not a composite.
    virtual MdkMetadataPtr item(const VxString& name, bool create);
    // The items of a composite whose names lie in a namespace ("" takes every
    // name, "ns" the names beginning "ns:"), from depth first to depth second
    // below this value (1: its own items, 2: also their items). Empty for a
    // value that is not a composite.
    virtual std::vector<MdkMetadataPtr> items(const VxString& nameSpace, int32_t first,
                                              int32_t second) const;

protected:
    MdkMetadata(const VxString& name, MdkTypeCode typeCode);

private:
    VxString m_name;
    MdkTypeCode m_typeCode;
};

// One value of type T and whether it has been given one.
template <class T> class MdkMetadataT final : public MdkMetadata {
public:
    explicit MdkMetadataT(const VxString& name) : MdkMetadata(name, kMdkTypeCodeOf<T>) {}
    ~MdkMetadataT() override;

    const T& value() const { return m_value; }
    void setValue(const T& value) { m_value = value; }
    bool hasValue() const { return m_hasValue; }
    void setHasValue(bool hasValue) { m_hasValue = hasValue; }

private:
    T m_value{};
    bool m_hasValue = false;
};

// A value that holds other values, one item per name, in insertion order.
class MdkMetadataComposite final : public MdkMetadata {
public:
    explicit MdkMetadataComposite(const VxString& name);
    ~MdkMetadataComposite() override;

    bool isComposite() const override;
    MdkMetadataPtr item(const VxString& name, bool create) override;
    std::vector<MdkMetadataPtr> items(const VxString& nameSpace, int32_t first,
                                      int32_t second) const override;

private:
    void collect(const VxString& nameSpace, int32_t depth, int32_t first, int32_t second,
                 std::vector<MdkMetadataPtr>& out) const;

    std::vector<MdkMetadataPtr> m_items;
};

// clang-format off
#define MDK_FOR_EACH_VALUE_TYPE(X)                                                                 \
    X(bool) X(int8_t) X(uint8_t) X(int16_t) X(uint16_t) X(int32_t) X(uint32_t) X(float)            \
    X(double) X(std::string) X(std::u16string)
// clang-format on

#define MDK_DECLARE_METADATA(type)                                                                 \
    extern template class MdkMetadataT<type>;                                                      \
    extern template class MdkMetadataT<std::vector<type>>;
MDK_FOR_EACH_VALUE_TYPE(MDK_DECLARE_METADATA)
#undef MDK_DECLARE_METADATA
