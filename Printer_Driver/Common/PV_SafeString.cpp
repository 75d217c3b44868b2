/*
 * Bounded copy and append built on one template; append finds the end of the existing text and
 * copies into the remaining room.
 */
#include "PV_SafeString.h"

namespace {

constexpr size_t kMaxSize = 0x7FFFFFFF;

template <typename Char> void safeCopy(Char* dst, size_t size, const Char* src) {
    if (!dst || size == 0 || size > kMaxSize)
        return;
    size_t i = 0;
    // i + 1 keeps a place for the terminator: size 4 turns "abcdef" into "abc".
    for (; src && i + 1 < size && src[i]; ++i)
        dst[i] = src[i];
    dst[i] = 0;
}

} // namespace

void SafeCopyW(WCHAR* dst, size_t size, const WCHAR* src, int, const char*) {
    safeCopy(dst, size, src);
}

void SafeAppendW(WCHAR* dst, size_t size, const WCHAR* src, int, const char*) {
    if (!dst || size == 0 || size > kMaxSize)
        return;
    size_t length = 0;
    while (length < size && dst[length])
        ++length;
    if (length == size)
        return; // no terminator within the buffer
    // length is below size here, so the terminator fits: 5 characters in a size of 8 leave room
    // for two more.
    safeCopy(dst + length, size - length, src);
}

void SafeCopyA(char* dst, size_t size, const char* src, int, const char*) {
    safeCopy(dst, size, src);
}
