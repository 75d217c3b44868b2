// The runtime's text functions over 16-bit wide characters, as the Windows
// runtime has them. The multibyte conversions follow the "C" locale: bytes
// 0-255 map one to one to the code units 0-255.
#pragma once

#include <windef.h>

// The standard headers come first: their using-declarations must see only the
// runtime's own overloads, not these 16-bit ones.
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

VXPLATFORM_API size_t wcslen(const WCHAR* s);
VXPLATFORM_API int wcscmp(const WCHAR* a, const WCHAR* b);
VXPLATFORM_API int wcsncmp(const WCHAR* a, const WCHAR* b, size_t n);
VXPLATFORM_API int _wcsicmp(const WCHAR* a, const WCHAR* b);
VXPLATFORM_API WCHAR* wcscpy(WCHAR* dst, const WCHAR* src);
VXPLATFORM_API WCHAR* wcsncpy(WCHAR* dst, const WCHAR* src, size_t n);
VXPLATFORM_API WCHAR* wcscat(WCHAR* dst, const WCHAR* src);
VXPLATFORM_API const WCHAR* wcschr(const WCHAR* s, WCHAR c);
VXPLATFORM_API const WCHAR* wcsrchr(const WCHAR* s, WCHAR c);
VXPLATFORM_API const WCHAR* wcsstr(const WCHAR* s, const WCHAR* find);
VXPLATFORM_API int _wtoi(const WCHAR* s);
// As the runtime's: the result is a 32-bit value (0xFFFFFFFF with ERANGE
// when the digits do not fit), returned in an unsigned long.
VXPLATFORM_API unsigned long wcstoul(const WCHAR* s, WCHAR** end, int base);
// Converts up to n characters; returns the count written (without the
// terminator), or the length needed when dst is null.
VXPLATFORM_API size_t mbstowcs(WCHAR* dst, const char* src, size_t n);
// Returns the number of bytes written (1), or -1 when the character has no
// one-byte form.
VXPLATFORM_API int wctomb(char* mb, WCHAR wc);
VXPLATFORM_API size_t wcstombs(char* dst, const WCHAR* src, size_t n);

VXPLATFORM_API int lstrlenW(LPCWSTR s);
VXPLATFORM_API LPWSTR lstrcpynW(LPWSTR dst, LPCWSTR src, int max);
VXPLATFORM_API int lstrcmpW(LPCWSTR a, LPCWSTR b);
VXPLATFORM_API int lstrcmpiW(LPCWSTR a, LPCWSTR b);

// ---- path splitting (src/ui/splitpath.cpp) ----
#define _MAX_DRIVE 3
#define _MAX_DIR 256
#define _MAX_FNAME 256
#define _MAX_EXT 256
// Splits a path into drive ("C:"), directory (up to and including the last
// '\' or '/'), file name and extension (from the last '.' of the name on).
// Any output may be null; each is cut to its _MAX_ size.
VXPLATFORM_API void _wsplitpath(const WCHAR* path, WCHAR* drive, WCHAR* dir, WCHAR* fname,
                                WCHAR* ext);

// ---- wide formatting (src/wprintf.cpp) ----
// The runtime's _snwprintf: in a wide format "%s" takes a wide text ("%hs"
// a narrow one), "%c" a wide character; also %d %i %u %x %X %%, with the
// flags '-' and '0', a width and a precision. Writes at most count
// characters: the count written when the text and its terminator fit; when
// the text is exactly count characters long, those characters without a
// terminator and the count; when it is longer, count characters without a
// terminator and -1. A bad format gives -1 and writes nothing.
VXPLATFORM_API int _snwprintf(WCHAR* buffer, size_t count, const WCHAR* format, ...);
