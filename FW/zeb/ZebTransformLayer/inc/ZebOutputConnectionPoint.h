// The output side of an edge: carries the stream data its transform produces
// and lists the inputs connected to it (not counted).
#pragma once

#include "ZebConnectionPoint.h"

#include "VxcError.h"
#include "VxcSmartPtr.h"

#include <string>
#include <vector>

class ZebInputConnectionPoint;

class ZebOutputConnectionPoint : public virtual ZebConnectionPoint {
public:
    explicit ZebOutputConnectionPoint(const std::string& name);
    // Disconnects the remaining inputs, last to first.
    ~ZebOutputConnectionPoint() override;

    // A new point of the same class with the given name.
    virtual VxcSmartPtr<ZebOutputConnectionPoint> create(const std::string& name) const = 0;
    // Settled status of the owner, passed to the stream data.
    virtual void setStatusOK(bool good);
    virtual void setStatusBad(const VxcError& error);

    // Every connected input in connection order is invalidated.
    void invalidate(bool reset) override;

    // Maintain the list; called only by the input side.
    void connectInternal(ZebInputConnectionPoint* input);
    void disconnectInternal(ZebInputConnectionPoint* input);

    const std::vector<ZebInputConnectionPoint*>& connectedInputs() const { return m_connectedInputs; }

private:
    std::vector<ZebInputConnectionPoint*> m_connectedInputs; // not counted
};

using ZebOutputConnectionPointPtr = VxcSmartPtr<ZebOutputConnectionPoint>;
