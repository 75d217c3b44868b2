/*
 * Clones a render descriptor together with its region, so the copy can change without affecting
 * the original.
 */
#include "ZebImageRenderParmsDesc.h"

ZebImageRenderParmsDesc::~ZebImageRenderParmsDesc() = default;

ZebDataDescPtr ZebImageRenderParmsDesc::clone() const {
    VxcSmartPtr<ZebXyRegion> region;
    if (m_region) {
        // The local pointer keeps the cloned region alive until region holds it.
        VxcSmartPtr<ZebRegion> copy = m_region->clone();
        region = dynamic_cast<ZebXyRegion*>(copy.get());
    }
    return ZebDataDescPtr(new ZebImageRenderParmsDesc(region));
}
