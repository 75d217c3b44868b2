// The tile pipeline of a transform: not built yet; each default raises 3
// naming itself.
#include "ZebTransform.h"

#include "ZebError.h"
#include "ZebRegion.h"
#include "ZebXyCoordSpace.h"

VxcSmartPtr<ZebXyCoordSpace> ZebTransform::getCoordSpace(int32_t) {
    ZEB_THROW(3, "ZebTransform::getCoordSpace is not available");
}

VxcSmartPtr<ZebRegion> ZebTransform::getInputRegion(const VxcSmartPtr<ZebRegion>&, int32_t,
                                                    int32_t) {
    ZEB_THROW(3, "ZebTransform::getInputRegion is not available");
}

VxcSmartPtr<ZebRegion> ZebTransform::getOutputRegion(const VxcSmartPtr<ZebRegion>&, int32_t,
                                                     int32_t) {
    ZEB_THROW(3, "ZebTransform::getOutputRegion is not available");
}

void ZebTransform::generateDependencies(const ZebRenderedItemPtr&, ZebSmartRenderedItemVector&) {
    ZEB_THROW(3, "ZebTransform::generateDependencies is not available");
}

ZebTilePtr ZebTransform::getTile(const ZebTilePtr&, const ZebImageRequestDescPtr&) {
    ZEB_THROW(3, "ZebTransform::getTile is not available");
}

bool ZebTransform::fillRect(const ZebRectBufferPtr&, ZebImageOutputCP*,
                            const ZebImageRequestDescPtr&, bool) {
    ZEB_THROW(3, "ZebTransform::fillRect is not available");
}

Zeb2DImagePtr ZebTransform::getMatchingPixelInput(const ZebRequestedPixels&, int32_t, int32_t) {
    ZEB_THROW(3, "ZebTransform::getMatchingPixelInput is not available");
}

Zeb2DImagePtr ZebTransform::getMatchingResolutionInput(const ZebRequestedPixels&, int32_t,
                                                       int32_t) {
    ZEB_THROW(3, "ZebTransform::getMatchingResolutionInput is not available");
}

void ZebTransform::genTile(const ZebTilePtr&, const ZebImageRequestDescPtr&) {
    ZEB_THROW(3, "ZebTransform::genTile is not available");
}

void ZebTransform::genRect(const ZebRectBufferPtr&, const ZebImageRequestDescPtr&) {
    ZEB_THROW(3, "ZebTransform::genRect is not available");
}

bool ZebTransform::isDataOrgCompatible(const ZebRectBufferPtr&, ZebImageOutputCP*) {
    ZEB_THROW(3, "ZebTransform::isDataOrgCompatible is not available");
}

bool ZebTransform::isDataOrgCompatible(const ZebDataOrgPtr&, ZebImageOutputCP*) {
    ZEB_THROW(3, "ZebTransform::isDataOrgCompatible is not available");
}
