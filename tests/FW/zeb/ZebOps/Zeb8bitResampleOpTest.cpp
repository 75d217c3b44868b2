/*
 * Checks the 8-bit resampling op byte for byte against ResampleReference::eightBit, and against
 * values worked out by hand. A test wraps a RefImage as a tiled input with callerImage, makes a
 * probe op with eightBitOp, and mostly lets expectOutput run process over output tiles and compare
 * them. The probe opens the op's tables: product rows are there once the op is constructed, while
 * positions and weight rows are read after a process call. The product table for 16 phases is
 * static and shared by ops, so a test that changes an entry in use has to put it back.
 */
#include "Zeb8bitResampleOp.h"

#include "ResampleOpProbe.h"
#include "ResampleReference.h"
#include "ResampleTestSupport.h"

#include "ZebError.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace {

// The small minimum tile size lets the size cases cut inputs into tiles such as 3x1. Its name
// differs from the Zeb8bitResampleOp suite below because GoogleTest does not allow TEST and TEST_F
// in one suite.
class Zeb8bitResampleOpTest : public SmallTiles {};

// Opens the product table and the weight rows.
struct EightBitProbe : ResampleOpProbe<Zeb8bitResampleOp> {
    using ResampleOpProbe<Zeb8bitResampleOp>::ResampleOpProbe;
    using Zeb8bitResampleOp::columnWeightRows;
    using Zeb8bitResampleOp::phaseRows;
    using Zeb8bitResampleOp::productTable;
    using Zeb8bitResampleOp::rowWeightRows;

    // The phase of a weight row, -1 for none.
    int32_t phaseOf(const int32_t* row) const {
        // Rows are compared by address, not content, so only pointers taken from this op's
        // phaseRows are found.
        for (int32_t p = 0; p < phases; ++p)
            if (phaseRows[p] == row)
                return p;
        return -1;
    }
};

// Makes a new op whose position tables are not built yet. The constructor throws a ZebError for a
// refused phase count; an unsupported type is accepted here and fails in process.
VxcSmartPtr<EightBitProbe> eightBitOp(const Zeb2DImagePtr& image, int32_t w, int32_t h,
                                      int32_t phases = 16,
                                      ZebResamplingType::Enum type = ZebResamplingType::BILINEAR) {
    return VxcSmartPtr<EightBitProbe>(new EightBitProbe(image, w, h, type, phases));
}

TEST_F(Zeb8bitResampleOpTest, MatchesTheReferenceWholeAndTileByTile) {
    uint32_t seed = 300;
    for (const SizeCase& c : kSizeCases) {
        RefImage<unsigned char> in = randomImage<unsigned char>(c.inWidth, c.inHeight, c.bands, seed++);
        // 16 phases use the shared table with exact products; 5 phases need rows of their own, and
        // p / 5 is not exact in a double.
        for (int32_t phases : {16, 5}) {
            // With equal sizes the op has to return the input unchanged.
            const RefImage<unsigned char> expected =
                c.inWidth == c.outWidth && c.inHeight == c.outHeight
                    ? in
                    : ResampleReference::eightBit(in, c.outWidth, c.outHeight, c.bands, phases);
            for (const Tiling& tiling : kTilings) {
                SCOPED_TRACE(caseName(c, ZebResamplingType::BILINEAR, tiling) + ", phases " +
                             std::to_string(phases));
                // A new op for each tiling makes a different rectangle the first one, the one that
                // builds the tables.
                auto op = eightBitOp(callerImage(in, c.layout, c.tileWidth, c.tileHeight),
                                     c.outWidth, c.outHeight, phases);
                ZebOpInfo info;
                ASSERT_TRUE(op->getOutputInfo(info, 0)) << info.status().getText();
                expectOutput(*op, expected, tiling, c.layout);
            }
        }
    }
}

