// Counted pointers over the intrusive counts. While not null, a smart pointer
// owns one reference of its object; assignment adds the new reference before
// it drops the old one, and the pointer is cleared before a release that may
// destroy the object.
#pragma once

#include <cstddef>
#include <utility>

template <class T> class VxcSmartPtr {
public:
    VxcSmartPtr() = default;
    VxcSmartPtr(std::nullptr_t) {}
    VxcSmartPtr(T* p) : m_ptr(p) { acquire(m_ptr); }
    VxcSmartPtr(const VxcSmartPtr& other) : m_ptr(other.m_ptr) { acquire(m_ptr); }
    VxcSmartPtr(VxcSmartPtr&& other) noexcept : m_ptr(std::exchange(other.m_ptr, nullptr)) {}
    template <class U> VxcSmartPtr(const VxcSmartPtr<U>& other) : m_ptr(other.get()) {
        acquire(m_ptr);
    }
    ~VxcSmartPtr() { release(); }

    VxcSmartPtr& operator=(T* p) {
        reset(p);
        return *this;
    }
    VxcSmartPtr& operator=(const VxcSmartPtr& other) {
        reset(other.m_ptr);
        return *this;
    }
    VxcSmartPtr& operator=(VxcSmartPtr&& other) noexcept {
        if (this != &other) {
            T* old = std::exchange(m_ptr, std::exchange(other.m_ptr, nullptr));
            drop(old);
        }
        return *this;
    }
    template <class U> VxcSmartPtr& operator=(const VxcSmartPtr<U>& other) {
        reset(other.get());
        return *this;
    }

    // Drops the held reference (deleting the object when it was the last)
    // and leaves the pointer null.
    void release() { drop(std::exchange(m_ptr, nullptr)); }

    T* get() const { return m_ptr; }
    T* operator->() const { return m_ptr; }
    T& operator*() const { return *m_ptr; }
    explicit operator bool() const { return m_ptr != nullptr; }
    bool operator!() const { return m_ptr == nullptr; }

    friend bool operator==(const VxcSmartPtr& a, const VxcSmartPtr& b) {
        return a.m_ptr == b.m_ptr;
    }
    friend bool operator==(const VxcSmartPtr& a, const T* b) { return a.m_ptr == b; }
    friend bool operator==(const VxcSmartPtr& a, std::nullptr_t) { return a.m_ptr == nullptr; }
    friend bool operator<(const VxcSmartPtr& a, const VxcSmartPtr& b) { return a.m_ptr < b.m_ptr; }

private:
    static void acquire(T* p) {
        if (p)
            p->addReference();
    }
    static void drop(T* p) {
        if (p && p->removeReference())
            delete p;
    }
    void reset(T* p) {
        if (p == m_ptr)
            return;
        acquire(p);
        T* old = std::exchange(m_ptr, p);
        drop(old);
    }

    T* m_ptr = nullptr;
};

// The same operation set over a pointer to a const object; the count
// operations are const, so one template serves both.
template <class T>
using ConstVxcSmartPtr = VxcSmartPtr<const T>;
