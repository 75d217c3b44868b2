// The graph of the bitmap stretch, MemSource -> Resample -> MemSink, over
// both of its shapes (three 8-bit bands; one 16-bit signed band) and every op
// the factory picks: the sink's buffer must equal the ops' reference model
// byte for byte.
#include "ZebTransformsTestSupport.h"

#include "ResampleTestSupport.h"

#include "ZebColorSpaceFamily.h"

#include "ZebBaseLayerSettings.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Triangle kernel with support from -1 to 1 and a peak of 1 at 0. Two samples one pixel apart get
// weights that add up to 1: a position 0.25 past a sample weighs it by 0.75 and the next one, at
// -0.75, by 0.25. The same pointer goes to the transform and to the model, so both work from
// identical weights.
double tent(double x) {
    return x < 0 ? (x > -1 ? 1 + x : 0) : (x < 1 ? 1 - x : 0);
}

// Input and output size in pixels; the cases run on one pair at a time.
struct Sizes {
    int32_t inW, inH, outW, outH;
};
// The pairs cover enlarging on both axes (37x23 to 80x61), shrinking on both (64x48 to 29x17), and
// an unchanged width of 5 with a height shrunk from 40 to 13, where the two axes scale
// differently.
const Sizes kSizes[] = {{37, 23, 80, 61}, {64, 48, 29, 17}, {5, 40, 5, 13}};

// One row: the settings that steer the op factory, and the reference function that must give the
// same pixels. The name states which op the row aims at, but nothing here checks the op's type,
// only its output.
template <class T> struct Case {
    const char* name;
    bool mmx;
    bool integerMath;
    // Written to the "noopt8" setting for each row, also when empty, so that a "1" from an earlier
    // row does not carry over.
    const char* noopt8;
    // When true, the tent replaces the built-in kernel and the row's type no longer decides the
    // result.
    bool function;
    ZebResamplingType::Enum type;
    // The colour space's range; equal limits keep the generic space.
    double minimum, maximum;
    // Called with the input image and the output width and height; it returns the complete
    // expected image.
    std::function<RefImage<T>(const RefImage<T>&, int32_t, int32_t)> model;
};

namespace R = ResampleReference;
using Type = ZebResamplingType;
using U8 = unsigned char;

