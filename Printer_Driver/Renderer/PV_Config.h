// The driver's INI settings, the running job number and the four features
// of the printer description, read into the device record. Everything is
// read at the moment of use; nothing is cached.
#pragma once

#include "DicomPdev.h"

#include <windows.h>
#include <winddi.h>

// An integer key of one of the driver's INI files; the default when the
// file, the key or the driver directory is missing.
INT ReadDriverIniInt(const WCHAR* fileName, const WCHAR* section, const WCHAR* key, INT def);
// A text key, cut to size - 1 characters; the default (also cut) when missing.
void ReadDriverIniText(const WCHAR* fileName, const WCHAR* section, const WCHAR* key,
                       const WCHAR* def, WCHAR* out, DWORD size);

// colorSupport := Color_Support of the devmode's Printer_Model section != 0.
void ReadColorSupport(SURFOBJ* pso);
// internalJobNumber := stored Internal_Job_Number + 1, restarting at 1 outside
// 1..9999; the new number is written back (when a driver directory exists).
void NextInternalJobNumber(SURFOBJ* pso);
// UniDrv's DrvGetDriverSetting into a 32-byte buffer, always terminated;
// FALSE (and an empty text) when UniDrv cannot answer.
BOOL QueryDriverSetting(PDEVOBJ pdevobj, const char* feature, char (&option)[32]);
void ReadMediaType(SURFOBJ* pso);
void ReadOutputBin(SURFOBJ* pso);
void ReadPaperSize(SURFOBJ* pso);
void ReadPolarity(SURFOBJ* pso);
