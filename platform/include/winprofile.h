// Private-profile (INI) functions of the stand-in platform over real files.
// Paths may come in Windows form (backslashes); they are mapped to the file
// system as vxplatform/state.h describes. Sections and keys compare
// case-insensitively; values lose surrounding blanks and one pair of
// enclosing quotes; files are UTF-8 text.
#pragma once

#include <windef.h>

// The integer at the start of the value (decimal with an optional sign, or
// hexadecimal after "0x"); 0 for a value without digits; nDefault when the
// file, section or key is missing or the value is empty.
VXPLATFORM_API UINT GetPrivateProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault,
                                          LPCWSTR lpFileName);
// Copies the value, or the default (trailing blanks removed; empty when null)
// when it is missing, into the buffer of nSize characters, cut to nSize - 1
// characters and always terminated. Returns the characters copied without the
// terminator. A null key lists the section's keys, a null section the file's
// sections, each terminated, the list ending with a second terminator.
VXPLATFORM_API DWORD GetPrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName,
                                              LPCWSTR lpDefault, LPWSTR lpReturnedString,
                                              DWORD nSize, LPCWSTR lpFileName);
// Sets the key, creating the file and the section when missing; a null value
// deletes the key, a null key the section. The file is replaced atomically.
// FALSE with the last error set when the file cannot be written (its folder
// is not created), and with ERROR_ACCESS_DENIED, the file untouched, when it
// exists but cannot be read. A value with blanks around it or enclosing
// quotes is stored quoted, so that it reads back as written; FALSE with
// ERROR_INVALID_PARAMETER, the file untouched, for a text the file cannot
// hold (a line break, '=' in the key or a key starting with ';' or '[', ']'
// in the section).
VXPLATFORM_API BOOL WritePrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName,
                                               LPCWSTR lpString, LPCWSTR lpFileName);
