// Basic Windows types of the stand-in platform. Widths follow the Windows
// ABI, not the Linux one: LONG/ULONG/DWORD are 32-bit, WCHAR is a 16-bit code
// unit, so stored records keep their byte layout.
#pragma once

#include <cstddef>
#include <cstdint>

#define WINAPI
#define APIENTRY
#define CALLBACK
#define __stdcall
#define STDMETHODCALLTYPE

#if defined(VX_BUILDING_PLATFORM)
// Keeps these functions exported from the platform library even if it is built with hidden symbols
// as the default.
#define VXPLATFORM_API __attribute__((visibility("default")))
#else
#define VXPLATFORM_API
#endif

// An integer, not C++ bool: any nonzero value is true, so test against FALSE rather than TRUE.
// BOOLEAN is one byte and cannot replace it in a record.
typedef int32_t BOOL;
typedef uint8_t BYTE;
typedef uint8_t BOOLEAN;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int32_t INT;
typedef uint32_t UINT;
typedef int16_t SHORT;
typedef uint16_t USHORT;
typedef char CHAR;
typedef unsigned char UCHAR;
// Matches u"..." literals; L"..." is wchar_t, 32 bits wide on Linux, and does not convert.
typedef char16_t WCHAR;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef float FLOAT;
// The _PTR integers follow the pointer width, so a pointer survives a round trip through them; on
// a 64-bit build LONG would cut it.
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef uintptr_t DWORD_PTR;
typedef size_t SIZE_T;
typedef void VOID;
typedef void* PVOID;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef BYTE* PBYTE;
typedef BYTE* LPBYTE;
typedef DWORD* PDWORD;
typedef DWORD* LPDWORD;
typedef LONG* PLONG;
typedef ULONG* PULONG;
typedef WORD* PWORD;
typedef BOOL* PBOOL;
typedef CHAR* LPSTR;
typedef CHAR* PSTR;
typedef const CHAR* LPCSTR;
typedef const CHAR* PCSTR;
typedef WCHAR* LPWSTR;
typedef WCHAR* PWSTR;
typedef WCHAR* PWCHAR;
typedef const WCHAR* LPCWSTR;
typedef const WCHAR* PCWSTR;

// Every handle kind is a plain void*, so the compiler does not catch one passed for another.
typedef void* HANDLE;
typedef HANDLE* PHANDLE;
typedef HANDLE HLOCAL;
typedef HANDLE HGLOBAL;
typedef HANDLE HINSTANCE;
typedef HANDLE HMODULE;
typedef HANDLE HWND;
typedef HANDLE HDC;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#define MAX_PATH 260
#define INFINITE 0xFFFFFFFFu

// For 0x12345678 LOWORD gives 0x5678 and HIWORD 0x1234.
#define LOWORD(l) ((WORD)(((DWORD_PTR)(l)) & 0xffff))
#define HIWORD(l) ((WORD)((((DWORD_PTR)(l)) >> 16) & 0xffff))
// The sublanguage sits above the low 10 bits: MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT) is 0x0400.
#define MAKELANGID(p, s) ((((WORD)(s)) << 10) | (WORD)(p))
#define LANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01

typedef struct _LARGE_INTEGER {
    LONGLONG QuadPart;
} LARGE_INTEGER;

// RECT and RECTL are one type, so functions cannot be overloaded on them.
typedef struct tagRECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
} RECT, *PRECT, RECTL, *PRECTL;

typedef struct tagPOINT {
    LONG x;
    LONG y;
} POINT, *PPOINT, POINTL, *PPOINTL;

typedef struct tagSIZE {
    LONG cx;
    LONG cy;
} SIZE, *PSIZE, SIZEL, *PSIZEL;

static_assert(sizeof(LONG) == 4 && sizeof(DWORD) == 4 && sizeof(ULONG) == 4);
static_assert(sizeof(WCHAR) == 2);
static_assert(sizeof(RECTL) == 16 && sizeof(POINTL) == 8);

// ---- appended for the COM stand-in ----
typedef LONG HRESULT;
typedef ULONG FLONG;
