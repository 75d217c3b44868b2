// The op factory of the "Resample" transform: which op the data, the
// platform flags, the "noopt8" setting and the attributes select.
#include "ZebTransformsTestSupport.h"

#include "ZebErrorExpect.h"

#include "Zeb8bitResampleOp.h"
#include "ZebIntResampleOpT.h"
#include "ZebResampleOpT.h"
#include "ZebResampleOpU8P3Mmx.h"
#include "ZebResampleUserOp.h"

#include "ZebColorSpaceFamily.h"

#include "VxcTypeName.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

namespace {

// Triangle kernel, 1 at 0 and 0 from a distance of 1 on. These tests create ops without rendering,
// so what counts is that a function is set, not the weights it returns.
double tent(double x) {
    return x < 0 ? (x > -1 ? 1 + x : 0) : (x < 1 ? 1 - x : 0);
}

// Selects which of the three pixel types the source image is made of.
enum class Data { U8, S16, F32 };

// One row: the data, the flags and attributes, and the exact class the factory must return. The
// members from noopt8 on have defaults, so a row spells them out only as far as the last one it
// changes.
struct Case {
    const char* name;
    Data data;
    int32_t bands;
    bool mmx;
    ZebResamplingType::Enum type;
    bool integerMath;
    bool sizeChanges;
    // A reference to the type_info that typeid yields; such objects live until the program ends,
    // so keeping a reference in a static table is valid.
    const std::type_info& op;
    const char* noopt8 = "";
    double maximum = 0; // colour-space maximum; 0 keeps the generic space
    bool optimized8bit = true;
    // When true, the tent is set as the interpolation function, which comes before all other
    // choices.
    bool function = false;
    // Turns the "Optimization" flag off; a 3-band 8-bit row then falls from the MMX op to the
    // 8-bit op.
    bool optimizationOff = false;
};

using B = ZebResamplingType;

// The rows imply this order. A function selects the user op. Next, 8-bit data with 3 or 4 bands
// and MMX takes the MMX op, even without integerMath or a size change. The 8-bit op needs
// BILINEAR, integerMath, a size change, optimized8bit and a noopt8 other than exactly "1". The
// integer op needs integerMath, a size change, 8-bit or 16-bit data and a colour maximum below
// 2^20: 1048575 still qualifies, 1048576 does not. What is left goes to ZebResampleOpT.
const Case kCases[] = {
    {"3-band 8-bit, all flags, BICUBIC", Data::U8, 3, true, B::BICUBIC, true, true,
     typeid(ZebResampleOpU8P3Mmx)},
    {"the same without integerMath", Data::U8, 3, true, B::BICUBIC, false, true,
     typeid(ZebResampleOpU8P3Mmx)},
    {"4 bands, NEAREST, no size change", Data::U8, 4, true, B::NEAREST, true, false,
     typeid(ZebResampleOpU8P3Mmx)},
    {"3 bands without Optimization", Data::U8, 3, true, B::BILINEAR, true, true,
     typeid(Zeb8bitResampleOp), "", 0, true, false, true},
    {"2-band 8-bit, all flags, BILINEAR", Data::U8, 2, true, B::BILINEAR, true, true,
     typeid(Zeb8bitResampleOp)},
    {"the same with noopt8 = 1", Data::U8, 2, true, B::BILINEAR, true, true,
     typeid(ZebIntResampleOpT<unsigned char>), "1"},
    {"noopt8 = 1, no size change", Data::U8, 2, true, B::BILINEAR, true, false,
     typeid(ZebResampleOpT<unsigned char>), "1"},
    {"noopt8 other than 1", Data::U8, 2, true, B::BILINEAR, true, true, typeid(Zeb8bitResampleOp),
     "11"},
    {"optimized8bit false", Data::U8, 1, false, B::BILINEAR, true, true,
     typeid(ZebIntResampleOpT<unsigned char>), "", 0, false},
    {"8-bit, no MMX, NEAREST, no size change", Data::U8, 3, false, B::NEAREST, true, false,
     typeid(ZebResampleOpT<unsigned char>)},
    {"8-bit, no MMX, BICUBIC", Data::U8, 3, false, B::BICUBIC, true, true,
     typeid(ZebIntResampleOpT<unsigned char>)},
    {"8-bit, no MMX, BICUBIC, no integerMath", Data::U8, 3, false, B::BICUBIC, false, true,
     typeid(ZebResampleOpT<unsigned char>)},
    {"float with integerMath and a size change", Data::F32, 1, true, B::BILINEAR, true, true,
     typeid(ZebResampleOpT<float>)},
    {"16-bit with integerMath", Data::S16, 1, true, B::BICUBIC, true, true,
     typeid(ZebIntResampleOpT<short int>)},
    {"16-bit without integerMath", Data::S16, 1, true, B::BILINEAR, false, true,
     typeid(ZebResampleOpT<short int>)},
    {"16-bit, maximum 2^20", Data::S16, 1, true, B::BILINEAR, true, true,
     typeid(ZebResampleOpT<short int>), "", 1048576.0},
    {"16-bit, maximum just below 2^20", Data::S16, 1, true, B::BILINEAR, true, true,
     typeid(ZebIntResampleOpT<short int>), "", 1048575.0},
    {"a function on float data", Data::F32, 1, true, B::BILINEAR, true, true,
     typeid(ZebResampleUserOpT<float>), "", 0, true, true},
    {"a function on 3-band 8-bit data", Data::U8, 3, true, B::BICUBIC, true, true,
     typeid(ZebResampleUserOpT<unsigned char>), "", 0, true, true},
    {"a function on 16-bit data", Data::S16, 1, true, B::BICUBIC, true, true,
     typeid(ZebResampleUserOpT<short int>), "", 0, true, true},
};

// Fills the caller's image, so the pixels outlive this call. The 8x6 size must match the "no size
// change" size used in the test below.
template <class T> ZebTransformPtr sourceOf(int32_t bands, RefImage<T>& image) {
    image = RefImage<T>(8, 6, bands);
    return memorySource(image);
}

} // namespace

