// A heap byte buffer of fixed size whose index operator checks its bounds.
#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>

class CDynamicAllocMemory final {
public:
    // Throws std::bad_alloc when the memory cannot be had.
    explicit CDynamicAllocMemory(long size)
        : m_size(size > 0 ? size : 0), m_bytes(new unsigned char[m_size > 0 ? m_size : 1]) {}
    CDynamicAllocMemory(const CDynamicAllocMemory&) = delete;
    CDynamicAllocMemory& operator=(const CDynamicAllocMemory&) = delete;

    // Throws std::range_error "CDynamicAllocMemory::operator[]" for an index
    // below 0 or at or above the size.
    unsigned char& operator[](long index) {
        if (index < 0 || index >= m_size)
            throw std::range_error("CDynamicAllocMemory::operator[]");
        return m_bytes[index];
    }
    unsigned char* data() { return m_bytes.get(); }
    long size() const { return m_size; }

private:
    long m_size;
    std::unique_ptr<unsigned char[]> m_bytes;
};
