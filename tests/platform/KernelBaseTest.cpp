// The kernel layer of the stand-in: last error, message texts, local memory,
// critical sections, threads and handles, version and processor queries.
#include <intrin.h>
#include <process.h>
#include <windows.h>
#include <vxplatform/testing.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <thread>

namespace {

TEST(LastError, IsPerThread) {
    SetLastError(ERROR_ACCESS_DENIED);
    // Starts at 1, so the 0 checked below must have been read by the new thread.
    DWORD seen = 1;
    std::thread([&] { seen = GetLastError(); }).join();
    EXPECT_EQ(seen, 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST(ThreadLocalSlots, HoldAValuePerThreadUntilFreed) {
    const DWORD slot = TlsAlloc();
    ASSERT_NE(slot, TLS_OUT_OF_INDEXES);
    int mine = 1, theirs = 2;
    EXPECT_EQ(TlsGetValue(slot), nullptr);
    ASSERT_TRUE(TlsSetValue(slot, &mine));
    // Starts non-null, so the null seen later proves that the other thread read its own empty slot
    // and not this thread's value.
    void* seenThere = &mine;
    std::thread other([&] {
        seenThere = TlsGetValue(slot);
        TlsSetValue(slot, &theirs);
    });
    other.join();
    EXPECT_EQ(seenThere, nullptr);
    // A successful TlsGetValue clears the last error. That lets a caller tell a stored null from a
    // failure, so an old error is planted here to see it go.
    SetLastError(ERROR_INVALID_PARAMETER);
    EXPECT_EQ(TlsGetValue(slot), &mine);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_TRUE(TlsFree(slot));
    EXPECT_FALSE(TlsFree(TLS_OUT_OF_INDEXES));
    EXPECT_FALSE(TlsSetValue(TLS_OUT_OF_INDEXES, &mine));
}

TEST(FormatMessageW, AllocatesSystemTextsWithTheirLineEnd) {
    LPWSTR text = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the buffer argument is really the address of a pointer,
    // hence the cast. The call stores a new block there, which the caller must release with
    // LocalFree.
    DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, ERROR_INVALID_PARAMETER, 0x400, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    ASSERT_NE(text, nullptr);
    // The returned count leaves out the terminator but includes the line end.
    EXPECT_EQ(std::u16string(text, n), u"The parameter is incorrect.\r\n");
    EXPECT_EQ(LocalFree(text), nullptr);

    // Still holds the freed address; cleared so that the check below can tell whether the failing
    // call stored anything.
    text = nullptr;
    EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM, nullptr,
                             99999, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr),
              0u);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MR_MID_NOT_FOUND));

    // Too small for the text: the call answers 0 and the first unit stays as it was, so no partial
    // text is left at the start.
    WCHAR small[4] = {u'x', u'x', u'x', u'x'};
    EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 5, 0, small, 4, nullptr), 0u);
    EXPECT_EQ(small[0], u'x');
}

TEST(LocalFree, RefusesWhatItDidNotAllocate) {
    auto foreign = std::make_unique<char[]>(16);
    // LocalFree hands back the pointer it could not free and returns null on success. The block
    // still belongs to the unique_ptr, so really freeing it here would lead to a second release at
    // the end of the test.
    EXPECT_EQ(LocalFree(foreign.get()), foreign.get());
    HLOCAL mine = LocalAlloc(LPTR, 8);
    // LPTR asks for zeroed memory, checked at the last of the 8 bytes.
    EXPECT_EQ(static_cast<char*>(mine)[7], 0);
    EXPECT_EQ(LocalFree(mine), nullptr);
    EXPECT_EQ(LocalFree(nullptr), nullptr);
}

TEST(CriticalSection, ReentrantForItsOwnerOnly) {
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    EnterCriticalSection(&cs);
    // Two enters and one leave keep the section owned, so the other thread must still be turned
    // away.
    LeaveCriticalSection(&cs);
    BOOL otherGot = TRUE;
    std::thread([&] { otherGot = TryEnterCriticalSection(&cs); }).join();
    EXPECT_FALSE(otherGot);
    LeaveCriticalSection(&cs);
    std::thread([&] {
        // The thread that got the section has to leave it itself, before it ends and before the
        // section is deleted.
        otherGot = TryEnterCriticalSection(&cs);
        if (otherGot)
            LeaveCriticalSection(&cs);
    }).join();
    EXPECT_TRUE(otherGot);
    DeleteCriticalSection(&cs);
}

