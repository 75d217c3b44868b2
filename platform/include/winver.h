// Version information of the stand-in platform, read from the "version"
// block of a file's ".vxrsrc" section (format in vxplatform/version.h)
// without loading the file. A name without a folder is looked for in
// $VXDICOM_HOME/system/ only; any other name is a path (backslashes allowed).
#pragma once

#include <windef.h>
#include <winerror.h>

typedef UINT* PUINT;

#ifndef ERROR_RESOURCE_DATA_NOT_FOUND
#define ERROR_RESOURCE_DATA_NOT_FOUND 1812L
#endif
#ifndef ERROR_RESOURCE_TYPE_NOT_FOUND
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813L
#endif

// The bytes GetFileVersionInfoW needs; 0 with ERROR_FILE_NOT_FOUND for a
// file that cannot be read, ERROR_RESOURCE_TYPE_NOT_FOUND for a file
// without version information. *handle (when given) is set to 0.
VXPLATFORM_API DWORD GetFileVersionInfoSizeW(LPCWSTR fileName, LPDWORD handle);
// Copies the version information into data; a size below the one asked
// for keeps only what fits. FALSE with the last error as above, or
// ERROR_INSUFFICIENT_BUFFER for a size too small for any of it.
VXPLATFORM_API BOOL GetFileVersionInfoW(LPCWSTR fileName, DWORD handle, DWORD size, LPVOID data);
// Finds a value in the information: "\VarFileInfo\Translation" gives the
// translation table (two words per entry, language then code page; length
// in bytes), "\StringFileInfo\LLLLCCCC\Name" a string (length in characters
// with the terminator). Names compare ignoring case. FALSE when absent.
VXPLATFORM_API BOOL VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* buffer, PUINT length);
