// The input side of an edge: refers to one upstream output, sees that
// output's stream data, and keeps the upstream transform alive while
// connected, so that a chain of transforms lives from its downstream end.
#pragma once

#include "ZebConnectionPoint.h"

#include "VxcSmartPtr.h"

#include <string>

class ZebOutputConnectionPoint;
class ZebStreamData;
class ZebTransform;

class ZebInputConnectionPoint : public virtual ZebConnectionPoint {
public:
    explicit ZebInputConnectionPoint(const std::string& name);
    // Unlocks and disconnects silently.
    ~ZebInputConnectionPoint() override;

    // New points, uncounted (the caller takes the first reference): one of
    // the same class and name, one of the same class and another name, and
    // the alias point matching this class.
    virtual ZebInputConnectionPoint* clone() const = 0;
    virtual ZebInputConnectionPoint* create(const std::string& name) const = 0;
    virtual ZebInputConnectionPoint* createAlias(const std::string& name) const = 0;
    // Whether the output carries the stream-data class this input sees.
    // ZebError 4 "Null input argument" for null.
    virtual bool isCompatible(const ZebOutputConnectionPoint* output) const;
    // Sees `data` (null: none), moving the user registration along.
    virtual void setStreamData(ZebStreamData* data);

    // The direct upstream's status; false while unconnected.
    bool isStatusOK() override;
    // The seen stream data's status error; else the upstream's; else 67
    // "Input <name> of transform <label>(<class>) is not connected".
    void getStatusError(VxcError& out) override;
    // Tells the owner its input changed; nothing without an owner.
    void invalidate(bool reset) override;

    // Connects to `output` under the connection rules, replacing an existing
    // connection; the owner is told its input changed. Throws (4, 59, 50,
    // 68, 62, 61), leaving both points as they were.
    void connect(ZebOutputConnectionPoint* output);
    // Connects to the transform's output of that name (4 for a null
    // transform; 52 and 51 from the lookup).
    void connect(ZebTransform* transform, const std::string& outputName);
    // Nothing while unconnected; 60 when the connection may not change.
    void disconnect();
    // The silent part of disconnecting: unconnected and without stream data
    // afterwards whatever the output side raises.
    void disconnectInternal();

    // Without following: upstream. Following: through alias points (each
    // alias with an owner and the output role has its owner set up first)
    // to the first point that is not an alias; null when the chain ends at
    // an unconnected alias. 3 for an alias that is not an input point.
    ZebOutputConnectionPoint* getUpstreamCP(bool followAliases) const;
    // Not locked, owned, and the owner not rendering.
    bool canChangeConnection() const;
    // True while unconnected, else canChangeConnection.
    bool canDisconnect() const;
    // The chain rule: follows inputs that pass metadata through aggregate
    // inputs to the input where the walk stops, and answers its flag.
    bool propagatesMetadata() const;
    bool propagatesMetadataFlag() const { return m_propagatesMetadata; }
    void setPropagatesMetadata(bool propagates) { m_propagatesMetadata = propagates; }

    // The output this input is connected to, or null.
    ZebOutputConnectionPoint* upstream() const { return m_upstream; }
    const VxcSmartPtr<ZebTransform>& upstreamOwner() const { return m_upstreamOwner; }
    bool locked() const { return m_locked; }
    // Nothing in the framework locks an input.
    void setLockedForTesting(bool locked) { m_locked = locked; }

private:
    // Undoes a half-made connection after connectInternal failed.
    void restoreAfterFailedConnect();

    bool m_locked = false;
    ZebOutputConnectionPoint* m_upstream = nullptr; // not counted
    VxcSmartPtr<ZebTransform> m_upstreamOwner;
    bool m_propagatesMetadata = true;
};

using ZebInputConnectionPointPtr = VxcSmartPtr<ZebInputConnectionPoint>;
