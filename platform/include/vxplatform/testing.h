// Test controls of the stand-in platform: what the version, system and
// processor queries report, and failures of thread starts. Production code
// never calls these.
#pragma once

#include <winbase.h>

// Replace what GetVersionExW / GetSystemInfo / __cpuid(1) report; the
// Reset call returns all of them to the machine's own answers.
VXPLATFORM_API void VxPlatformSetVersionForTesting(const OSVERSIONINFOW& info);
VXPLATFORM_API void VxPlatformSetSystemInfoForTesting(const SYSTEM_INFO& info);
VXPLATFORM_API void VxPlatformSetCpuidForTesting(uint32_t eax, uint32_t edx);
VXPLATFORM_API void VxPlatformResetProbeForTesting();

// The next `count` calls of _beginthreadex fail with errno `error`.
VXPLATFORM_API void VxPlatformFailThreadStartsForTesting(int count, int error);
// Number of thread handles not yet closed (threads still referenced).
VXPLATFORM_API int VxPlatformOpenThreadHandlesForTesting();
