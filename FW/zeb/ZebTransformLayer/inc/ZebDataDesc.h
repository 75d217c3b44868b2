// A counted description of requested data: which part of which output a
// render or a tile request is about.
#pragma once

#include "VxcMutex.h"
#include "VxcRefCount.h"
#include "VxcSmartPtr.h"

class ZebDataDesc;

using ZebDataDescPtr = VxcSmartPtr<ZebDataDesc>;

class ZebDataDesc : public virtual VxcRefCount<VxcMutex> {
public:
    ZebDataDesc() = default;
    ZebDataDesc(const ZebDataDesc&) = default;
    ZebDataDesc& operator=(const ZebDataDesc&) = delete;
    virtual ~ZebDataDesc();

    virtual ZebDataDescPtr clone() const = 0;
};
