// Version, system information and processor identification. The machine is
// reported as the NT family 5.1 on an Intel-architecture processor, so the
// core library's platform probe runs and reads the real CPUID; tests can
// replace each answer.
#include <intrin.h>
#include <winbase.h>
#include <vxplatform/testing.h>

#include <cstring>
#include <mutex>
#include <optional>
#include <unistd.h>

namespace {
// Answers the version, system-information and CPUID queries, from a value set by a test when there
// is one and otherwise from fixed constants, sysconf or the processor itself. The three optionals
// hold the replacements and g_probeMutex guards them, so a query that runs while a test sets a
// value sees the old answer or the new one, not a mixture. An override stays until it is set again
// or the reset drops all three together.
std::mutex g_probeMutex;
std::optional<OSVERSIONINFOW> g_version;
std::optional<SYSTEM_INFO> g_system;
std::optional<std::pair<uint32_t, uint32_t>> g_cpuid;

OSVERSIONINFOW machineVersion() {
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof(info);
    info.dwMajorVersion = 5;
    info.dwMinorVersion = 1;
    info.dwBuildNumber = 2600;
    info.dwPlatformId = VER_PLATFORM_WIN32_NT;
    return info;
}

SYSTEM_INFO machineSystem() {
    SYSTEM_INFO info{};
    long pageSize = sysconf(_SC_PAGESIZE);
    long processors = sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf reports failure as -1, which cast to DWORD would become 4294967295. Such an answer
    // falls back to 4096-byte pages here and to one processor below.
    info.dwPageSize = pageSize > 0 ? static_cast<DWORD>(pageSize) : 4096;
    info.dwAllocationGranularity = 65536;
    info.dwNumberOfProcessors = processors > 0 ? static_cast<DWORD>(processors) : 1;
    info.dwActiveProcessorMask = 1;
#if defined(__i386__) || defined(__x86_64__)
    info.wProcessorArchitecture = PROCESSOR_ARCHITECTURE_INTEL;
    info.dwProcessorType = PROCESSOR_INTEL_PENTIUM;
    info.wProcessorLevel = 6;
#else
    info.wProcessorArchitecture = PROCESSOR_ARCHITECTURE_UNKNOWN;
#endif
    return info;
}
} // namespace

BOOL GetVersionExW(LPOSVERSIONINFOW info) {
    // The caller must fill in dwOSVersionInfoSize before the call. A larger structure passes too,
    // but only its OSVERSIONINFOW part is written.
    if (!info || info->dwOSVersionInfoSize < sizeof(OSVERSIONINFOW)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(g_probeMutex);
    *info = g_version ? *g_version : machineVersion();
    return TRUE;
}

void GetSystemInfo(LPSYSTEM_INFO info) {
    if (!info)
        return;
    std::lock_guard<std::mutex> lock(g_probeMutex);
    *info = g_system ? *g_system : machineSystem();
}

void __cpuid(int info[4], int function) {
    {
        std::lock_guard<std::mutex> lock(g_probeMutex);
        // Only function 1 can be replaced; the others reach the processor even while an override
        // is set. The override supplies EAX and EDX, while EBX and ECX read as zero.
        if (g_cpuid && function == 1) {
            info[0] = static_cast<int>(g_cpuid->first);
            info[1] = info[2] = 0;
            info[3] = static_cast<int>(g_cpuid->second);
            return;
        }
    }
    // These zeros are the answer where the instruction below is not compiled in.
    unsigned a = 0, b = 0, c = 0, d = 0;
#if defined(__i386__) || defined(__x86_64__)
    // <cpuid.h> would define a macro of this very name, so ask directly.
    __asm__ __volatile__("cpuid"
                         : "=a"(a), "=b"(b), "=c"(c), "=d"(d)
                         : "a"(static_cast<unsigned>(function)), "c"(0u));
#endif
    info[0] = static_cast<int>(a);
    info[1] = static_cast<int>(b);
    info[2] = static_cast<int>(c);
    info[3] = static_cast<int>(d);
}

void VxPlatformSetVersionForTesting(const OSVERSIONINFOW& info) {
    std::lock_guard<std::mutex> lock(g_probeMutex);
    g_version = info;
}

void VxPlatformSetSystemInfoForTesting(const SYSTEM_INFO& info) {
    std::lock_guard<std::mutex> lock(g_probeMutex);
    g_system = info;
}

void VxPlatformSetCpuidForTesting(uint32_t eax, uint32_t edx) {
    std::lock_guard<std::mutex> lock(g_probeMutex);
    g_cpuid = std::make_pair(eax, edx);
}

void VxPlatformResetProbeForTesting() {
    std::lock_guard<std::mutex> lock(g_probeMutex);
    g_version.reset();
    g_system.reset();
    g_cpuid.reset();
}
