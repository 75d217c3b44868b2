// Debugger output: standard error stands in for the debugger.
#include <debugapi.h>

#include <vxplatform/state.h>

#include <cstdio>

void OutputDebugStringW(LPCWSTR lpOutputString) {
    if (!lpOutputString)
        return;
    try {
        std::string text = VxPlatformToUtf8(lpOutputString);
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
    } catch (...) {
        // Out of memory: the debugger misses this line; nothing is thrown.
    }
}

void OutputDebugStringA(LPCSTR lpOutputString) {
    if (!lpOutputString)
        return;
    std::fputs(lpOutputString, stderr);
    std::fflush(stderr);
}
