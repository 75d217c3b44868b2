// A named end of an edge of the transform graph. Every transform owns a list
// of input points and a list of output points; the input and output sides
// derive virtually from this class so that a point that is both (an alias)
// has one name, one owner and one role.
#pragma once

#include "VxcError.h"
#include "VxcMutex.h"
#include "VxcRefCount.h"
#include "VxcSmartPtr.h"

#include <iosfwd>
#include <string>
#include <typeinfo>

class ZebError;
class ZebStreamData;
class ZebTransform;

// Points are counted and shared through VxcSmartPtr. A point refers to its
// owner without a count; the owner clears that link when it dies, after
// which the point treats the owner as absent.
class ZebConnectionPoint : public VxcRefCount<VxcMutex> {
public:
    // Not owned, role output, holdData from the base-layer settings.
    explicit ZebConnectionPoint(const std::string& name);
    ZebConnectionPoint(const ZebConnectionPoint&) = delete;
    ZebConnectionPoint& operator=(const ZebConnectionPoint&) = delete;
    virtual ~ZebConnectionPoint();

    // The class of the stream data the point carries; two points are
    // compatible when they answer the same.
    virtual const std::type_info& streamDataType() const = 0;
    // "<name> [addr:0x.. type:<class> owner:<label> role:<role>]", the
    // connections, then "stream data: " and the stream data's dump.
    virtual void print(std::ostream& out, const std::string& prefix) const;
    virtual bool isStatusOK() = 0;
    // Without stream data, isStatusOK first (an output throws there); with
    // stream data, its status error; otherwise 4 "Connection point <name>
    // does not currently point to an ZebStreamData object". Returned, not
    // thrown.
    virtual void getStatusError(VxcError& out);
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
    // Whether the point registers as a user of the stream data it carries or
    // sees; changing it registers or unregisters at once.
    bool holdData() const { return m_holdData; }
    virtual void setHoldData(bool hold);

    // The stream data carried or seen; not counted, null when none.
    ZebStreamData* streamData() const { return m_streamData; }

    // The cleaned class name of the point's dynamic type.
    std::string className() const;
    // The owner's label, or "NULL" for a point without a live owner.
    std::string ownerLabel() const;
    // ZebError 4: "Connection point <name> of type <class> cannot complete
    // function <function>( ), because the cp's stream data object pointer is
    // NULL", with ", because the status is bad:\n" and the status error's
    // text when the status is bad.
    ZebError guardError(const std::string& function);

protected:
    // Replaces the stream data, moving the user registration along.
    void replaceStreamData(ZebStreamData* data);

    ZebStreamData* m_streamData = nullptr;

private:
    bool m_holdData;
    ZebTransform* m_owner = nullptr; // not counted: the owner holds the point
    std::string m_name;
    bool m_isInput = false;
};

using ZebConnectionPointPtr = VxcSmartPtr<ZebConnectionPoint>;
