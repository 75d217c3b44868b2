// Critical sections: recursive mutexes behind the opaque pointer.
#include <winbase.h>

#include <mutex>

namespace {
std::recursive_mutex* impl(LPCRITICAL_SECTION cs) {
    return static_cast<std::recursive_mutex*>(cs->impl);
}
} // namespace

void InitializeCriticalSection(LPCRITICAL_SECTION cs) {
    // The section owns this heap mutex until DeleteCriticalSection frees it, so each
    // initialisation needs one matching delete.
    cs->impl = new std::recursive_mutex;
}

void EnterCriticalSection(LPCRITICAL_SECTION cs) {
    impl(cs)->lock();
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs) {
    return impl(cs)->try_lock() ? TRUE : FALSE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION cs) {
    // Locks nest: a thread that entered twice must leave twice before another thread can enter.
    impl(cs)->unlock();
}

void DeleteCriticalSection(LPCRITICAL_SECTION cs) {
    delete impl(cs);
    cs->impl = nullptr;
}
