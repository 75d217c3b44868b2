// Local memory: blocks carry a small header so LocalFree can tell its own
// blocks from anything else.
#include <winbase.h>

#include <cstdlib>
#include <cstring>

namespace {
constexpr uint64_t kLocalMagic = 0x4C4F43414C4D454DULL; // "LOCALMEM"
struct alignas(16) LocalHeader {
    uint64_t magic;
    uint64_t size;
};
} // namespace

HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) {
    auto* header = static_cast<LocalHeader*>(std::malloc(sizeof(LocalHeader) + bytes));
    if (!header) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    header->magic = kLocalMagic;
    header->size = bytes;
    void* data = header + 1;
    if (flags & LMEM_ZEROINIT)
        std::memset(data, 0, bytes);
    return data;
}

HLOCAL LocalFree(HLOCAL mem) {
    if (!mem)
        return nullptr;
    auto* header = static_cast<LocalHeader*>(mem) - 1;
    if (header->magic != kLocalMagic) {
        SetLastError(ERROR_INVALID_HANDLE);
        return mem;
    }
    header->magic = 0;
    std::free(header);
    return nullptr;
}
