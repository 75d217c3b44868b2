/*
 * Checks a resampler that weights pixels with functions supplied by the caller, one for each
 * direction with its own number of taps. Byte, short and float ops are compared with
 * ResampleReference whole and in tiles, and small worked examples pin down rounding, limits and
 * NaN. Another test lets four threads share one op. The last two cover the input rectangle needed
 * for an output rectangle and the refused arguments, which an op reports through a status and the
 * static inputRect by throwing.
 */
#include "ZebResampleUserOp.h"

#include "ResampleReference.h"
#include "ResampleTestSupport.h"

#include "ZebError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace {

class ZebResampleUserOpTest : public SmallTiles {};

// With two taps this is bilinear interpolation: a position t past a pixel gives the weights 1 - t
// and t, which add up to 1.
double tent(double t) {
    return std::fabs(t) < 1 ? 1 - std::fabs(t) : 0;
}
// The interval is open at one end, so of samples spaced one apart exactly one gets the weight 1,
// even when two lie half a pixel away.
double box(double t) {
    return t >= -0.5 && t < 0.5 ? 1 : 0;
}
double one(double) {
    return 1;
}
double zero(double) {
    return 0;
}
double notANumber(double) {
    return std::numeric_limits<double>::quiet_NaN();
}
// Catmull-Rom: weights (0, 1, 0, 0) at distance 0.
double cubic(double t) {
    // Distances 0.5 and 1.5 give 0.5625 and -0.0625, so the four taps halfway between two pixels
    // add up to 1.
    const double a = std::fabs(t);
    if (a < 1)
        return (1.5 * a - 2.5) * a * a + 1;
    if (a < 2)
        return ((-0.5 * a + 2.5) * a - 4) * a + 2;
    return 0;
}
// A wide, uneven kernel whose weights sum to more than one.
double bright(double t) {
    // The weights at distances 0, 1 and 2 are about 0.6, 0.43 and 0.16. Five taps centred on a
    // pixel therefore add up to about 1.78, which drives bright areas into the upper limit.
    return std::exp(-t * t / 3) * 0.6;
}

struct Kernel {
    const char* name;
    double (*x)(double);
    int32_t xTaps;
    double (*y)(double);
    int32_t yTaps;
};

// Unequal pairs catch a mix-up of the two directions, and odd tap counts centre on the nearest
// pixel. ThreadsShareOneOp takes entry 1 by its index, so the order matters.
const Kernel kKernels[] = {
    {"tent 2x2", tent, 2, tent, 2},
    {"cubic 4x4", cubic, 4, cubic, 4},
    {"box 1 x tent 2", box, 1, tent, 2},
    {"bright 5 x cubic 3", bright, 5, cubic, 3},
    {"cubic 4 x bright 6", cubic, 4, bright, 6},
};

template <class T> struct Limits {
    T low, high;
};
// The general template has no body, so an element type without its own limits fails to link
// instead of running with made-up ones.
template <class T> Limits<T> limitsOf();
// These limits are narrower than the byte range, so clamping to the caller's values can be told
// from plain saturation at 0 and 255.
template <> Limits<unsigned char> limitsOf() {
    return {10, 240};
}
template <> Limits<short int> limitsOf() {
    return {-32768, 32767};
}
template <> Limits<float> limitsOf() {
    return {-500.0f, 800.0f};
}

template <class T>
VxcSmartPtr<ZebResampleUserOpT<T>> userOp(const Zeb2DImagePtr& image, int32_t w, int32_t h,
                                          const Kernel& k, T low, T high) {
    return VxcSmartPtr<ZebResampleUserOpT<T>>(
        new ZebResampleUserOpT<T>(image, w, h, k.x, k.xTaps, k.y, k.yTaps, low, high));
}

template <class T> class ZebResampleUserOpTyped : public SmallTiles {};
using ElementTypes = testing::Types<unsigned char, short int, float>;
TYPED_TEST_SUITE(ZebResampleUserOpTyped, ElementTypes);

TYPED_TEST(ZebResampleUserOpTyped, MatchesTheReferenceWholeAndTileByTile) {
    using T = TypeParam;
    const Limits<T> limits = limitsOf<T>();
    uint32_t seed = 700;
    for (const SizeCase& c : kSizeCases) {
        RefImage<T> in = randomImage<T>(c.inWidth, c.inHeight, c.bands, seed++);
        for (const Kernel& k : kKernels) {
            // No pass-through: equal sizes run the kernel too.
            const RefImage<T> expected = ResampleReference::userResample(
                in, c.outWidth, c.outHeight, k.x, k.xTaps, k.y, k.yTaps, limits.low, limits.high);
            for (const Tiling& tiling : kTilings) {
                SCOPED_TRACE(std::string(c.name) + ", " + k.name + ", tiles " + tiling.name);
                auto op = userOp<T>(callerImage(in, c.layout, c.tileWidth, c.tileHeight),
                                    c.outWidth, c.outHeight, k, limits.low, limits.high);
                ZebOpInfo info;
                ASSERT_TRUE(op->getOutputInfo(info, 0)) << info.status().getText();
                expectOutput(*op, expected, tiling, c.layout);
            }
        }
    }
}

