// The coordinate-space base: an ordered list of named dimensions, shared
// between clones and copied on the first change (copy on write). Reading
// never copies; every changing operation detaches first.
#pragma once

#include "ZebDimensionList.h"

#include "ZebCowPtr.h"

#include "VxcMutex.h"
#include "VxcRefCount.h"
#include "VxcSmartPtr.h"

#include <iosfwd>
#include <memory>
#include <string>

class ZebBox;

class ZebCoordSpace : public VxcRefCount<VxcMutex> {
public:
    ZebCoordSpace();
    ZebCoordSpace(const ZebCoordSpace& other); // shares the list; count 0
    ZebCoordSpace& operator=(const ZebCoordSpace&) = delete;
    virtual ~ZebCoordSpace();

    virtual VxcSmartPtr<ZebCoordSpace> clone() const = 0;
    virtual std::ostream& print(std::ostream& out) const = 0;
    virtual void convertDimension(size_t index, int32_t unit);
    virtual void convert(int32_t unit);
    virtual void scaleDimension(size_t index, double factor);
    virtual void scale(double factor);
    virtual void translateDimension(size_t index, const ZebValue& delta);
    // Replaces the dimension by a clone of `dimension`; the caller keeps its
    // object.
    virtual void setDimension(size_t index, const ZebDimension& dimension);
    // The dimension of the same name (404 when there is none).
    virtual void setDimension(const ZebDimension& dimension);
    // Side i of the box becomes the extent of dimension i (400 when the side
    // count differs from the dimension count).
    virtual void setExtentsBox(const ZebBox& box);

    size_t numDimensions() const { return m_list->dimensions.size(); }
    // 7 for an index not below numDimensions().
    const ZebDimension& dimension(size_t index) const;
    void checkDimensionIndex(size_t index) const;
    // The first dimension of that name; 404 when none.
    size_t findDimension(const std::string& name) const;

    // Null throws 4.
    void appendDimension(std::unique_ptr<ZebDimension> dimension);
    // Before the dimension now at `index` (which must exist: 7), null throws
    // 4. The dimension is destroyed when the insertion fails.
    void insertDimension(std::unique_ptr<ZebDimension> dimension, size_t index);
    void removeDimension(size_t index);
    // Makes the dimension list private (a deep copy when it is shared).
    void detach();

    // Whether both spaces hold the same list, and how many spaces hold it.
    bool sharesDimensionList(const ZebCoordSpace& other) const {
        return m_list.get() == other.m_list.get();
    }
    LONG dimensionListHolders() const { return m_list.holders(); }

protected:
    // The dimension for a change; detach first.
    ZebDimension& mutableDimension(size_t index);
    // Takes the other space's list (one more holder).
    void shareDimensionList(const ZebCoordSpace& other) { m_list = other.m_list; }
    void swapDimensions(size_t a, size_t b);
    // Puts `dimension` in place of the dimension at `index` of a private list
    // and hands back the one it replaces; never throws (the index must exist).
    std::unique_ptr<ZebDimension>
    exchangeDimension(size_t index, std::unique_ptr<ZebDimension> dimension) noexcept;

    // Runs `change`; when it throws, the space gets back the list it had
    // before (kept by a second holder, so the change works on a copy: for a
    // shared list only, which a change copies anyway).
    template <class Change> void changeAtomically(Change&& change);

private:
    ZebCowPtr<ZebDimensionList> m_list;
};

template <class Change> void ZebCoordSpace::changeAtomically(Change&& change) {
    ZebCowPtr<ZebDimensionList> saved(m_list);
    try {
        change();
    } catch (...) {
        m_list = saved;
        throw;
    }
}
