#include "ZebIntResampleOpT.h"

#include "ResampleReference.h"
#include "ResampleTestSupport.h"

#include "ZebResampleOpU8P3Mmx.h"

#include "ZebError.h"
#include "ZebSimpleDataOrg.h"
#include "ZebTile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// Input tiles and output rectangles smaller than the layer allows by default.
class ZebIntResampleOpTTest : public SmallTiles {};

// The data range each case passes to the op: the element type's own, or one
// inside it, so that the clamp is met and data lie outside the range.
template <class T> struct FixedRange {
    const char* name;
    T low, high;
};

template <class T> std::vector<FixedRange<T>> rangesOf();
template <> std::vector<FixedRange<unsigned char>> rangesOf() {
    return {{"0 to 255", 0, 255}, {"16 to 235", 16, 235}};
}
template <> std::vector<FixedRange<short int>> rangesOf() {
    // The last one puts the data far outside the range: the sums wrap in 32
    // bits, as the model defines, instead of overflowing.
    return {{"-32768 to 32767", -32768, 32767}, {"0 to 4095", 0, 4095}, {"0 to 255", 0, 255}};
}

template <class T>
RefImage<T> expectedFixed(const RefImage<T>& in, int32_t w, int32_t h, int32_t type,
                          const FixedRange<T>& range) {
    if (w == in.width && h == in.height)
        return in;
    switch (type) {
    case ZebResamplingType::NEAREST:
        return ResampleReference::nearest(in, w, h);
    case ZebResamplingType::BILINEAR:
        return ResampleReference::fixedBilinear(in, w, h, range.low, range.high);
    default:
        return ResampleReference::fixedBicubic(in, w, h, range.low, range.high);
    }
}

template <class T> class ZebIntResampleOpTTyped : public SmallTiles {};
using IntegerTypes = testing::Types<unsigned char, short int>;
TYPED_TEST_SUITE(ZebIntResampleOpTTyped, IntegerTypes);

TYPED_TEST(ZebIntResampleOpTTyped, MatchesTheReferenceWholeAndTileByTile) {
    using T = TypeParam;
    uint32_t seed = 100;
    for (const FixedRange<T>& range : rangesOf<T>()) {
        ASSERT_NO_FATAL_FAILURE(expectEverySizeCase<T>(
            seed, std::string(", range ") + range.name,
            [&](const RefImage<T>& in, const SizeCase& c, int32_t type) {
                return expectedFixed(in, c.outWidth, c.outHeight, type, range);
            },
            [&](const Zeb2DImagePtr& image, const SizeCase& c, int32_t type) {
                return ZebImageOpPtr(new ZebIntResampleOpT<T>(
                    image, c.outWidth, c.outHeight, static_cast<ZebResamplingType::Enum>(type),
                    range.low, range.high));
            }));
    }
}

