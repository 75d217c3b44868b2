// The attribute base: a named, stamped value that tells the callbacks
// registered on it whenever it changes. The typed attributes are
// ZebSimpleAttribute<T>; the owner of a set of attributes is
// ZebAttributeBased.
#pragma once

#include "VxcMutex.h"
#include "VxcRefCount.h"
#include "VxcSmartPtr.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

class ZebAttribute;
class ZebAttributeBased;

using ZebAttributePtr = VxcSmartPtr<ZebAttribute>;

// Something to call when an attribute changes, owned by the attribute's
// callback list. `owner` is the attribute owner the callback belongs to, so
// that a copied owner takes over exactly its own callbacks.
class ZebAttributeChangedCallback {
public:
    ZebAttributeChangedCallback() = default;
    ZebAttributeChangedCallback(const ZebAttributeChangedCallback&) = delete;
    ZebAttributeChangedCallback& operator=(const ZebAttributeChangedCallback&) = delete;

    // The same callback for another owner.
    virtual std::unique_ptr<ZebAttributeChangedCallback>
    clone(ZebAttributeBased* newOwner) const = 0;
    virtual ZebAttributeBased* owner() const = 0;
    virtual void invoke(const ZebAttributePtr& attribute) = 0;
    virtual ~ZebAttributeChangedCallback();
};

class ZebAttribute : public VxcRefCount<VxcMutex> {
public:
    // No callbacks, not locked, a fresh stamp.
    explicit ZebAttribute(const std::string& name);
    // The same name; no callbacks, not locked, a fresh stamp.
    ZebAttribute(const ZebAttribute& other);
    ZebAttribute& operator=(const ZebAttribute&) = delete;
    // Deletes every callback.
    virtual ~ZebAttribute();

    // A counted copy for `newOwner` carrying copies of the callbacks that
    // belonged to `oldOwner`.
    virtual ZebAttributePtr clone(ZebAttributeBased* oldOwner,
                                  ZebAttributeBased* newOwner) const = 0;
    // Renews the stamp, then invokes every callback in registration order; an
    // exception from a callback leaves at once, skipping the later ones.
    virtual void changed();
    // The type information of the value type.
    virtual const std::type_info& type() const = 0;
    virtual void write(std::ostream& out) const = 0;
    virtual void read(std::istream& in) = 0;
    // Takes the other attribute's value when it holds the same value type;
    // false and no change otherwise.
    virtual bool assign(const ZebAttribute& other) = 0;

    const std::string& name() const { return m_name; }
    bool locked() const { return m_locked; }
    // Nothing in the framework locks an attribute.
    void setLockedForTesting(bool locked) { m_locked = locked; }
    uint32_t stamp() const { return m_stamp; }

    // Appends `callback`; the list owns it from here on.
    void addCallback(std::unique_ptr<ZebAttributeChangedCallback> callback);
    size_t numCallbacks() const { return m_callbacks.size(); }
    // For every callback of this attribute whose owner is `oldOwner`, in
    // order, appends its clone for `newOwner` to `target`.
    void copyCallbacks(ZebAttribute& target, ZebAttributeBased* oldOwner,
                       ZebAttributeBased* newOwner) const;
    // Deletes every callback whose owner is `owner`.
    void removeCallbacksOf(const ZebAttributeBased* owner);

    // The process-wide stamp counter: returns its value, then increments it.
    // Plain, unlocked: stamps are unique while one thread makes and changes
    // attributes.
    static uint32_t nextStamp();

private:
    std::vector<std::unique_ptr<ZebAttributeChangedCallback>> m_callbacks;
    std::string m_name;
    bool m_locked = false;
    uint32_t m_stamp;
};

// The null attribute: the answer of every lookup that finds nothing.
extern const ZebAttributePtr zebNullAttribute;
