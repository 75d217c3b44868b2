// The callback by which an attribute change reaches a member function of the
// attribute's owner (for transforms, onChange).
#pragma once

#include "ZebAttribute.h"
#include "ZebAttributeBased.h"

template <class Owner>
class ZebAttributeChangedRegistration final : public ZebAttributeChangedCallback {
public:
    using Handler = void (Owner::*)(const ZebAttributePtr&);

    ZebAttributeChangedRegistration(ZebAttributeBased* owner, Handler handler)
        : m_owner(owner), m_handler(handler) {}

    std::unique_ptr<ZebAttributeChangedCallback> clone(ZebAttributeBased* newOwner) const override {
        return std::make_unique<ZebAttributeChangedRegistration>(newOwner, m_handler);
    }
    ZebAttributeBased* owner() const override { return m_owner; }
    // Calls the handler on the owner viewed as an Owner; an owner that is not
    // (or no longer) one is skipped.
    void invoke(const ZebAttributePtr& attribute) override {
        Owner* target = dynamic_cast<Owner*>(m_owner);
        if (target)
            (target->*m_handler)(attribute);
    }

private:
    ZebAttributeBased* m_owner; // not counted: the owner holds the attribute
    Handler m_handler;
};
