// Where the driver's INI files lie: the "3" subfolder of the printer driver
// directory that the spooler reports. The path is built afresh at every use.
#pragma once

#include <windows.h>

inline constexpr const WCHAR* kDriverIniFile = u"VXdicom.ini";
inline constexpr const WCHAR* kPrinterIniFile = u"VXdicom_printer.ini";
inline constexpr const WCHAR* kInstallIniFile = u"VXdicom_install.ini";

// Fills path with "<driver directory>\3\<fileName>", appended with
// SafeAppendW (size MAX_PATH). When the spooler reports no driver directory
// the path is left empty and the result is false: callers then use their
// defaults and write nothing.
bool BuildDriverFilePath(const WCHAR* fileName, WCHAR (&path)[MAX_PATH]);
