/*
 * Checks how the facet templates read texts, accept values, narrow, print and clone. Values go in
 * through setValues, which parses a list of texts, and come out through values, bound or the
 * printed line. isValid takes an untyped pointer, so a test must pass the address of an object of
 * exactly the facet's value type. Enumerations and bounds treat the fixed flag differently: it
 * stops restrict on a bound but not on an enumeration. The printed line also serves as a snapshot
 * to show that a refused restriction changed nothing.
 */
#include "MdkError.h"
#include "MdkFacetInstances.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

MdkTextList texts(std::initializer_list<const char*> list) {
    MdkTextList out;
    for (const char* text : list)
        out.emplace_back(text);
    return out;
}

// The values are returned by value because the facet that holds them ends with this function.
template <class T> std::vector<T> enumerationOf(const MdkTextList& list) {
    MdkFacetEnumeration<T> facet;
    facet.setValues(list, false);
    return facet.values();
}

template <class T> T boundOf(const char* text) {
    MdkFacetMinInclusive<T> facet;
    facet.setValues(texts({text}), false);
    return facet.bound();
}

// Googletest allows one capture of stdout at a time, so this must not be called while another
// capture is open.
std::string printed(const MdkFacet& facet, int indent) {
    CaptureStdout();
    facet.print(indent);
    return GetCapturedStdout();
}

template <class T> using V = std::vector<T>;

TEST(MdkFacetReading, ScalarsFollowTheirTypesRules) {
    // 8-bit values are read as numbers, not as characters, and keep their low 8 bits: 300 - 256 =
    // 44 and 200 - 256 = -56. A text that is empty or does not start with a number gives 0.
    struct CharCase {
        const char* text;
        int8_t value;
    } charCases[] = {{"65", 65}, {"300", 44}, {"200", -56}, {"-5", -5}, {"x", 0}, {"", 0}};
    for (const CharCase& c : charCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(enumerationOf<int8_t>(texts({c.text})), V<int8_t>{c.value});
    }
    EXPECT_EQ(enumerationOf<uint8_t>(texts({"200", "300", "x"})), (V<uint8_t>{200, 44, 0}));
    // A scalar takes the first number and ignores the rest, so "12 13" gives 12.
    EXPECT_EQ(enumerationOf<int16_t>(texts({"-300", "12 13"})), (V<int16_t>{-300, 12}));
    EXPECT_EQ(enumerationOf<int32_t>(texts({"-70000"})), V<int32_t>{-70000});
    // A minus sign after blanks or control characters makes an unsigned 0.
    EXPECT_EQ(enumerationOf<uint16_t>(texts({"-5", "7", " \t-9", "x"})), (V<uint16_t>{0, 7, 0, 0}));
    // 4000000000 is above the signed maximum of 2147483647, so it has to be read as unsigned. The
    // -1 becomes 0 and does not wrap to 4294967295.
    EXPECT_EQ(enumerationOf<uint32_t>(texts({"4000000000", "-1"})), (V<uint32_t>{4000000000u, 0}));
    EXPECT_EQ(boundOf<float>("1.5"), 1.5f);
    EXPECT_EQ(boundOf<double>("-2.25 7"), -2.25);
    // A string takes the whole text with its blanks, and an empty text is a value of its own.
    EXPECT_EQ(enumerationOf<std::string>(texts({"a b", ""})), (V<std::string>{"a b", ""}));
}

