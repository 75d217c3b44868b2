// The stand-in platform's own interface: where its persistent state lives,
// how Windows-form paths reach the file system, and the switches that make a
// service fail. Not a Windows header.
//
// State home: $VXDICOM_HOME, else ~/.local/state/vxdicom (read at every call,
// so a test can point it at a fresh folder). It holds
//   driver/           the printer driver directory (INI files in driver/3/)
//   registry.txt      the registry
//   eventlog/<log>.log one file per event log
//   spool/            spool files of the print host
//   locks/            the lock files of the state files' updates
//
// registry.txt: "[HKEY_LOCAL_MACHINE\path]" opens a key; each value follows
// as "name"=dword:0000002a, "name"=sz:"text", "name"=expand_sz:"text", or
// "name"=hex(type):2a,00 for anything else. Texts escape \\, \", \n, \r, \t
// and other control characters as \xHH. A key line holds its path as it is,
// but a control character as \\xHH (two backslashes, which no path holds).
// Each update of registry.txt, of an INI file and of an event log is made
// under an exclusive flock of locks/registry.lock, locks/profile.lock or
// locks/eventlog.lock in the home, so that concurrent processes lose no change.
//
// eventlog/<log>.log: one line per event, fields separated by tabs:
//   time (UTC, 2026-12-18T20:12:22Z), log, source, type (information,
//   warning, error, success, audit-success, audit-failure), id (0x40000038),
//   string count, each string (escaped as above), data as hex ("-" if none).
#pragma once

#include <windef.h>

#include <string>

// The state home, without a trailing slash.
VXPLATFORM_API std::string VxPlatformHome();
// UTF-16 to UTF-8 with backslashes turned into slashes.
VXPLATFORM_API std::string VxPlatformMapPath(const WCHAR* path);
VXPLATFORM_API std::string VxPlatformToUtf8(const std::u16string& text);
VXPLATFORM_API std::u16string VxPlatformFromUtf8(const std::string& text);

// Switch the event-log service off (RegisterEventSourceW then gives no
// handle) or on again; on at load.
VXPLATFORM_API void VxPlatformSetEventLogAvailable(bool available);
// Make GetPrinterDriverDirectoryW fail with ERROR_INVALID_ENVIRONMENT-like
// ERROR_NOT_SUPPORTED, or work again.
VXPLATFORM_API void VxPlatformSetDriverDirectoryAvailable(bool available);