// Rows for three 8-bit bands. With mmx on and no kernel function, the MMX models apply whatever
// integerMath says, as the BICUBIC row with integerMath off shows. With mmx off, integerMath
// divides fixed-point from floating-point, and 8-bit BILINEAR needs noopt8 = 1 to reach the
// fixed-point op instead of the dedicated 8-bit one.
const Case<U8> kColourCases[] = {
    {"MMX NEAREST", true, true, "", false, Type::NEAREST, 0, 0,
     [](const RefImage<U8>& in, int32_t w, int32_t h) { return R::nearest(in, w, h); }},
    {"MMX BILINEAR", true, true, "", false, Type::BILINEAR, 0, 0,
     [](const RefImage<U8>& in, int32_t w, int32_t h) { return R::mmxBilinear(in, w, h); }},
    {"MMX BICUBIC", true, false, "", false, Type::BICUBIC, 0, 0,
     [](const RefImage<U8>& in, int32_t w, int32_t h) { return R::mmxBicubic(in, w, h); }},
    {"8-bit BILINEAR", false, true, "", false, Type::BILINEAR, 0, 0,
     [](const RefImage<U8>& in, int32_t w, int32_t h) { return R::eightBit(in, w, h, 3); }},
    {"fixed-point NEAREST", false, true, "", false, Type::NEAREST, 0, 0,
     [](const RefImage<U8>& in, int32_t w, int32_t h) { return R::nearest(in, w, h); }},
    {"fixed-point BILINEAR", false, true, "1", false, Type::BILINEAR, 0, 0,
     [](const RefImage<U8>& in, int32_t w, int32_t h) {
         // The last two arguments are the limits of the result, here the full range of an unsigned
         // char.
         return R::fixedBilinear(in, w, h, 0, 255);
     }},
    {"fixed-point BICUBIC", false, true, "", false, Type::BICUBIC, 0, 0,
     [](const RefImage<U8>& in, int32_t w, int32_t h) {
         return R::fixedBicubic(in, w, h, 0, 255);
     }},
    {"floating-point BILINEAR", false, false, "1", false, Type::BILINEAR, 0, 0,
     [](const RefImage<U8>& in, int32_t w, int32_t h) { return R::floatBilinear(in, w, h); }},
    {"floating-point BICUBIC", false, false, "", false, Type::BICUBIC, 0, 0,
     [](const RefImage<U8>& in, int32_t w, int32_t h) {
         return R::floatBicubic<U8>(in, w, h, 0, 255);
     }},
    {"user kernel", true, true, "", true, Type::BICUBIC, 0, 0,
     [](const RefImage<U8>& in, int32_t w, int32_t h) {
         // The tent and a size of 2 are given once per axis and must agree with the function and
         // size that expectModel sets on the transform. The row's type is BICUBIC, so a transform
         // that ignored the function would give other pixels.
         return R::userResample<U8>(in, w, h, &tent, 2, &tent, 2, 0, 255);
     }},
    // Limits beyond 32 bits saturate before they reach the ops.
    {"floating-point BICUBIC, huge range", false, false, "", false, Type::BICUBIC, -1e10, 1e10,
     [](const RefImage<U8>& in, int32_t w, int32_t h) {
         // The colour space says -1e10 to 1e10, yet the model clamps to 0 and 255, since the
         // output is still 8 bits wide.
         return R::floatBicubic<U8>(in, w, h, 0, 255);
     }},
    {"MMX BICUBIC, huge range", true, true, "", false, Type::BICUBIC, -1e10, 1e10,
     [](const RefImage<U8>& in, int32_t w, int32_t h) { return R::mmxBicubic(in, w, h); }},
};

// Rows for one 16-bit signed band. The mmx flag is on in every row and must make no difference:
// integerMath alone decides between fixed-point and floating-point, and a kernel function
// overrides both. The two NEAREST rows share one model because picking a sample involves no
// rounding of values.
const Case<short> kPackedCases[] = {
    {"fixed-point NEAREST", true, true, "", false, Type::NEAREST, 0, 0,
     [](const RefImage<short>& in, int32_t w, int32_t h) { return R::nearest(in, w, h); }},
    {"fixed-point BILINEAR", true, true, "", false, Type::BILINEAR, 0, 0,
     [](const RefImage<short>& in, int32_t w, int32_t h) {
         return R::fixedBilinear(in, w, h, -32768, 32767);
     }},
    {"fixed-point BICUBIC", true, true, "", false, Type::BICUBIC, 0, 0,
     [](const RefImage<short>& in, int32_t w, int32_t h) {
         return R::fixedBicubic(in, w, h, -32768, 32767);
     }},
    {"floating-point NEAREST", true, false, "", false, Type::NEAREST, 0, 0,
     [](const RefImage<short>& in, int32_t w, int32_t h) { return R::nearest(in, w, h); }},
    {"floating-point BILINEAR", true, false, "", false, Type::BILINEAR, 0, 0,
     [](const RefImage<short>& in, int32_t w, int32_t h) { return R::floatBilinear(in, w, h); }},
    {"floating-point BICUBIC", true, false, "", false, Type::BICUBIC, 0, 0,
     [](const RefImage<short>& in, int32_t w, int32_t h) {
         return R::floatBicubic<short>(in, w, h, -32768, 32767);
     }},
    {"user kernel", true, true, "", true, Type::NEAREST, 0, 0,
     [](const RefImage<short>& in, int32_t w, int32_t h) {
         // Same kernel and size as in the 8-bit row, with the limits of a short. The row's type is
         // NEAREST, so the tent's blending shows only if the function takes precedence.
         return R::userResample<short>(in, w, h, &tent, 2, &tent, 2, -32768, 32767);
     }},
    // Limits beyond the 16-bit range saturate at it instead of wrapping
    // (65535 read as -1 would put the maximum below the minimum).
    {"fixed-point BICUBIC, unsigned range", true, true, "", false, Type::BICUBIC, 0, 65535,
     [](const RefImage<short>& in, int32_t w, int32_t h) {
         // Of the limits 0 and 65535 only the upper one lies outside a short: it becomes 32767,
         // while 0 stays as the lower limit.
         return R::fixedBicubic(in, w, h, 0, 32767);
     }},
    {"floating-point BICUBIC, huge range", true, false, "", false, Type::BICUBIC, -1e10, 1e10,
     [](const RefImage<short>& in, int32_t w, int32_t h) {
         return R::floatBicubic<short>(in, w, h, -32768, 32767);
     }},
};

} // namespace