TEST_F(ZebResampleUserOpTest, WorkedExamples) {
    RefImage<unsigned char> row = rowImage<unsigned char>({0, 255});
    RefImage<unsigned char> ramp(4, 3, 1);
    for (int32_t i = 0; i < 12; ++i)
        ramp.pixels[static_cast<size_t>(i)] = static_cast<unsigned char>(20 * i + 5);
    struct Case {
        const char* name;
        RefImage<unsigned char>* in;
        int32_t outWidth, outHeight;
        Kernel kernel;
        unsigned char low, high;
        std::vector<unsigned char> expected;
    };
    // Tent doubling samples x = -0.25, 0.25, 0.75 and 1.25: the ends replicate the border pixel,
    // and the middle gives 63.75 and 191.25, rounded to 64 and 191. Weights of zero or NaN still
    // have to give a defined pixel, the lower limit.
    const Case cases[] = {
        {"tent doubles 0, 255", &row, 4, 1, {"", tent, 2, tent, 2}, 0, 255, {0, 64, 191, 255}},
        {"constant 0 is raised to the minimum", &row, 3, 1, {"", zero, 2, zero, 2}, 7, 255,
         {7, 7, 7}},
        {"NaN gives the minimum", &row, 3, 1, {"", notANumber, 3, tent, 2}, 9, 200, {9, 9, 9}},
        // 2 into 1 column: x = 0.5, halfway; one tap takes the right pixel.
        {"one tap of 1 is nearest, halves going right", &row, 1, 1, {"", one, 1, one, 1}, 0, 255,
         {255}},
        {"cubic at equal size is the input", &ramp, 4, 3, {"", cubic, 4, cubic, 4}, 0, 255,
         std::vector<unsigned char>(ramp.pixels)},
        // Three taps of 1 across: 5 + 5 + 25 = 35, ..., 45 + 65 + 65 = 175, and
        // every later row above 200.
        {"weights summing above one brighten up to the maximum", &ramp, 4, 3,
         {"", one, 3, one, 1}, 0, 200, {35, 75, 135, 175, 200, 200, 200, 200, 200, 200, 200, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto op = userOp<unsigned char>(callerImage(*c.in), c.outWidth, c.outHeight, c.kernel,
                                        c.low, c.high);
        RefImage<unsigned char> expected(c.outWidth, c.outHeight, 1);
        expected.pixels = c.expected;
        expectOutput(*op, expected, kTilings[0], ZebLayout::PIXEL_INTERLEAVED);
    }
}

// Several threads process one op: the first builds the tables under the
// lock, each computes its own vertical weights.
TEST_F(ZebResampleUserOpTest, ThreadsShareOneOp) {
    RefImage<short int> in = randomImage<short int>(19, 13, 3, 9);
    Zeb2DImagePtr image = callerImage(in, ZebLayout::PIXEL_INTERLEAVED, 4, 4);
    // The tiled image has no lock of its own: its tiles are computed and held
    // before the threads read them.
    std::vector<ZebTilePtr> held;
    // 19 columns and 13 rows in tiles of 4 make 5 by 4 tiles, so the loops hold the whole image.
    for (int32_t x = 0; x < 5; ++x)
        for (int32_t y = 0; y < 4; ++y)
            held.push_back(image->getTile(x, y));
    const Kernel& k = kKernels[1];
    auto op = userOp<short int>(image, 31, 8, k, -32768, 32767);
    // The element type is spelled out because the limits are int literals, which would clash with
    // short when T is deduced.
    const RefImage<short int> expected = ResampleReference::userResample<short int>(
        in, 31, 8, k.x, k.xTaps, k.y, k.yTaps, -32768, 32767);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&] { expectOutput(*op, expected, kTilings[2], ZebLayout::PIXEL_INTERLEAVED); });
    // The threads use op and expected by reference, so they must all be joined before these locals
    // and the held tiles go away.
    for (std::thread& t : threads)
        t.join();
}

