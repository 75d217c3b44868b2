// The core library's thread object: a counted object whose run() is the
// thread's work. Starting never throws: a failed start leaves the object
// ended (state 2) with a VxcError that the starter reads and rethrows.
#pragma once

#include "VxcError.h"
#include "VxcErrorPtr.h"
#include "VxcRefCount.h"
#include "VxcSmartPtr.h"
#include "VxcThreadRegistry.h"

#include <process.h>
#include <windows.h>

#include <cerrno>

template <class Lock> class VxcThread : public VxcRefCount<Lock> {
public:
    enum State : int32_t { kConstructed = 0, kStarted = 1, kEnded = 2 };

    VxcThread() = default;
    virtual ~VxcThread() = default;

    void start();
    VxcErrorPtr getError() const { return m_error; }
    int32_t getState() const { return __atomic_load_n(&m_state, __ATOMIC_ACQUIRE); }
    DWORD getThreadId() const { return __atomic_load_n(&m_threadId, __ATOMIC_ACQUIRE); }

    static unsigned __stdcall threadMain(void* param);

protected:
    // The thread's work; it must not let an exception escape.
    virtual void run() = 0;

private:
    VxcErrorPtr m_error;
    int32_t m_state = kConstructed;
    DWORD m_threadId = 0;
};

template <class Lock> void VxcThread<Lock>::start() {
    this->addReference(); // the new thread's, given back by threadMain
    unsigned id = 0;
    uintptr_t handle = _beginthreadex(nullptr, 0, &VxcThread::threadMain, this, 0, &id);
    if (handle == 0) {
        int code = errno != 0 ? errno : -1;
        this->removeReference(); // the starter still holds its own
        m_error = new VxcError("VXC", code, "..\\..\\..\\vxc\\inc\\VxcThread", 266);
        __atomic_store_n(&m_state, kEnded, __ATOMIC_RELEASE);
        return;
    }
    DWORD expected = 0;
    __atomic_compare_exchange_n(&m_threadId, &expected, static_cast<DWORD>(id), false,
                                __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE);
    VxcThreadRegistry::add(static_cast<DWORD>(id), reinterpret_cast<HANDLE>(handle), this);
    // The thread may have ended already; its 2 is never replaced.
    int32_t constructed = kConstructed;
    __atomic_compare_exchange_n(&m_state, &constructed, kStarted, false, __ATOMIC_ACQ_REL,
                                __ATOMIC_ACQUIRE);
}

template <class Lock> unsigned __stdcall VxcThread<Lock>::threadMain(void* param) {
    DWORD id;
    // Only the address is kept, as the registry key of this start; the
    // object may be gone by the time it is used.
    const void* start = param;
    {
        VxcSmartPtr<VxcThread> self(static_cast<VxcThread*>(param));
        DWORD expected = 0;
        __atomic_compare_exchange_n(&self->m_threadId, &expected, GetCurrentThreadId(), false,
                                    __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE);
        id = self->getThreadId();
        self->removeReference(); // start()'s; ours keeps the object alive
        self->run();
        __atomic_store_n(&self->m_state, kEnded, __ATOMIC_RELEASE);
        // Leaving the block drops our reference; the last one deletes the
        // object here, on its own thread.
    }
    if (HANDLE handle = VxcThreadRegistry::takeAtThreadEnd(id, start))
        CloseHandle(handle);
    _endthreadex(0);
}
