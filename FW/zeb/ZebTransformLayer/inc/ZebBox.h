// An n-dimensional box in units of measure: one range per side, shared
// through the intrusive count.
#pragma once

#include "ZebValueRange.h"

#include "ZebPixelRect.h"

#include "VxcMutex.h"
#include "VxcRefCount.h"
#include "VxcSmartPtr.h"

#include <cstddef>
#include <vector>

class ZebBox : public VxcRefCount<VxcMutex> {
public:
    // `sides` sides, each the continuous range [0, 1] in the arbitrary unit
    // with inclusive ends. Zero sides throw 401.
    explicit ZebBox(size_t sides);
    // Two discrete sides in pixels: x from rect.x over rect.width, y from
    // rect.y over rect.height, all ends inclusive; 309 for a negative size.
    explicit ZebBox(const ZebPixelRect& rect);
    ZebBox(const ZebBox& other) = default;
    virtual ~ZebBox();

    // The overlap with a box of as many sides (400 otherwise); null when a
    // side's overlap has width 0.
    virtual VxcSmartPtr<ZebBox> intersect(const ZebBox& other) const;

    size_t sideCount() const { return m_sides.size(); }
    // The three throw 7 for an index not below sideCount().
    const ZebValueRange& side(size_t index) const;
    int32_t unit(size_t index) const;
    void setSide(size_t index, const ZebValueRange& range);

private:
    void checkSide(size_t index) const;

    std::vector<ZebValueRange> m_sides;
};