TEST(ZebResampleUserOp, InputRect) {
    struct Case {
        const char* name;
        int32_t inWidth, inHeight, outWidth, outHeight, taps;
        ZebPixelRect rect, expected;
    };
    const Case cases[] = {
        // 2 -> 4 columns with 2 taps: X = -1, 0, 0, 1, taps X and X + 1; one
        // row of one takes rows 0 and 1.
        {"tent, whole row", 2, 1, 4, 1, 2, ZebPixelRect(0, 0, 4, 1), ZebPixelRect(-1, 0, 4, 2)},
        // 2 -> 1: x = 0.5, halfway, goes right.
        {"one tap, nearest", 2, 2, 1, 1, 1, ZebPixelRect(0, 0, 1, 1), ZebPixelRect(1, 1, 1, 1)},
        // 8 -> 4: x_1 = 2.5, taps 1 ... 4.
        {"four taps", 8, 8, 4, 4, 4, ZebPixelRect(1, 1, 1, 1), ZebPixelRect(1, 1, 4, 4)},
        // 3 taps around the nearest pixel: x_0 = 0 of 4 -> 4, taps -1 ... 1.
        {"three taps at the corner", 4, 4, 4, 4, 3, ZebPixelRect(0, 0, 2, 1),
         ZebPixelRect(-1, -1, 4, 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The result is not cut to the image. Two columns and one row with three taps need columns
        // -1 to 2 and rows -1 to 1, hence the corner at -1 and the size 4 by 3.
        EXPECT_EQ(ZebResampleUserOp::inputRect(c.inWidth, c.inHeight, c.outWidth, c.outHeight,
                                               c.taps, c.taps, c.rect),
                  c.expected);
    }
}

// What the op cannot run with is refused before anything is computed.
TEST(ZebResampleUserOp, Errors) {
    RefImage<unsigned char> bytes(4, 3, 1);
    RefImage<float> floats(4, 3, 1);
    struct Case {
        const char* name;
        VxcSmartPtr<ZebImageOp> op;
        int32_t code;
        const char* text;
        bool located; // file and line of the message
    };
    using Op8 = ZebResampleUserOpT<unsigned char>;
    // Apart from the data type case, each entry spoils a single argument and keeps the others
    // valid, so a check of one direction cannot stand in for the other.
    const Case cases[] = {
        {"float input for the 8-bit op", new Op8(callerImage(floats), 8, 6, tent, 2, tent, 2, 0, 255),
         603,
         "Inptut data type does not match expected type in "
         "ZebResampleUserOpT<TYPE>::outputInfo(..)",
         true},
        {"no horizontal function", new Op8(callerImage(bytes), 8, 6, nullptr, 2, tent, 2, 0, 255),
         13, "No interpolation function", false},
        {"no vertical function", new Op8(callerImage(bytes), 8, 6, tent, 2, nullptr, 2, 0, 255), 13,
         "No interpolation function", false},
        {"0 taps", new Op8(callerImage(bytes), 8, 6, tent, 0, tent, 2, 0, 255), 13,
         "Interpolation support must be from 1 to 1024 taps", false},
        {"negative taps", new Op8(callerImage(bytes), 8, 6, tent, 2, tent, -4, 0, 255), 13,
         "Interpolation support must be from 1 to 1024 taps", false},
        {"1025 taps", new Op8(callerImage(bytes), 8, 6, tent, 1025, tent, 2, 0, 255), 13,
         "Interpolation support must be from 1 to 1024 taps", false},
        {"zero output width", new Op8(callerImage(bytes), 0, 6, tent, 2, tent, 2, 0, 255), 13,
         "output width, height, or both cannot be < 1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZebOpInfo info;
        EXPECT_FALSE(c.op->getOutputInfo(info, 0));
        EXPECT_EQ(info.status().getCode(), c.code);
        EXPECT_NE(std::string(info.status().getText()).find(c.text), std::string::npos)
            << info.status().getText();
        EXPECT_STREQ(info.status().getFile(), "ZebResampleUserOp.cpp");
        if (c.located) {
            EXPECT_EQ(info.status().getLine(), 350);
        }
    }
    // The vertical count stays at a valid 2, so the horizontal one alone must cause the exception.
    for (int32_t taps : {0, -1, 1025}) {
        SCOPED_TRACE(taps);
        try {
            ZebResampleUserOp::inputRect(4, 4, 8, 8, taps, 2, ZebPixelRect(0, 0, 8, 8));
            ADD_FAILURE() << "no error";
        } catch (const ZebError& e) {
            EXPECT_EQ(e.getCode(), 13);
            EXPECT_NE(std::string(e.getText()).find("Interpolation support must be from 1 to 1024 taps"),
                      std::string::npos);
        }
    }
    // The largest support is accepted.
    EXPECT_EQ(ZebResampleUserOp::inputRect(4, 4, 8, 8, 1024, 1, ZebPixelRect(0, 0, 1, 1)).width,
              1024);
}

} // namespace
