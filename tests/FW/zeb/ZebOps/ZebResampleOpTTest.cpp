/*
 * Tests the floating-point resampling op as its callers see it: the pixels it produces, the output
 * information it reports, and the requests it refuses. Results are compared exactly with
 * ResampleReference models or with short rows worked out by hand. Further tests call process from
 * two threads on an op whose tables are not built yet, and read an output image whose tiles come
 * from the op.
 */
#include "ZebResampleOpT.h"

#include "ResampleReference.h"
#include "ResampleTestSupport.h"

#include "ZebError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <latch>
#include <limits>
#include <string>
#include <thread>

namespace {

// Input tiles and output rectangles smaller than the layer allows by default.
class ZebResampleOpTTest : public SmallTiles {};

// The BICUBIC clamp range of each element type: inside the data's range, so
// that both limits are met.
template <class T> struct ClampRange;
// The general template has no definition, so an element type without its own range fails to
// compile instead of running with limits that do not suit it. The op and the reference both read
// their limits from here.
template <> struct ClampRange<unsigned char> {
    static constexpr unsigned char low = 16, high = 235;
};
template <> struct ClampRange<short int> { static constexpr short int low = -30000, high = 30000; };
template <> struct ClampRange<float> { static constexpr float low = -900.0f, high = 900.0f; };

template <class T>
RefImage<T> expectedFloat(const RefImage<T>& in, int32_t w, int32_t h, int32_t type) {
    // An unchanged size passes the input through without the BICUBIC clamp: a byte of 250 stays
    // 250 although the upper limit is 235. This test therefore has to come before the choice by
    // type.
    if (w == in.width && h == in.height)
        return in;
    switch (type) {
    case ZebResamplingType::NEAREST:
        return ResampleReference::nearest(in, w, h);
    case ZebResamplingType::BILINEAR:
        return ResampleReference::floatBilinear(in, w, h);
    default:
        return ResampleReference::floatBicubic(in, w, h, ClampRange<T>::low, ClampRange<T>::high);
    }
}

template <class T> class ZebResampleOpTTyped : public SmallTiles {};
using ElementTypes = testing::Types<unsigned char, short int, float>;
// The tests of this suite run once for each listed type; a new type also needs a ClampRange.
TYPED_TEST_SUITE(ZebResampleOpTTyped, ElementTypes);

TYPED_TEST(ZebResampleOpTTyped, MatchesTheReferenceWholeAndTileByTile) {
    using T = TypeParam;
    uint32_t seed = 1;
    // The first lambda gives the expected image and the second builds the op for the same size
    // case and type, so both must use the same limits.
    expectEverySizeCase<T>(
        seed, "",
        [](const RefImage<T>& in, const SizeCase& c, int32_t type) {
            return expectedFloat(in, c.outWidth, c.outHeight, type);
        },
        [](const Zeb2DImagePtr& image, const SizeCase& c, int32_t type) {
            return ZebImageOpPtr(new ZebResampleOpT<T>(image, c.outWidth, c.outHeight,
                                                       static_cast<ZebResamplingType::Enum>(type),
                                                       ClampRange<T>::low, ClampRange<T>::high));
        });
}

// Worked examples of the interpolation and rounding rules, one row or a pair
// of pixels each.
TEST(ZebResampleOpT, WorkedExamples) {
    struct Case {
        const char* name;
        std::vector<short int> input;
        int32_t outWidth;
        ZebResamplingType::Enum type;
        std::vector<short int> expected;
    };
    // Halves round away from zero. Reducing {-2, -3} to one pixel puts it at x = 0.5, giving -2.5
    // and so -3, where floor(v + 0.5) would give -2. In the first case x = -0.25 and x = 1.25 lie
    // beyond the pixel centres, and the replicated edges give exactly 0 and 255.
    const Case cases[] = {
        // x = -0.25, 0.25, 0.75, 1.25; 63.75 rounds to 64, 191.25 to 191
        {"0 and 255 doubled", {0, 255}, 4, ZebResamplingType::BILINEAR, {0, 64, 191, 255}},
        {"2.5 rounds to 3", {2, 3}, 1, ZebResamplingType::BILINEAR, {3}},
        {"-2.5 rounds to -3", {-2, -3}, 1, ZebResamplingType::BILINEAR, {-3}},
        {"0 toward -5 at one half", {0, -5}, 1, ZebResamplingType::BILINEAR, {-3}},
        {"nearest 3 to 2", {10, 20, 30}, 2, ZebResamplingType::NEAREST, {10, 30}},
        {"nearest 2 to 3", {10, 20}, 3, ZebResamplingType::NEAREST, {10, 20, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RefImage<short int> in = rowImage(c.input);
        // The range 0 to 255 must have no effect on BILINEAR and NEAREST: two of the cases expect
        // -3, which a clamp would turn into 0.
        VxcSmartPtr<ZebResampleOpT<short int>> op(
            new ZebResampleOpT<short int>(callerImage(in), c.outWidth, 1, c.type, 0, 255));
        expectOutput(*op, rowImage(c.expected), kTilings[0], ZebLayout::PIXEL_INTERLEAVED);
    }
    // The unsigned 8-bit op gives the same doubled row.
    RefImage<unsigned char> row = rowImage<unsigned char>({0, 255});
    VxcSmartPtr<ZebResampleOpT<unsigned char>> op(new ZebResampleOpT<unsigned char>(
        callerImage(row), 4, 1, ZebResamplingType::BILINEAR, 0, 255));
    expectOutput(*op, rowImage<unsigned char>({0, 64, 191, 255}), kTilings[0],
                 ZebLayout::PIXEL_INTERLEAVED);
}

// Catmull-Rom overshoots a step edge; the op clamps to its range.
TEST(ZebResampleOpT, BicubicOvershootIsClampedToTheRange) {
    RefImage<short int> step(4, 1, 1);
    step.pixels = {0, 0, 255, 255};
    // The free result has the full 16-bit range. At x = 0.75 the last tap has weight -0.0703125 on
    // 255, about -17.9, which rounds to -18; at x = 2.25 the sum is about 272.9, which rounds to
    // 273.
    const RefImage<short int> free =
        ResampleReference::floatBicubic<short int>(step, 8, 1, -32768, 32767);
    // These two checks make sure that the row really goes past both limits. Without them a gentler
    // input would let the test pass with no clamping at all.
    ASSERT_LT(*std::min_element(free.pixels.begin(), free.pixels.end()), 0);
    ASSERT_GT(*std::max_element(free.pixels.begin(), free.pixels.end()), 255);
    RefImage<short int> clamped = free;
    // Clamping after rounding gives the same result as clamping before it, because both limits are
    // whole numbers.
    for (short int& v : clamped.pixels)
        v = std::clamp<short int>(v, 0, 255);
    VxcSmartPtr<ZebResampleOpT<short int>> op(
        new ZebResampleOpT<short int>(callerImage(step), 8, 1, ZebResamplingType::BICUBIC, 0, 255));
    expectOutput(*op, clamped, kTilings[0], ZebLayout::PIXEL_INTERLEAVED);
}

// The op pointer is borrowed and its owner must outlive the case. A line of 0 means that the place
// of the error is not compared.
struct InfoErrorCase {
    const char* name;
    ZebImageOp* op;
    int32_t code; // 0: valid
    const char* text;
    int32_t line;
};

void expectInfo(const InfoErrorCase& c, const char* file) {
    SCOPED_TRACE(c.name);
    ZebOpInfo info;
    // getOutputInfo and isValid must agree on whether the op can run. The status is examined only
    // after a refusal, since a valid case has no error to describe.
    const bool valid = c.op->getOutputInfo(info, 0);
    EXPECT_EQ(valid, c.code == 0);
    EXPECT_EQ(c.op->isValid(0), c.code == 0);
    if (c.code == 0)
        return;
    const VxcError& error = info.status();
    EXPECT_EQ(error.getCode(), c.code);
    EXPECT_NE(std::string(error.getText()).find(c.text), std::string::npos) << error.getText();
    if (c.line) {
        EXPECT_EQ(error.getLine(), c.line);
        EXPECT_STREQ(error.getFile(), file);
    }
}

TEST(ZebResampleOpT, OutputInfoRefusesWhatItCannotProduce) {
    RefImage<unsigned char> bytes(4, 3, 1);
    RefImage<float> floats(4, 3, 1);
    auto bytesIn = [&] { return callerImage(bytes); };
    using Op8 = ZebResampleOpT<unsigned char>;
    using OpF = ZebResampleOpT<float>;
    // The array owns the ops, and the cases below refer to them by position, so a new op in the
    // middle shifts the indices that follow.
    VxcSmartPtr<ZebImageOp> ops[] = {
        new OpF(bytesIn(), 8, 6, ZebResamplingType::BILINEAR, 0, 1),
        new Op8(bytesIn(), 8, 6, ZebResamplingType::BICUBIC, 200, 100),
        new Op8(bytesIn(), 8, 6, ZebResamplingType::BILINEAR, 200, 100),
        new Op8(bytesIn(), 8, 6, ZebResamplingType::NEAREST, 200, 100),
        new Op8(bytesIn(), 0, 6, ZebResamplingType::BILINEAR, 0, 255),
        new Op8(bytesIn(), 8, 0, ZebResamplingType::NEAREST, 0, 255),
        new Op8(Zeb2DImagePtr(), 8, 6, ZebResamplingType::BILINEAR, 0, 255),
        new OpF(callerImage(floats), 8, 6, ZebResamplingType::BICUBIC,
                std::numeric_limits<float>::quiet_NaN(), 0.0f),
    };
    // Several refusals share code 13, so the message is needed to tell them apart. The range is
    // tested for BICUBIC alone, which is why 200 to 100 passes for the other two types. The NaN
    // bound passes even there, because a test for minimum above maximum is false when either side
    // is NaN.
    const InfoErrorCase cases[] = {
        {"float op on bytes", ops[0].get(), 603,
         "input datatype does not match the templated datatype", 467},
        {"bicubic with min above max", ops[1].get(), 13,
         "Min value should not be greater than Max Value when using BICUBIC resampling", 475},
        {"bilinear accepts any range", ops[2].get(), 0, "", 0},
        {"nearest accepts any range", ops[3].get(), 0, "", 0},
        {"zero output width", ops[4].get(), 13, "output width, height, or both cannot be < 1", 482},
        {"zero output height", ops[5].get(), 13, "output width, height, or both cannot be < 1",
         482},
        {"no input image", ops[6].get(), 3, "The op does not refer to any Zeb2DImage", 0},
        {"a NaN bound passes", ops[7].get(), 0, "", 0},
    };
    for (const InfoErrorCase& c : cases)
        expectInfo(c, "ZebResampleOp.cpp");
}

TEST(ZebResampleOpT, OriginIsKeptOnlyWhenTheSizeIsKept) {
    RefImage<short int> in(6, 4, 1);
    ZebImageOpPtr source(
        new CallerBufferOp<short int>(in, ZebLayout::PIXEL_INTERLEAVED, 6, 4, -2, -3));
    Zeb2DImagePtr image(new Zeb2DImage(ZebTileId(0, 0, 6, 4), source, nullptr));
    const ZebPixelRect inputOrigin = image->dataOrg()->tileRect(0, 0);
    // The input's origin has to differ from 0, or a kept origin and a reset one would look the
    // same in the checks below.
    ASSERT_NE(inputOrigin.x, 0);
    struct Case {
        int32_t w, h;
        // Changing one side is enough to lose the origin: 12x4 keeps the height and 6x2 keeps the
        // width, yet both must report 0, 0.
        bool kept;
    } cases[] = {{6, 4, true}, {12, 4, false}, {6, 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        VxcSmartPtr<ZebResampleOpT<short int>> op(
            new ZebResampleOpT<short int>(image, c.w, c.h, ZebResamplingType::BILINEAR, 0, 1));
        ZebOpInfo info;
        ASSERT_TRUE(op->getOutputInfo(info, 0));
        EXPECT_EQ(info.width(), c.w);
        EXPECT_EQ(info.height(), c.h);
        EXPECT_EQ(info.origin().x, c.kept ? inputOrigin.x : 0);
        EXPECT_EQ(info.origin().y, c.kept ? inputOrigin.y : 0);
    }
}

TEST(ZebResampleOpT, ABufferOfAnotherElementTypeIsRefused) {
    RefImage<unsigned char> in(4, 4, 1);
    VxcSmartPtr<ZebResampleOpT<unsigned char>> op(new ZebResampleOpT<unsigned char>(
        callerImage(in), 8, 8, ZebResamplingType::BILINEAR, 0, 255));
    ZebRectBufferPtr floats(new ZebRectBuffer(ZebPixelRect(0, 0, 8, 8), 1,
                                              ZebLayout::PIXEL_INTERLEAVED, ZebDataType::FLOAT));
    try {
        // process is called without asking for the output information first, so it has to compare
        // the buffer's element type itself, before it writes bytes into a buffer of floats.
        op->process(floats, 0);
        FAIL() << "no error";
    } catch (const ZebError& e) {
        EXPECT_EQ(e.getCode(), 119);
    }
}

// Two threads compute the rectangles of fresh ops at once; the first of them
// builds the tables under the lock, the other must see them complete. (The
// input image itself is not locked: its tiles are computed and held first, so
// that the threads only read it.)
TEST_F(ZebResampleOpTTest, TwoThreadsShareALazilyBuiltOp) {
    RefImage<short int> in = randomImage<short int>(13, 17, 3, 99);
    // The references are computed once, outside the loop, since they depend on the type but not on
    // the round.
    const RefImage<short int> bicubic =
        ResampleReference::floatBicubic<short int>(in, 64, 9, -20000, 20000);
    const RefImage<short int> bilinear = ResampleReference::floatBilinear(in, 64, 9);
    // A fresh op in each round gives the threads a new chance to meet during the table build, and
    // the alternating type covers the tables of both filters.
    for (int round = 0; round < 40; ++round) {
        const bool cubic = round % 2 == 0;
        Zeb2DImagePtr image = callerImage(in, ZebLayout::PIXEL_INTERLEAVED, 5, 4);
        image->setHoldAllTiles(true);
        for (Zeb2DImage::TileIterator it(image); !it.done(); it.next())
            it.getTile();
        VxcSmartPtr<ZebResampleOpT<short int>> op(new ZebResampleOpT<short int>(
            image, 64, 9, cubic ? ZebResamplingType::BICUBIC : ZebResamplingType::BILINEAR, -20000,
            20000));
        const RefImage<short int>& expected = cubic ? bicubic : bilinear;
        ZebRectBufferPtr halves[2];
        // Each thread allocates its buffer first and then waits for the other, so that the two
        // process calls begin as close together as possible.
        std::latch start(2);
        auto work = [&](int half) {
            // Each thread assigns its own array element, so the pointers need no lock. The halves
            // cover columns 0 to 31 and 32 to 63 of the 64.
            halves[half] = new ZebRectBuffer(ZebPixelRect(half * 32, 0, 32, 9), 3,
                                             ZebLayout::PIXEL_INTERLEAVED, ZebDataType::SHORT);
            start.arrive_and_wait();
            op->process(halves[half], 0);
        };
        std::thread first(work, 0);
        std::thread second(work, 1);
        // Both joins must come before the comparison, which reads the buffers the threads have
        // filled.
        first.join();
        second.join();
        int mismatches = 0;
        for (int half = 0; half < 2; ++half) {
            const auto* values = reinterpret_cast<const short int*>(halves[half]->data());
            for (int32_t y = 0; y < 9; ++y)
                for (int32_t x = 0; x < 32; ++x)
                    for (int32_t b = 0; b < 3; ++b)
                        mismatches += values[(y * 32 + x) * 3 + b] != expected(half * 32 + x, y, b);
        }
        ASSERT_EQ(mismatches, 0) << "round " << round;
    }
}

// An output image computes its tiles through the op (the op protocol of the
// tiled images), and reading them back gives the reference.
TEST_F(ZebResampleOpTTest, AnOutputImageComputesItsTilesThroughTheOp) {
    // The width grows from 7 to 15 while the height shrinks from 5 to 4, so the image asks the op
    // to enlarge and reduce at once.
    RefImage<float> in = randomImage<float>(7, 5, 3, 5);
    VxcSmartPtr<ZebResampleOpT<float>> op(
        new ZebResampleOpT<float>(callerImage(in, ZebLayout::PIXEL_INTERLEAVED, 3, 2), 15, 4,
                                  ZebResamplingType::BICUBIC, -500.0f, 500.0f));
    Zeb2DImagePtr output(new Zeb2DImage(ZebTileId(0, 0, 15, 4), op, nullptr));
    ZebRectBufferPtr all = output->getData(ZebPixelRect(0, 0, 15, 4), true);
    ASSERT_TRUE(all);
    const RefImage<float> expected =
        ResampleReference::floatBicubic<float>(in, 15, 4, -500.0f, 500.0f);
    // The offsets come from the returned buffer's own data organisation, so the test does not
    // depend on the layout the image chose.
    const auto& org = static_cast<const ZebSimpleDataOrg&>(*all->dataOrg());
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 15; ++x)
            for (int32_t b = 0; b < 3; ++b) {
                float v;
                // The bytes are copied into a float because the buffer is a byte array. The
                // comparison has no tolerance, so the model has to round exactly as the op does.
                std::memcpy(&v, all->data() + org.byteOffset(x, y, b), sizeof v);
                EXPECT_EQ(v, expected(x, y, b)) << x << "," << y << "," << b;
            }
}

} // namespace
