// Kernel functions of the stand-in platform: last error, system message
// texts, local memory, critical sections, interlocked counts, threads,
// handles and the version and system-information queries.
#pragma once

#include <windef.h>
#include <winerror.h>

// ---- last error ---------------------------------------------------------
VXPLATFORM_API DWORD GetLastError();
VXPLATFORM_API void SetLastError(DWORD code);

// ---- local memory -------------------------------------------------------
#define LMEM_FIXED 0x0000
#define LMEM_ZEROINIT 0x0040
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)
VXPLATFORM_API HLOCAL LocalAlloc(UINT flags, SIZE_T bytes);
// Returns null on success, the handle itself when it was not allocated here.
VXPLATFORM_API HLOCAL LocalFree(HLOCAL mem);

// ---- system message texts -----------------------------------------------
#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200
#define FORMAT_MESSAGE_FROM_STRING 0x00000400
#define FORMAT_MESSAGE_FROM_HMODULE 0x00000800
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000
// Only FORMAT_MESSAGE_FROM_SYSTEM is served, from a small table of system
// texts; each text ends with "\r\n" as the system's do. Returns the number of
// characters written (without the terminator), 0 with the last error set to
// ERROR_MR_MID_NOT_FOUND when the code has no text.
VXPLATFORM_API DWORD FormatMessageW(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId,
                                    LPWSTR buffer, DWORD size, void* arguments);

// ---- critical sections --------------------------------------------------
// Re-entrant for the owning thread; the state lives behind an opaque pointer.
typedef struct _CRITICAL_SECTION {
    void* impl;
} CRITICAL_SECTION, *LPCRITICAL_SECTION, *PCRITICAL_SECTION;
VXPLATFORM_API void InitializeCriticalSection(LPCRITICAL_SECTION cs);
VXPLATFORM_API void EnterCriticalSection(LPCRITICAL_SECTION cs);
VXPLATFORM_API BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs);
VXPLATFORM_API void LeaveCriticalSection(LPCRITICAL_SECTION cs);
VXPLATFORM_API void DeleteCriticalSection(LPCRITICAL_SECTION cs);

// ---- interlocked operations (single locked instructions) ----------------
inline LONG InterlockedIncrement(LONG volatile* value) {
    return __atomic_add_fetch(value, 1, __ATOMIC_ACQ_REL);
}
inline LONG InterlockedDecrement(LONG volatile* value) {
    return __atomic_sub_fetch(value, 1, __ATOMIC_ACQ_REL);
}
inline LONG InterlockedExchange(LONG volatile* target, LONG value) {
    return __atomic_exchange_n(target, value, __ATOMIC_ACQ_REL);
}
inline LONG InterlockedCompareExchange(LONG volatile* target, LONG exchange, LONG comparand) {
    __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_ACQ_REL,
                                __ATOMIC_ACQUIRE);
    return comparand;
}
inline LONG InterlockedExchangeAdd(LONG volatile* target, LONG value) {
    return __atomic_fetch_add(target, value, __ATOMIC_ACQ_REL);
}

// ---- threads and handles ------------------------------------------------
#define WAIT_OBJECT_0 0x00000000u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu
#define STILL_ACTIVE 259u
#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_HIGHEST 2
VXPLATFORM_API DWORD GetCurrentThreadId();
VXPLATFORM_API BOOL CloseHandle(HANDLE handle);
VXPLATFORM_API DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
VXPLATFORM_API BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);
VXPLATFORM_API BOOL SetThreadPriority(HANDLE thread, int priority);
VXPLATFORM_API int GetThreadPriority(HANDLE thread);
VXPLATFORM_API HANDLE GetCurrentProcess();
#define DUPLICATE_SAME_ACCESS 0x00000002
VXPLATFORM_API BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess,
                                    PHANDLE target, DWORD access, BOOL inherit, DWORD options);
VXPLATFORM_API void Sleep(DWORD milliseconds);

// ---- thread-local slots ---------------------------------------------------
#define TLS_OUT_OF_INDEXES 0xFFFFFFFFu
VXPLATFORM_API DWORD TlsAlloc();
VXPLATFORM_API BOOL TlsFree(DWORD index);
VXPLATFORM_API LPVOID TlsGetValue(DWORD index);
VXPLATFORM_API BOOL TlsSetValue(DWORD index, LPVOID value);

// ---- version and system information -------------------------------------
#define VER_PLATFORM_WIN32s 0
#define VER_PLATFORM_WIN32_WINDOWS 1
#define VER_PLATFORM_WIN32_NT 2
typedef struct _OSVERSIONINFOW {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    WCHAR szCSDVersion[128];
} OSVERSIONINFOW, *LPOSVERSIONINFOW;
static_assert(sizeof(OSVERSIONINFOW) == 276);
VXPLATFORM_API BOOL GetVersionExW(LPOSVERSIONINFOW info);

#define PROCESSOR_ARCHITECTURE_INTEL 0
#define PROCESSOR_ARCHITECTURE_AMD64 9
#define PROCESSOR_ARCHITECTURE_UNKNOWN 0xFFFF
#define PROCESSOR_INTEL_386 386
#define PROCESSOR_INTEL_486 486
#define PROCESSOR_INTEL_PENTIUM 586
typedef struct _SYSTEM_INFO {
    WORD wProcessorArchitecture;
    WORD wReserved;
    DWORD dwPageSize;
    LPVOID lpMinimumApplicationAddress;
    LPVOID lpMaximumApplicationAddress;
    DWORD_PTR dwActiveProcessorMask;
    DWORD dwNumberOfProcessors;
    DWORD dwProcessorType;
    DWORD dwAllocationGranularity;
    WORD wProcessorLevel;
    WORD wProcessorRevision;
} SYSTEM_INFO, *LPSYSTEM_INFO;
VXPLATFORM_API void GetSystemInfo(LPSYSTEM_INFO info);

// ---- global memory, private heaps and module file names (src/ui/) -------
#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
// A fixed block's handle is its address; a movable block gives a handle that
// GlobalLock turns into the address. Null with ERROR_NOT_ENOUGH_MEMORY.
VXPLATFORM_API HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
VXPLATFORM_API LPVOID GlobalLock(HGLOBAL mem);
// FALSE once the lock count is back at 0 (last error NO_ERROR then).
VXPLATFORM_API BOOL GlobalUnlock(HGLOBAL mem);
// Null on success; the handle itself when it is not a live block.
VXPLATFORM_API HGLOBAL GlobalFree(HGLOBAL mem);

#define HEAP_ZERO_MEMORY 0x00000008
// A heap frees every block still in it when it is destroyed.
VXPLATFORM_API HANDLE HeapCreate(DWORD options, SIZE_T initialSize, SIZE_T maximumSize);
VXPLATFORM_API BOOL HeapDestroy(HANDLE heap);
VXPLATFORM_API LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes);
VXPLATFORM_API BOOL HeapFree(HANDLE heap, DWORD flags, LPVOID mem);

// The file of a module: a handle that dlopen gave (or that a module's
// DllMain received), null for the program itself. Cut to size - 1
// characters and terminated; the length copied, 0 with the last error set
// when the module is unknown.
VXPLATFORM_API DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);

// DllMain reasons.
#ifndef DLL_PROCESS_ATTACH
#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3
#endif
