/*
 * Manages the input end of a link between two transforms: it checks that a link is legal, makes
 * and breaks it, and answers status and upstream queries through it. The link is a plain pointer
 * to the upstream output point plus, where allowed, a counted pointer that keeps that point's
 * transform alive; the two are changed together. Alias points are inputs and outputs at once, so
 * queries may have to walk through several of them to reach a real output. connect() finishes its
 * legality checks before it touches the existing link, and stream data is set after the link
 * itself.
 */
#include "ZebInputConnectionPoint.h"

#include "ZebAliasConnectionPoint.h"
#include "ZebOutputConnectionPoint.h"
#include "ZebStreamData.h"
#include "ZebTransform.h"
#include "ZebTransformAggregate.h"

#include "ZebCoreMiscFunctions.h"
#include "ZebError.h"

#include "VxcTypeName.h"

#include <typeinfo>

namespace {

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// The aggregate that contains a transform, seen as a transform; null for
// none (always, in this system).
ZebTransform* aggregateOf(const ZebTransform* transform) {
    return transform ? static_cast<ZebTransform*>(transform->containingAggregate()) : nullptr;
}

// Accepts null so that connect() can build its error texts before it knows that there is an owner.
std::string labelOf(const ZebTransform* transform) {
    return transform ? transform->label() : std::string("NULL");
}

// This text and the ones below stop in mid-sentence with a trailing space; connect() appends the
// point names, the labels and "has been rejected.". The first thing appended has to be a
// std::string, since two plain character pointers cannot be added.
const char* const kSameOwnerText =
    "An attempt is being made to connect two connection points which are owned by the same "
    "transform.  This is only legal when creating a \"NULL\" alias across the inside of an "
    "aggregate, in which case the connection point against which "
    "ZebInputConnectionPoint::connect( ) must be called is an OUTPUT connection point of the "
    "aggregate AND the connection point passed to the connect call must be an INPUT connection "
    "point on the aggregate (this is all legal, because alias connection points are derived from "
    "compatible pairs of input and output connection points).  The connection between the "
    "connection points ";

const char* const kNormalInputText =
    "When connecting two transforms as part of a normal connection (as opposed to an alias "
    "operation), the connection point against which ZebInputConnectionPoint::connect( ) is called "
    "must be an INPUT of its owner transform.  The connection between the output connection "
    "point ";

const char* const kNormalOutputText =
    "When connecting two transforms as part of a normal connection (as opposed to an alias "
    "operation), the connection point passed to the call to ZebInputConnectionPoint::connect( ) "
    "must be an OUTPUT of its owner transform.  The connection between the input connection "
    "point ";

// For an inner transform's point connected to a real output of its own aggregate.
const char* const kInputAliasOutputText =
    "An attempt is being made to connect an output connection point of an aggregate to a "
    "connection point of atransform in that aggregate.  This is only legal when creating an "
    "output alias on the aggregate, in which case the call to ZebInputConnectionPoint::connect( ) "
    "must be made against the connection point of the aggregate, NOT the connection point of the "
    "transform in the aggregate (as happened in this case).  The connection between connection "
    "point ";

const char* const kInputAliasRoleText =
    "An attempt is being made to connect an input connection point of an aggregate to an output "
    "connection point of atransform in that aggregate.  This is not legal. The only legal "
    "connections to an aggregate's inputs which can be initiated by a connection point of a "
    "transform inside the aggregate (as happened in this  case), are input aliases, in which case "
    "the connection point of the transform in the aggregate must be an input for that transform "
    "(NOT an output as in this case). The connection between the output connection point ";

// For an aggregate's input connected to a point of a transform inside that aggregate.
const char* const kOutputAliasInputText =
    "An attempt is being made to connect a connection point of a transform to an input "
    "connection point of that transform's aggregate.  This is only legal when creating an input "
    "alias on the aggregate, in which case the call to ZebInputConnectionPoint::connect( ) must "
    "be made against an input connection point of the transform, NOT an input connection point "
    "of the aggregate.  When a connect call is made against an input of an aggregate (as was "
    "true in this case), it must be in an attempt to connect that input to something outside "
    "the aggregate.  The connection between the input ";

const char* const kOutputAliasRoleText =
    "An attempt is being made to connect an input connection point of a transform to an output "
    "connection point of that transform's aggregate.  This is not legal. The only legal "
    "connections to an output alias of an aggregate are connections to inputs of transforms "
    "which are outside the aggregate OR connections to outputs of transforms which are inside "
    "the aggregate.  These latter types of connections, which represent output aliases, are "
    "created by calling ZebInputConnectionPoint::connect against the output connection point of "
    "the aggregate (the output connection point is an alias connection point, so it is also "
    "derived from ZebInputConnectionPoint).  In this case, connect( ) _was_ called against the "
    "output of an aggregate, but the connection point passed into the call was NOT an output "
    "connection point.  The connection between the output ";

} // namespace

