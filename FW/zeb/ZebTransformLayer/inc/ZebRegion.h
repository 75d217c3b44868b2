// The abstract region: which part of an image a request is about. The
// two-dimensional regions derive from it (ZebXyRegion).
#pragma once

#include "VxcMutex.h"
#include "VxcRefCount.h"
#include "VxcSmartPtr.h"

class ZebCoordSpace;

// Regions are counted objects: make them on the heap and hold them through
// counted pointers.
class ZebRegion : public VxcRefCount<VxcMutex> {
public:
    ZebRegion() = default;
    ZebRegion(const ZebRegion& other) : VxcRefCount<VxcMutex>(other) {}
    ZebRegion& operator=(const ZebRegion&) = delete;
    virtual ~ZebRegion();

    // A new region of the same class sharing this one's representation.
    virtual VxcSmartPtr<ZebRegion> clone() const = 0;
    virtual VxcSmartPtr<ZebCoordSpace> coordSpace() const = 0;
    virtual void setCoordSpace(const VxcSmartPtr<ZebCoordSpace>& space) = 0;
};