class ZebResampleOpSelectionTest : public PlatformFlags {};

// Builds one transform per row, lets it set itself up and compares the class of the created op.
// Nothing is rendered.
TEST_F(ZebResampleOpSelectionTest, RulesInOrder) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        setMmx(c.mmx);
        VxcEnv::set(u"noopt8", std::u16string(c.noopt8, c.noopt8 + std::strlen(c.noopt8)));
        // Applied after setMmx, so in this row the flag is off although mmx is true.
        if (c.optimizationOff)
            VxcEnv::set(u"Optimization", u"false");
        // All three images are declared in the loop body and stay alive until the op has been
        // checked; only the one matching the row's data is filled.
        RefImage<unsigned char> u8;
        RefImage<short> s16;
        RefImage<float> f32;
        ZebTransformPtr source = c.data == Data::U8    ? sourceOf(c.bands, u8)
                                 : c.data == Data::S16 ? sourceOf(c.bands, s16)
                                                       : sourceOf(c.bands, f32);
        // A maximum of 0 keeps the source's own space. The minimum is fixed at -32768, the lowest
        // value of the 16-bit data that the rows with a maximum use.
        if (c.maximum != 0)
            ZebSimpleAttribute<ConstVxcSmartPtr<ZebColorSpace>>::find(*source, "colorSpace")
                ->set(ConstVxcSmartPtr<ZebColorSpace>(
                    new ZebGenericColorSpace(c.bands, -32768.0, c.maximum)));
        ZebTransformPtr resample(new ZebResampleOperation(source, 1.0, c.type));
        // The attributes are set before the first status check, so the setup done there already
        // sees them.
        ZebSimpleAttribute<bool>::find(*resample, "integerMath")->set(c.integerMath);
        ZebSimpleAttribute<bool>::find(*resample, "optimized8bit")->set(c.optimized8bit);
        if (c.function) {
            ZebSimpleAttribute<ZebInterpolationFcn>::find(*resample, "interpolationFcn")
                ->set(&tent);
            ZebSimpleAttribute<int>::find(*resample, "interpolationSize")->set(2);
        }
        // 16x9 differs from the 8x6 input on both axes; 8x6 repeats it, which rules out the 8-bit
        // and integer ops.
        const int32_t w = c.sizeChanges ? 16 : 8;
        const int32_t h = c.sizeChanges ? 9 : 6;
        asResample(resample).setSize(ZebValue(w, ZEB_UNIT_PIXEL), ZebValue(h, ZEB_UNIT_PIXEL),
                                     ZebResamplingMode::SCALEXY);
        // Asking for the status runs the setup, which createOp depends on. A failure ends the
        // whole test, not just this row.
        ASSERT_TRUE(resample->isStatusOK()) << resample->getStatusError().getText();
        ZebImageOpPtr op = resample->createOp(ZebTileId(0, 0, w, h), 0);
        ASSERT_TRUE(op);
        // Dereferencing the pointer makes typeid report the dynamic class, so the match is exact:
        // a class derived from the expected one would fail. The readable type name is printed only
        // on failure.
        EXPECT_EQ(typeid(*op), c.op) << vxcTypeName(typeid(*op));
    }
}

