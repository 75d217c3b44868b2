// A schema facet: one restriction on the values of a metadata element (the
// allowed values, an inclusive minimum or an inclusive maximum). Facets read
// their values from texts, check values, narrow themselves and print one
// line; they are shared through reference counts.
#pragma once

#include "VxString.h"
#include "VxcMutex.h"
#include "VxcRefCount.h"
#include "VxcSmartPtr.h"

#include <vector>

class MdkFacet;
using MdkFacetPtr = VxcSmartPtr<MdkFacet>;
using MdkTextList = std::vector<VxString>;

class MdkFacet : public VxRefCount<VxMutex> {
public:
    explicit MdkFacet(const VxString& name);
    MdkFacet(const MdkFacet&) = delete;
    MdkFacet& operator=(const MdkFacet&) = delete;
    virtual ~MdkFacet();

    // The address of one value of the instance's element type.
    virtual bool isValid(const void* value) const = 0;
    // Replaces the values by those read from the texts and sets fixed to the
    // argument; bad texts never throw.
    virtual void setValues(const MdkTextList& texts, bool fixed) = 0;
    // Narrows the facet to the values read from the texts, or throws
    // MdkError 1 and leaves the facet unchanged.
    virtual void restrict(const MdkTextList& texts, bool fixed) = 0;
    // A deep copy of the same class sharing the name; the caller holds its
    // only reference.
    virtual MdkFacetPtr clone() const = 0;
    // One line on standard output: two blanks per indent level, then
    // "Facet(<name>, <fixed>, [<values>])".
    virtual void print(int indent) const = 0;

    bool fixed() const { return m_fixed; }
    const VxString& name() const { return m_name; }

protected:
    // The part every print shares: indent, name, flag and the opening "[".
    void printHead(int indent) const;
    // "])", the end of line and a flush.
    static void printTail();

    bool m_fixed = false;
    VxString m_name;
};
