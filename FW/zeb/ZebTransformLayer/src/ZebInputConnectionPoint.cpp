#include "ZebInputConnectionPoint.h"

#include "ZebAliasConnectionPoint.h"
#include "ZebOutputConnectionPoint.h"
#include "ZebTransform.h"

#include "ZebCoreMiscFunctions.h"
#include "ZebError.h"

#include "VxcTypeName.h"

#include <typeinfo>

ZebInputConnectionPoint::ZebInputConnectionPoint(const std::string& name)
    : ZebConnectionPoint(name) {}

ZebInputConnectionPoint::~ZebInputConnectionPoint() {
    disconnectInternal();
}

void ZebInputConnectionPoint::invalidate(bool reset) {
    if (ZebTransform* transform = owner())
        transform->inputChanged(this, reset);
}

void ZebInputConnectionPoint::connect(ZebOutputConnectionPoint* output) {
    if (!output)
        ZEB_THROW(4, "NULL connection point passed to connect() against \"" + name() +
                         "\" of transform \"" + (owner() ? owner()->label() : "NULL") + "\"");
    invalidate(true);
    // The old upstream transform may die when it is let go; keep it until the
    // new connection stands.
    VxcSmartPtr<ZebTransform> previousOwner = m_upstreamOwner;
    if (m_upstream)
        m_upstream->disconnectInternal(this);
    m_upstream = output;
    m_upstreamOwner = output->owner();
    output->connectInternal(this);
}

void ZebInputConnectionPoint::disconnectInternal() {
    if (!m_upstream)
        return;
    VxcSmartPtr<ZebTransform> previousOwner = m_upstreamOwner;
    m_upstreamOwner.release();
    ZebOutputConnectionPoint* previous = m_upstream;
    m_upstream = nullptr;
    try {
        previous->disconnectInternal(this);
    } catch (...) {
        // Silent by design: the input is unconnected either way.
    }
}

ZebOutputConnectionPoint* ZebInputConnectionPoint::getUpstreamCP(bool followAliases) const {
    ZebOutputConnectionPoint* point = m_upstream;
    if (!followAliases)
        return point;
    while (point && dynamic_cast<const ZebAliasConnectionPoint*>(point)) {
        auto* alias = dynamic_cast<ZebInputConnectionPoint*>(point);
        if (!alias)
            ZEB_THROW(3, std::string("Alias connection point class \"") +
                             ZebDemangledName(vxcTypeName(typeid(*point))) +
                             "\" is not valid, because it is not derived from an input cp class");
        if (alias->owner() && !alias->isInput())
            alias->owner()->isStatusOK();
        point = alias->m_upstream;
    }
    return point;
}
