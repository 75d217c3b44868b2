// The core library's lock: one critical section, re-entrant for its owner,
// and the scope guard through which every lock of the system is taken.
#pragma once

#include <windows.h>

class VxcMutex {
public:
    VxcMutex() { InitializeCriticalSection(&m_section); }
    ~VxcMutex() { DeleteCriticalSection(&m_section); }
    VxcMutex(const VxcMutex&) = delete;
    VxcMutex& operator=(const VxcMutex&) = delete;

    void lock() { EnterCriticalSection(&m_section); }
    void unlock() { LeaveCriticalSection(&m_section); }
    CRITICAL_SECTION* criticalSection() { return &m_section; }

private:
    CRITICAL_SECTION m_section;
};

// Enters the section for the lifetime of the guard, so an exception leaving
// the guarded block releases the lock.
class VxcMutexLock {
public:
    explicit VxcMutexLock(VxcMutex& mutex) : m_section(mutex.criticalSection()) {
        EnterCriticalSection(m_section);
    }
    explicit VxcMutexLock(CRITICAL_SECTION* section) : m_section(section) {
        EnterCriticalSection(m_section);
    }
    ~VxcMutexLock() { LeaveCriticalSection(m_section); }
    VxcMutexLock(const VxcMutexLock&) = delete;
    VxcMutexLock& operator=(const VxcMutexLock&) = delete;

private:
    CRITICAL_SECTION* m_section;
};

// The lock class argument of the metadata toolkit's count; it has no code.
class VxMutex {};
