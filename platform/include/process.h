// The runtime's thread start and end.
#pragma once

#include <windef.h>

#define CREATE_SUSPENDED 0x00000004
// Starts a thread running start(arg). Returns its handle (close it with
// CloseHandle), or 0 with errno set when no thread could be started.
VXPLATFORM_API uintptr_t _beginthreadex(void* security, unsigned stackSize,
                                        unsigned(__stdcall* start)(void*), void* arg,
                                        unsigned initFlags, unsigned* threadId);
// Ends the calling thread with the given exit code; only for threads started
// by _beginthreadex.
[[noreturn]] VXPLATFORM_API void _endthreadex(unsigned exitCode);
VXPLATFORM_API DWORD ResumeThread(HANDLE thread);
