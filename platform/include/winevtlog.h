// Event-log functions of the stand-in platform. A source belongs to the log
// under whose registry key "SYSTEM\CurrentControlSet\Services\EventLog\<log>"
// it has a subkey; an unregistered source reports to "Application". Each log
// is a text file <home>/eventlog/<log>.log with one line per event (format in
// vxplatform/state.h).
#pragma once

#include <windef.h>

#define EVENTLOG_SUCCESS 0x0000
#define EVENTLOG_ERROR_TYPE 0x0001
#define EVENTLOG_WARNING_TYPE 0x0002
#define EVENTLOG_INFORMATION_TYPE 0x0004
#define EVENTLOG_AUDIT_SUCCESS 0x0008
#define EVENTLOG_AUDIT_FAILURE 0x0010

typedef void* PSID;

// Null with ERROR_SERVICE_NOT_ACTIVE while the service is switched off
// (VxPlatformSetEventLogAvailable), ERROR_INVALID_PARAMETER without a source.
VXPLATFORM_API HANDLE RegisterEventSourceW(LPCWSTR lpUNCServerName, LPCWSTR lpSourceName);
VXPLATFORM_API BOOL DeregisterEventSource(HANDLE hEventLog);
// Appends one line to the source's log. FALSE with ERROR_INVALID_HANDLE for a
// handle not from RegisterEventSourceW, ERROR_INVALID_PARAMETER for strings or
// data announced but missing, ERROR_WRITE_FAULT when the file cannot be
// written.
VXPLATFORM_API BOOL ReportEventW(HANDLE hEventLog, WORD wType, WORD wCategory, DWORD dwEventID,
                                 PSID lpUserSid, WORD wNumStrings, DWORD dwDataSize,
                                 LPCWSTR* lpStrings, LPVOID lpRawData);
