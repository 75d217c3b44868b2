// Local memory. Live blocks are remembered, so LocalFree can refuse a
// pointer it did not hand out without touching the memory around it.
#include <winbase.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>

namespace {
std::mutex g_mutex;
std::unordered_set<void*>& liveBlocks() {
    static auto* blocks = new std::unordered_set<void*>; // outlives every static user
    return *blocks;
}
} // namespace

HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) {
    void* data = std::malloc(bytes ? bytes : 1);
    if (!data) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (flags & LMEM_ZEROINIT)
        std::memset(data, 0, bytes);
    std::lock_guard<std::mutex> lock(g_mutex);
    liveBlocks().insert(data);
    return data;
}

HLOCAL LocalFree(HLOCAL mem) {
    if (!mem)
        return nullptr;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (liveBlocks().erase(mem) == 0) {
            SetLastError(ERROR_INVALID_HANDLE);
            return mem;
        }
    }
    std::free(mem);
    return nullptr;
}
