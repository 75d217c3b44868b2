// Library-internal: an object in static storage whose destructor never runs,
// for locks and caches that code in other static destructors may still use
// while the process ends.
#pragma once

#include <new>
#include <utility>

template <class T> class VxcNeverDestroyed {
public:
    template <class... Args> explicit VxcNeverDestroyed(Args&&... args) {
        ::new (static_cast<void*>(m_storage)) T(std::forward<Args>(args)...);
    }
    VxcNeverDestroyed(const VxcNeverDestroyed&) = delete;
    VxcNeverDestroyed& operator=(const VxcNeverDestroyed&) = delete;

    T& get() { return *std::launder(reinterpret_cast<T*>(m_storage)); }

private:
    alignas(T) unsigned char m_storage[sizeof(T)];
};