TEST(ZebIntResampleOpT, WorkedExamples) {
    struct Case {
        const char* name;
        std::vector<short int> input;
        int32_t outWidth;
        ZebResamplingType::Enum type;
        short int low, high;
        std::vector<short int> expected;
    };
    const Case cases[] = {
        // weights 0.75 and 0.25 of 2^21: 63.75 -> 64, 191.25 -> 191
        {"0 and 255 doubled", {0, 255}, 4, ZebResamplingType::BILINEAR, 0, 255, {0, 64, 191, 255}},
        // halves round upward: -2.5 gives -2 (the floating-point ops give -3)
        {"0 toward -5 at one half", {0, -5}, 1, ZebResamplingType::BILINEAR, -32768, 32767, {-2}},
        {"2.5 rounds to 3", {2, 3}, 1, ZebResamplingType::BILINEAR, -32768, 32767, {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RefImage<short int> in = rowImage(c.input);
        VxcSmartPtr<ZebIntResampleOpT<short int>> op(new ZebIntResampleOpT<short int>(
            callerImage(in), c.outWidth, 1, c.type, c.low, c.high));
        expectOutput(*op, rowImage(c.expected), kTilings[0], ZebLayout::PIXEL_INTERLEAVED);
    }
    RefImage<unsigned char> row = rowImage<unsigned char>({0, 255});
    VxcSmartPtr<ZebIntResampleOpT<unsigned char>> op(new ZebIntResampleOpT<unsigned char>(
        callerImage(row), 4, 1, ZebResamplingType::BILINEAR, 0, 255));
    expectOutput(*op, rowImage<unsigned char>({0, 64, 191, 255}), kTilings[0],
                 ZebLayout::PIXEL_INTERLEAVED);
}

// A full-range step down a column overshoots in the vertical pass (kept in
// 32 bits, not clamped) and is clamped only after the horizontal pass.
TEST(ZebIntResampleOpT, BicubicOvershootIsClampedAfterBothPasses) {
    RefImage<short int> step(1, 4, 1);
    step.pixels = {-32768, -32768, 32767, 32767};
    ASSERT_EQ(ResampleReference::fixedScale(-32768, 32767).shift, 14);
    bool overshoots = false;
    for (int32_t y = 0; y < 8; ++y) {
        const auto p = ResampleReference::position(y, 4, 8);
        const auto w = ResampleReference::cubicWeights(p.fraction);
        double v = 0;
        for (int m = 0; m < 4; ++m)
            v += w.w[m] * step.at(0, p.whole - 1 + m, 0);
        overshoots = overshoots || v < -32768 || v > 32767;
    }
    ASSERT_TRUE(overshoots);
    const RefImage<short int> expected =
        ResampleReference::fixedBicubic<short int>(step, 1, 8, -32768, 32767);
    EXPECT_EQ(expected.pixels.front(), -32768);
    EXPECT_EQ(expected.pixels.back(), 32767);
    VxcSmartPtr<ZebIntResampleOpT<short int>> op(new ZebIntResampleOpT<short int>(
        callerImage(step), 1, 8, ZebResamplingType::BICUBIC, -32768, 32767));
    expectOutput(*op, expected, kTilings[0], ZebLayout::PIXEL_INTERLEAVED);
}

TEST(ZebIntResampleOpT, OutputInfoRefusesWhatItCannotProduce) {
    RefImage<unsigned char> bytes(4, 3, 1);
    RefImage<float> floats(4, 3, 1);
    using Op8 = ZebIntResampleOpT<unsigned char>;
    using Op16 = ZebIntResampleOpT<short int>;
    struct Case {
        const char* name;
        VxcSmartPtr<ZebImageOp> op;
        int32_t code; // 0: valid
        const char* text;
        int32_t line;
    };
    const Case cases[] = {
        {"16-bit op on bytes",
         new Op16(callerImage(bytes), 8, 6, ZebResamplingType::BILINEAR, 0, 1), 603,
         "Input datatype does not match templated datatype", 1270},
        {"bicubic with min above max",
         new Op8(callerImage(bytes), 8, 6, ZebResamplingType::BICUBIC, 200, 100), 13,
         "Min value can not be greater than Max value when using BICUBIC resampling", 1278},
        {"bilinear accepts any range",
         new Op8(callerImage(bytes), 8, 6, ZebResamplingType::BILINEAR, 200, 100), 0, "", 0},
        {"zero output width", new Op8(callerImage(bytes), 0, 6, ZebResamplingType::BICUBIC, 0, 255),
         13, "output width, height, or both cannot be < 1", 0},
        {"zero output height",
         new Op8(callerImage(bytes), 8, 0, ZebResamplingType::NEAREST, 0, 255), 13,
         "output width, height, or both cannot be < 1", 0},
        {"no input image", new Op8(Zeb2DImagePtr(), 8, 6, ZebResamplingType::BILINEAR, 0, 255), 3,
         "The op does not refer to any Zeb2DImage", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZebOpInfo info;
        EXPECT_EQ(c.op->getOutputInfo(info, 0), c.code == 0);
        if (c.code == 0)
            continue;
        EXPECT_EQ(info.status().getCode(), c.code);
        EXPECT_NE(std::string(info.status().getText()).find(c.text), std::string::npos)
            << info.status().getText();
        // The op's own errors name its source file; the input's (3) its own.
        if (c.code != 3) {
            EXPECT_STREQ(info.status().getFile(), "ZebIntResampleOp.cpp");
        }
        if (c.line) {
            EXPECT_EQ(info.status().getLine(), c.line);
        }
    }
}

// The float instance describes its output but is never valid, and refuses to
// compute.
TEST(ZebIntResampleOpT, TheFloatInstanceRefusesToRun) {
    RefImage<float> in(4, 4, 1);
    VxcSmartPtr<ZebIntResampleOpT<float>> op(new ZebIntResampleOpT<float>(
        callerImage(in), 8, 8, ZebResamplingType::BILINEAR, 0.0f, 1.0f));
    ZebOpInfo info;
    EXPECT_FALSE(op->getOutputInfo(info, 0));
    EXPECT_EQ(info.status().getCode(), 0);
    ZebRectBufferPtr out(new ZebRectBuffer(ZebPixelRect(0, 0, 8, 8), 1,
                                           ZebLayout::PIXEL_INTERLEAVED, ZebDataType::FLOAT));
    try {
        op->process(out, 0);
        FAIL() << "no error";
    } catch (const ZebError& e) {
        EXPECT_EQ(e.getCode(), 603);
        EXPECT_EQ(e.getLine(), 200);
        EXPECT_STREQ(e.getFile(), "ZebIntResampleOp.cpp");
        EXPECT_NE(std::string(e.getText())
                      .find("ZebIntResampleOpT<> cannot be used on pixel data of a non-integer "
                            "type.  Use ZebResampleOpT<> instead."),
                  std::string::npos)
            << e.getText();
    }
}

// Serves one tile that shows a caller's bitmap from row `rowsAhead` on, as
// the memory source's tiles show the caller's memory: the rows in front of
// the image's are the caller's too, and nothing but the tile holds them.
class CallerViewOp : public ZebImageOp {
public:
    CallerViewOp(std::vector<unsigned char>& memory, int32_t rowsAhead, int32_t width,
                 int32_t height, int32_t bands, ZebLayout layout)
        : m_memory(memory), m_rowsAhead(rowsAhead), m_width(width), m_height(height),
          m_bands(bands), m_layout(layout),
          m_org(new ZebSimpleDataOrg(width, height, ZebDataType::UCHAR, bands, layout)) {}

    bool outputInfo(ZebOpInfo& info, int32_t) override {
        info.setWidth(m_width);
        info.setHeight(m_height);
        info.setDataOrg(m_org);
        return true;
    }
    void process(const ZebRectBufferPtr& tile, int32_t) override {
        ZebRectBufferPtr bitmap(new ZebRectBuffer(m_width, m_rowsAhead + m_height, m_bands,
                                                  m_layout, ZebDataType::UCHAR, m_memory.data(),
                                                  false));
        ZebRectBufferPtr view = bitmap->subBuffer(ZebPixelRect(0, m_rowsAhead, m_width, m_height));
        tile->takeBufferFrom(*view);
    }

private:
    std::vector<unsigned char>& m_memory;
    int32_t m_rowsAhead, m_width, m_height, m_bands;
    ZebLayout m_layout;
    ZebDataOrgPtr m_org;
};

// The fetched input owns its memory, even where the input is one computed
// tile of the fetch's own size and layout whose pixels lie at the fetch's own
// byte offset and that nothing else holds: the scratch row written during
// process never lands in the tile's memory (here the caller's rows in front
// of the image), and the tile keeps its pixels.
TEST_F(ZebIntResampleOpTTest, TheInputIsUnchangedAfterProcess) {
    struct Case {
        const char* name;
        int32_t bands;
        ZebLayout layout; // the fetch's
        // Rows of 16 pixels as long as the fetch's scratch row and its 16
        // bytes: 16 * 4 + 16 bytes (fixed point), 16 * 8 + 16 (MMX).
        int32_t rowsAhead;
        int32_t type;
        int32_t outWidth, outHeight; // whose fetch is the whole 16 x 8 input
        bool mmx;
    };
    const Case cases[] = {
        {"fixed point, BILINEAR", 1, ZebLayout::LINE_INTERLEAVED, 5, 1, 8, 4, false},
        {"fixed point, BICUBIC", 1, ZebLayout::LINE_INTERLEAVED, 5, 2, 4, 2, false},
        {"MMX, BILINEAR", 3, ZebLayout::PIXEL_INTERLEAVED, 3, 1, 8, 4, true},
        {"MMX, BICUBIC", 3, ZebLayout::PIXEL_INTERLEAVED, 3, 2, 4, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RefImage<unsigned char> pixels = randomImage<unsigned char>(16, 8, c.bands, 7);
        std::vector<unsigned char> memory(static_cast<size_t>(c.rowsAhead) * 16 * c.bands, 0x5A);
        memory.insert(memory.end(), pixels.pixels.begin(), pixels.pixels.end());
        memory.resize(memory.size() + 256, 0); // what a kernel may read past the pixels
        const std::vector<unsigned char> original = memory;

        ZebImageOpPtr source(new CallerViewOp(memory, c.rowsAhead, 16, 8, c.bands, c.layout));
        Zeb2DImagePtr image(new Zeb2DImage(ZebTileId(0, 0, 16, 8), source, nullptr));
        // Computed before the fetch, as a tile another output tile read.
        ZebTilePtr tile = image->getTile(0, 0);
        ASSERT_EQ(tile->byteOffset(), 16 * (c.mmx ? 8 : 4) + 16);
        const auto type = static_cast<ZebResamplingType::Enum>(c.type);
        const bool bilinear = type == ZebResamplingType::BILINEAR;
        ZebImageOpPtr op;
        RefImage<unsigned char> expected;
        if (c.mmx) {
            op = new ZebResampleOpU8P3Mmx(image, c.outWidth, c.outHeight, type, 0, 255);
            expected = bilinear ? ResampleReference::mmxBilinear(pixels, c.outWidth, c.outHeight)
                                : ResampleReference::mmxBicubic(pixels, c.outWidth, c.outHeight);
        } else {
            op = new ZebIntResampleOpT<unsigned char>(image, c.outWidth, c.outHeight, type, 0, 255);
            expected =
                bilinear ? ResampleReference::fixedBilinear(pixels, c.outWidth, c.outHeight, 0, 255)
                         : ResampleReference::fixedBicubic(pixels, c.outWidth, c.outHeight, 0, 255);
        }
        expectOutput(*op, expected, kTilings[0], c.layout);
        EXPECT_EQ(memory, original);
        EXPECT_TRUE(tile->testFlags(ZebRenderedItem::COMPUTED));
        EXPECT_EQ(tile->bufferStart(), memory.data());
    }
}

// Random 16-bit rows of every width from 1 to 33, enlarged, reduced a little
// and reduced by 2 and 4 or more, in a range that the data meet and in one
// they lie far outside (wrapped sums): the vector rows give the scalar bytes.
TEST_F(ZebIntResampleOpTTest, VectorRowsGiveTheScalarBytes) {
    std::mt19937 random(21);
    const FixedRange<short int> ranges[] = {{"-32768 to 32767", -32768, 32767},
                                            {"0 to 255", 0, 255}};
    for (int32_t width = 1; width <= 33; ++width) {
        RefImage<short int> in(width, 5, 1);
        for (short int& e : in.pixels)
            e = static_cast<short int>(random());
        for (int32_t outWidth : {2 * width + 1, width > 1 ? width - 1 : 3, width / 2 + 1,
                                 width / 5 + 1}) {
            for (auto type : {ZebResamplingType::BILINEAR, ZebResamplingType::BICUBIC}) {
                for (const FixedRange<short int>& range : ranges) {
                    SCOPED_TRACE(testing::Message() << width << " -> " << outWidth << ", type "
                                                    << type << ", range " << range.name);
                    Zeb2DImagePtr image = callerImage(in);
                    auto run = [&](bool vector) {
                        VxcSmartPtr<ZebIntResampleOpT<short int>> op(new ZebIntResampleOpT<short int>(
                            image, outWidth, 7, type, range.low, range.high));
                        const bool available = op->setVectorRowsForTesting(vector);
                        ZebRectBufferPtr out(new ZebRectBuffer(ZebPixelRect(0, 0, outWidth, 7), 1,
                                                               ZebLayout::PIXEL_INTERLEAVED,
                                                               ZebDataType::SHORT));
                        op->process(out, 0);
                        return available ? out : ZebRectBufferPtr();
                    };
                    const ZebRectBufferPtr want = run(false);
                    const ZebRectBufferPtr got = run(true);
                    if (!got)
                        GTEST_SKIP() << "no vector rows on this processor";
                    ASSERT_EQ(std::memcmp(got->data(), want->data(),
                                          static_cast<size_t>(outWidth) * 7 * sizeof(short int)),
                              0);
                }
            }
        }
    }
}

// The vector rows against the scalar ones tile by tile, over every width
// from 1 to 33, enlarged (the one-load horizontal step) and reduced, with
// elements at both ends of the 16-bit range and random ones, in the full
// range and in one the data lie far outside (the low 16 bits of wrapped sums
// are stored).
TEST_F(ZebIntResampleOpTTest, VectorRowsGiveTheScalarBytesTileByTile) {
    std::mt19937 random(43);
    const FixedRange<short int> ranges[] = {{"-32768 to 32767", -32768, 32767},
                                            {"0 to 255", 0, 255}};
    const Tiling tilings[] = {kTilings[0], kTilings[2], {"9x4", 9, 4}};
    for (int32_t width = 1; width <= 33; ++width) {
        for (bool ends : {false, true}) {
            RefImage<short int> in(width, 6, 1);
            for (short int& e : in.pixels)
                e = ends ? ((random() & 1) ? short{32767} : short{-32768})
                         : static_cast<short int>(random());
            for (int32_t outWidth : {2 * width + 1, 2 * width, width / 2 + 1}) {
                for (auto type : {ZebResamplingType::BILINEAR, ZebResamplingType::BICUBIC}) {
                    for (const FixedRange<short int>& range : ranges) {
                        Zeb2DImagePtr image = callerImage(in, ZebLayout::PIXEL_INTERLEAVED, 4, 4);
                        VxcSmartPtr<ZebIntResampleOpT<short int>> scalar(
                            new ZebIntResampleOpT<short int>(image, outWidth, 13, type, range.low,
                                                             range.high));
                        VxcSmartPtr<ZebIntResampleOpT<short int>> vector(
                            new ZebIntResampleOpT<short int>(image, outWidth, 13, type, range.low,
                                                             range.high));
                        scalar->setVectorRowsForTesting(false);
                        if (!vector->setVectorRowsForTesting(true))
                            GTEST_SKIP() << "no vector rows on this processor";
                        for (const Tiling& tiling : tilings) {
                            SCOPED_TRACE(testing::Message()
                                         << width << " -> " << outWidth << ", type " << type
                                         << ", range " << range.name << ", tiles " << tiling.name
                                         << (ends ? ", both ends" : ""));
                            const int32_t tw = tiling.tileWidth ? tiling.tileWidth : outWidth;
                            const int32_t th = tiling.tileHeight ? tiling.tileHeight : 13;
                            for (int32_t ty = 0; ty < 13; ty += th) {
                                for (int32_t tx = 0; tx < outWidth; tx += tw) {
                                    auto run = [&](ZebImageOp& op) {
                                        ZebRectBufferPtr out(new ZebRectBuffer(
                                            ZebPixelRect(tx, ty, tw, th), 1,
                                            ZebLayout::PIXEL_INTERLEAVED, ZebDataType::SHORT));
                                        std::memset(out->data(), 0xA5,
                                                    static_cast<size_t>(tw) * th * 2);
                                        op.process(out, 0);
                                        return std::vector<unsigned char>(
                                            out->data(), out->data() + tw * th * 2);
                                    };
                                    ASSERT_EQ(run(*vector), run(*scalar))
                                        << "tile at " << tx << "," << ty;
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}

TEST(ZebIntResampleOpT, VectorRowsAreChosenOnceFromTheProcessor) {
    RefImage<short int> in(4, 4, 1);
    VxcSmartPtr<ZebIntResampleOpT<short int>> op16(new ZebIntResampleOpT<short int>(
        callerImage(in), 8, 8, ZebResamplingType::BILINEAR, 0, 4095));
    EXPECT_EQ(op16->vectorRows(), __builtin_cpu_supports("avx2") != 0);
    RefImage<unsigned char> in8(4, 4, 1);
    VxcSmartPtr<ZebIntResampleOpT<unsigned char>> op8(new ZebIntResampleOpT<unsigned char>(
        callerImage(in8), 8, 8, ZebResamplingType::BILINEAR, 0, 255));
    EXPECT_FALSE(op8->vectorRows());
    EXPECT_FALSE(op8->setVectorRowsForTesting(true));
}

} // namespace
