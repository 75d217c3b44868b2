// The input side of an edge: refers to one upstream output and keeps the
// upstream transform alive while connected, so that a chain of transforms
// lives from its downstream end.
#pragma once

#include "ZebConnectionPoint.h"

#include "VxcSmartPtr.h"

#include <string>

class ZebOutputConnectionPoint;
class ZebTransform;

class ZebInputConnectionPoint : public virtual ZebConnectionPoint {
public:
    explicit ZebInputConnectionPoint(const std::string& name);
    // Disconnects.
    ~ZebInputConnectionPoint() override;

    // A new point of the same class with the same name.
    virtual VxcSmartPtr<ZebInputConnectionPoint> clone() const = 0;

    // Calls the owner's inputChanged; nothing without an owner.
    void invalidate(bool reset) override;

    // Connects to `output`, replacing an existing connection; the owner is
    // told its input changed.
    void connect(ZebOutputConnectionPoint* output);
    // The silent part of disconnecting: unconnected afterwards whatever the
    // output side raises.
    void disconnectInternal();

    // The output this input is connected to, or null.
    ZebOutputConnectionPoint* upstream() const { return m_upstream; }
    const VxcSmartPtr<ZebTransform>& upstreamOwner() const { return m_upstreamOwner; }
    // Without following: upstream. Following: through alias points (each
    // alias with an owner and the output role has its owner set up first)
    // to the first point that is not an alias; null when the chain ends at
    // an unconnected alias. 3 for an alias that is not an input point.
    ZebOutputConnectionPoint* getUpstreamCP(bool followAliases) const;

private:
    ZebOutputConnectionPoint* m_upstream = nullptr; // not counted
    VxcSmartPtr<ZebTransform> m_upstreamOwner;
};

using ZebInputConnectionPointPtr = VxcSmartPtr<ZebInputConnectionPoint>;
