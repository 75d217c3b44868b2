/*
 * Makes an image connection point that plays both roles at once: stream data set on its input side
 * is handed on to the inputs connected to its output side. When the point is not an input of its
 * owner, the owner's status check runs before the point's own status or data is looked at. A bad
 * status goes into the stream data, while an OK status and a request to invalidate the data are
 * ignored.
 */
#include "ZebAliasCP.h"

#include "ZebAliasDummyPoints.h"
#include "ZebStreamData.h"
#include "ZebTransform.h"

#include "ZebCoreMiscFunctions.h"
#include "ZebError.h"

#include "VxcTypeName.h"

#include <typeinfo>

ZebAliasCP<ZebImageInputCP, ZebImageOutputCP>::ZebAliasCP(const std::string& name)
    : ZebConnectionPoint(name), ZebImageInputCP(name), ZebImageOutputCP(name, WithoutStreamData{}) {
    // The shared dummy points stand for the two roles, so the test concerns the input and output
    // classes as such and not this object, which is still under construction.
    if (!ZebAliasDummyPoints::input().isCompatible(&ZebAliasDummyPoints::output()))
        ZEB_THROW(50, "Alias connection point cannot be constructed for incompatible connection "
                      "points of type " +
                          std::string(ZebDemangledName(vxcTypeName(typeid(ZebImageInputCP)))) +
                          " and " + ZebDemangledName(vxcTypeName(typeid(ZebImageOutputCP))));
}

ZebAliasCP<ZebImageInputCP, ZebImageOutputCP>::~ZebAliasCP() = default;

ZebImageAliasCP* ZebAliasCP<ZebImageInputCP, ZebImageOutputCP>::make(const std::string& name) {
    return new ZebAliasCP(name);
}

const std::type_info& ZebAliasCP<ZebImageInputCP, ZebImageOutputCP>::streamDataType() const {
    return typeid(ZebImageStreamData);
}

// The owner's answer is dropped because the call is made for its effects; a point without an
// owner, or one that is its owner's input, skips it.
void ZebAliasCP<ZebImageInputCP, ZebImageOutputCP>::setUpOwnerOfOutputRole() {
    if (ZebTransform* transform = owner(); transform && !isInput())
        transform->isStatusOK();
}

bool ZebAliasCP<ZebImageInputCP, ZebImageOutputCP>::isStatusOK() {
    setUpOwnerOfOutputRole();
    return ZebInputConnectionPoint::isStatusOK();
}

void ZebAliasCP<ZebImageInputCP, ZebImageOutputCP>::getStatusError(VxcError& out) {
    ZebTransform* transform = owner();
    if (transform && !isInput()) {
        transform->isStatusOK();
        // If there is still no upstream image output after the owner's check, the owner's error is
        // the one reported. Otherwise the input role reports below.
        if (!getUpstreamImageOutputCP(false)) {
            out = transform->getStatusError();
            return;
        }
    }
    ZebInputConnectionPoint::getStatusError(out);
}

void ZebAliasCP<ZebImageInputCP, ZebImageOutputCP>::invalidate(bool reset) {
    if (isInput())
        ZebInputConnectionPoint::invalidate(reset);
    else
        propagateInvalidate(reset, false);
}

ZebImageAliasCP* ZebAliasCP<ZebImageInputCP, ZebImageOutputCP>::clone() const {
    return make(name());
}

ZebImageAliasCP*
ZebAliasCP<ZebImageInputCP, ZebImageOutputCP>::create(const std::string& newName) const {
    return make(newName);
}

ZebImageAliasCP*
ZebAliasCP<ZebImageInputCP, ZebImageOutputCP>::createAlias(const std::string& newName) const {
    return make(newName);
}

void ZebAliasCP<ZebImageInputCP, ZebImageOutputCP>::setStreamData(ZebStreamData* data) {
    ZebImageInputCP::setStreamData(data);
    // Read only after the input role has taken the new data, so that the output role refers to
    // what that call left behind.
    m_imageStreamData = m_upstreamImageData;
    // A snapshot: a downstream owner told of the change may reconnect.
    const std::vector<ZebInputConnectionPoint*> inputs = connectedInputs();
    for (ZebInputConnectionPoint* input : inputs)
        input->setStreamData(data);
}

void ZebAliasCP<ZebImageInputCP, ZebImageOutputCP>::setStatusOK(bool) {}

void ZebAliasCP<ZebImageInputCP, ZebImageOutputCP>::setStatusBad(const VxcError& error) {
    if (m_streamData)
        m_streamData->setStatusBad(error);
}

void ZebAliasCP<ZebImageInputCP, ZebImageOutputCP>::invalidateStreamData(bool) {}

void ZebAliasCP<ZebImageInputCP, ZebImageOutputCP>::checkStreamData(
    const std::string& functionName) {
    setUpOwnerOfOutputRole();
    ZebImageOutputCP::checkStreamData(functionName);
}
