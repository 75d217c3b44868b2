/*
 * Gives an image input typed access to the stream data of its upstream output. setStreamData keeps
 * an image-typed pointer in step with the base class, and the attribute getters reach it through
 * checkedData, which throws when the input has no usable data.
 */
#include "ZebImageInputCP.h"

#include "ZebAliasCP.h"
#include "ZebImageOutputCP.h"
#include "ZebImageStreamData.h"

#include "ZebError.h"

#include <typeinfo>

ZebImageInputCP::ZebImageInputCP(const std::string& name)
    : ZebConnectionPoint(name), ZebInputConnectionPoint(name) {}

ZebImageInputCP::~ZebImageInputCP() = default;

const std::type_info& ZebImageInputCP::streamDataType() const {
    return typeid(ZebImageStreamData);
}

// Only the name is carried over; the new input is built without stream data from this one.
ZebInputConnectionPoint* ZebImageInputCP::clone() const {
    return new ZebImageInputCP(name());
}

ZebInputConnectionPoint* ZebImageInputCP::create(const std::string& newName) const {
    return new ZebImageInputCP(newName);
}

ZebInputConnectionPoint* ZebImageInputCP::createAlias(const std::string& newName) const {
    return ZebImageAliasCP::make(newName);
}

void ZebImageInputCP::setStreamData(ZebStreamData* data) {
    ZebInputConnectionPoint::setStreamData(data);
    // The cast gives null for null data and for data of another kind, and checkedData relies on
    // that.
    m_upstreamImageData = dynamic_cast<ZebImageStreamData*>(data);
}

ZebImageStreamData& ZebImageInputCP::checkedData(const char* function) {
    // Status is tested first, so a failure is reported with its own error and not as missing data.
    if (!isStatusOK()) {
        VxcError status("ZEB", 0, "", 0);
        getStatusError(status);
        throw status;
    }
    if (!m_upstreamImageData)
        throw guardError(function);
    return *m_upstreamImageData;
}

VxcSmartPtr<ZebXyCoordSpace> ZebImageInputCP::getCoordSpace() {
    return checkedData("getCoordSpace").getCoordSpace();
}

ZebDataOrgPtr ZebImageInputCP::getDataOrg(const ZebXyRegion& region) {
    return checkedData("getDataOrg").getDataOrg(region);
}

int32_t ZebImageInputCP::numBands() {
    return checkedData("numBands").numBands();
}

ZebDataType ZebImageInputCP::commonPrecision() {
    return checkedData("commonPrecision").commonPrecision();
}

// Returns null when the upstream point is not an image output, or when there is none.
ZebImageOutputCP* ZebImageInputCP::getUpstreamImageOutputCP(bool followAliases) const {
    return dynamic_cast<ZebImageOutputCP*>(getUpstreamCP(followAliases));
}
