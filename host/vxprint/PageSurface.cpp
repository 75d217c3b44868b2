#include "PageSurface.h"

#include <sys/mman.h>

#include <mutex>
#include <new>

namespace {

// Page surfaces run to tens of megabytes: in huge pages the kernel maps
// them with a few faults instead of one per 4 KiB.
constexpr size_t kHugePage = size_t(2) << 20;

// The memory of the last job's surface, kept for the next job of the
// process as a spooler keeps its render buffer: fresh memory costs the
// kernel's page faults and zero-fill on first touch, as much again as
// erasing the page.
struct KeptMemory {
    std::mutex lock;
    BYTE* pixels = nullptr;
    size_t mapped = 0;
};

KeptMemory& kept() {
    static KeptMemory memory;
    return memory;
}

} // namespace

PageSurface::PageSurface(DEVOBJ* device, LONG width, LONG rows) {
    const size_t bytes = static_cast<size_t>(width) * 3 * static_cast<size_t>(rows);
    {
        KeptMemory& memory = kept();
        std::lock_guard<std::mutex> hold(memory.lock);
        if (memory.pixels && memory.mapped >= bytes) {
            m_pixels = memory.pixels;
            m_mapped = memory.mapped;
            memory.pixels = nullptr;
            memory.mapped = 0;
        }
    }
    if (!m_pixels) {
        m_mapped = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        void* fresh =
            mmap(nullptr, m_mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (fresh == MAP_FAILED)
            throw std::bad_alloc();
        madvise(fresh, m_mapped, MADV_HUGEPAGE); // a hint; the surface works without it
        m_pixels = static_cast<BYTE*>(fresh);
    }
    m_so.dhpdev = device;
    m_so.sizlBitmap = {width, rows};
    m_so.pvBits = m_so.pvScan0 = m_pixels;
    m_so.lDelta = width * 3;
    m_so.cjBits = static_cast<ULONG>(bytes);
    m_so.iBitmapFormat = BMF_24BPP;
    m_so.iType = STYPE_BITMAP;
    m_so.fjBitmap = BMF_TOPDOWN;
}

PageSurface::~PageSurface() {
    KeptMemory& memory = kept();
    std::lock_guard<std::mutex> hold(memory.lock);
    if (memory.pixels)
        munmap(memory.pixels, memory.mapped);
    memory.pixels = m_pixels;
    memory.mapped = m_mapped;
}