TEST(Interlocked, CountsAcrossThreads) {
    // 10000 increments run against 10000 decrements; a single lost update would leave a value
    // other than 0.
    LONG count = 0;
    std::thread a([&] {
        for (int i = 0; i < 10000; ++i)
            InterlockedIncrement(&count);
    });
    for (int i = 0; i < 10000; ++i)
        InterlockedDecrement(&count);
    a.join();
    EXPECT_EQ(count, 0);
}

// Reports the thread it ran on through arg, which must stay alive until the thread has ended. The
// return value becomes the exit code.
unsigned __stdcall returnSeven(void* arg) {
    *static_cast<DWORD*>(arg) = GetCurrentThreadId();
    return 7;
}

unsigned __stdcall endWithNine(void*) {
    // Ends the thread at this point and does not return, so the function needs no return
    // statement.
    _endthreadex(9);
}

TEST(Threads, StartWaitExitCodeAndClose) {
    // Taken before any thread starts, so the final check compares against whatever was already
    // open.
    int before = VxPlatformOpenThreadHandlesForTesting();
    DWORD ranOn = 0;
    unsigned id = 0;
    auto handle = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, returnSeven, &ranOn, 0, &id));
    ASSERT_NE(handle, nullptr);
    // The wait comes before ranOn and the exit code are read; until the thread ends, neither is
    // settled.
    EXPECT_EQ(WaitForSingleObject(handle, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(handle, &code));
    EXPECT_EQ(code, 7u);
    EXPECT_EQ(ranOn, id);
    EXPECT_NE(id, GetCurrentThreadId());
    EXPECT_TRUE(CloseHandle(handle));
    EXPECT_FALSE(CloseHandle(nullptr));

    handle = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, endWithNine, nullptr, 0, &id));
    EXPECT_EQ(WaitForSingleObject(handle, 5000), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeThread(handle, &code));
    EXPECT_EQ(code, 9u);
    CloseHandle(handle);
    // The count may take a moment to settle, so it is polled up to 1000 times with a short sleep
    // between.
    for (int i = 0; i < 1000 && VxPlatformOpenThreadHandlesForTesting() != before; ++i)
        Sleep(1);
    EXPECT_EQ(VxPlatformOpenThreadHandlesForTesting(), before);
}

TEST(Threads, SuspendedUntilResumedAndFailuresOnRequest) {
    std::atomic<bool> ran{false};
    // Captures nothing, so it converts to the plain function pointer that _beginthreadex takes;
    // the flag travels through the argument.
    auto body = [](void* p) -> unsigned {
        static_cast<std::atomic<bool>*>(p)->store(true);
        return 0;
    };
    auto handle =
        reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, body, &ran, CREATE_SUSPENDED, nullptr));
    // Running out the 50 ms shows that the suspended thread neither ended nor, by the next check,
    // ran its body.
    EXPECT_EQ(WaitForSingleObject(handle, 50), WAIT_TIMEOUT);
    EXPECT_FALSE(ran);
    // ResumeThread returns the suspend count from before the call, and 1 means the thread now
    // runs.
    EXPECT_EQ(ResumeThread(handle), 1u);
    EXPECT_EQ(WaitForSingleObject(handle, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(ran);
    CloseHandle(handle);

    VxPlatformFailThreadStartsForTesting(1, 12);
    errno = 0;
    // A failed start gives 0, not -1, and leaves its reason in errno.
    EXPECT_EQ(_beginthreadex(nullptr, 0, body, &ran, 0, nullptr), 0u);
    EXPECT_EQ(errno, 12);
}

TEST(SystemQueries, NtFiveOneOnIntelUnlessOverridden) {
    OSVERSIONINFOW version = {};
    // The size has to be filled in before the call; the structure at the end of this test, with
    // 12, is refused.
    version.dwOSVersionInfoSize = sizeof(version);
    ASSERT_TRUE(GetVersionExW(&version));
    EXPECT_EQ(version.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
    EXPECT_EQ(version.dwMajorVersion, 5u);
    EXPECT_EQ(version.dwMinorVersion, 1u);
    SYSTEM_INFO system = {};
    GetSystemInfo(&system);
#if defined(__x86_64__) || defined(__i386__)
    EXPECT_EQ(system.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_INTEL);
    EXPECT_EQ(system.wProcessorLevel, 6);
    int info[4] = {};
    __cpuid(info, 0);
    EXPECT_GT(info[0], 0); // highest function supported
#endif

    // A copy of the real answer with just the platform changed.
    OSVERSIONINFOW other = version;
    other.dwPlatformId = VER_PLATFORM_WIN32_WINDOWS;
    VxPlatformSetVersionForTesting(other);
    VxPlatformSetCpuidForTesting(0x633, 0x800000);
    GetVersionExW(&version);
    EXPECT_EQ(version.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_WINDOWS));
    int info1[4] = {};
    // The two values set above come back in the first and last registers of function 1.
    __cpuid(info1, 1);
    EXPECT_EQ(info1[0], 0x633);
    EXPECT_EQ(info1[3], 0x800000);
    // Brings the usual answers back, as the next query confirms, so the overrides do not reach
    // later tests.
    VxPlatformResetProbeForTesting();
    GetVersionExW(&version);
    EXPECT_EQ(version.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));

    OSVERSIONINFOW tooSmall = {};
    tooSmall.dwOSVersionInfoSize = 12;
    EXPECT_FALSE(GetVersionExW(&tooSmall));
}