TEST(Zeb8bitResampleOp, SharedProductTable) {
    // The pixels do not matter, since process is not called: the product rows are checked straight
    // after construction.
    RefImage<unsigned char> in(2, 2, 1);
    auto op = eightBitOp(callerImage(in), 4, 4);
    // A row pointer aims at the middle of its table row, so k can be used directly as an index
    // from -255 to 255.
    auto T = [&](int32_t p, int32_t k) { return op->phaseRows[p][k]; };
    EXPECT_EQ(T(8, 255), 128);
    EXPECT_EQ(T(8, -255), -128);
    // 7 / 16 = 0.4375 rounds to 0, while 8 / 16 is a tie and goes away from zero, to 1 or -1.
    // Phase 15 of 255 is 239.0625, so 239.
    EXPECT_EQ(T(1, 7), 0);
    EXPECT_EQ(T(1, 8), 1);
    EXPECT_EQ(T(1, -8), -1);
    EXPECT_EQ(T(15, 255), 239);
    EXPECT_EQ(T(0, 200), 0);
    EXPECT_EQ(op->phaseRows[3], &EightBitProbe::productTable[3][255]);

    // The unused last entry keeps a mark: a second op must not refill the table.
    EightBitProbe::productTable[0][511] = 12345;
    // This entry is in use, as the product for phase 8 and k = 255, so it shows that filled
    // products are left alone too.
    EightBitProbe::productTable[8][255 + 255] = 9999;
    auto second = eightBitOp(op->image, 3, 3);
    EXPECT_EQ(EightBitProbe::productTable[0][511], 12345);
    EXPECT_EQ(EightBitProbe::productTable[8][255 + 255], 9999);
    // The table outlives this test; other tests would compute wrong pixels if the true product
    // were not restored.
    EightBitProbe::productTable[8][255 + 255] = 128;

    // Other phase counts get rows of their own.
    auto thirds = eightBitOp(op->image, 4, 4, 3);
    // 255 / 3 = 85, and 2 / 3 of -3 is -2. These rows must not be the shared ones, whose phase 1
    // means 1 / 16.
    EXPECT_EQ(thirds->phaseRows[1][255], 85);
    EXPECT_EQ(thirds->phaseRows[2][-3], -2);
    EXPECT_NE(thirds->phaseRows[1], &EightBitProbe::productTable[1][255]);
}

TEST_F(Zeb8bitResampleOpTest, WorkedExamples) {
    // (255, 0) at phase 8: 255 + T(8, -255) = 127; (0, 255): 128.
    RefImage<unsigned char> fall = rowImage<unsigned char>({255, 0});
    // The one output pixel samples x = (1 * 2 - 1) / 2 = 0.5, hence phase 8.
    auto half = eightBitOp(callerImage(fall), 1, 1);
    expectOutput(*half, rowImage<unsigned char>({127}), kTilings[0], ZebLayout::PIXEL_INTERLEAVED);

    // Doubling 0, 255: X = -1, 0, 0, 1 with phases 12, 4, 12, 4.
    RefImage<unsigned char> row = rowImage<unsigned char>({0, 255});
    auto doubled = eightBitOp(callerImage(row), 4, 1);
    // Column -1 is clamped to column 0, so the first pixel is 0. Then 255 * 4 / 16 = 63.75 gives
    // 64 and 255 * 12 / 16 = 191.25 gives 191; the last pixel has 255 on both sides.
    expectOutput(*doubled, rowImage<unsigned char>({0, 64, 191, 255}), kTilings[0],
                 ZebLayout::PIXEL_INTERLEAVED);
    // The list has one entry more than there are output columns, and it ends in 0.
    EXPECT_EQ(doubled->columns(), (std::vector<int32_t>{-1, 0, 0, 1, 0}));
    std::vector<int32_t> phases;
    for (int32_t x = 0; x < 4; ++x)
        phases.push_back(doubled->phaseOf(doubled->columnWeightRows[x]));
    EXPECT_EQ(phases, (std::vector<int32_t>{12, 4, 12, 4}));

    // 17 rows into 16: y_15 = 511 / 32 = 15 + 31/32 rounds to phase 16, so
    // row 16 is taken alone.
    RefImage<unsigned char> column(1, 17, 1);
    for (int32_t y = 0; y < 17; ++y)
        column.pixels[y] = static_cast<unsigned char>(y * 7);
    auto rounded = eightBitOp(callerImage(column), 1, 16);
    ZebRectBufferPtr out(new ZebRectBuffer(ZebPixelRect(0, 0, 1, 16), 1,
                                           ZebLayout::PIXEL_INTERLEAVED, ZebDataType::UCHAR));
    // process has to run before rows() and rowWeightRows are read, as it fills them.
    rounded->process(out, 0);
    EXPECT_EQ(rounded->rows()[15], 16);
    // A null weight row stands for phase 0: no second row is blended in.
    EXPECT_EQ(rounded->rowWeightRows[15], nullptr);
    EXPECT_EQ(out->data()[15], 16 * 7);
}