// Runs the tables above. The base fixture supplies setMmx, which each case calls before its graph
// is built.
class ZebResampleGraphTest : public PlatformFlags {
protected:
    // Builds the bridge's graph over `pixels`, renders it synchronously and
    // compares the sink's buffer with the model.
    template <class T> void expectModel(const Case<T>& c, const Sizes& s, int32_t bands) {
        setMmx(c.mmx);
        // The setting takes UTF-16, so the narrow text is widened one character at a time, which
        // is correct for the plain digits used here.
        VxcEnv::set(u"noopt8", std::u16string(c.noopt8, c.noopt8 + std::strlen(c.noopt8)));
        // The seed depends on the input width (54 for a width of 37), so a run is repeatable and
        // the cases of one size and pixel type share the same input.
        RefImage<T> pixels = randomImage<T>(s.inW, s.inH, bands, 17u + s.inW);
        ZebTransformPtr source = memorySource(pixels);
        // Equal limits, 0 and 0 in most rows, leave the source's colour space alone. Otherwise it
        // is replaced before the resample transform is connected to the source.
        if (c.minimum != c.maximum)
            ZebSimpleAttribute<ConstVxcSmartPtr<ZebColorSpace>>::find(*source, "colorSpace")
                ->set(ConstVxcSmartPtr<ZebColorSpace>(
                    new ZebGenericColorSpace(bands, c.minimum, c.maximum)));
        ZebTransformPtr resample(new ZebResampleOperation(source, 1.0, c.type));
        // SCALEXY takes both sizes as given, without keeping the aspect ratio; the rectangle check
        // after the render relies on that.
        asResample(resample).setSize(ZebValue(s.outW, ZEB_UNIT_PIXEL),
                                     ZebValue(s.outH, ZEB_UNIT_PIXEL), ZebResamplingMode::SCALEXY);
        // The constructor takes its own default for integerMath, so each row sets the value
        // explicitly.
        ZebSimpleAttribute<bool>::find(*resample, "integerMath")->set(c.integerMath);
        if (c.function) {
            // The tent spans two pixels, hence two taps per axis; the function and its size have
            // to be set together.
            ZebSimpleAttribute<ZebInterpolationFcn>::find(*resample, "interpolationFcn")
                ->set(&tent);
            ZebSimpleAttribute<int>::find(*resample, "interpolationSize")->set(2);
        }
        // No buffer is handed in, so the one to compare is fetched from the sink after the render.
        ZebTransformPtr sink(new ZebMemorySinkOperation(resample, ZebRectBufferPtr()));
        asSink(sink).render(ZebDataDescPtr(), zebDefaultRenderContext);
        ZebRectBufferPtr buffer = asSink(sink).getBuffer();
        // A failed ASSERT leaves only this function; the caller goes on with the next case.
        ASSERT_TRUE(buffer);
        ASSERT_EQ(buffer->rect(), ZebPixelRect(0, 0, s.outW, s.outH));
        const RefImage<T> got = pixelsOf<T>(buffer);
        const RefImage<T> want = c.model(pixels, s.outW, s.outH);
        // Must hold before the loop, which indexes both images with one counter.
        ASSERT_EQ(got.pixels.size(), want.pixels.size());
        int mismatches = 0;
        // The short circuit counts only differing elements, and the first five are reported
        // singly: 12 differences give five messages and a final count of 12. The unary plus
        // promotes an unsigned char to int, so that it prints as a number and not as a character.
        for (size_t i = 0; i < got.pixels.size(); ++i)
            if (got.pixels[i] != want.pixels[i] && ++mismatches <= 5)
                ADD_FAILURE() << "element " << i << ": got " << +got.pixels[i] << ", want "
                              << +want.pixels[i];
        EXPECT_EQ(mismatches, 0);
    }

