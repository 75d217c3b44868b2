// The process-wide map from thread id to thread handle, through which each
// thread started by VxcThread closes its own handle when it ends.
#pragma once

#include <windows.h>

class VxcThreadRegistry {
public:
    // Enters the pair, replacing an entry for the same id. When the thread
    // has already ended (it found no entry to take), the handle is closed
    // instead, so no entry outlives its thread.
    //
    // `thread` names the start the handle belongs to (VxcThread passes its
    // own object, which its starter keeps alive until this call returns).
    // The system reuses a thread id as soon as the thread is gone, so the
    // ended-before-entered mark left by takeAtThreadEnd matches only the
    // same id AND the same start: the handle of a newer thread that was given
    // the id meanwhile is entered, never closed.
    static void add(DWORD threadId, HANDLE handle, const void* thread = nullptr);
    static void remove(DWORD threadId);
    // A handle of the entered thread that stays valid for the caller until
    // the caller closes it (CloseHandle), also after the thread has ended
    // and closed its own: a waiter waits on it and then closes it. Null when
    // the id has no entry (the thread is not, or no longer, registered).
    static HANDLE find(DWORD threadId);
    // What find does: a duplicate of the entered handle, made under the
    // registry's lock so the ending thread cannot close the original first.
    static HANDLE findDuplicate(DWORD threadId);

    // Called by an ending thread with the id and start it was entered with:
    // removes and returns its entry; when there is none yet, remembers that
    // this start has ended so that the starter's late add closes the handle.
    static HANDLE takeAtThreadEnd(DWORD threadId, const void* thread = nullptr);
};
