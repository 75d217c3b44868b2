/*
 * Maps thread ids to handles under one lock and settles the race between add and takeAtThreadEnd.
 * If add comes first, the ending thread takes the stored handle out. If the end comes first, it
 * leaves a mark that add consumes, closing the handle instead of storing it for a finished thread.
 */
#include "VxcThreadRegistry.h"

#include "VxcInitOrder.h"

#include <map>
#include <set>
#include <utility>

namespace {
// Made at load and gone at unload; handles still entered then are not
// closed.
struct Registry {
    Registry() { InitializeCriticalSection(&lock); }
    ~Registry() { DeleteCriticalSection(&lock); }
    struct Entry {
        HANDLE handle;
        const void* thread;
    };
    CRITICAL_SECTION lock;
    std::map<DWORD, Entry> handles;
    // (id, start) of threads that ended before their starter entered them.
    std::set<std::pair<DWORD, const void*>> endedBeforeAdd;
};
VXC_INIT_THREADS Registry g_threads;

class Guard {
public:
    Guard() { EnterCriticalSection(&g_threads.lock); }
    ~Guard() { LeaveCriticalSection(&g_threads.lock); }
};
} // namespace

void VxcThreadRegistry::add(DWORD threadId, HANDLE handle, const void* thread) {
    {
        Guard guard;
        if (g_threads.endedBeforeAdd.erase({threadId, thread}) == 0) {
            g_threads.handles[threadId] = {handle, thread};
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
    return findDuplicate(threadId);
}

// The caller must close the returned copy. Duplicating under the lock keeps the entry from being
// taken out midway.
HANDLE VxcThreadRegistry::findDuplicate(DWORD threadId) {
    Guard guard;
    auto found = g_threads.handles.find(threadId);
    if (found == g_threads.handles.end())
        return nullptr;
    HANDLE copy = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), found->second.handle, GetCurrentProcess(), &copy, 0,
                         FALSE, DUPLICATE_SAME_ACCESS))
        return nullptr;
    return copy;
}

HANDLE VxcThreadRegistry::takeAtThreadEnd(DWORD threadId, const void* thread) {
    Guard guard;
    auto found = g_threads.handles.find(threadId);
    // The system reuses thread ids, so an entry under this id may belong to another thread; it
    // stays, and this end is only marked.
    if (found == g_threads.handles.end() || found->second.thread != thread) {
        g_threads.endedBeforeAdd.insert({threadId, thread});
        return nullptr;
    }
    HANDLE handle = found->second.handle;
    g_threads.handles.erase(found);
    return handle;
}
