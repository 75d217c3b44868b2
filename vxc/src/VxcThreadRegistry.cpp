#include "VxcThreadRegistry.h"

#include "VxcInitOrder.h"

#include <map>
#include <set>

namespace {
// Made at load and gone at unload; handles still entered then are not
// closed.
struct Registry {
    Registry() { InitializeCriticalSection(&lock); }
    ~Registry() { DeleteCriticalSection(&lock); }
    CRITICAL_SECTION lock;
    std::map<DWORD, HANDLE> handles;
    std::set<DWORD> endedBeforeAdd;
};
VXC_INIT_THREADS Registry g_threads;

class Guard {
public:
    Guard() { EnterCriticalSection(&g_threads.lock); }
    ~Guard() { LeaveCriticalSection(&g_threads.lock); }
};
} // namespace

void VxcThreadRegistry::add(DWORD threadId, HANDLE handle) {
    {
        Guard guard;
        if (g_threads.endedBeforeAdd.erase(threadId) == 0) {
            g_threads.handles[threadId] = handle;
            return;
        }
    }
    CloseHandle(handle);
}

void VxcThreadRegistry::remove(DWORD threadId) {
    Guard guard;
    g_threads.handles.erase(threadId);
}

HANDLE VxcThreadRegistry::find(DWORD threadId) {
    Guard guard;
    auto found = g_threads.handles.find(threadId);
    return found == g_threads.handles.end() ? nullptr : found->second;
}

HANDLE VxcThreadRegistry::findDuplicate(DWORD threadId) {
    Guard guard;
    auto found = g_threads.handles.find(threadId);
    if (found == g_threads.handles.end())
        return nullptr;
    HANDLE copy = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), found->second, GetCurrentProcess(), &copy, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
        return nullptr;
    return copy;
}

HANDLE VxcThreadRegistry::takeAtThreadEnd(DWORD threadId) {
    Guard guard;
    auto found = g_threads.handles.find(threadId);
    if (found == g_threads.handles.end()) {
        g_threads.endedBeforeAdd.insert(threadId);
        return nullptr;
    }
    HANDLE handle = found->second;
    g_threads.handles.erase(found);
    return handle;
}