ZebInputConnectionPoint::ZebInputConnectionPoint(const std::string& name)
    : ZebConnectionPoint(name) {}

// disconnectInternal() tells the upstream point that this input is going and swallows exceptions
// from both of its steps, which matters here because an exception leaving a destructor ends the
// program.
ZebInputConnectionPoint::~ZebInputConnectionPoint() {
    m_locked = false;
    disconnectInternal();
    m_upstreamOwner.release();
}

// Compatibility is plain equality of the two stream data types; no conversion between types is
// tried. Null throws instead of returning false.
bool ZebInputConnectionPoint::isCompatible(const ZebOutputConnectionPoint* output) const {
    if (!output)
        ZEB_THROW(4, "Null input argument");
    return output->streamDataType() == streamDataType();
}

// Null is a regular argument: disconnectInternal() and restoreAfterFailedConnect() pass it to drop
// the data.
void ZebInputConnectionPoint::setStreamData(ZebStreamData* data) {
    replaceStreamData(data);
}

// An unconnected input counts as not OK; a connected one gives the answer of its direct upstream
// point, alias or not.
bool ZebInputConnectionPoint::isStatusOK() {
    return m_upstream ? m_upstream->isStatusOK() : false;
}

// Asks the nearest source that can explain the state: first the stream data, then the real output
// behind any aliases, then the direct upstream point. The last error is built here only when there
// is no link at all.
void ZebInputConnectionPoint::getStatusError(VxcError& out) {
    if (m_streamData) {
        m_streamData->getStatusError(out);
        return;
    }
    ZebOutputConnectionPoint* upstream = getUpstreamCP(true);
    // The walk through the aliases gives null when the last alias is itself unconnected. The
    // direct upstream point is then still there to report on.
    if (!upstream)
        upstream = m_upstream;
    if (upstream) {
        upstream->getStatusError(out);
        return;
    }
    std::string owner = "NULL";
    if (ZebTransform* transform = this->owner())
        owner = transform->label() + "(" + transform->className() + ")";
    out = ZebError(67, "Input " + name() + " of transform " + owner + " is not connected",
                   zebSourceName(__FILE__), __LINE__);
}

// The owner is told which of its inputs changed. An input without an owner has nobody to tell, so
// the call does nothing.
void ZebInputConnectionPoint::invalidate(bool reset) {
    if (ZebTransform* transform = owner())
        transform->inputChanged(this, reset);
}

// Needs an unlocked input and an owner that is not rendering. An input without an owner can't be
// changed, so connect() may take its own owner as non-null once this test has passed.
bool ZebInputConnectionPoint::canChangeConnection() const {
    return !m_locked && owner() && !owner()->isRendering();
}

// An unconnected input may be disconnected even while it is locked or its owner renders, because
// there is nothing to change.
bool ZebInputConnectionPoint::canDisconnect() const {
    return !m_upstream || canChangeConnection();
}

