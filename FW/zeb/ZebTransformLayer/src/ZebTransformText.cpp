// The text form and the prints of a transform: not built yet; each default
// raises 3 naming itself.
#include "ZebTransform.h"

#include "ZebError.h"

bool ZebTransform::write(void*, std::ostream&, const std::string&, int32_t) {
    ZEB_THROW(3, "ZebTransform::write is not available");
}

bool ZebTransform::writeBody(void*, std::ostream&, int32_t) {
    ZEB_THROW(3, "ZebTransform::writeBody is not available");
}

void ZebTransform::read(std::istream&) {
    ZEB_THROW(3, "ZebTransform::read is not available");
}

void ZebTransform::printTransform(std::ostream&, const std::string&, int32_t, bool) {
    ZEB_THROW(3, "ZebTransform::printTransform is not available");
}

void ZebTransform::printGraph(std::ostream&, int32_t, bool) {
    ZEB_THROW(3, "ZebTransform::printGraph is not available");
}
