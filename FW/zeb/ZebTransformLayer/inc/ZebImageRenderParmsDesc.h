// What a region sink is asked to render: a region of its input (or, empty,
// the whole input at its largest resolution).
#pragma once

#include "ZebDataDesc.h"
#include "ZebXyRegion.h"

#include "VxcSmartPtr.h"

class ZebImageRenderParmsDesc : public ZebDataDesc {
public:
    explicit ZebImageRenderParmsDesc(const VxcSmartPtr<ZebXyRegion>& region = nullptr)
        : m_region(region) {}
    ~ZebImageRenderParmsDesc() override;

    // A new descriptor over the region's own clone (empty stays empty).
    ZebDataDescPtr clone() const override;

    VxcSmartPtr<ZebXyRegion> getRegion() const { return m_region; }
    void setRegion(const VxcSmartPtr<ZebXyRegion>& region) { m_region = region; }

private:
    VxcSmartPtr<ZebXyRegion> m_region;
};

using ZebImageRenderParmsDescPtr = VxcSmartPtr<ZebImageRenderParmsDesc>;