TEST(MdkFacetReading, VectorsReadUntilAReadFails) {
    // Reading stops at "x", so the 3 after it is lost. An empty text still adds an element, an
    // empty vector. Elements wrap as scalars do: 300 gives 44.
    EXPECT_EQ(enumerationOf<V<int8_t>>(texts({"1 2 x 3", "", "300 -1"})),
              (V<V<int8_t>>{{1, 2}, {}, {44, -1}}));
    EXPECT_EQ(enumerationOf<V<uint8_t>>(texts({"1 300 255"})), (V<V<uint8_t>>{{1, 44, 255}}));
    EXPECT_EQ(boundOf<V<int16_t>>("5 -6 x 7"), (V<int16_t>{5, -6}));
    // Negative unsigned elements become 0 and reading goes on.
    EXPECT_EQ(boundOf<V<uint16_t>>("1 -2 3"), (V<uint16_t>{1, 0, 3}));
    EXPECT_EQ(boundOf<V<uint32_t>>("-1 4000000000"), (V<uint32_t>{0, 4000000000u}));
    EXPECT_EQ(boundOf<V<int32_t>>("-70000 8"), (V<int32_t>{-70000, 8}));
    EXPECT_EQ(boundOf<V<float>>("1 2.5 z"), (V<float>{1.0f, 2.5f}));
    EXPECT_EQ(boundOf<V<double>>("0.5"), V<double>{0.5});
    // A vector of strings holds the whole text as one element.
    EXPECT_EQ(enumerationOf<V<std::string>>(texts({"a b", ""})), (V<V<std::string>>{{"a b"}, {}}));
}

TEST(MdkFacetReading, TextEndsAtItsFirstNul) {
    // The length 4 takes in the 7, the NUL, the blank and the 8. Without it the NUL would end the
    // literal, and the test would show nothing about what follows.
    MdkTextList list{VxString("7\0 8", 4)};
    EXPECT_EQ(enumerationOf<V<int32_t>>(list), V<V<int32_t>>{{7}});
    EXPECT_EQ(enumerationOf<std::string>(list), V<std::string>{"7"});
}

TEST(MdkFacetEnumeration, AcceptsExactlyItsValues) {
    MdkFacetEnumeration<int8_t> chars;
    int8_t probe = 65;
    EXPECT_FALSE(chars.isValid(&probe)); // no values accept nothing
    chars.setValues(texts({"65", "66"}), true);
    EXPECT_TRUE(chars.fixed());
    // The counter is an int because an int8_t cannot reach 128, and the loop would not end.
    for (int value = -128; value < 128; ++value) {
        probe = static_cast<int8_t>(value);
        EXPECT_EQ(chars.isValid(&probe), value == 65 || value == 66) << value;
    }
    MdkFacetEnumeration<std::string> strings;
    strings.setValues(texts({"a b", ""}), false);
    std::string ab = "a b", a = "a", empty;
    EXPECT_TRUE(strings.isValid(&ab));
    // The empty text in the list counts as a value, so an empty string is accepted here.
    EXPECT_TRUE(strings.isValid(&empty));
    EXPECT_FALSE(strings.isValid(&a));
    MdkFacetEnumeration<V<uint8_t>> vectors;
    vectors.setValues(texts({"1 2"}), false);
    V<uint8_t> same{1, 2}, prefix{1};
    EXPECT_TRUE(vectors.isValid(&same));
    // Vectors are compared whole, so sharing the first element is not enough.
    EXPECT_FALSE(vectors.isValid(&prefix));
}

TEST(MdkFacetEnumeration, RestrictKeepsTheValuesReadAndIgnoresFixed) {
    MdkFacetEnumeration<int8_t> facet;
    facet.setValues(texts({"65", "66", "67"}), true);
    // The new values must be among the present ones, and then replace them as read, duplicates
    // included. The facet is fixed, yet this passes, and the false given here does not clear the
    // flag.
    facet.restrict(texts({"66", "66"}), false);
    EXPECT_EQ(facet.values(), (V<int8_t>{66, 66}));
    EXPECT_TRUE(facet.fixed());
    // An empty list passes too and leaves an enumeration that accepts nothing.
    facet.restrict({}, true);
    EXPECT_TRUE(facet.values().empty());
    EXPECT_TRUE(facet.fixed());
}

