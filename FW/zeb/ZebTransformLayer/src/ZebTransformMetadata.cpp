// The metadata propagation of a transform: not built yet; each default
// raises 3 naming itself.
#include "ZebTransform.h"

#include "ZebError.h"

void ZebTransform::propagateMetadata(ZebMetadataRequest&, ZebMetadataResults&, int32_t, bool, bool,
                                     ZebOutputConnectionPoint*, void*) {
    ZEB_THROW(3, "ZebTransform::propagateMetadata is not available");
}

// The default answers no name; it returns a counted metadata value and so
// lives beside the toolkit's metadata classes.
ZebMetadataPtr ZebTransform::getLocalMetadata(const VxString&, void*) {
    ZEB_THROW(3, "ZebTransform::getLocalMetadata is not available");
}

void ZebTransform::propagateMetadataUpstream(ZebMetadataRequest&, ZebMetadataResults&, int32_t,
                                             bool, bool, ZebOutputConnectionPoint*, void*) {
    ZEB_THROW(3, "ZebTransform::propagateMetadataUpstream is not available");
}

void ZebTransform::copyMetadataValue(MdkMetadata&, const MdkMetadata&) {
    ZEB_THROW(3, "ZebTransform::copyMetadataValue is not available");
}
