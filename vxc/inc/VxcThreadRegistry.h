// The process-wide map from thread id to thread handle, through which each
// thread started by VxcThread closes its own handle when it ends.
#pragma once

#include <windows.h>

class VxcThreadRegistry {
public:
    // Enters the pair, replacing an entry for the same id. When the thread
    // has already ended (it found no entry to take), the handle is closed
    // instead, so no entry outlives its thread.
    static void add(DWORD threadId, HANDLE handle);
    static void remove(DWORD threadId);
    // The entered handle, or null. It is closed by its thread when that
    // thread ends; a caller that waits on it uses findDuplicate instead.
    static HANDLE find(DWORD threadId);
    // A duplicate of the entered handle, made under the registry's lock so
    // the ending thread cannot close the original first; it stays valid until
    // the caller closes it (CloseHandle), also after the thread has ended.
    // Null when the id has no entry (the thread is not, or no longer,
    // registered).
    static HANDLE findDuplicate(DWORD threadId);

    // Called by an ending thread: removes and returns its entry; when there
    // is none yet, remembers that the thread has ended so that the starter's
    // late add closes the handle.
    static HANDLE takeAtThreadEnd(DWORD threadId);
};
