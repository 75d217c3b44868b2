// Code-page conversions of the stand-in platform. The ANSI code page (CP_ACP)
// is the stand-in's one-byte code page: code units 0 to 255 and bytes 0 to
// 255 map one to one; any other unit has no byte and becomes the default
// character ("?" unless the caller names one).
#pragma once

#include <windef.h>
#include <winerror.h>

#define CP_ACP 0

#define WC_COMPOSITECHECK 0x00000200
#define WC_DISCARDNS 0x00000010
#define WC_SEPCHARS 0x00000020
#define WC_DEFAULTCHAR 0x00000040
#define MB_PRECOMPOSED 0x00000001

#ifndef ERROR_INSUFFICIENT_BUFFER
#define ERROR_INSUFFICIENT_BUFFER 122L
#endif

// Flags are accepted and change nothing: a one-byte code page has no
// composite characters to check. A source length of -1 converts up to and including the terminator.
// An output size of 0 answers the size needed; otherwise the answer is the count written, or 0 with
// ERROR_INSUFFICIENT_BUFFER when the output does not fit; the output is then filled, without a
// terminator, as the system leaves it. 0 with ERROR_INVALID_PARAMETER for another code page, a null
// source, a length below -1 or a null output with a size.
VXPLATFORM_API int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideLength,
                                       LPSTR bytes, int byteSize, LPCSTR defaultChar,
                                       BOOL* usedDefaultChar);
VXPLATFORM_API int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR bytes, int byteLength,
                                       LPWSTR wide, int wideSize);
