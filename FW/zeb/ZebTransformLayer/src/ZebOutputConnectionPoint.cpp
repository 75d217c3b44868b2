/*
 * Keeps the list of input points fed by one output point and passes status and invalidation
 * between them and the stream data. An invalidation goes to the connected inputs first and then to
 * the point's own stream data, while a status request brings the stream data up to date before
 * reading it. The list holds plain pointers and each connected input points back through
 * upstream(), so both sides have to change together. connectInternal and disconnectInternal alter
 * this side alone; removeConnection and the destructor go through the input.
 */
#include "ZebOutputConnectionPoint.h"

#include "ZebInputConnectionPoint.h"
#include "ZebStreamData.h"
#include "ZebTransform.h"

#include "ZebError.h"

#include <algorithm>
#include <new>

ZebOutputConnectionPoint::ZebOutputConnectionPoint(const std::string& name)
    : ZebConnectionPoint(name) {}

// Inputs keep a pointer back to this point, so they are cut loose before it goes.
ZebOutputConnectionPoint::~ZebOutputConnectionPoint() {
    disconnectAllInputs();
}

// Works from the back of the list and drops the last entry on each pass, whether or not the
// input's own disconnect has already taken it out.
void ZebOutputConnectionPoint::disconnectAllInputs() noexcept {
    while (!m_connectedInputs.empty()) {
        ZebInputConnectionPoint* input = m_connectedInputs.back();
        // An entry whose input now names another upstream is stale: it is dropped without touching
        // the input, which would otherwise lose its present connection.
        if (input->upstream() != this) {
            m_connectedInputs.pop_back();
            continue;
        }
        input->disconnectInternal();
        // Pops only when the entry is still there; an unconditional pop could remove the next
        // input before it was told.
        if (!m_connectedInputs.empty() && m_connectedInputs.back() == input)
            m_connectedInputs.pop_back();
        try {
            input->invalidate(true);
        } catch (...) {
            // The owner's reaction to a lost input cannot stop the output going.
        }
    }
}

// A point "in" whose owner is labelled "a" and has class "B" gives "in of transform a(B)"; a point
// without an owner gives just its name.
std::string ZebOutputConnectionPoint::describe(const ZebConnectionPoint* point) {
    std::string text = point->name();
    if (ZebTransform* owner = point->owner())
        text += " of transform " + owner->label() + "(" + owner->className() + ")";
    return text;
}

void ZebOutputConnectionPoint::setStatusOK(bool good) {
    if (!m_streamData)
        throw guardError("setStatusOK");
    m_streamData->setStatusOK(good);
}

void ZebOutputConnectionPoint::setStatusBad(const VxcError& error) {
    if (!m_streamData)
        throw guardError("setStatusBad");
    m_streamData->setStatusBad(error);
}

// Having no stream data is accepted here, unlike in the status setters, which throw.
void ZebOutputConnectionPoint::invalidateStreamData(bool reset) {
    if (m_streamData)
        m_streamData->invalidate(reset);
}

void ZebOutputConnectionPoint::propagateInvalidate(bool reset, bool alsoOwnData) {
    // A snapshot: an owner told of the change may reconnect its input.
    const std::vector<ZebInputConnectionPoint*> inputs = m_connectedInputs;
    for (ZebInputConnectionPoint* input : inputs)
        input->invalidate(reset);
    if (alsoOwnData)
        invalidateStreamData(reset);
}

void ZebOutputConnectionPoint::invalidate(bool reset) {
    propagateInvalidate(reset, true);
}

// Asking for the status can trigger an update of the stream data, so this is not a cheap read.
bool ZebOutputConnectionPoint::isStatusOK() {
    if (!m_streamData)
        ZEB_THROW(3, "ZebOutputConnectionPoint status cannot be deterimed when streamData is NULL");
    m_streamData->updateIfOutOfDate();
    return m_streamData->status();
}

// Returns only when stream data exists and its status is good; otherwise it throws. Good data
// leaves by the first test, and anything else is asked again through isStatusOK() before the
// point's own error is raised.
void ZebOutputConnectionPoint::checkStreamData(const std::string& functionName) {
    if (m_streamData) {
        m_streamData->updateIfOutOfDate();
        if (m_streamData->status())
            return;
    }
    isStatusOK();
    if (!m_streamData)
        throw guardError(functionName);
    m_streamData->updateIfOutOfDate();
    if (m_streamData->status())
        return;
    VxcError status("ZEB", 0, "", 0);
    getStatusError(status);
    throw status;
}

// There is no test for duplicates: an input connected twice is listed twice, and
// disconnectInternal takes out one entry per call. If the list cannot grow it stays unchanged and
// the failure is raised as a ZebError.
void ZebOutputConnectionPoint::connectInternal(ZebInputConnectionPoint* input) {
    if (!input)
        ZEB_THROW(4, "NULL pointer passed to ZebOutputConnectionPoint::connectInternal");
    try {
        m_connectedInputs.push_back(input);
    } catch (const std::bad_alloc&) {
        ZebError error(10, "", zebSourceName(__FILE__), __LINE__);
        error.setText("\nCould not add input connection point to collection" +
                      zebSystemErrorNote());
        throw error;
    }
}

void ZebOutputConnectionPoint::disconnectInternal(ZebInputConnectionPoint* input) {
    if (!input)
        ZEB_THROW(4, "NULL pointer passed to ZebOutputConnectionPoint::disconnectInternal");
    auto found = std::find(m_connectedInputs.begin(), m_connectedInputs.end(), input);
    if (found == m_connectedInputs.end())
        ZEB_THROW(63, "Output connection point named \"" + name() +
                          "\" was disconnected from input point named \"" + input->name() +
                          "\" to which it did not appear to have been connected");
    m_connectedInputs.erase(found);
}

// The upstream test comes first because input->disconnect() acts on whatever the input is
// connected to, which could be another output.
void ZebOutputConnectionPoint::removeConnection(ZebInputConnectionPoint* input) {
    if (!input)
        ZEB_THROW(4, "NULL pointer passed to removeConnection( ), called for output CP " +
                         describe(this));
    if (input->upstream() != this)
        ZEB_THROW(63, "input CP " + describe(input) +
                          " was passed to removeConnection( ) against output CP " + describe(this) +
                          ", but it is not directly connected to this output CP");
    input->disconnect();
}
