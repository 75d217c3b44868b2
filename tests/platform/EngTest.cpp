// EngEraseSurface stays inside the surface whatever rectangle it is given.
#include <windows.h>
#include <winddi.h>

#include <gtest/gtest.h>

#include <vector>

// Erases small 24-bit surfaces held in larger blocks of memory filled with 0x11, then looks at the
// bytes to see where the colour went. The first test checks clipping with only the scan pointer
// and row step given, the second the arguments that are refused or need no work, and the third the
// limits set by the stated byte count. Spare bytes behind the pixels make a stray write visible
// without leaving the vector.
TEST(EngEraseSurfaceTest, FillsOnlyTheClippedRectangle) {
    struct Case {
        const char* name;
        RECTL rect;
        // Right and bottom are exclusive, so {1, 1, 3, 2} covers 2 x 1 pixels. Reversed corners
        // count as the same rectangle put in order, hence 12, while equal left and right edges
        // give none.
        int filled; // pixels expected with the new colour
    };
    const Case cases[] = {
        {"whole", {0, 0, 4, 3}, 12},      {"inside", {1, 1, 3, 2}, 2},
        {"beyond", {-5, -5, 50, 50}, 12}, {"reversed", {4, 3, 0, 0}, 12},
        {"outside", {10, 10, 20, 20}, 0}, {"empty", {2, 2, 2, 3}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // 4 x 3 pixels, 24-bit, rows padded to 16 bytes, and a guard row.
        std::vector<BYTE> bits(16 * 4, 0x11);
        // The byte count stays zero here, and the erase is still expected to succeed.
        SURFOBJ so{};
        so.sizlBitmap = {4, 3};
        so.pvScan0 = bits.data();
        so.lDelta = 16;
        so.iBitmapFormat = BMF_24BPP;
        RECTL rect = c.rect;
        // The low byte of the colour comes first in memory: 0x18, then 0xF8 and 0xF8.
        ASSERT_TRUE(EngEraseSurface(&so, &rect, 0x00F8F818));
        int filled = 0;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 16; ++x) {
                BYTE b = bits[y * 16 + x];
                // Row 3 is the guard row, and bytes 12 to 15 of each row are padding behind 4
                // pixels of 3 bytes.
                if (y == 3 || x >= 12) {
                    EXPECT_EQ(b, 0x11) << "outside the surface at " << x << "," << y;
                } else if (x % 3 == 0 && b == 0x18) {
                    EXPECT_EQ(bits[y * 16 + x + 1], 0xF8);
                    EXPECT_EQ(bits[y * 16 + x + 2], 0xF8);
                    ++filled;
                }
            }
        EXPECT_EQ(filled, c.filled);
    }
}

TEST(EngEraseSurfaceTest, RefusesWhatItCannotErase) {
    SURFOBJ so{};
    RECTL rect = {0, 0, 1, 1};
    EXPECT_FALSE(EngEraseSurface(nullptr, &rect, 0));
    EXPECT_FALSE(EngEraseSurface(&so, nullptr, 0));
    so.iBitmapFormat = BMF_1BPP;
    EXPECT_FALSE(EngEraseSurface(&so, &rect, 0));
    so.iBitmapFormat = BMF_24BPP; // no pixels: nothing to do
    EXPECT_TRUE(EngEraseSurface(&so, &rect, 0));
}

TEST(EngEraseSurfaceTest, NeverWritesPastTheSurfaceMemory) {
    struct Case {
        const char* name;
        LONG lDelta;
        // The last row needs no padding: with a step of 16 the least is 2 * 16 + 12 = 44 bytes. A
        // step of 8 is refused because a row takes 12.
        ULONG cjBits; // bytes the surface says it has
        bool ok;
    };
    // 4 x 3 pixels, 24-bit: 12 bytes a row, 36 bytes in all.
    const Case cases[] = {
        {"exact", 12, 36, true},           {"padded rows", 16, 44, true},
        {"one byte short", 12, 35, false}, {"rows overlap", 8, 36, false},
        {"bottom-up", -12, 36, true},      {"bottom-up short", -12, 35, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BYTE> memory(64, 0x11);
        SURFOBJ so{};
        so.sizlBitmap = {4, 3};
        so.pvBits = memory.data();
        // For a bottom-up surface the first scan line is the last in memory, at byte 2 * 12 = 24,
        // and the negative step leads back to byte 0.
        so.pvScan0 = c.lDelta < 0 ? memory.data() + 2 * -c.lDelta : memory.data();
        so.lDelta = c.lDelta;
        so.cjBits = c.cjBits;
        so.iBitmapFormat = BMF_24BPP;
        RECTL all = {0, 0, 4, 3};
        SetLastError(0);
        EXPECT_EQ(EngEraseSurface(&so, &all, 0) != FALSE, c.ok);
        // Bytes from the stated count onward must survive, whether the call succeeds or not.
        for (size_t i = c.cjBits; i < memory.size(); ++i)
            ASSERT_EQ(memory[i], 0x11) << "byte " << i;
        if (!c.ok) {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
            EXPECT_EQ(memory[0], 0x11); // refused before any write
        }
    }
}
