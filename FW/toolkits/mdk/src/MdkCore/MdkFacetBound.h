// The inclusive bound facets, minimum and maximum: one value of T (a whole
// vector for a vector type, ordered lexicographically). Restricting honours
// the fixed flag and may only narrow the bound.
#pragma once

#include "MdkError.h"
#include "MdkFacet.h"
#include "MdkFacetValueText.h"

#include <iostream>

// The shared body; Minimum selects the sense of the comparisons, the error
// lines and the facet name.
template <class T, bool Minimum> class MdkFacetBound : public MdkFacet {
public:
    ~MdkFacetBound() override;

    // Minimum: value >= bound; maximum: value <= bound. A value that does not
    // compare (NaN) passes neither.
    bool isValid(const void* value) const override;
    // The bound is read from the first text alone and not compared with the
    // old one. An empty list keeps the bound; fixed is set in both cases.
    void setValues(const MdkTextList& texts, bool fixed) override;
    // In order: a fixed facet throws MdkError 1 (line 195 or 281); an empty
    // list changes nothing; the first text gives the new bound, which may not
    // widen the old one (line 203 or 289, both texts naming
    // MdkFacetMinInclusive); then the bound is stored and fixed set.
    void restrict(const MdkTextList& texts, bool fixed) override;
    void print(int indent) const override;

    const T& bound() const { return m_bound; }

protected:
    MdkFacetBound();
    MdkFacetBound(const MdkFacetBound& other);

private:
    // A new bound below a minimum or above a maximum would widen the facet.
    bool widens(const T& bound) const { return Minimum ? bound < m_bound : m_bound < bound; }

    T m_bound{};
};

template <class T> class MdkFacetMinInclusive final : public MdkFacetBound<T, true> {
public:
    MdkFacetMinInclusive() = default;
    ~MdkFacetMinInclusive() override;
    MdkFacetPtr clone() const override { return MdkFacetPtr(new MdkFacetMinInclusive(*this)); }

private:
    MdkFacetMinInclusive(const MdkFacetMinInclusive&) = default;
};

template <class T> class MdkFacetMaxInclusive final : public MdkFacetBound<T, false> {
public:
    MdkFacetMaxInclusive() = default;
    ~MdkFacetMaxInclusive() override;
    MdkFacetPtr clone() const override { return MdkFacetPtr(new MdkFacetMaxInclusive(*this)); }

private:
    MdkFacetMaxInclusive(const MdkFacetMaxInclusive&) = default;
};

template <class T, bool Minimum>
MdkFacetBound<T, Minimum>::MdkFacetBound()
    : MdkFacet(Minimum ? "xsd:minInclusive" : "xsd:maxInclusive") {}

template <class T, bool Minimum>
MdkFacetBound<T, Minimum>::MdkFacetBound(const MdkFacetBound& other)
    : MdkFacet(other.name()), m_bound(other.m_bound) {
    m_fixed = other.m_fixed;
}

template <class T, bool Minimum> MdkFacetBound<T, Minimum>::~MdkFacetBound() = default;
template <class T> MdkFacetMinInclusive<T>::~MdkFacetMinInclusive() = default;
template <class T> MdkFacetMaxInclusive<T>::~MdkFacetMaxInclusive() = default;

template <class T, bool Minimum> bool MdkFacetBound<T, Minimum>::isValid(const void* value) const {
    const T& checked = *static_cast<const T*>(value);
    return Minimum ? checked >= m_bound : checked <= m_bound;
}

template <class T, bool Minimum>
void MdkFacetBound<T, Minimum>::setValues(const MdkTextList& texts, bool fixed) {
    if (!texts.empty())
        m_bound = mdk_facet_text::readValue<T>(texts.front());
    m_fixed = fixed;
}

template <class T, bool Minimum>
void MdkFacetBound<T, Minimum>::restrict(const MdkTextList& texts, bool fixed) {
    if (m_fixed)
        MDK_FACET_THROW(Minimum ? 195 : 281,
                        "Can't derive from a facet with a fixed attribute being true");
    if (texts.empty())
        return;
    T narrowed = mdk_facet_text::readValue<T>(texts.front());
    if (widens(narrowed))
        MDK_FACET_THROW(Minimum ? 203 : 289,
                        "Restriction on MdkFacetMinInclusive failed - check Metadata definition.");
    m_bound = std::move(narrowed);
    m_fixed = fixed;
}

template <class T, bool Minimum> void MdkFacetBound<T, Minimum>::print(int indent) const {
    this->printHead(indent);
    mdk_facet_text::writeValue(std::cout, m_bound);
    this->printTail();
}
