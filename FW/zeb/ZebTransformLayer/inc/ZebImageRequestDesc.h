// The request for the pixels of one rectangle at one resolution of an image
// output: a region and the output it is addressed to.
#pragma once

#include "ZebDataDesc.h"
#include "ZebXyRegion.h"

#include "VxcSmartPtr.h"

class ZebImageOutputCP;

class ZebImageRequestDesc : public ZebDataDesc {
public:
    // `outputCP` is not counted and may be null (dependency requests).
    ZebImageRequestDesc(const VxcSmartPtr<ZebXyRegion>& region, ZebImageOutputCP* outputCP);
    ~ZebImageRequestDesc() override;

    // A new request over a clone of the region, for the same output.
    ZebDataDescPtr clone() const override;

    VxcSmartPtr<ZebXyRegion> getRegion() const { return m_region; }
    ZebImageOutputCP* outputCP() const { return m_outputCP; }
    void setOutputCP(ZebImageOutputCP* outputCP) { m_outputCP = outputCP; }

private:
    VxcSmartPtr<ZebXyRegion> m_region;
    ZebImageOutputCP* m_outputCP;
};
