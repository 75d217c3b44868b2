// The enumeration facet: the allowed values of an element, in the order
// given, duplicates kept. Restricting keeps a subset (checked against the
// current values) and ignores the fixed flag.
#pragma once

#include "MdkError.h"
#include "MdkFacet.h"
#include "MdkFacetValueText.h"

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

template <class T> class MdkFacetEnumeration final : public MdkFacet {
public:
    MdkFacetEnumeration();
    ~MdkFacetEnumeration() override;

    // An enumeration without values accepts nothing.
    bool isValid(const void* value) const override;
    void setValues(const MdkTextList& texts, bool fixed) override;
    // Every value read must be among the current ones, else MdkError 1 at
    // line 118; the values read, in text order, replace the current ones. An
    // empty list leaves the enumeration empty. fixed is neither honoured nor
    // changed.
    void restrict(const MdkTextList& texts, bool fixed) override;
    MdkFacetPtr clone() const override;
    void print(int indent) const override;

    const std::vector<T>& values() const { return m_values; }

private:
    MdkFacetEnumeration(const MdkFacetEnumeration& other);
    bool allows(const T& value) const {
        return std::find(m_values.begin(), m_values.end(), value) != m_values.end();
    }

    std::vector<T> m_values;
};

template <class T> MdkFacetEnumeration<T>::MdkFacetEnumeration() : MdkFacet("xsd:enumeration") {}

template <class T>
MdkFacetEnumeration<T>::MdkFacetEnumeration(const MdkFacetEnumeration& other)
    : MdkFacet(other.name()), m_values(other.m_values) {
    m_fixed = other.m_fixed;
}

template <class T> MdkFacetEnumeration<T>::~MdkFacetEnumeration() = default;

template <class T> bool MdkFacetEnumeration<T>::isValid(const void* value) const {
    return allows(*static_cast<const T*>(value));
}

template <class T> void MdkFacetEnumeration<T>::setValues(const MdkTextList& texts, bool fixed) {
    m_values.clear();
    for (const VxString& text : texts)
        m_values.push_back(mdk_facet_text::readValue<T>(text));
    m_fixed = fixed;
}

template <class T> void MdkFacetEnumeration<T>::restrict(const MdkTextList& texts, bool) {
    std::vector<T> narrowed;
    narrowed.reserve(texts.size());
    for (const VxString& text : texts) {
        T value = mdk_facet_text::readValue<T>(text);
        if (!allows(value))
            MDK_FACET_THROW(118, "Restriction on MdkFacetEnumeration failed - check Metadata "
                                 "definition.");
        narrowed.push_back(std::move(value));
    }
    m_values = std::move(narrowed);
}

template <class T> MdkFacetPtr MdkFacetEnumeration<T>::clone() const {
    return MdkFacetPtr(new MdkFacetEnumeration(*this));
}

template <class T> void MdkFacetEnumeration<T>::print(int indent) const {
    printHead(indent);
    for (size_t i = 0; i < m_values.size(); ++i) {
        if (i > 0)
            std::cout << ' ';
        mdk_facet_text::writeValue(std::cout, m_values[i]);
    }
    printTail();
}