// Output bands beyond the input's repeat its last band.
TEST_F(Zeb8bitResampleOpTest, ExtraOutputBandsRepeatTheLast) {
    RefImage<unsigned char> in = randomImage<unsigned char>(5, 3, 2, 17);
    auto op = eightBitOp(callerImage(in), 9, 4);
    const RefImage<unsigned char> expected = ResampleReference::eightBit(in, 9, 4, 4);
    // Checks the reference itself first, so that the comparison below really proves the
    // repetition: band 3 must equal band 1, the last input band.
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 9; ++x)
            ASSERT_EQ(expected(x, y, 3), expected(x, y, 1));
    // The buffers are made with expected.bands, so the op learns of the four output bands from the
    // buffer it is given.
    expectOutput(*op, expected, kTilings[2], ZebLayout::BAND_SEQUENTIAL);
}

// Tables are built by the first process and then kept, whatever rectangle
// or thread comes next.
TEST_F(Zeb8bitResampleOpTest, TablesAreBuiltOnceAndKept) {
    RefImage<unsigned char> in = randomImage<unsigned char>(23, 17, 3, 5);
    Zeb2DImagePtr image = callerImage(in, ZebLayout::PIXEL_INTERLEAVED, 5, 5);
    // The tiled image has no lock of its own: its tiles are computed and held
    // before the threads read them.
    std::vector<ZebTilePtr> held;
    // 23x17 pixels in 5x5 tiles make 5 columns and 4 rows of tiles.
    for (int32_t x = 0; x < 5; ++x)
        for (int32_t y = 0; y < 4; ++y)
            held.push_back(image->getTile(x, y));
    auto op = eightBitOp(image, 40, 9);
    // A width of 0 in the key shows that construction alone builds no position tables.
    EXPECT_EQ(op->tableKey.width.load(), 0);
    const RefImage<unsigned char> expected = ResampleReference::eightBit(in, 40, 9, 3);
    // Four threads share one op and may all meet its unbuilt tables at once. Each has its own
    // output buffers, so the op and its input are what they share.
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] { expectOutput(*op, expected, kTilings[2], ZebLayout::PIXEL_INTERLEAVED); });
    for (std::thread& t : threads)
        t.join();
    // Taken after the threads have joined. The run below uses a different rectangle, and unchanged
    // addresses show that it kept these tables.
    const int32_t* columns = op->xIndex.get();
    const int32_t* const* weights = op->columnWeightRows.get();
    expectOutput(*op, expected, kTilings[0], ZebLayout::PIXEL_INTERLEAVED);
    EXPECT_EQ(op->xIndex.get(), columns);
    EXPECT_EQ(op->columnWeightRows.get(), weights);
    EXPECT_EQ(op->tableKey.width.load(), 23);
    EXPECT_EQ(op->tableKey.stride.load(), 1);
}

