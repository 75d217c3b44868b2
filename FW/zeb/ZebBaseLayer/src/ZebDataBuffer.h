// The block of raw bytes behind rectangle buffers: allocated lazily and owned,
// or adopted from a caller and freed only when the caller hands over the right.
#pragma once

#include "VxcMutex.h"
#include "VxcRefCount.h"
#include "VxcSmartPtr.h"

#include <cstdint>

// Several rectangle buffers (a buffer and its views, a tile and a request
// buffer) share one data buffer through counted references. Memory the
// buffer obtains itself is always owned and freed by it, whatever the owns
// flag it was built with. No lock: one thread allocates a lazy buffer.
class ZebDataBuffer : public VxcRefCount<VxcMutex> {
public:
    // Lazy and owning.
    explicit ZebDataBuffer(int32_t size);
    // Lazy, with the given owns flag for memory adopted later (none can be).
    ZebDataBuffer(int32_t size, bool owns);
    // Adopts `data` (may be null: then lazy). An owned, non-null block of a
    // non-zero size counts in the allocation statistics.
    ZebDataBuffer(int32_t size, bool owns, void* data);
    ZebDataBuffer(const ZebDataBuffer&) = delete;
    ZebDataBuffer& operator=(const ZebDataBuffer&) = delete;
    // Frees owned memory.
    virtual ~ZebDataBuffer();

    // Obtains `size` bytes when there is no memory yet (never replaces a
    // block). Throws a std::bad_alloc whose text is "bad allocation" when the heap has none (also
    // for a negative size); memory is not cleared.
    virtual void allocate();
    // Hands owned memory back to the heap (a zero-size block too) and forgets
    // the pointer in every case.
    virtual void free();
    // Moves `size` bytes from the source (overlap-safe). ZebError 3 when the
    // source is smaller, or when either side has no memory.
    virtual void copyFrom(const ZebDataBuffer& source);

    unsigned char* data() const { return m_data; }
    bool owns() const { return m_owns; }
    int32_t size() const { return m_size; }

private:
    unsigned char* m_data = nullptr;
    bool m_owns;
    int32_t m_size;
};

using ZebDataBufferPtr = VxcSmartPtr<ZebDataBuffer>;