// Links this input to an output after checking arguments, state, data types and the place of both
// owners in the aggregate structure. Every rejection is thrown before the first change, so a
// refused call leaves the earlier link in place. An input that is already connected is moved to
// the new output without a separate disconnect().
void ZebInputConnectionPoint::connect(ZebOutputConnectionPoint* output) {
    ZebTransform* inputOwner = owner();
    if (!output)
        ZEB_THROW(4, "NULL connection point passed to connect() against " + quoted(name()) +
                         " of transform " + quoted(labelOf(inputOwner)));
    if (!canChangeConnection())
        ZEB_THROW(59, "Cannot change connection information for cp named " + quoted(name()) +
                          " of transform " + quoted(labelOf(inputOwner)));
    if (!isCompatible(output))
        ZEB_THROW(50, "Input connection point named " + quoted(name()) + " whose data type is " +
                          quoted(ZebDemangledName(vxcTypeName(streamDataType()))) +
                          " is not compatible with output connection point " +
                          quoted(output->name()) + " whose data type is " +
                          quoted(ZebDemangledName(vxcTypeName(output->streamDataType()))));
    // An output without an owner must stop here: the null would otherwise match aggregateOf() of a
    // transform that has no aggregate and pass for an input alias.
    ZebTransform* outputOwner = output->owner();
    if (!outputOwner)
        ZEB_THROW(4, "Output connection point named " + quoted(output->name()) +
                         " has no owner transform");

    const std::string inLabel = quoted(labelOf(inputOwner));
    const std::string outLabel = quoted(labelOf(outputOwner));
    const std::string inName = quoted(name());
    const std::string outName = quoted(output->name());
    // The roles are as seen by the owning transform, not by the C++ class. An aggregate's output
    // alias can have connect() called on it, yet isInput() is false for it, so inputRole is false;
    // an input alias passed as the output likewise gives outputRole false.
    const bool inputRole = isInput();
    const bool outputRole = !output->isInput();
    bool inputAlias = false;
    const bool sameOwner = inputOwner == outputOwner;
    // Legal for one pairing only: this point is an output of the aggregate and the point passed in
    // is one of its inputs. Either role being true breaks that, hence the "or".
    if (sameOwner) {
        if (inputRole || outputRole)
            ZEB_THROW(68, kSameOwnerText + inName + " and " + outName +
                              " of the transform labeled " + inLabel + " has been rejected.");
    } else if (aggregateOf(outputOwner) == aggregateOf(inputOwner)) {
        // Two transforms at the same level. Two transforms outside any aggregate land here as
        // well, since null equals null, and need a true input joined to a true output.
        if (!inputRole)
            ZEB_THROW(62, kNormalInputText + inName + " of the transform labeled " + inLabel +
                              " and the connection point " + outName +
                              " of the transform labeled " + outLabel + " has been rejected.");
        if (!outputRole)
            ZEB_THROW(62, kNormalOutputText + inName + " of the transform labeled " + inLabel +
                              " and the input connection point " + outName +
                              " of the transform labeled " + outLabel + " has been rejected.");
    } else if (outputOwner == aggregateOf(inputOwner)) {
        // The other owner is the aggregate around this transform, so the link can only be an input
        // alias: an input of the inner transform fed by an input of the aggregate. Both roles are
        // tested to pin that down.
        if (outputRole)
            ZEB_THROW(62, kInputAliasOutputText + inName + " of the transform labeled " + inLabel +
                              " and the output connection point " + outName +
                              " of the aggregate labeled " + outLabel +
                              " who happens to contain the transform " + inLabel +
                              " has been rejected.");
        if (!inputRole)
            ZEB_THROW(62, kInputAliasRoleText + inName + " of the transform labeled " + inLabel +
                              " and the input connection point " + outName +
                              " of the aggregate labeled " + outLabel +
                              " who happens to contain the transform " + inLabel +
                              " has been rejected.");
        inputAlias = true;
    } else if (inputOwner == aggregateOf(outputOwner)) {
        // The mirror case: this point belongs to the aggregate and the other to a transform inside
        // it. Only an output alias fits, with an output of the aggregate fed by an output of the
        // inner transform.
        if (inputRole)
            ZEB_THROW(62, kOutputAliasInputText + inName + " of the aggregate labeled " + inLabel +
                              " and the connection point " + outName +
                              " of the transform labeled " + outLabel +
                              " who happens to reside in the aggregate " + inLabel +
                              " has been rejected.");
        if (!outputRole)
            ZEB_THROW(62, kOutputAliasRoleText + inName + " of the aggregate labeled " + inLabel +
                              " and the input connection point " + outName +
                              " of the transform labeled " + outLabel +
                              " who happens to reside in the aggregate " + inLabel +
                              " has been rejected.");
    } else {
        ZEB_THROW(61, "The connection between the connection point named " + inName +
                          " of the transform labeled " + inLabel +
                          " and the connection point named " + outName +
                          " of the transform labeled " + outLabel +
                          " is illegal, because the transforms do not belong to the same "
                          "transform aggregate");
    }

    // The owner hears of the change while the old link still stands, and only after the checks
    // have passed, so a rejected call does not invalidate anything.
    invalidate(true);
    // The old upstream transform may die when it is let go; keep it until the
    // new connection stands.
    VxcSmartPtr<ZebTransform> previousOwner = m_upstreamOwner;
    if (m_upstream)
        m_upstream->disconnectInternal(this);
    m_upstream = output;
    // No counted pointer is kept to the input's own transform or to the aggregate around it, since
    // a part that holds its whole would form a reference cycle and neither would be freed. An
    // output alias does hold the inner transform, because there the aggregate is the holder.
    if (inputAlias || sameOwner)
        m_upstreamOwner.release();
    else
        m_upstreamOwner = outputOwner;
    // If the output refuses, the input ends up unconnected; the link it had before the call is not
    // brought back. The caller receives the output's own exception.
    try {
        output->connectInternal(this);
    } catch (...) {
        restoreAfterFailedConnect();
        throw;
    }
    // Comes last, so that data is taken over only from an output that has accepted the link.
    setStreamData(output->streamData());
}

