// Registry functions of the stand-in platform. The registry persists as a
// readable text file under the state home (see vxplatform/state.h), read at
// every call and replaced atomically at every change, so separate processes
// see each other's keys. Key names compare case-insensitively. A key handle
// that is not open (never opened, or closed already) gives
// ERROR_INVALID_HANDLE; a registry file that exists but cannot be read gives
// ERROR_CANTREAD and is never replaced; a key name with a line break is
// refused with ERROR_INVALID_PARAMETER.
#pragma once

#include <windef.h>
#include <winerror.h>

typedef struct VxRegKey* HKEY;
typedef HKEY* PHKEY;
typedef LONG LSTATUS;

#define HKEY_CLASSES_ROOT ((HKEY)(ULONG_PTR)0x80000000u)
#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)0x80000001u)
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)0x80000002u)
#define HKEY_USERS ((HKEY)(ULONG_PTR)0x80000003u)

#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_MULTI_SZ 7

// Creates the key and any missing parents, or opens it when it exists.
VXPLATFORM_API LSTATUS RegCreateKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult);
// Opens an existing key; ERROR_FILE_NOT_FOUND when it is missing.
VXPLATFORM_API LSTATUS RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, DWORD samDesired,
                                     PHKEY phkResult);
VXPLATFORM_API LSTATUS RegCloseKey(HKEY hKey);
// Queries a value: type, data and size are each optional. String values come
// back narrow (one byte per character, '?' for a character without a one-byte
// form) with their terminator. A buffer too small gives ERROR_MORE_DATA with
// the size needed; a missing value ERROR_FILE_NOT_FOUND.
VXPLATFORM_API LSTATUS RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved,
                                        LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData);
VXPLATFORM_API LSTATUS RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved,
                                        LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData);
// Sets a value; narrow string data is widened one byte per character.
VXPLATFORM_API LSTATUS RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType,
                                      const BYTE* lpData, DWORD cbData);
VXPLATFORM_API LSTATUS RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType,
                                      const BYTE* lpData, DWORD cbData);
