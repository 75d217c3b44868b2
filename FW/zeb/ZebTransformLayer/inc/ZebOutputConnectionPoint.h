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
    // Disconnects the remaining inputs, last to first; never throws.
    ~ZebOutputConnectionPoint() override;

    // New points, uncounted (the caller takes the first reference): one of
    // the same class with the given name, and the matching alias point.
    virtual ZebOutputConnectionPoint* create(const std::string& name) const = 0;
    virtual ZebOutputConnectionPoint* createAlias(const std::string& name) const = 0;
    // The owner's settled status, passed to the stream data (the guard
    // error, 4, without one).
    virtual void setStatusOK(bool good);
    virtual void setStatusBad(const VxcError& error);
    // invalidate(reset) of the stream data, if any.
    virtual void invalidateStreamData(bool reset);
    // Every connected input in connection order, then (alsoOwnData) the
    // stream data: downstream hears of the change before the data is reset.
    virtual void propagateInvalidate(bool reset, bool alsoOwnData);
    // The guard of the data-reading operations: returns when the stream data
    // exists and is good after its lazy update; otherwise throws the guard
    // error (4) or the status error.
    virtual void checkStreamData(const std::string& functionName);

    // The stream data's status after its lazy update. ZebError 3 without
    // stream data.
    bool isStatusOK() override;
    // propagateInvalidate(reset, true).
    void invalidate(bool reset) override;

    // Maintain the list; called only by the input side. connectInternal
    // appends (4 for null, 10 when the list cannot grow); disconnectInternal
    // removes the first entry of the input, keeping the order (4, 63).
    void connectInternal(ZebInputConnectionPoint* input);
    void disconnectInternal(ZebInputConnectionPoint* input);
    // Disconnects one of this output's inputs with the input's own checks
    // (4 for null, 63 for an input connected elsewhere).
    void removeConnection(ZebInputConnectionPoint* input);

    const std::vector<ZebInputConnectionPoint*>& connectedInputs() const {
        return m_connectedInputs;
    }

protected:
    // Disconnects every remaining input, last to first, as disconnect does
    // but without its refusals (an input may be locked, unowned or its owner
    // rendering: the output goes anyway). Never throws.
    void disconnectAllInputs() noexcept;

private:
    // "<name>" plus " of transform <label>(<class>)" when owned.
    static std::string describe(const ZebConnectionPoint* point);

    std::vector<ZebInputConnectionPoint*> m_connectedInputs; // not counted
};

using ZebOutputConnectionPointPtr = VxcSmartPtr<ZebOutputConnectionPoint>;
