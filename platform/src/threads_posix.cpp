// Threads and their handles over POSIX threads (Linux-only file).
//
// A thread handle is a counted kernel object: the starter's handle and the
// running thread each hold one reference, so a handle stays valid until it is
// closed, whether or not the thread has ended.
#include <process.h>
#include <winbase.h>
#include <vxplatform/testing.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <new>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Runs start functions on detached POSIX threads and lets other threads resume, wait for and query
// them through handles. _beginthreadex builds a ThreadObject and starts trampoline, which
// publishes the thread's id, waits while suspended, runs the function and ends in endCurrent. That
// stores the exit code, wakes the waiters and drops the thread's reference; CloseHandle drops a
// handle's. One condition variable per object carries three events (id known, resumed, finished),
// so it is signalled with notify_all.
std::atomic<int> g_liveThreadObjects{0};
std::mutex g_failMutex;
int g_failCount = 0;
int g_failError = 0;

// The mutex guards the fields that change once the thread runs; start and arg are set before
// pthread_create and only read afterwards.
struct ThreadObject {
    std::atomic<int> references{2}; // the starter's handle and the thread
    std::mutex mutex;
    std::condition_variable changed;
    bool suspended = false;
    bool finished = false;
    DWORD exitCode = STILL_ACTIVE;
    int priority = THREAD_PRIORITY_NORMAL;
    unsigned (*start)(void*) = nullptr;
    void* arg = nullptr;
    DWORD id = 0;

    ThreadObject() { ++g_liveThreadObjects; }
    ~ThreadObject() { --g_liveThreadObjects; }

    void release() {
        // fetch_sub returns the count before the subtraction, so 1 means this was the last
        // reference. acq_rel makes the other holders' earlier writes visible before the delete.
        if (references.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    void finish(DWORD code) {
        std::lock_guard<std::mutex> lock(mutex);
        if (finished)
            return;
        finished = true;
        exitCode = code;
        changed.notify_all();
    }
};

// Handles are tagged so CloseHandle can refuse what it did not hand out.
constexpr uintptr_t kHandleTag = 1;
// An object's address is even because of its alignment, so the low bit is free: 0x5040 becomes
// 0x5041, and fromHandle clears the bit again.
HANDLE toHandle(ThreadObject* thread) {
    return reinterpret_cast<HANDLE>(reinterpret_cast<uintptr_t>(thread) | kHandleTag);
}
ThreadObject* fromHandle(HANDLE handle) {
    auto bits = reinterpret_cast<uintptr_t>(handle);
    // The process pseudo-handle is -1, whose low bit is set too, so the tag test alone would let
    // it through.
    if (!handle || handle == GetCurrentProcess() || !(bits & kHandleTag))
        return nullptr;
    return reinterpret_cast<ThreadObject*>(bits & ~kHandleTag);
}

thread_local ThreadObject* t_current = nullptr;

void endCurrent(unsigned code) {
    ThreadObject* self = t_current;
    // Cleared first, so a second call on this thread finds nothing and cannot drop a reference
    // twice. finish comes before release because release may delete the object.
    t_current = nullptr;
    if (!self)
        return;
    self->finish(code);
    self->release();
}

void* trampoline(void* param) {
    auto* self = static_cast<ThreadObject*>(param);
    {
        std::unique_lock<std::mutex> lock(self->mutex);
        // The id goes out before the wait for a resume; otherwise _beginthreadex, which waits for
        // the id, would not return for a thread created suspended.
        self->id = GetCurrentThreadId();
        self->changed.notify_all();
        self->changed.wait(lock, [self] { return !self->suspended; });
    }
    t_current = self;
    unsigned code = self->start(self->arg);
    endCurrent(code);
    return nullptr;
}

} // namespace

DWORD GetCurrentThreadId() {
    thread_local DWORD id = static_cast<DWORD>(syscall(SYS_gettid));
    return id;
}

uintptr_t _beginthreadex(void*, unsigned stackSize, unsigned(__stdcall* start)(void*), void* arg,
                         unsigned initFlags, unsigned* threadId) {
    {
        std::lock_guard<std::mutex> lock(g_failMutex);
        if (g_failCount > 0) {
            --g_failCount;
            errno = g_failError;
            return 0;
        }
    }
    if (!start) {
        errno = EINVAL;
        return 0;
    }
    auto* thread = new (std::nothrow) ThreadObject;
    if (!thread) {
        errno = ENOMEM;
        return 0;
    }
    thread->start = start;
    thread->arg = arg;
    thread->suspended = (initFlags & CREATE_SUSPENDED) != 0;

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    if (stackSize)
        pthread_attr_setstacksize(&attr, stackSize < 65536 ? 65536 : stackSize);
    // The id is known only once the thread runs; make it wait for it.
    std::unique_lock<std::mutex> idLock(thread->mutex);
    pthread_t native;
    int rc = pthread_create(&native, &attr, &trampoline, thread);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        // No thread exists to drop the second reference, so the count is set to 1 and release
        // deletes the object. The lock must go first, since its mutex lies in that object.
        idLock.unlock();
        thread->references = 1;
        thread->release();
        errno = rc;
        return 0;
    }
    // The new thread publishes its own kernel id first thing; wait for it so
    // the caller has the id when this returns, as the runtime promises.
    thread->changed.wait(idLock, [thread] { return thread->id != 0; });
    if (threadId)
        *threadId = thread->id;
    idLock.unlock();
    (void)native;
    return reinterpret_cast<uintptr_t>(toHandle(thread));
}

