#include "ZebOutputConnectionPoint.h"

#include "ZebInputConnectionPoint.h"

#include "ZebError.h"

#include <algorithm>

ZebOutputConnectionPoint::ZebOutputConnectionPoint(const std::string& name)
    : ZebConnectionPoint(name) {}

ZebOutputConnectionPoint::~ZebOutputConnectionPoint() {
    while (!m_connectedInputs.empty()) {
        ZebInputConnectionPoint* input = m_connectedInputs.back();
        if (input->upstream() == this)
            input->disconnectInternal();
        else
            m_connectedInputs.pop_back();
    }
}

void ZebOutputConnectionPoint::setStatusOK(bool) {}

void ZebOutputConnectionPoint::setStatusBad(const VxcError&) {}

void ZebOutputConnectionPoint::invalidate(bool reset) {
    // A snapshot: an owner told of the change may reconnect its input.
    const std::vector<ZebInputConnectionPoint*> inputs = m_connectedInputs;
    for (ZebInputConnectionPoint* input : inputs)
        input->invalidate(reset);
}

void ZebOutputConnectionPoint::connectInternal(ZebInputConnectionPoint* input) {
    if (!input)
        ZEB_THROW(4, "NULL pointer passed to ZebOutputConnectionPoint::connectInternal");
    m_connectedInputs.push_back(input);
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