// Shows that the flag is read once, in the constructor, and not again when the attribute is read.
TEST_F(ZebResampleOpSelectionTest, IntegerMathFollowsTheIntegerKernelFlagAtConstruction) {
    RefImage<unsigned char> image(4, 4, 1);
    VxcEnv::set(u"IntegerKernel", u"false");
    ZebTransformPtr off(
        new ZebResampleOperation(memorySource(image), 1.0, ZebResamplingType::BILINEAR));
    VxcEnv::set(u"IntegerKernel", u"true");
    ZebTransformPtr on(
        new ZebResampleOperation(memorySource(image), 1.0, ZebResamplingType::BILINEAR));
    // By now the flag is true, and the first transform must still hold the false it was built
    // with.
    EXPECT_FALSE(ZebSimpleAttribute<bool>::find(*off, "integerMath")->get());
    EXPECT_TRUE(ZebSimpleAttribute<bool>::find(*on, "integerMath")->get());
}

// A Resample without the type check, so that its factory sees a type no
// op serves.
class UncheckedResample final : public ZebResampleOperation {
public:
    using ZebResampleOperation::ZebResampleOperation;
    // The qualified call goes straight to the base's setup and skips ZebResampleOperation's own
    // override, which would refuse the input before the factory is reached.
    void setupTransform() override { ZebResampleOperationBase::setupTransform(); }
};

// Tries unsigned 16-bit data with and without a kernel function and integerMath. All four
// combinations must end in the same error, so no branch of the factory may accept the type.
TEST_F(ZebResampleOpSelectionTest, UnsupportedOutputTypesRaise118) {
    for (bool function : {false, true}) {
        for (bool integerMath : {false, true}) {
            SCOPED_TRACE(std::string(function ? "function" : "built-in") +
                         (integerMath ? ", integerMath" : ""));
            ZebTransformPtr source(
                new SpaceSource(VxcSmartPtr<ZebXyCoordSpace>(new ZebXyCoordSpace(8, 8)),
                                ZebDataType::of<uint16_t>()));
            // A factor of 2.0 turns the 8x8 input into 16x16 output, which is the tile requested
            // below.
            ZebTransformPtr resample(
                new UncheckedResample(source, 2.0, ZebResamplingType::NEAREST));
            ZebSimpleAttribute<bool>::find(*resample, "integerMath")->set(integerMath);
            if (function)
                ZebSimpleAttribute<ZebInterpolationFcn>::find(*resample, "interpolationFcn")
                    ->set(&tent);
            // The setup has to succeed here; otherwise the error below would not come from the
            // factory.
            ASSERT_TRUE(resample->isStatusOK()) << resample->getStatusError().getText();
            // The message ends with the name of the derived class, so it is taken from the
            // object's actual type.
            EXPECT_ZEB_ERROR(resample->createOp(ZebTileId(0, 0, 16, 16), 0), 118,
                             "The data type unsigned short is not a supported data type in "
                             "UncheckedResample");
        }
    }
    // The checked transform refuses such an input at setup.
    ZebTransformPtr source(new SpaceSource(VxcSmartPtr<ZebXyCoordSpace>(new ZebXyCoordSpace(8, 8)),
                                           ZebDataType::of<uint16_t>()));
    // Same input and factor as above, but with the regular class: the failure moves from createOp,
    // with code 118, to the setup, with code 603.
    ZebTransformPtr resample(new ZebResampleOperation(source, 2.0, ZebResamplingType::NEAREST));
    EXPECT_FALSE(resample->isStatusOK());
    EXPECT_EQ(resample->getStatusError().getCode(), 603);
}
