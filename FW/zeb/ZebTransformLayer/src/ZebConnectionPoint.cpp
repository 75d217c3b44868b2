/*
 * Implements what input and output connection points share: the stream data they refer to, the
 * hold setting, status errors and a printed description. While holding is on, the point counts as
 * a user of its current stream data, and that count moves along when the data or the setting
 * changes. Error reports ask for the status first, since this may supply the missing stream data
 * or the reason for its absence.
 */
#include "ZebConnectionPoint.h"

#include "ZebInputConnectionPoint.h"
#include "ZebOutputConnectionPoint.h"
#include "ZebStreamData.h"
#include "ZebTransform.h"

#include "ZebBaseLayerSettings.h"
#include "ZebCoreMiscFunctions.h"
#include "ZebError.h"

#include "VxcTypeName.h"

#include <cinttypes>
#include <cstdio>
#include <ostream>

namespace {

// Pads to eight hexadecimal digits, so 0x1a2b prints as 0x00001a2b; longer addresses are printed
// whole and still fit the buffer.
std::string hexAddress(const void* p) {
    char text[32];
    snprintf(text, sizeof text, "0x%08" PRIxPTR, reinterpret_cast<uintptr_t>(p));
    return text;
}

// "0x<address>(<name> on <owner label>)"
std::string pointReference(const ZebConnectionPoint* point) {
    return hexAddress(point) + "(" + point->name() + " on " + point->ownerLabel() + ")";
}

} // namespace

ZebConnectionPoint::ZebConnectionPoint(const std::string& name)
    : m_holdData(ZebBaseLayerSettings::holdAllTiles), m_name(name) {}

ZebConnectionPoint::~ZebConnectionPoint() = default;

void ZebConnectionPoint::setHoldData(bool hold) {
    // Passing on only real changes keeps the user count balanced: setting the same value twice
    // must not add or remove this point twice.
    if (hold == m_holdData)
        return;
    m_holdData = hold;
    if (m_streamData)
        m_streamData->addUser(hold);
}

void ZebConnectionPoint::replaceStreamData(ZebStreamData* data) {
    if (data == m_streamData)
        return;
    // The old data loses this point as a user before the pointer changes, and the new data gains
    // it afterwards. Either may be null, and without holding neither count is touched.
    if (m_streamData && m_holdData)
        m_streamData->addUser(false);
    m_streamData = data;
    if (m_streamData && m_holdData)
        m_streamData->addUser(true);
}

std::string ZebConnectionPoint::className() const {
    return ZebDemangledName(vxcTypeName(typeid(*this)));
}

std::string ZebConnectionPoint::ownerLabel() const {
    return m_owner ? m_owner->label() : std::string("NULL");
}

void ZebConnectionPoint::getStatusError(VxcError& out) {
    // Called for its effect, not its answer: the status check may set the stream data, which is
    // why the pointer is tested again below.
    if (!m_streamData)
        isStatusOK();
    if (m_streamData) {
        m_streamData->getStatusError(out);
        return;
    }
    out = ZebError(4,
                   "Connection point " + m_name +
                       " does not currently point to an "
                       "ZebStreamData object",
                   zebSourceName(__FILE__), __LINE__);
}

// Builds the error and returns it, leaving the throw to the caller. The status is queried to add a
// reason, and if that query throws a VxcError itself, its text becomes the reason.
ZebError ZebConnectionPoint::guardError(const std::string& function) {
    std::string text = "Connection point " + m_name + " of type " + className() +
                       " cannot complete function " + function +
                       "( ), because the cp's stream data object pointer is NULL";
    std::string statusText;
    bool good = true;
    try {
        good = isStatusOK();
        if (!good) {
            // Only a placeholder for getStatusError to overwrite.
            VxcError status("ZEB", 0, "", 0);
            getStatusError(status);
            statusText = status.getText();
        }
    } catch (const VxcError& error) {
        good = false;
        statusText = error.getText();
    }
    if (!good)
        text += ", because the status is bad:\n" + statusText;
    return ZebError(4, text, zebSourceName(__FILE__), __LINE__);
}

void ZebConnectionPoint::print(std::ostream& out, const std::string& prefix) const {
    // Name length plus one puts the following lines under the opening bracket: a point named "out"
    // gets four spaces after the prefix.
    const std::string indent = prefix + std::string(m_name.size() + 1, ' ');
    const char* role = !m_owner ? "unknown" : (m_isInput ? "input-cp" : "output-cp");
    out << m_name << " [addr:" << hexAddress(this) << " type:" << className()
        << " owner:" << ownerLabel() << " role:" << role << "]\n"
        << indent;
    // Two separate tests rather than a choice, because a point with both roles, such as an image
    // alias, prints both its upstream and its downstream connections.
    if (auto* input = dynamic_cast<const ZebInputConnectionPoint*>(this)) {
        out << "upstream connection: ";
        if (ZebOutputConnectionPoint* upstream = input->upstream())
            out << pointReference(upstream);
        else
            out << "NULL";
        out << "\n" << indent;
    }
    if (auto* output = dynamic_cast<const ZebOutputConnectionPoint*>(this)) {
        out << "downstream connections: ";
        const auto& inputs = output->connectedInputs();
        if (inputs.empty())
            out << "NULL\n" << indent;
        for (size_t i = 0; i < inputs.size(); ++i) {
            // 24 is the length of "downstream connections: ", so the second and later inputs line
            // up under the first.
            if (i > 0)
                out << std::string(24, ' ');
            out << pointReference(inputs[i]) << "\n" << indent;
        }
    }
    out << "stream data: ";
    if (m_streamData)
        m_streamData->print(out, (indent + "     ").c_str());
    else
        out << "NULL";
}