TEST(Zeb8bitResampleOp, Errors) {
    RefImage<unsigned char> bytes(4, 3, 1);
    RefImage<short int> shorts(4, 3, 1);
    // The file name and line number in the status are compared as well, so the numbers below are
    // part of the behaviour under test.
    struct InfoCase {
        const char* name;
        Zeb2DImagePtr image;
        int32_t w, h;
        const char* text;
        int32_t line;
    };
    const InfoCase infoCases[] = {
        {"16-bit input", callerImage(shorts), 8, 6,
         "U8 data is required to use the Zeb8bitResample processing", 712},
        {"zero output width", callerImage(bytes), 0, 6,
         "output image width, height, or both cannot be < 1", 718},
        {"negative output height", callerImage(bytes), 8, -1,
         "output image width, height, or both cannot be < 1", 718},
    };
    // Construction succeeds with bad input or sizes; getOutputInfo returns false and puts the
    // error in the status instead of throwing.
    for (const InfoCase& c : infoCases) {
        SCOPED_TRACE(c.name);
        auto op = eightBitOp(c.image, c.w, c.h);
        ZebOpInfo info;
        EXPECT_FALSE(op->getOutputInfo(info, 0));
        EXPECT_EQ(info.status().getCode(), 603);
        EXPECT_NE(std::string(info.status().getText()).find(c.text), std::string::npos);
        EXPECT_STREQ(info.status().getFile(), "Zeb8bitResampleOp.cpp");
        EXPECT_EQ(info.status().getLine(), c.line);
    }

    struct ProcessCase {
        const char* name;
        int32_t type;
        int32_t code;
        const char* text;
        int32_t line;
    };
    const ProcessCase processCases[] = {
        {"NEAREST", 0, 9, "optimized 8-bit nearest-neighbor resample not yet supported", 556},
        {"BICUBIC", 2, 9, "optimized 8-bit bicubic resample not yet supported", 565},
        {"type 7", 7, 13, "Unrecognized Resample Type", 126},
    };
    // The type is not examined until process: getOutputInfo still succeeds, and the error arrives
    // as a thrown ZebError.
    for (const ProcessCase& c : processCases) {
        SCOPED_TRACE(c.name);
        auto op = eightBitOp(callerImage(bytes), 8, 6, 16, static_cast<ZebResamplingType::Enum>(c.type));
        ZebOpInfo info;
        EXPECT_TRUE(op->getOutputInfo(info, 0)) << info.status().getText();
        ZebRectBufferPtr out(new ZebRectBuffer(ZebPixelRect(0, 0, 8, 6), 1,
                                               ZebLayout::PIXEL_INTERLEAVED, ZebDataType::UCHAR));
        // Fills the 8 * 6 one-byte pixels with a mark; the check after the catch shows that the
        // first pixel was not written before the error.
        std::memset(out->data(), 0xA5, 48);
        try {
            op->process(out, 0);
            ADD_FAILURE() << "no error";
        } catch (const ZebError& e) {
            EXPECT_EQ(e.getCode(), c.code);
            EXPECT_NE(std::string(e.getText()).find(c.text), std::string::npos) << e.getText();
            EXPECT_STREQ(e.getFile(), "Zeb8bitResampleOp.cpp");
            EXPECT_EQ(e.getLine(), c.line);
        }
        EXPECT_EQ(out->data()[0], 0xA5);
    }

    // No phase at all would divide by zero.
    for (int32_t phases : {0, -3}) {
        try {
            // The op is discarded, since the constructor itself has to throw.
            eightBitOp(callerImage(bytes), 8, 6, phases);
            ADD_FAILURE() << "no error for " << phases << " phases";
        } catch (const ZebError& e) {
            EXPECT_EQ(e.getCode(), 13);
        }
    }
}

// A phase count above what a row can use is refused before any row of
// products is allocated; the largest one allowed works.
TEST_F(Zeb8bitResampleOpTest, PhaseCountsAboveTheLimitAreRefused) {
    RefImage<unsigned char> in = randomImage<unsigned char>(7, 5, 3, 29);
    struct Case {
        int32_t phases;
        bool refused;
    };
    // The first two cases pin the limit from both sides. The huge counts would ask for enormous
    // tables, or overflow a size computation, if the check came after the allocation.
    const Case cases[] = {{EightBitProbe::kMaxPhases, false},
                          {EightBitProbe::kMaxPhases + 1, true},
                          {1000000000, true},
                          {std::numeric_limits<int32_t>::max(), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.phases);
        if (!c.refused) {
            // 7 to 11 columns enlarges while 5 to 3 rows reduces, so the largest count is tried
            // with blending in both directions.
            auto op = eightBitOp(callerImage(in), 11, 3, c.phases);
            expectOutput(*op, ResampleReference::eightBit(in, 11, 3, 3, c.phases), kTilings[2],
                         ZebLayout::PIXEL_INTERLEAVED);
            continue;
        }
        try {
            eightBitOp(callerImage(in), 11, 3, c.phases);
            ADD_FAILURE() << "no error";
        } catch (const ZebError& e) {
            EXPECT_EQ(e.getCode(), 13);
            EXPECT_NE(std::string(e.getText()).find("The 8-bit resample takes at most 512 weight phases"),
                      std::string::npos)
                << e.getText();
        }
    }
}

} // namespace
