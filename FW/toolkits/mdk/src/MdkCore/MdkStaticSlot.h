// Library-internal: static storage for an object that an exit handler, not
// the compiler's static destructor, tears down. The slot itself has no
// destructor, so the handler may run after every other static destructor of
// the module; destroy() runs the object's destructor once and later calls do
// nothing.
#pragma once

#include <new>
#include <utility>

template <class T> class MdkStaticSlot {
public:
    constexpr MdkStaticSlot() = default;
    MdkStaticSlot(const MdkStaticSlot&) = delete;
    MdkStaticSlot& operator=(const MdkStaticSlot&) = delete;

    template <class... Args> T& create(Args&&... args) {
        T* made = ::new (static_cast<void*>(m_storage)) T(std::forward<Args>(args)...);
        m_live = true;
        return *made;
    }
    // True when the object exists (made and not yet destroyed).
    bool live() const { return m_live; }
    T& get() { return *std::launder(reinterpret_cast<T*>(m_storage)); }
    // Returns whether this call destroyed the object.
    bool destroy() {
        if (!m_live)
            return false;
        m_live = false;
        get().~T();
        return true;
    }

private:
    alignas(T) unsigned char m_storage[sizeof(T)] = {};
    bool m_live = false;
};
