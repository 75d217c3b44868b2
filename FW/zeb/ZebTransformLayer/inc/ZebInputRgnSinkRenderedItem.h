// An item of a region sink: the part of the request it covers.
#pragma once

#include "ZebSinkRenderedItem.h"
#include "ZebXyRegion.h"

#include "VxcSmartPtr.h"

#include <iosfwd>

class ZebInputRgnSinkRenderedItem : public ZebSinkRenderedItem {
public:
    // The region may be null.
    ZebInputRgnSinkRenderedItem(ZebSink* sink, const VxcSmartPtr<ZebXyRegion>& region)
        : ZebSinkRenderedItem(sink), m_region(region) {}
    ~ZebInputRgnSinkRenderedItem() override;

    VxcSmartPtr<ZebXyRegion> getRegion() const { return m_region; }

    // "(x,y)wxh" in pixels; "<null rgn>" without a region; without a pixel
    // selection, the box in its first dimension's unit with two decimals
    // (the stream is left fixed with precision 6). ZebError 10 when even
    // that fails.
    void printBoundingBox(std::ostream& out) const override;

private:
    VxcSmartPtr<ZebXyRegion> m_region;
};
