// A named end of an edge of the transform graph. Every transform owns a list
// of input points and a list of output points; the input and output sides
// derive virtually from this class so that a point that is both (an alias)
// has one name, one owner and one role.
#pragma once

#include "VxcMutex.h"
#include "VxcRefCount.h"
#include "VxcSmartPtr.h"

#include <string>

class ZebStreamData;
class ZebTransform;

class ZebConnectionPoint : public VxcRefCount<VxcMutex> {
public:
    explicit ZebConnectionPoint(const std::string& name);
    ZebConnectionPoint(const ZebConnectionPoint&) = delete;
    ZebConnectionPoint& operator=(const ZebConnectionPoint&) = delete;
    virtual ~ZebConnectionPoint();

    // Tells the point that what it carries or sees changed.
    virtual void invalidate(bool reset) = 0;

    const std::string& name() const { return m_name; }
    // The transform that added the point; null before that and after the
    // transform is destroyed.
    ZebTransform* owner() const { return m_owner; }
    void setOwner(ZebTransform* owner) { m_owner = owner; }
    // True when the owner added the point as an input.
    bool isInput() const { return m_isInput; }
    void setIsInput(bool isInput) { m_isInput = isInput; }
    // Whether the point registers as a user of the stream data it is given.
    bool holdData() const { return m_holdData; }
    virtual void setHoldData(bool hold);

    // The stream data carried or seen; not counted, null when none.
    ZebStreamData* streamData() const { return m_streamData; }

protected:
    ZebStreamData* m_streamData = nullptr;

private:
    bool m_holdData;
    ZebTransform* m_owner = nullptr; // not counted: the owner holds the point
    std::string m_name;
    bool m_isInput = false;
};

using ZebConnectionPointPtr = VxcSmartPtr<ZebConnectionPoint>;
