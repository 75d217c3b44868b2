// Debugger output of the stand-in platform: written to standard error.
#pragma once

#include <windef.h>

VXPLATFORM_API void OutputDebugStringW(LPCWSTR lpOutputString);
VXPLATFORM_API void OutputDebugStringA(LPCSTR lpOutputString);
