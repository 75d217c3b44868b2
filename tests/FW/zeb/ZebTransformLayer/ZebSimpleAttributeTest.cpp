/*
 * Exercises a typed attribute through set, assign and read, and through the text form it writes.
 * An accepted change gives the attribute a higher stamp, so several tests save the stamp
 * beforehand and compare it afterwards to tell whether a change was noted. The value type decides
 * the details: a ZebValue converts units, a function refuses text other than zero, a color space
 * is held by counted pointer, and a wide string may not contain the character that ends it. Small
 * helpers build an attribute and return its written form.
 */
#include "ZebSimpleAttribute.h"

#include "ZebColorSpaceFamily.h"
#include "ZebErrorExpect.h"
#include "ZebTransformTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>

namespace {

// T is deduced from the value, so 4 makes an int attribute and 1.5 a double one; it must be
// spelled out where the argument has another type, as with a literal for std::u16string.
template <class T>
VxcSmartPtr<ZebSimpleAttribute<T>> make(const std::string& name, const T& value) {
    return VxcSmartPtr<ZebSimpleAttribute<T>>(new ZebSimpleAttribute<T>(name, value));
}

template <class T> std::string written(const ZebSimpleAttribute<T>& attribute) {
    std::ostringstream out;
    attribute.write(out);
    return out.str();
}

double twice(double x) {
    return 2 * x;
}

TEST(ZebSimpleAttributeTest, AssignTakesOnlyTheSameValueType) {
    auto integer = make("i", 4);
    auto real = make("d", 1.5);
    auto otherInteger = make("j", 9);
    const uint32_t stamp = real->stamp();

    EXPECT_FALSE(real->assign(*integer));
    EXPECT_EQ(real->get(), 1.5);
    EXPECT_EQ(real->stamp(), stamp);

    EXPECT_TRUE(integer->assign(*otherInteger));
    EXPECT_EQ(integer->get(), 9);
    // The receiver draws a new stamp instead of copying the source's, so it ends up above it.
    EXPECT_GT(integer->stamp(), otherInteger->stamp());
}

TEST(ZebSimpleAttributeTest, TextFormsOfNumbersAndBooleans) {
    EXPECT_EQ(written(*make("i", -12)), "-12");
    EXPECT_EQ(written(*make("d", 0.1234567)), "0.123457");
    EXPECT_EQ(written(*make("d", 1e20)), "1e+20");
    EXPECT_EQ(written(*make("b", true)), "1");

    auto flag = make("b", true);
    const uint32_t stamp = flag->stamp();
    std::istringstream in("0");
    flag->read(in);
    EXPECT_FALSE(flag->get());
    EXPECT_GT(flag->stamp(), stamp);
}

// A number that cannot be parsed leaves the stream failed and raises nothing, yet the stamp rises;
// the stream's state is what tells the caller that 2.5 is still the old value.
TEST(ZebSimpleAttributeTest, FailedReadKeepsTheValueAndStillNotifies) {
    auto real = make("d", 2.5);
    const uint32_t stamp = real->stamp();
    std::istringstream in("abc");
    real->read(in);
    EXPECT_TRUE(in.fail());
    EXPECT_EQ(real->get(), 2.5);
    EXPECT_GT(real->stamp(), stamp);
}

// set converts into the unit already held, so 2 cm become 20 mm, while read replaces the unit too.
// Seconds cannot be converted to a length and are refused.
TEST(ZebSimpleAttributeTest, ValueKeepsItsUnitOnSetAndTakesTheReadOne) {
    auto length = make("length", ZebValue(10.0, ZEB_UNIT_MILLIMETER));
    length->set(ZebValue(2.0, ZEB_UNIT_CENTIMETER));
    EXPECT_DOUBLE_EQ(length->get().value(), 20.0);
    EXPECT_EQ(length->get().unit(), ZEB_UNIT_MILLIMETER);

    std::istringstream in("2 centimeters");
    length->read(in);
    EXPECT_DOUBLE_EQ(length->get().value(), 2.0);
    EXPECT_EQ(length->get().unit(), ZEB_UNIT_CENTIMETER);

    EXPECT_THROW(length->set(ZebValue(1.0, ZEB_UNIT_SECOND)), ZebError);
    EXPECT_EQ(length->get().unit(), ZEB_UNIT_CENTIMETER);
}

TEST(ZebSimpleAttributeTest, ValueWritesSingularForOneAndPluralOtherwise) {
    EXPECT_EQ(written(*make("w", ZebValue(1.0, ZEB_UNIT_INCH))), "1 inch");
    EXPECT_EQ(written(*make("w", ZebValue(2.5, ZEB_UNIT_INCH))), "2.5 inches");
}

TEST(ZebSimpleAttributeTest, FunctionIsNeverReadFromText) {
    auto function = make<ZebInterpolationFcn>("interpolationFcn", &twice);
    EXPECT_EQ(written(*function), std::to_string(reinterpret_cast<uintptr_t>(&twice)));

    const std::string address = written(*function);
    std::istringstream refused(address);
    // Even the exact text that write produced is refused; "0", the null pointer, is accepted
    // below.
    EXPECT_ZEB_ERROR(function->read(refused), 13,
                     "Attribute interpolationFcn holds a function and cannot be read from text");
    EXPECT_EQ(function->get(), &twice);

    std::istringstream zero("0");
    function->read(zero);
    EXPECT_EQ(function->get(), nullptr);
    EXPECT_EQ(written(*function), "0");
}

TEST(ZebSimpleAttributeTest, ColorSpaceSwapsTheCountedPointerAndReadsNull) {
    ZebConstColorSpacePtr rgb(new ZebRGBColorSpace());
    ZebConstColorSpacePtr lum(new ZebLumColorSpace());
    auto space = make("colorSpace", rgb);
    EXPECT_EQ(written(*space), "ZebRGBColorSpace[b=3, min=0, max=255]");
    // One reference is the local pointer's, the other the attribute's; set must drop the latter,
    // which brings the count back to 1.
    EXPECT_EQ(rgb->referenceCountValue(), 2);

    space->set(lum);
    EXPECT_EQ(rgb->referenceCountValue(), 1);
    EXPECT_EQ(space->get(), lum);

    std::istringstream in("ZebRGBAColorSpace[b=4, min=0, max=1]");
    space->read(in);
    ASSERT_TRUE(space->get());
    EXPECT_EQ(space->get()->className(), "ZebRGBAColorSpace");
    EXPECT_EQ(space->get()->maxValue(), 1.0);

    std::istringstream none("NULL");
    space->read(none);
    EXPECT_FALSE(space->get());
    EXPECT_EQ(written(*space), "NULL");
}

TEST(ZebSimpleAttributeTest, ColorSpaceWithBandsOutOfRangeLeavesTheValue) {
    ZebConstColorSpacePtr rgb(new ZebRGBColorSpace());
    auto space = make("colorSpace", rgb);
    const uint32_t stamp = space->stamp();
    std::istringstream in("ZebRGBColorSpace[b=-1, min=0, max=255]");
    // Unlike an unreadable number, this raises before anything is stored, so the stamp stays as
    // well.
    EXPECT_ZEB_ERROR(space->read(in), 13, "-1 bands");
    EXPECT_TRUE(in.fail());
    EXPECT_EQ(space->get(), rgb);
    EXPECT_EQ(space->stamp(), stamp);
}

TEST(ZebSimpleAttributeTest, WideStringWithASemicolonIsNotWritten) {
    struct Case {
        const char16_t* value;
        const char* text; // null when refused
    };
    const Case cases[] = {
        {u"film.raw", "film.raw"},
        {u"C:\\films\\\u00e9t\u00e9.raw", "C:\\films\\\xc3\xa9t\xc3\xa9.raw"},
        {u"", ""},
        {u"a;b.raw", nullptr},
        {u";", nullptr},
        {u"end;", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "refused");
        auto name = make<std::u16string>("output file", c.value);
        std::ostringstream out;
        if (!c.text) {
            // The refusal comes before the first character goes out, so a stream being written is
            // not left with half a value.
            EXPECT_ZEB_ERROR(name->write(out), 13, "output file");
            EXPECT_EQ(out.str(), "");
            continue;
        }
        name->write(out);
        EXPECT_EQ(out.str(), c.text);
        // Read back as the text form has it: a blank, then the ";".
        std::istringstream in(out.str() + " ;");
        // Starting from "old" shows that an empty text is read as an empty string and not skipped.
        auto back = make<std::u16string>("back", u"old");
        back->read(in);
        EXPECT_EQ(back->get(), c.value);
    }
}

TEST(ZebSimpleAttributeTest, LockedAttributeRefusesEveryChangeWithItsName) {
    auto count = make("frozen count", 3);
    count->setLockedForTesting(true);
    const uint32_t stamp = count->stamp();
    std::istringstream in("5");
    EXPECT_ZEB_ERROR(count->set(4), 21, "\nfrozen count");
    EXPECT_ZEB_ERROR(count->read(in), 21, "\nfrozen count");
    // Asking for mutable access counts as a change, since the holder could write through it later.
    EXPECT_ZEB_ERROR(count->getMutable(), 21, "\nfrozen count");
    EXPECT_EQ(count->get(), 3);
    EXPECT_EQ(count->stamp(), stamp);
}

TEST(ZebSimpleAttributeTest, FactoryRegistersTheOwnersChangeHandler) {
    ZebTestTransformPtr t(new ZebTestTransform("T"));
    auto flag = ZebSimpleAttribute<bool>::create("flag", false, t.get());
    ASSERT_TRUE(t->isStatusOK());
    flag->set(true);
    // The owner learns of the change through the handler that create registered; nothing is called
    // on the owner itself in between.
    EXPECT_FALSE(t->isUpToDate());
    EXPECT_ZEB_ERROR(ZebSimpleAttribute<bool>::create("x", false, nullptr), 4, "NULL owner");
}

} // namespace
