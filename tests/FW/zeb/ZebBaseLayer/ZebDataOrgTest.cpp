/*
 * Checks how a tile's memory layout is turned into byte steps, band offsets and a total size, and
 * how pixel positions map to tiles on a grid with a movable origin. The layout tests build an
 * organisation from tile size, data type, band count and layout, then compare its arithmetic with
 * worked values or expect a coded error from the constructor. Others derive a new organisation
 * from an existing one and check what is shared, kept or changed. The last ones compare
 * organisations, test their regularity and print one.
 */
#include "ZebSimpleDataOrg.h"

#include "ZebError.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace {

// One constructor call and the numbers it must give. Steps, offsets and byte size are in bytes,
// while width and height are in pixels.
struct LayoutCase {
    const char* name;
    int32_t width, height, bands;
    ZebDataType type;
    ZebLayout layout;
    int32_t pixelStep, lineStep, byteSize;
    std::vector<int32_t> offsets;
};

TEST(ZebSimpleDataOrg, StepsOffsetsAndByteSizePerLayout) {
    // For 3 bands of 10x4 16-bit pixels, one band's line takes 10 * 2 = 20 bytes. Line-interleaved
    // puts three such lines together, giving line step 60 and offsets 0, 20, 40. Band-sequential
    // keeps line step 20 and starts a band every 20 * 4 = 80 bytes. Both need 240 bytes in all.
    const LayoutCase cases[] = {
        {"pi 8-bit 3x128x128",
         128,
         128,
         3,
         ZebDataType::UCHAR,
         ZebLayout::PIXEL_INTERLEAVED,
         3,
         384,
         49152,
         {0, 1, 2}},
        {"pi 256x1", 256, 1, 1, ZebDataType::UCHAR, ZebLayout::PIXEL_INTERLEAVED, 1, 256, 256, {0}},
        {"li 256x1", 256, 1, 1, ZebDataType::UCHAR, ZebLayout::LINE_INTERLEAVED, 1, 256, 256, {0}},
        {"bs 256x1", 256, 1, 1, ZebDataType::UCHAR, ZebLayout::BAND_SEQUENTIAL, 1, 256, 256, {0}},
        {"custom 256x1", 256, 1, 1, ZebDataType::UCHAR, ZebLayout::CUSTOM, 1, 256, 256, {0}},
        {"li 16-bit 3x10x4",
         10,
         4,
         3,
         ZebDataType::SHORT,
         ZebLayout::LINE_INTERLEAVED,
         2,
         60,
         240,
         {0, 20, 40}},
        {"bs 16-bit 3x10x4",
         10,
         4,
         3,
         ZebDataType::SHORT,
         ZebLayout::BAND_SEQUENTIAL,
         2,
         20,
         240,
         {0, 80, 160}},
        {"custom like pi", 4, 2, 3, ZebDataType::FLOAT, ZebLayout::CUSTOM, 12, 48, 96, {0, 4, 8}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        ZebSimpleDataOrg org(c.width, c.height, c.type, c.bands, c.layout);
        EXPECT_EQ(org.pixelStep(), c.pixelStep);
        EXPECT_EQ(org.lineStep(), c.lineStep);
        EXPECT_EQ(org.byteSize(), c.byteSize);
        EXPECT_EQ(org.layout().value(), c.layout.value());
        ASSERT_EQ(org.numBands(), c.bands);
        for (int32_t b = 0; b < c.bands; ++b) {
            EXPECT_EQ(org.bandOffset(b), c.offsets[static_cast<size_t>(b)]);
            // The differences form a bands x bands table stored row by row: entry [b * bands + j]
            // is the distance from band b to band j. With offsets 0, 20, 40 the entry for b = 2, j
            // = 0 is -40.
            for (int32_t j = 0; j < c.bands; ++j)
                EXPECT_EQ(org.bandOffsetDifferences()[b * c.bands + j],
                          c.offsets[static_cast<size_t>(j)] - c.offsets[static_cast<size_t>(b)]);
        }
        // One step right, one line down and the last band add up independently: 2 + 60 + 40 = 102
        // for the line-interleaved 16-bit case.
        EXPECT_EQ(org.byteOffset(1, 1, c.bands - 1), c.pixelStep + c.lineStep + c.offsets.back());
    }
}

TEST(ZebSimpleDataOrg, UnknownLayoutRaisesCode9) {
    // The values just above and just below the known layouts, 0 to 3.
    for (int32_t value : {4, -1}) {
        SCOPED_TRACE(value);
        try {
            ZebSimpleDataOrg org(8, 8, ZebDataType::UCHAR, 1, ZebLayout(value));
            FAIL() << "no error";
        } catch (const VxcError& e) {
            EXPECT_EQ(e.getCode(), 9);
            EXPECT_EQ(e.getLine(), 90);
            EXPECT_NE(std::string(e.getText()).find("unknown ZebLayout option"), std::string::npos);
        }
    }
}

TEST(ZebSimpleDataOrg, FewerThanOneBandRaisesCode9) {
    // Zero and a negative count take the same path; the layout itself is valid, so only the band
    // count can be refused.
    for (int32_t bands : {0, -3}) {
        SCOPED_TRACE(bands);
        try {
            ZebSimpleDataOrg org(8, 8, ZebDataType::UCHAR, bands, ZebLayout::BAND_SEQUENTIAL);
            FAIL() << "no error";
        } catch (const VxcError& e) {
            EXPECT_EQ(e.getCode(), 9);
            EXPECT_NE(std::string(e.getText()).find("fewer than one band"), std::string::npos);
        }
    }
}

TEST(ZebSimpleDataOrg, SizesBeyond32BitsAreRefused) {
    // 65536 x 65536 x 3 bytes would wrap a 32-bit byte size.
    try {
        // The product is 3 * 2^32, whose low 32 bits are all zero, so a wrapped size would look
        // like an empty tile.
        ZebSimpleDataOrg org(65536, 65536, ZebDataType::UCHAR, 3, ZebLayout::PIXEL_INTERLEAVED);
        FAIL() << "no error";
    } catch (const VxcError& e) {
        EXPECT_EQ(e.getCode(), 10);
    }
    // Sizes whose steps or offsets would leave even 64 bits are refused alike
    // (the products were computed with signed overflow before).
    const struct {
        const char* name;
        int32_t width, height, bands;
        ZebLayout layout;
    } extremes[] = {
        {"bs plane", 0x7FFFFFFF, 0x7FFFFFFF, 2, ZebLayout::BAND_SEQUENTIAL},
        {"bs last band", 1 << 20, 1 << 20, 1 << 21, ZebLayout::BAND_SEQUENTIAL},
    };
    // With 8-byte pixels the first case needs nearly 2^65 bytes for a single plane. In the second
    // a plane is only 2^43 bytes, but the last of 2^21 bands would start at 2^64 - 2^43, beyond
    // the signed 64-bit range.
    for (const auto& c : extremes) {
        SCOPED_TRACE(c.name);
        try {
            ZebSimpleDataOrg org(c.width, c.height, ZebDataType::DOUBLE, c.bands, c.layout);
            FAIL() << "no error";
        } catch (const VxcError& e) {
            EXPECT_EQ(e.getCode(), 10);
        }
    }
    // The largest size that fits is accepted.
    ZebSimpleDataOrg fits(32768, 32768, ZebDataType::UCHAR, 1, ZebLayout::BAND_SEQUENTIAL);
    // 2^30 bytes, which a signed 32-bit size can hold; the int product on the right does not
    // overflow either.
    EXPECT_EQ(fits.byteSize(), 32768 * 32768);
}

TEST(ZebDataOrg, TileGridRoundsTowardsMinusInfinity) {
    ZebSimpleDataOrg org(128, 128, ZebDataType::UCHAR, 1, ZebLayout::PIXEL_INTERLEAVED);
    // Pairs of pixel x and expected column. Plain integer division would put -1 in column 0
    // together with pixel 1; rounding down gives -1, and -129 falls in column -2.
    const std::pair<int32_t, int32_t> atZero[] = {{0, 0},   {127, 0},   {128, 1},
                                                  {-1, -1}, {-128, -1}, {-129, -2}};
    for (auto [x, column] : atZero) {
        // 99 is not an expected column, so a call that leaves the output untouched fails.
        int32_t got = 99;
        org.tileColumn(x, got);
        EXPECT_EQ(got, column) << x;
    }
    // Columns are now counted from x = -64: pixel 63 is 127 pixels from the origin and still in
    // column 0, pixel 64 is 128 away and in column 1.
    org.setOrigin(-64, 0);
    const std::pair<int32_t, int32_t> shifted[] = {{-64, 0}, {-65, -1}, {63, 0}, {64, 1}};
    for (auto [x, column] : shifted) {
        int32_t got = 99;
        org.tileColumn(x, got);
        EXPECT_EQ(got, column) << x;
    }
    // x is -64 + (-1 * 128) = -192 and y is 0 + 2 * 128 = 256; the origin shifts the tile but not
    // its size.
    EXPECT_EQ(org.tileRect(-1, 2), ZebPixelRect(-192, 256, 128, 128));
}

TEST(ZebDataOrg, IsOneTileReportsTheFirstPixelsTile) {
    ZebSimpleDataOrg org(128, 128, ZebDataType::UCHAR, 1, ZebLayout::PIXEL_INTERLEAVED);
    int32_t column = -7, row = -7;
    EXPECT_TRUE(org.isOneTile(ZebPixelRect(0, 0, 128, 128), column, row));
    EXPECT_EQ(column, 0);
    EXPECT_EQ(row, 0);
    column = row = -7;
    // The rectangle covers x 0 to 128, and pixel 128 is in column 1. The outputs are still written
    // on a false result and name the tile of the first pixel.
    EXPECT_FALSE(org.isOneTile(ZebPixelRect(0, 0, 129, 1), column, row));
    EXPECT_EQ(column, 0);
    EXPECT_EQ(row, 0);
}

TEST(ZebSimpleDataOrg, BandSubsetKeepsSourceStepsAndSize) {
    ZebSimpleDataOrg source(128, 128, ZebDataType::UCHAR, 3, ZebLayout::PIXEL_INTERLEAVED);
    // The order counts: band 0 of the subset is source band 2, and band 1 is source band 0.
    const int32_t bands[] = {2, 0};
    ZebDataOrgPtr subset(source.subset(2, bands));
    auto* simple = dynamic_cast<ZebSimpleDataOrg*>(subset.get());
    ASSERT_NE(simple, nullptr);
    // The value is the one a CUSTOM organisation reports, since the chosen bands no longer fill
    // the pixel step.
    EXPECT_EQ(simple->layout().value(), 3);
    EXPECT_EQ(simple->bandOffset(0), 2);
    EXPECT_EQ(simple->bandOffset(1), 0);
    EXPECT_EQ(simple->pixelStep(), 3);
    EXPECT_EQ(simple->lineStep(), 384);
    // The subset describes the source's memory with fewer bands, so steps and size must stay those
    // of all three bands, or addresses would be wrong.
    EXPECT_EQ(simple->byteSize(), source.byteSize());
    // Two bands have a single gap, here -2, so a negative spacing counts as even too.
    EXPECT_TRUE(simple->bandsEvenlySpaced());
    EXPECT_FALSE(simple->isCompatible(source, false));
    EXPECT_EQ(simple->bandOffsetDifferences()[1], -2);
}

TEST(ZebSimpleDataOrg, WithOperationsShareWhenUnchangedAndKeepOrigin) {
    ZebSimpleDataOrgPtr org(new ZebSimpleDataOrg(64, 32, ZebDataType::UCHAR, 3, ZebLayout::CUSTOM));
    org->setOrigin(5, 6);
    ZebSimpleDataOrgPtr same = org->simpleWithTileSize(64, 32);
    EXPECT_EQ(same.get(), org.get());
    // The unchanged size returned the same object, now held by `org` and `same`. Setting an origin
    // through either pointer would therefore show in both.
    EXPECT_EQ(org->referenceCountValue(), 2);
    ZebSimpleDataOrgPtr other = org->simpleWithTileSize(10, 10);
    EXPECT_NE(other.get(), org.get());
    EXPECT_EQ(other->originX(), 5);
    EXPECT_EQ(other->originY(), 6);
    EXPECT_EQ(other->tileWidth(), 10);
    EXPECT_EQ(other->layout().value(), 3);
    EXPECT_EQ(other->pixelStep(), 3); // custom is laid out pixel-interleaved
    ZebDataOrgPtr floats = org->withDataType(ZebDataType::FLOAT);
    EXPECT_EQ(floats->dataType(), ZebDataType::FLOAT);
    EXPECT_EQ(org->withBands(3).get(), org.get());
    ZebDataOrgPtr moved = org->cloneWithOrigin(-3, -4);
    // The clone gets the new origin; the source organisation keeps its own.
    EXPECT_EQ(moved->originX(), -3);
    EXPECT_EQ(org->originX(), 5);
}

TEST(ZebSimpleDataOrg, CompatibilityIgnoresOriginAndLayoutValue) {
    ZebSimpleDataOrg pi(16, 16, ZebDataType::UCHAR, 3, ZebLayout::PIXEL_INTERLEAVED);
    ZebSimpleDataOrg custom(16, 16, ZebDataType::UCHAR, 3, ZebLayout::CUSTOM);
    custom.setOrigin(100, 100);
    ZebSimpleDataOrg bs(16, 16, ZebDataType::UCHAR, 3, ZebLayout::BAND_SEQUENTIAL);
    // Same size, steps and offsets as `pi`, since both types take one byte. Only the type differs,
    // so this isolates the effect of the second argument of isCompatible().
    ZebSimpleDataOrg signedBytes(16, 16, ZebDataType(6), 3, ZebLayout::PIXEL_INTERLEAVED);
    EXPECT_TRUE(pi.isCompatible(custom, false));
    EXPECT_FALSE(pi.isCompatible(bs, false));
    EXPECT_FALSE(pi.isCompatible(signedBytes, false));
    EXPECT_TRUE(pi.isCompatible(signedBytes, true));
    // This weaker check looks past the steps and offsets that made isCompatible() refuse `bs`.
    EXPECT_TRUE(pi.matchesBandsAndType(bs));
}

TEST(ZebSimpleDataOrg, RegularLayoutRelaxFlags) {
    ZebSimpleDataOrg pi(16, 16, ZebDataType::UCHAR, 3, ZebLayout::PIXEL_INTERLEAVED);
    ZebSimpleDataOrg bs(16, 16, ZebDataType::UCHAR, 3, ZebLayout::BAND_SEQUENTIAL);
    ZebSimpleDataOrg li(16, 16, ZebDataType::UCHAR, 3, ZebLayout::LINE_INTERLEAVED);
    // Each flag bit lifts one demand. `pi` passes once 0x40 is given and `bs` once 0x20 is;
    // neither bit helps the line-interleaved tile, whose line step is 48 where p * width is 16,
    // until 0x01 is added.
    EXPECT_FALSE(pi.isRegularLayout(0));
    EXPECT_TRUE(pi.isRegularLayout(0x40));
    EXPECT_FALSE(bs.isRegularLayout(0x40));
    EXPECT_TRUE(bs.isRegularLayout(0x20));
    EXPECT_FALSE(li.isRegularLayout(0x60)); // lines are not p * width
    EXPECT_TRUE(li.isRegularLayout(0x61));
    EXPECT_TRUE(li.isRegularLayout(0x77));
}

TEST(ZebSimpleDataOrg, PrintText) {
    ZebSimpleDataOrg org(128, 128, ZebDataType::UCHAR, 3, ZebLayout::PIXEL_INTERLEAVED);
    std::ostringstream out;
    out << org;
    // The text gives tile size, origin, type, pixel step, line step, then a number and the band
    // offsets, each offset followed by a comma, the last one too.
    EXPECT_EQ(out.str(), "SimpleDataOrg[128x128(0,0)unsigned char,p=3,l=384,0:0,1,2,]");
}

} // namespace