// Called from a catch block in connect(), so a second exception from setStreamData() is swallowed
// here to let the first one reach the caller.
void ZebInputConnectionPoint::restoreAfterFailedConnect() {
    m_upstream = nullptr;
    m_upstreamOwner.release();
    try {
        setStreamData(nullptr);
    } catch (...) {
    }
}

// Turns the name into an index and the index into a connection point. Locking, types and
// aggregates are left to the other overload.
void ZebInputConnectionPoint::connect(ZebTransform* transform, const std::string& outputName) {
    if (!transform)
        ZEB_THROW(4, "NULL transform pointer passed to connect() call along with output "
                     "connection point name " +
                         quoted(outputName));
    connect(transform->getOutputCP(transform->findOutputIndex(outputName)));
}

// Does nothing on an unconnected input, so it can be called twice. Unlike connect(), it
// invalidates after the change, when the owner already finds the input without an upstream point.
void ZebInputConnectionPoint::disconnect() {
    if (!m_upstream)
        return;
    if (!canDisconnect())
        ZEB_THROW(60, "Input connection point named " + quoted(name()) +
                          " or its owner transform was not in a state where disconnect() is "
                          "allowed");
    disconnectInternal();
    invalidate(true);
}

// Breaks the link without asking canDisconnect() and without invalidating the owner; callers see
// to both where needed.
void ZebInputConnectionPoint::disconnectInternal() {
    if (!m_upstream)
        return;
    // This local reference keeps the upstream transform, and with it the point behind "previous",
    // alive until the function ends, although the member is released on the next line.
    VxcSmartPtr<ZebTransform> previousOwner = m_upstreamOwner;
    m_upstreamOwner.release();
    ZebOutputConnectionPoint* previous = m_upstream;
    // Cleared before the upstream point is called, so a call that comes back into this function
    // returns at its first test.
    m_upstream = nullptr;
    try {
        previous->disconnectInternal(this);
    } catch (...) {
        // Silent by design: the input is unconnected either way.
    }
    try {
        setStreamData(nullptr);
    } catch (...) {
    }
}

// With followAliases false this gives the direct link. With true it goes on to the first point
// that is not an alias: for input, alias A, alias B, output X the results are A and X. If B is
// unconnected, the second result is null.
ZebOutputConnectionPoint* ZebInputConnectionPoint::getUpstreamCP(bool followAliases) const {
    ZebOutputConnectionPoint* point = m_upstream;
    if (!followAliases)
        return point;
    while (point && dynamic_cast<const ZebAliasConnectionPoint*>(point)) {
        // A cast across the class hierarchy: the point is held as an output, but the next link up
        // is stored in its input half.
        auto* alias = dynamic_cast<ZebInputConnectionPoint*>(point);
        if (!alias)
            ZEB_THROW(3, "Alias connection point class " +
                             quoted(ZebDemangledName(vxcTypeName(typeid(*point)))) +
                             " is not valid, because it is not derived from an input cp class");
        // The answer is dropped on purpose. A status test may set the graph up, so for an output
        // alias it runs before the alias's own link is read below.
        if (alias->owner() && !alias->isInput())
            alias->owner()->isStatusOK();
        point = alias->m_upstream;
    }
    return point;
}

// True only if the flag is set on this input and on each input alias passed on the way to an
// output. A cleared flag ends the loop and gives false, and so does a chain that stops
// unconnected.
bool ZebInputConnectionPoint::propagatesMetadata() const {
    const ZebInputConnectionPoint* current = this;
    while (current->m_propagatesMetadata) {
        ZebOutputConnectionPoint* upstream = current->m_upstream;
        if (!upstream)
            return false;
        // A point that acts as an output of its owner ends the walk, an output alias included. The
        // flag of the current point is known to be true here, so the result is true.
        if (!upstream->isInput())
            break;
        auto* next = dynamic_cast<const ZebInputConnectionPoint*>(upstream);
        if (!next)
            break;
        current = next;
    }
    return current->m_propagatesMetadata;
}
