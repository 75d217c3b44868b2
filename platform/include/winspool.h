// Spooler functions of the stand-in platform over an in-process printer
// table and the printer driver directory under the state home.
#pragma once

#include <windef.h>
#include <wingdi.h>

typedef struct _PRINTER_INFO_2W {
    LPWSTR pServerName;
    LPWSTR pPrinterName;
    LPWSTR pShareName;
    LPWSTR pPortName;
    LPWSTR pDriverName;
    LPWSTR pComment;
    LPWSTR pLocation;
    LPDEVMODEW pDevMode;
    LPWSTR pSepFile;
    LPWSTR pPrintProcessor;
    LPWSTR pDatatype;
    LPWSTR pParameters;
    PVOID pSecurityDescriptor;
    DWORD Attributes;
    DWORD Priority;
    DWORD DefaultPriority;
    DWORD StartTime;
    DWORD UntilTime;
    DWORD Status;
    DWORD cJobs;
    DWORD AveragePPM;
} PRINTER_INFO_2W, *PPRINTER_INFO_2W, *LPPRINTER_INFO_2W;

typedef struct _PRINTER_DEFAULTSW {
    LPWSTR pDatatype;
    LPDEVMODEW pDevMode;
    DWORD DesiredAccess;
} PRINTER_DEFAULTSW, *LPPRINTER_DEFAULTSW;

// Adds a printer (level 2: name, port, driver and comment are kept) to the
// process's printer table and returns an open handle; null with
// ERROR_INVALID_PARAMETER for a missing name, ERROR_ALREADY_EXISTS for a
// name already in the table, ERROR_INVALID_LEVEL for another level.
VXPLATFORM_API HANDLE AddPrinterW(LPWSTR pName, DWORD Level, LPBYTE pPrinter);
// Opens a printer of the table by name (case-insensitive); FALSE with
// ERROR_INVALID_PRINTER_NAME when there is none.
VXPLATFORM_API BOOL OpenPrinterW(LPWSTR pPrinterName, HANDLE* phPrinter,
                                 LPPRINTER_DEFAULTSW pDefault);
VXPLATFORM_API BOOL ClosePrinter(HANDLE hPrinter);
// Level 2 only. *pcbNeeded always receives the byte size needed; a buffer
// smaller than that gives FALSE with ERROR_INSUFFICIENT_BUFFER and is not
// touched. The strings follow the record inside the caller's buffer.
VXPLATFORM_API BOOL GetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf,
                                LPDWORD pcbNeeded);
// Level 1 only: the printer driver directory, <home>/driver, as a wide text.
// cbBuf is in bytes; a buffer too small gives FALSE with
// ERROR_INSUFFICIENT_BUFFER. The directory need not exist.
VXPLATFORM_API BOOL GetPrinterDriverDirectoryW(LPWSTR pName, LPWSTR pEnvironment, DWORD Level,
                                               LPBYTE pDriverDirectory, DWORD cbBuf,
                                               LPDWORD pcbNeeded);