    // Runs every row at every size, which makes 36 graphs for the 12 colour rows and 27 for the 9
    // packed ones. N is deduced from the array, so a new row needs no other change.
    template <class T, size_t N> void expectEveryCase(const Case<T> (&cases)[N], int32_t bands) {
        for (const Sizes& s : kSizes)
            for (const Case<T>& c : cases) {
                // Adds the case and its sizes to failures raised inside expectModel, whose own
                // messages do not say which row was running.
                SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(s.inW) + "x" +
                             std::to_string(s.inH) + " to " + std::to_string(s.outW) + "x" +
                             std::to_string(s.outH));
                expectModel(c, s, bands);
            }
    }
};

TEST_F(ZebResampleGraphTest, ThreeEightBitBandsEqualTheModel) {
    expectEveryCase(kColourCases, 3);
}

TEST_F(ZebResampleGraphTest, OneSixteenBitBandEqualsTheModel) {
    expectEveryCase(kPackedCases, 1);
}

TEST_F(ZebResampleGraphTest, ThreadedRenderFillsTheSameBuffer) {
    // Output tiles below the layer's minimum, so that several workers share
    // many items.
    const int32_t minWidth = ZebBaseLayerSettings::minTileWidth;
    // The four limits are static and outlive this test, so they are saved here and put back after
    // the render.
    const int32_t minHeight = ZebBaseLayerSettings::minTileHeight;
    const int32_t maxWidth = ZebBaseLayerSettings::maxTileWidth;
    const int32_t maxHeight = ZebBaseLayerSettings::maxTileHeight;
    ZebBaseLayerSettings::minTileWidth = ZebBaseLayerSettings::minTileHeight = 1;
    // With tiles of at most 16x16, the 80x61 output needs at least 5 x 4 = 20 of them, more than
    // the four threads requested below.
    ZebBaseLayerSettings::maxTileWidth = ZebBaseLayerSettings::maxTileHeight = 16;
    RefImage<U8> pixels = randomImage<U8>(37, 23, 3, 99);
    ZebTransformPtr resample(
        new ZebResampleOperation(memorySource(pixels), 1.0, ZebResamplingType::BICUBIC));
    asResample(resample).setSize(ZebValue(80, ZEB_UNIT_PIXEL), ZebValue(61, ZEB_UNIT_PIXEL),
                                 ZebResamplingMode::SCALEXY);
    ZebTransformPtr sink(new ZebMemorySinkOperation(resample, ZebRectBufferPtr()));
    // Has to come before render, which uses the threading set on the sink.
    asSink(sink).setThreading(true, 4, 0);
    asSink(sink).render(ZebDataDescPtr(), zebDefaultRenderContext);
    // Restored before the first ASSERT: a failing ASSERT returns at once and would leave the small
    // tiles in force for later tests.
    ZebBaseLayerSettings::minTileWidth = minWidth;
    ZebBaseLayerSettings::minTileHeight = minHeight;
    ZebBaseLayerSettings::maxTileWidth = maxWidth;
    ZebBaseLayerSettings::maxTileHeight = maxHeight;
    ASSERT_TRUE(asSink(sink).getBuffer());
    // The MMX flag is not forced here, so the model follows what the platform reports. The two
    // bicubic variants have separate models, and picking the wrong one could fail a correct
    // render.
    const RefImage<U8> want =
        vxcMmxAvailable() ? R::mmxBicubic(pixels, 80, 61) : R::fixedBicubic(pixels, 80, 61, 0, 255);
    // Compares whole buffers in one boolean, so a failure does not print all 80 x 61 x 3 = 14640
    // elements.
    EXPECT_TRUE(pixelsOf<U8>(asSink(sink).getBuffer()).pixels == want.pixels);
}
