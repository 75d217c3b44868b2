/*
 * Pairs a requested region with an image output. Cloning copies the region but passes on the same
 * output pointer, so both descriptors name one output.
 */
#include "ZebImageRequestDesc.h"

ZebImageRequestDesc::ZebImageRequestDesc(const VxcSmartPtr<ZebXyRegion>& region,
                                         ZebImageOutputCP* outputCP)
    : m_region(region), m_outputCP(outputCP) {}

ZebImageRequestDesc::~ZebImageRequestDesc() = default;

ZebDataDescPtr ZebImageRequestDesc::clone() const {
    VxcSmartPtr<ZebXyRegion> region;
    if (m_region) {
        // Held in a counted pointer so that the clone survives the cast to the derived type.
        VxcSmartPtr<ZebRegion> copy = m_region->clone();
        region = dynamic_cast<ZebXyRegion*>(copy.get());
    }
    return ZebDataDescPtr(new ZebImageRequestDesc(region, m_outputCP));
}