TEST(MdkFacetBound, ChecksInTheSenseOfItsTemplate) {
    MdkFacetMinInclusive<int32_t> minimum;
    minimum.setValues(texts({"10", "99"}), false); // the first text alone
    int32_t ten = 10, nine = 9;
    EXPECT_TRUE(minimum.isValid(&ten));
    EXPECT_FALSE(minimum.isValid(&nine));
    MdkFacetMaxInclusive<double> maximum;
    maximum.setValues(texts({"1.5"}), false);
    double equal = 1.5, above = 1.5000001;
    EXPECT_TRUE(maximum.isValid(&equal));
    EXPECT_FALSE(maximum.isValid(&above));
    // NaN lies neither at nor beyond a bound.
    double notANumber = std::numeric_limits<double>::quiet_NaN();
    // Comparisons with NaN are false, so the check has to ask whether the value is at or below the
    // bound. Asking whether it is not above would let NaN through.
    EXPECT_FALSE(maximum.isValid(&notANumber));
    MdkFacetMinInclusive<float> floatMinimum;
    floatMinimum.setValues(texts({"0"}), false);
    float notAFloat = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(floatMinimum.isValid(&notAFloat));
}

TEST(MdkFacetBound, VectorsCompareLexicographicallyWithAPrefixSmaller) {
    MdkFacetMinInclusive<V<int16_t>> minimum;
    MdkFacetMaxInclusive<V<int16_t>> maximum;
    minimum.setValues(texts({"1 2"}), false);
    maximum.setValues(texts({"1 2"}), false);
    // Against the bound {1, 2}: {1, 2, 0} is longer and so greater, {1} and {} are prefixes and so
    // smaller, and {0, 9} is decided by 0 < 1 before the 9 is looked at. Equality satisfies both
    // bounds.
    struct Case {
        V<int16_t> value;
        bool aboveMinimum;
        bool belowMaximum;
    } cases[] = {{{1, 2, 0}, true, false}, {{1, 2}, true, true},  {{1}, false, true},
                 {{0, 9}, false, true},    {{1, 3}, true, false}, {{}, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.value));
        EXPECT_EQ(minimum.isValid(&c.value), c.aboveMinimum);
        EXPECT_EQ(maximum.isValid(&c.value), c.belowMaximum);
    }
}

TEST(MdkFacetBound, RestrictNarrowsThenFreezes) {
    MdkFacetMinInclusive<int32_t> facet;
    facet.setValues(texts({"10"}), false);
    facet.restrict(texts({"10"}), false); // an equal bound passes
    // A bound takes over the flag given to restrict, unlike an enumeration. A further restrict
    // would now be refused.
    facet.restrict(texts({"12"}), true);
    EXPECT_EQ(facet.bound(), 12);
    EXPECT_TRUE(facet.fixed());
    // setValues may still change a fixed bound.
    facet.setValues(texts({"3"}), false);
    // 3 is also below the old bound of 12, which restrict would not allow. setValues does not
    // compare with the old bound.
    EXPECT_EQ(facet.bound(), 3);
    EXPECT_FALSE(facet.fixed());
}

