#include "ZebAttribute.h"

#include <algorithm>

namespace {

// The process-wide modification stamp counter, from 0 at load.
uint32_t stampCounter = 0;

} // namespace

const ZebAttributePtr zebNullAttribute;

ZebAttributeChangedCallback::~ZebAttributeChangedCallback() = default;

uint32_t ZebAttribute::nextStamp() {
    return stampCounter++;
}

ZebAttribute::ZebAttribute(const std::string& name) : m_name(name), m_stamp(nextStamp()) {}

ZebAttribute::ZebAttribute(const ZebAttribute& other)
    : VxcRefCount<VxcMutex>(), m_name(other.m_name), m_stamp(nextStamp()) {}

ZebAttribute::~ZebAttribute() = default;

void ZebAttribute::changed() {
    m_stamp = nextStamp();
    if (m_callbacks.empty())
        return;
    // An attribute nothing holds yet (count 0) belongs to its maker: a
    // counted pointer of our own would delete it on release. Hold it by a
    // plain reference instead and hand it back at count 0, never deleting.
    const bool unheld = referenceCountValue() == 0;
    if (unheld)
        addReference();
    struct Unhold {
        const ZebAttribute* attribute;
        ~Unhold() {
            if (attribute)
                attribute->removeReference();
        }
    } unhold{unheld ? this : nullptr};
    // Callbacks may be added or removed by what they call; walk by index and
    // keep this attribute alive for the holders they reach.
    const ZebAttributePtr self(this);
    for (size_t i = 0; i < m_callbacks.size(); ++i)
        m_callbacks[i]->invoke(self);
}

void ZebAttribute::addCallback(std::unique_ptr<ZebAttributeChangedCallback> callback) {
    if (callback)
        m_callbacks.push_back(std::move(callback));
}

void ZebAttribute::copyCallbacks(ZebAttribute& target, ZebAttributeBased* oldOwner,
                                 ZebAttributeBased* newOwner) const {
    for (const std::unique_ptr<ZebAttributeChangedCallback>& callback : m_callbacks) {
        if (callback->owner() == oldOwner)
            target.addCallback(callback->clone(newOwner));
    }
}

void ZebAttribute::removeCallbacksOf(const ZebAttributeBased* owner) {
    m_callbacks.erase(
        std::remove_if(m_callbacks.begin(), m_callbacks.end(),
                       [owner](const std::unique_ptr<ZebAttributeChangedCallback>& c) {
                           return c->owner() == owner;
                       }),
        m_callbacks.end());
}
