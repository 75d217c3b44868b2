// Intrusive reference counts. Counts change by single interlocked operations,
// never under a lock; the holder whose decrement reaches 0 deletes the object
// through its virtual destructor.
#pragma once

#include <windows.h>

class VxcMutex;

// The plain count base: one 32-bit word and no virtual operations. Copying
// or assigning a counted object never copies its count.
template <class Lock> class VxcRefCount {
public:
    VxcRefCount() = default;
    VxcRefCount(const VxcRefCount&) {}
    VxcRefCount& operator=(const VxcRefCount&) { return *this; }

    void addReference() const { InterlockedIncrement(&m_count); }
    // True when this decrement brought the count to 0.
    bool removeReference() const { return InterlockedDecrement(&m_count) == 0; }
    // Adds a reference only while the object is held: a count that has
    // reached 0 belongs to an object whose last holder is destroying it (or
    // one nobody has taken yet), and stays 0. For lookups through plain
    // pointers, such as a map that holds no references. True when added.
    bool addReferenceUnlessZero() const {
        LONG seen = referenceCountValue();
        while (seen > 0) {
            const LONG before = InterlockedCompareExchange(&m_count, seen + 1, seen);
            if (before == seen)
                return true;
            seen = before;
        }
        return false;
    }
    LONG referenceCountValue() const { return __atomic_load_n(&m_count, __ATOMIC_ACQUIRE); }

protected:
    ~VxcRefCount() { m_count = -1; } // marks a destroyed object

private:
    mutable LONG m_count = 0;
};

// The count with virtual operations, for classes handled through an
// interface of their own (ops, rendered-item containers, tiled images).
template <class Lock> class VVxcRefCount {
public:
    VVxcRefCount() = default;
    VVxcRefCount(const VVxcRefCount&) {}
    VVxcRefCount& operator=(const VVxcRefCount&) { return *this; }
    virtual ~VVxcRefCount();

    virtual void addReference() const { InterlockedIncrement(&m_count); }
    virtual bool removeReference() const { return InterlockedDecrement(&m_count) == 0; }
    virtual const VVxcRefCount* refCounted() const { return this; }
    LONG referenceCountValue() const { return __atomic_load_n(&m_count, __ATOMIC_ACQUIRE); }

private:
    mutable LONG m_count = 0;
};

template <class Lock> VVxcRefCount<Lock>::~VVxcRefCount() {
    m_count = -1;
}

// The metadata toolkit's count, of the same scheme as VxcRefCount.
template <class Lock> class VxRefCount {
public:
    VxRefCount() = default;
    VxRefCount(const VxRefCount&) {}
    VxRefCount& operator=(const VxRefCount&) { return *this; }

    void addReference() const { InterlockedIncrement(&m_count); }
    bool removeReference() const { return InterlockedDecrement(&m_count) == 0; }
    LONG referenceCountValue() const { return __atomic_load_n(&m_count, __ATOMIC_ACQUIRE); }

protected:
    ~VxRefCount() { m_count = -1; }

private:
    mutable LONG m_count = 0;
};

extern template class VVxcRefCount<VxcMutex>;
