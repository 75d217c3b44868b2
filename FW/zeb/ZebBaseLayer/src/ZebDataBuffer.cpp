/*
 * Manages one block of bytes that is either owned or merely borrowed. The size is set at
 * construction, allocate() obtains the memory when none is held, and free(), which the destructor
 * also runs, releases it only if owned. A null data pointer marks the state without memory, and
 * the allocation statistics are updated alongside owned blocks.
 */
#include "ZebDataBuffer.h"

#include "ZebBaseLayerSettings.h"
#include "ZebError.h"

#include "VxcError.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>
#include <string>

namespace {

// The standard bad-allocation exception, with the text the framework's
// failure events have always shown for it.
class ZebBadAllocation : public std::bad_alloc {
public:
    const char* what() const noexcept override { return "bad allocation"; }
};

// The size is printed as unsigned, so a negative one would appear as a large number.
void traceLine(const char* what, const void* data, int32_t size, const void* self) {
    std::cout << what << reinterpret_cast<intptr_t>(data) << " " << static_cast<uint32_t>(size)
              << " " << reinterpret_cast<intptr_t>(self) << std::endl;
}

} // namespace

ZebDataBuffer::ZebDataBuffer(int32_t size) : m_owns(true), m_size(size) {}

ZebDataBuffer::ZebDataBuffer(int32_t size, bool owns) : m_owns(owns), m_size(size) {}

ZebDataBuffer::ZebDataBuffer(int32_t size, bool owns, void* data)
    : m_data(static_cast<unsigned char*>(data)), m_owns(owns), m_size(size) {
    // An adopted block is recorded here because free() will record its release. It must come from
    // malloc, since std::free releases it.
    if (m_owns && m_data && m_size != 0)
        ZebBaseLayerSettings::recordAllocation(m_size);
}

ZebDataBuffer::~ZebDataBuffer() {
    free();
}

void ZebDataBuffer::allocate() {
    // A block already held, even a borrowed one, is kept, so repeated calls are harmless.
    if (m_data)
        return;
    void* block = nullptr;
    try {
        if (m_size >= 0)
            block = std::malloc(static_cast<size_t>(m_size));
    } catch (...) {
        ZebError error(10, nullptr, "ZebDataBuffer.cpp", 186);
        error.setText("\nUnknown exception allocating data buffer" + zebSystemErrorNote());
        throw error;
    }
    // A negative size never reaches malloc and ends here too, before any member has changed.
    if (!block)
        throw ZebBadAllocation();
    m_data = static_cast<unsigned char*>(block);
    // What the buffer obtained itself, it owns.
    m_owns = true;
    ZebBaseLayerSettings::recordAllocation(m_size);
    if (ZebBaseLayerSettings::tracing(ZEB_TRACE_TILES))
        traceLine("ZebRectBuffer ALLOCATING buffer ", m_data, m_size, this);
}

void ZebDataBuffer::free() {
    if (m_owns) {
        if (ZebBaseLayerSettings::tracing(ZEB_TRACE_TILES))
            traceLine("ZebRectBuffer FREEING buffer ", m_data, m_size, this);
        if (m_data) {
            // A block of 0 bytes goes back to the heap too; the statistics
            // leave it out, as the settings record states.
            if (m_size != 0)
                ZebBaseLayerSettings::recordFree(m_size);
            std::free(m_data);
        }
    }
    // A borrowed block is just forgotten. Clearing the pointer makes a second call harmless and
    // lets allocate() obtain a new block of the same size.
    m_data = nullptr;
}

void ZebDataBuffer::copyFrom(const ZebDataBuffer& source) {
    // This buffer's size sets the length: 100 bytes take the first 100 of a 150-byte source, while
    // an 80-byte source is refused.
    if (source.m_size < m_size)
        throw ZebError(3, "Source buffer is too small", "ZebDataBuffer.h", 151);
    if (!m_data || !source.m_data)
        ZEB_THROW(3, "ZebDataBuffer::copyFrom needs memory on both sides; allocate first");
    // Borrowed blocks may overlap, which memmove allows.
    std::memmove(m_data, source.m_data, static_cast<size_t>(m_size));
}
