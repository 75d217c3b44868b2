// Global memory, private heaps and the runtime's path splitting.
#include <vxplatform/state.h>
#include <vxplatform/ui.h>

#include <crt16.h>
#include <gtest/gtest.h>

TEST(UiMemoryTest, GlobalBlocksAreCountedLockedAndFreed) {
    // Other code may hold blocks too, so the test compares with this count instead of expecting 0.
    long before = VxPlatformLiveGlobalBlocksForTesting();
    HGLOBAL fixed = GlobalAlloc(GPTR, 16);
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(GlobalLock(fixed), fixed); // a fixed block is its own address
    // GPTR asks for zeroed memory; the last byte of the 16 is checked.
    EXPECT_EQ(static_cast<BYTE*>(fixed)[15], 0);
    HGLOBAL movable = GlobalAlloc(GHND, 8);
    ASSERT_NE(movable, nullptr);
    EXPECT_EQ(VxPlatformLiveGlobalBlocksForTesting(), before + 2);
    auto* p = static_cast<BYTE*>(GlobalLock(movable));
    ASSERT_NE(p, nullptr);
    // A movable block's handle is not its address, so the data can be reached only through
    // GlobalLock.
    EXPECT_NE(static_cast<void*>(p), movable);
    EXPECT_EQ(p[7], 0);
    // The second lock gives the same address and brings the lock count to 2, which is why two
    // unlocks follow.
    EXPECT_EQ(GlobalLock(movable), p);
    EXPECT_TRUE(GlobalUnlock(movable));  // still locked once
    // FALSE stands for both "no longer locked" and failure. NO_ERROR as the last error tells that
    // it is the first.
    EXPECT_FALSE(GlobalUnlock(movable)); // unlocked
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR));
    // GlobalFree returns null on success and the handle itself on failure.
    EXPECT_EQ(GlobalFree(movable), nullptr);
    EXPECT_EQ(GlobalFree(fixed), nullptr);
    EXPECT_EQ(GlobalFree(fixed), fixed); // no longer a block
    EXPECT_EQ(VxPlatformLiveGlobalBlocksForTesting(), before);
}

TEST(UiMemoryTest, HeapFreesItsBlocksWhenDestroyed) {
    HANDLE heap = HeapCreate(0, 0, 0);
    ASSERT_NE(heap, nullptr);
    auto* a = static_cast<BYTE*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, 32));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a[31], 0);
    void* b = HeapAlloc(heap, 0, 8);
    EXPECT_TRUE(HeapFree(heap, 0, b));
    // The heap knows which blocks are its own, so a second free is refused and does no damage.
    EXPECT_FALSE(HeapFree(heap, 0, b));
    EXPECT_TRUE(HeapDestroy(heap)); // frees a; the sanitizer would see a leak otherwise
    EXPECT_FALSE(HeapDestroy(heap));
    EXPECT_EQ(HeapAlloc(heap, 0, 8), nullptr);
}

TEST(UiMemoryTest, SplitPathDividesDriveDirectoryNameAndExtension) {
    // The directory keeps its closing separator, and both kinds of slash count. The extension
    // starts at the last dot of the name, so "a.b.lut" gives "a.b" and ".lut", while the dot in
    // "\dir.x\" belongs to the directory.
    struct Case {
        std::u16string path, drive, dir, name, ext;
    } cases[] = {
        {u"C:\\luts\\film\\curve.lut", u"C:", u"\\luts\\film\\", u"curve", u".lut"},
        {u"curve.lut", u"", u"", u"curve", u".lut"},
        {u"/data/a.b.lut", u"", u"/data/", u"a.b", u".lut"},
        {u"D:name", u"D:", u"", u"name", u""},
        {u"\\dir.x\\", u"", u"\\dir.x\\", u"", u""},
        {u"", u"", u"", u"", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(VxPlatformToUtf8(c.path));
        WCHAR drive[_MAX_DRIVE], dir[_MAX_DIR], name[_MAX_FNAME], ext[_MAX_EXT];
        _wsplitpath(c.path.c_str(), drive, dir, name, ext);
        EXPECT_EQ(std::u16string(drive), c.drive);
        EXPECT_EQ(std::u16string(dir), c.dir);
        EXPECT_EQ(std::u16string(name), c.name);
        EXPECT_EQ(std::u16string(ext), c.ext);
    }
    WCHAR name[_MAX_FNAME];
    // Parts that are not wanted may be passed as null.
    _wsplitpath(u"x\\y.z", nullptr, nullptr, name, nullptr);
    EXPECT_EQ(std::u16string(name), u"y");
}