void _endthreadex(unsigned exitCode) {
    // pthread_exit does not return to trampoline, so the exit code and the reference must be
    // settled here.
    endCurrent(exitCode);
    pthread_exit(nullptr);
}

DWORD ResumeThread(HANDLE handle) {
    ThreadObject* thread = fromHandle(handle);
    if (!thread) {
        SetLastError(ERROR_INVALID_HANDLE);
        return static_cast<DWORD>(-1);
    }
    std::lock_guard<std::mutex> lock(thread->mutex);
    // Suspension is a flag, not a count: the first resume of a suspended thread answers 1, later
    // ones 0.
    DWORD previous = thread->suspended ? 1 : 0;
    thread->suspended = false;
    thread->changed.notify_all();
    return previous;
}

BOOL CloseHandle(HANDLE handle) {
    ThreadObject* thread = fromHandle(handle);
    if (!thread) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    thread->release();
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    ThreadObject* thread = fromHandle(handle);
    if (!thread) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    std::unique_lock<std::mutex> lock(thread->mutex);
    // finished is not reset once set, so later waits succeed at once, and a wait of 0 milliseconds
    // just tests the flag.
    auto done = [thread] { return thread->finished; };
    if (milliseconds == INFINITE) {
        thread->changed.wait(lock, done);
        return WAIT_OBJECT_0;
    }
    return thread->changed.wait_for(lock, std::chrono::milliseconds(milliseconds), done)
               ? WAIT_OBJECT_0
               : WAIT_TIMEOUT;
}

BOOL GetExitCodeThread(HANDLE handle, LPDWORD exitCode) {
    ThreadObject* thread = fromHandle(handle);
    if (!thread || !exitCode) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(thread->mutex);
    *exitCode = thread->exitCode;
    return TRUE;
}

BOOL SetThreadPriority(HANDLE handle, int priority) {
    ThreadObject* thread = fromHandle(handle);
    if (!thread) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(thread->mutex);
    // Only remembered for GetThreadPriority; the scheduler is not told.
    thread->priority = priority;
    return TRUE;
}

int GetThreadPriority(HANDLE handle) {
    ThreadObject* thread = fromHandle(handle);
    if (!thread)
        return THREAD_PRIORITY_NORMAL;
    std::lock_guard<std::mutex> lock(thread->mutex);
    return thread->priority;
}

HANDLE GetCurrentProcess() {
    return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));
}

BOOL DuplicateHandle(HANDLE, HANDLE source, HANDLE, PHANDLE target, DWORD, BOOL, DWORD) {
    ThreadObject* thread = fromHandle(source);
    if (!thread || !target) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The duplicate has the same value as the source but owns a reference of its own, so each
    // needs its CloseHandle. Relaxed order is enough because the source's reference already keeps
    // the object alive.
    thread->references.fetch_add(1, std::memory_order_relaxed);
    *target = source;
    return TRUE;
}

void Sleep(DWORD milliseconds) {
    usleep(static_cast<useconds_t>(milliseconds) * 1000);
}

// Thread-local slots are the system's thread keys: unlike a module's own
// thread-local variables they stay sound across a module's load and unload.
DWORD TlsAlloc() {
    pthread_key_t key;
    if (pthread_key_create(&key, nullptr) != 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return TLS_OUT_OF_INDEXES;
    }
    return static_cast<DWORD>(key);
}

BOOL TlsFree(DWORD index) {
    if (index == TLS_OUT_OF_INDEXES || pthread_key_delete(static_cast<pthread_key_t>(index)) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

LPVOID TlsGetValue(DWORD index) {
    // Null can be a stored value, so clearing the last error keeps an older error from being taken
    // for this call's.
    SetLastError(ERROR_SUCCESS);
    return pthread_getspecific(static_cast<pthread_key_t>(index));
}

BOOL TlsSetValue(DWORD index, LPVOID value) {
    if (index == TLS_OUT_OF_INDEXES ||
        pthread_setspecific(static_cast<pthread_key_t>(index), value) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

void VxPlatformFailThreadStartsForTesting(int count, int error) {
    std::lock_guard<std::mutex> lock(g_failMutex);
    g_failCount = count;
    g_failError = error;
}

int VxPlatformOpenThreadHandlesForTesting() {
    // Counts objects, not handles: duplicates add nothing, and a running thread still counts after
    // its handle is closed.
    return g_liveThreadObjects.load();
}
