// User-interface functions of the stand-in platform. Each area keeps its own
// section and its own source file in platform/src.
#pragma once

#include <windef.h>
#include <winbase.h>

// Message parameters and results, shared by every section below.
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;

// ---- thread message queues (src/message_queue.cpp) ----------------------
// Every thread that calls one of these functions gets a queue of its own,
// first in first out, dropped when the thread ends. Posting does not wait.
typedef struct tagMSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
} MSG, *PMSG, *LPMSG;

#define QS_KEY 0x0001
#define QS_MOUSEMOVE 0x0002
#define QS_MOUSEBUTTON 0x0004
#define QS_POSTMESSAGE 0x0008
#define QS_TIMER 0x0010
#define QS_PAINT 0x0020
#define QS_SENDMESSAGE 0x0040
#define QS_HOTKEY 0x0080
#define QS_RAWINPUT 0x0400
#define QS_ALLINPUT 0x04FF

#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001

#define MAXIMUM_WAIT_OBJECTS 64
#ifndef ERROR_INVALID_THREAD_ID
#define ERROR_INVALID_THREAD_ID 1444L
#endif

// Waits until one handle (or, with waitAll, every handle) is signalled, or,
// when the wake mask includes QS_POSTMESSAGE, until a message waits in the
// calling thread's queue. Answers WAIT_OBJECT_0 + i for handle i,
// WAIT_OBJECT_0 + count for a waiting message, WAIT_TIMEOUT, or WAIT_FAILED
// with the last error set (ERROR_INVALID_HANDLE for a handle that is not a
// thread's, ERROR_INVALID_PARAMETER for more than MAXIMUM_WAIT_OBJECTS - 1
// handles or a null array with a count). Signalled handles win over messages.
VXPLATFORM_API DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll,
                                               DWORD milliseconds, DWORD wakeMask);

// Copies the oldest message of the calling thread that passes the filters
// into *message and, with PM_REMOVE, takes it from the queue. A null window
// takes any message, (HWND)-1 only thread messages (no window), any other
// only that window's; first and last, unless both 0, bound the message
// number. FALSE when none passes (or message is null).
VXPLATFORM_API BOOL PeekMessageW(LPMSG message, HWND window, UINT first, UINT last, UINT remove);

// Hands a message to its window. A thread message (no window) has no window
// procedure and is consumed as it stands; the answer is 0 (also for a null
// message, which is not counted as dispatched).
VXPLATFORM_API LRESULT DispatchMessageW(const MSG* message);

// Appends a thread message (no window) to the queue of thread `threadId`.
// FALSE with ERROR_INVALID_THREAD_ID when that thread has no queue yet
// (it has called none of these functions) or has ended.
VXPLATFORM_API BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