TEST(Crt16, CLocaleConversionsAndNumbers) {
    WCHAR wide[8] = {};
    EXPECT_EQ(mbstowcs(wide, "A\xe9z", 8), 3u);
    EXPECT_EQ(std::u16string(wide), u"A\u00e9z");
    char mb = 0;
    EXPECT_EQ(wctomb(&mb, u'\u00ff'), 1);
    EXPECT_EQ(static_cast<unsigned char>(mb), 0xFFu);
    // One past 0xFF no longer fits into a single byte.
    EXPECT_EQ(wctomb(&mb, u'\u0100'), -1);
    char narrow[3] = {'x', 'x', 'x'};
    EXPECT_EQ(wcstombs(narrow, u"ab\u0100", 2), 2u); // full before the bad character
    EXPECT_EQ(narrow[2], 'x');
    // With room for 3 the conversion reaches the character it cannot map, and the whole call
    // fails.
    EXPECT_EQ(wcstombs(narrow, u"a\u0100", 3), static_cast<size_t>(-1));
    EXPECT_EQ(_wtoi(u"  -104x"), -104);
    // Too large a number stops at the limit and does not wrap round.
    EXPECT_EQ(_wtoi(u"99999999999"), INT32_MAX);
    struct Number {
        const char16_t* text;
        // The limit is 32 bits even where unsigned long is wider: 0x100000001 must give 0xFFFFFFFF
        // with a range error, not 1. "-1" wraps to the same value without an error.
        unsigned long value;
        bool range;
    } numbers[] = {
        {u"0x1F", 31, false},
        {u"017", 15, false},
        {u"4294967295", 0xFFFFFFFFul, false},
        {u"-1", 0xFFFFFFFFul, false},
        {u"4294967296", 0xFFFFFFFFul, true},
        {u"0x100000001", 0xFFFFFFFFul, true},
        {u"99999999999999999999999", 0xFFFFFFFFul, true}, // past 64 bits too
    };
    for (const auto& n : numbers) {
        SCOPED_TRACE(std::u16string(n.text).size());
        // A successful call leaves errno alone, so a range error from the previous number would
        // otherwise remain.
        errno = 0;
        WCHAR* end = nullptr;
        // Base 0 lets the prefix decide: 0x1F is hexadecimal 31, and 017 is octal, 8 + 7 = 15.
        EXPECT_EQ(wcstoul(n.text, &end, 0), n.value);
        EXPECT_EQ(errno == ERANGE, n.range);
        EXPECT_EQ(*end, u'\0'); // every digit is consumed, also past the limit
    }
    EXPECT_EQ(wcslen(u"four"), 4u);
    EXPECT_EQ(_wcsicmp(u"Hello", u"hELLO"), 0);
    WCHAR dst[4];
    // The 4 includes the terminator, which leaves room for three letters.
    lstrcpynW(dst, u"abcdef", 4);
    EXPECT_EQ(std::u16string(dst), u"abc");
}

} // namespace
