// Global memory (fixed and movable blocks with lock counts) and private
// heaps that free their blocks when destroyed.
#include <winbase.h>

#include "../state_internal.h"

#include <vxplatform/ui.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

namespace {

// Hands out global blocks and private heaps on top of malloc and remembers them, so that a handle
// is looked up in a table before its memory is touched. g_blocks, under g_lock, maps a global
// handle to its memory and lock count. A heap is an object whose set owns its blocks; HeapAlloc
// and HeapFree work on that set under the lock of g_heaps, so HeapDestroy cannot free the heap in
// the middle of either.
struct Block {
    void* memory = nullptr;
    bool movable = false;
    UINT locks = 0;
};

std::mutex g_lock;
// Keyed by handle: a fixed block's handle is its address, a movable block's
// a token of its own.
std::map<HGLOBAL, Block> g_blocks;
// Each movable block uses up one number: 1 gives the handle 0x14, 2 gives 0x24.
uintptr_t g_nextToken = 1;

struct Heap {
    std::set<void*> blocks;
};
vxstate::HandleTable<Heap> g_heaps;

} // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
    return vxstate::noThrow<HGLOBAL>(nullptr, [&]() -> HGLOBAL {
        // A request for 0 bytes takes one byte, because malloc(0) may return null, which would
        // read as out of memory.
        void* memory = (flags & GMEM_ZEROINIT) ? std::calloc(bytes ? bytes : 1, 1)
                                               : std::malloc(bytes ? bytes : 1);
        if (!memory) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        Block block{memory, (flags & GMEM_MOVEABLE) != 0, 0};
        std::lock_guard<std::mutex> guard(g_lock);
        // Movable handles are never 16-byte aligned, so no address is one.
        HGLOBAL handle =
            block.movable ? reinterpret_cast<HGLOBAL>((g_nextToken++ << 4) | 0x4) : memory;
        g_blocks[handle] = block;
        return handle;
    });
}

LPVOID GlobalLock(HGLOBAL mem) {
    std::lock_guard<std::mutex> guard(g_lock);
    auto it = g_blocks.find(mem);
    if (it == g_blocks.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Only movable blocks are counted; a fixed block's count stays 0, so GlobalUnlock answers
    // FALSE with NO_ERROR for it.
    if (it->second.movable)
        ++it->second.locks;
    return it->second.memory;
}

BOOL GlobalUnlock(HGLOBAL mem) {
    std::lock_guard<std::mutex> guard(g_lock);
    auto it = g_blocks.find(mem);
    if (it == g_blocks.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // FALSE with NO_ERROR means no longer locked, not failed. After two locks the first unlock
    // goes from 2 to 1 and returns TRUE, the second reaches 0 and returns FALSE. The test for 0
    // comes first so the unsigned count cannot wrap.
    if (it->second.locks == 0 || --it->second.locks == 0) {
        SetLastError(NO_ERROR);
        return FALSE;
    }
    return TRUE;
}

HGLOBAL GlobalFree(HGLOBAL mem) {
    std::lock_guard<std::mutex> guard(g_lock);
    auto it = g_blocks.find(mem);
    if (it == g_blocks.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return mem;
    }
    std::free(it->second.memory);
    g_blocks.erase(it);
    return nullptr;
}

long VxPlatformLiveGlobalBlocksForTesting() {
    std::lock_guard<std::mutex> guard(g_lock);
    return static_cast<long>(g_blocks.size());
}

HANDLE HeapCreate(DWORD, SIZE_T, SIZE_T) {
    return vxstate::noThrow<HANDLE>(nullptr, []() -> HANDLE {
        auto heap = std::make_unique<Heap>();
        if (!g_heaps.add(heap.get())) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        return heap.release();
    });
}

BOOL HeapDestroy(HANDLE heap) {
    auto* h = static_cast<Heap*>(heap);
    // Taking the heap out of the table first means that just one caller can go on to free it.
    if (!g_heaps.remove(h)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    for (void* block : h->blocks)
        std::free(block);
    delete h;
    return TRUE;
}

LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes) {
    return vxstate::noThrow<LPVOID>(nullptr, [&]() -> LPVOID {
        void* memory = nullptr;
        bool live = g_heaps.with(heap, [&](Heap& h) {
            memory = (flags & HEAP_ZERO_MEMORY) ? std::calloc(bytes ? bytes : 1, 1)
                                                : std::malloc(bytes ? bytes : 1);
            if (memory)
                h.blocks.insert(memory);
        });
        if (!live)
            SetLastError(ERROR_INVALID_HANDLE);
        else if (!memory)
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return memory;
    });
}

BOOL HeapFree(HANDLE heap, DWORD, LPVOID mem) {
    bool freed = false;
    bool live = g_heaps.with(heap, [&](Heap& h) {
        // erase finds only blocks of this heap, so null or another heap's block is refused before
        // std::free.
        if (h.blocks.erase(mem)) {
            std::free(mem);
            freed = true;
        }
    });
    if (!live || !freed) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}