// Every refusal: its line, its message, and the facet left as it was.
TEST(MdkFacetRestrict, RefusalsRaiseTheCataloguedErrorAndChangeNothing) {
    const char* kFixed = "Can't derive from a facet with a fixed attribute being true";
    const char* kBound = "Restriction on MdkFacetMinInclusive failed - check Metadata definition.";
    const char* kEnum = "Restriction on MdkFacetEnumeration failed - check Metadata definition.";
    struct Case {
        const char* name;
        // A function rather than a facet, so that cases of different types fit one table and the
        // loop makes the facet when it needs it.
        std::function<MdkFacetPtr()> make;
        MdkTextList values;
        bool fixed;
        MdkTextList restriction;
        // The line number the error must carry, which tells the refusals apart: 118 for an
        // enumeration, 195 and 203 for a minimum that is fixed or would be lowered, 281 and 289
        // for a maximum that is fixed or would be raised.
        int32_t line;
        const char* message;
    } cases[] = {
        {"enumeration, value not allowed",
         [] { return MdkFacetPtr(new MdkFacetEnumeration<int8_t>); }, texts({"65", "66"}), false,
         texts({"66", "67"}), 118, kEnum},
        {"minimum, fixed", [] { return MdkFacetPtr(new MdkFacetMinInclusive<int32_t>); },
         texts({"12"}), true, texts({"13"}), 195, kFixed},
        {"minimum, below", [] { return MdkFacetPtr(new MdkFacetMinInclusive<int32_t>); },
         texts({"10"}), false, texts({"5"}), 203, kBound},
        {"maximum, fixed", [] { return MdkFacetPtr(new MdkFacetMaxInclusive<double>); },
         texts({"1.5"}), true, texts({"1"}), 281, kFixed},
        {"maximum, above", [] { return MdkFacetPtr(new MdkFacetMaxInclusive<double>); },
         texts({"1.5"}), false, texts({"2"}), 289, kBound},
        {"vector minimum, below", [] { return MdkFacetPtr(new MdkFacetMinInclusive<V<int16_t>>); },
         texts({"1 2"}), false, texts({"1"}), 203, kBound},
        {"fixed minimum, empty list",
         [] { return MdkFacetPtr(new MdkFacetMinInclusive<uint8_t>); },
         texts({"4"}),
         true,
         {},
         195,
         kFixed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MdkFacetPtr facet = c.make();
        facet->setValues(c.values, c.fixed);
        // The printed line holds the name, the flag and the values, so comparing it later covers
        // all three.
        std::string before = printed(*facet, 0);
        try {
            // The last case is a fixed minimum with an empty list. It must still throw, so the
            // flag has to be checked before an empty list is let pass.
            facet->restrict(c.restriction, false);
            // Records the failure without leaving the test, so the state is still compared below.
            ADD_FAILURE() << "no error";
        } catch (const MdkError& error) {
            EXPECT_STREQ(error.getName(), "MDK");
            EXPECT_EQ(error.getCode(), 1);
            EXPECT_STREQ(error.getFile(), "R:\\FW\\toolkits\\mdk\\src\\MdkCore\\MdkFacetT");
            EXPECT_EQ(error.getLine(), c.line);
            std::string text = error.what();
            EXPECT_EQ(text.substr(text.find('\n') + 1), c.message);
        }
        // In the first case 66 is allowed and 67 is not. A restrict that stored values while
        // checking them would print [66] here instead of [65 66].
        EXPECT_EQ(printed(*facet, 0), before);
    }
}

// An empty list of texts never reads past its end.
TEST(MdkFacetBound, EmptyTextListKeepsTheBound) {
    MdkFacetMaxInclusive<V<uint32_t>> facet;
    facet.setValues(texts({"7 8"}), false);
    // Without a text, restrict leaves the bound and the flag alone, though true is passed.
    // setValues below also keeps the bound but does take the flag.
    facet.restrict({}, true);
    EXPECT_EQ(facet.bound(), (V<uint32_t>{7, 8}));
    EXPECT_FALSE(facet.fixed());
    facet.setValues({}, true);
    EXPECT_EQ(facet.bound(), (V<uint32_t>{7, 8}));
    EXPECT_TRUE(facet.fixed());
}

TEST(MdkFacetPrint, WritesOneLineInTheDefaultNumberFormat) {
    // The facet arrives as a pointer to its concrete type, and the MdkFacetPtr returned takes
    // ownership of it.
    auto enumeration = [](auto facet, MdkTextList list) {
        facet->setValues(list, false);
        return MdkFacetPtr(facet);
    };
    auto fixedBound = [](auto facet, const char* text) {
        facet->setValues(texts({text}), true);
        return MdkFacetPtr(facet);
    };
    struct Case {
        MdkFacetPtr facet;
        // Two blanks per level, so 2 gives four blanks. A negative indent gives none.
        int indent;
        // One blank separates both values and the elements inside a vector, so {1, 2} and {3}
        // print as [1 2 3] and the grouping is lost. Floating-point numbers show six significant
        // digits: 3.14159265 prints as 3.14159.
        const char* line;
    } cases[] = {
        {enumeration(new MdkFacetEnumeration<int8_t>, texts({"65", "66"})), 1,
         "  Facet(xsd:enumeration, false, [65 66])\n"},
        {enumeration(new MdkFacetEnumeration<int8_t>, texts({"200"})), 0,
         "Facet(xsd:enumeration, false, [-56])\n"},
        {enumeration(new MdkFacetEnumeration<uint8_t>, texts({"200"})), -3,
         "Facet(xsd:enumeration, false, [200])\n"},
        {enumeration(new MdkFacetEnumeration<V<int8_t>>, texts({"1 2", "3"})), 0,
         "Facet(xsd:enumeration, false, [1 2 3])\n"},
        // An empty vector adds only its separator.
        {enumeration(new MdkFacetEnumeration<V<int8_t>>, texts({"1 2", "", "3"})), 0,
         "Facet(xsd:enumeration, false, [1 2  3])\n"},
        {enumeration(new MdkFacetEnumeration<std::string>, texts({"a b", "c"})), 2,
         "    Facet(xsd:enumeration, false, [a b c])\n"},
        {enumeration(new MdkFacetEnumeration<int16_t>, {}), 0,
         "Facet(xsd:enumeration, false, [])\n"},
        {fixedBound(new MdkFacetMaxInclusive<int8_t>, "5"), 0,
         "Facet(xsd:maxInclusive, true, [5])\n"},
        {fixedBound(new MdkFacetMinInclusive<float>, "3.14159265"), 0,
         "Facet(xsd:minInclusive, true, [3.14159])\n"},
        {fixedBound(new MdkFacetMinInclusive<V<double>>, "1e20 -0.5"), 0,
         "Facet(xsd:minInclusive, true, [1e+20 -0.5])\n"},
        {MdkFacetPtr(new MdkFacetMaxInclusive<V<uint16_t>>), 0,
         "Facet(xsd:maxInclusive, false, [])\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(printed(*c.facet, c.indent), c.line);
    }
}

TEST(MdkFacetClone, IsAnIndependentCopySharingTheName) {
    MdkFacetPtr original(new MdkFacetEnumeration<int16_t>);
    original->setValues(texts({"1", "2", "3"}), true);
    MdkFacetPtr copy = original->clone();
    EXPECT_EQ(copy->referenceCountValue(), 1);
    // Compares the two addresses, not the characters. A string comparison would also pass for a
    // name that had been copied.
    EXPECT_EQ(copy->name().c_str(), original->name().c_str()); // shared characters
    EXPECT_TRUE(copy->fixed());
    copy->setValues(texts({"9"}), false);
    // The cast is unchecked, so its type must match the facet made at the top of the test.
    EXPECT_EQ(static_cast<MdkFacetEnumeration<int16_t>&>(*original).values(),
              (V<int16_t>{1, 2, 3}));
    EXPECT_TRUE(original->fixed());

    MdkFacetPtr bound(new MdkFacetMaxInclusive<V<float>>);
    bound->setValues(texts({"1 2"}), false);
    MdkFacetPtr boundCopy = bound->clone();
    // The clone must keep the concrete type, although it is made and returned through the base
    // class.
    ASSERT_NE(dynamic_cast<MdkFacetMaxInclusive<V<float>>*>(boundCopy.get()), nullptr);
    boundCopy->setValues(texts({"5"}), true);
    EXPECT_EQ(printed(*bound, 0), "Facet(xsd:maxInclusive, false, [1 2])\n");
    EXPECT_EQ(printed(*boundCopy, 0), "Facet(xsd:maxInclusive, true, [5])\n");
}

} // namespace
