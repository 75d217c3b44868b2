// Processor identification.
#pragma once

#include <windef.h>

// Executes CPUID with the given function: info receives EAX, EBX, ECX, EDX.
VXPLATFORM_API void __cpuid(int info[4], int function);
