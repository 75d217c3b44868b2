/*
 * Checks the color space classes against a table of expected properties, then their text form,
 * their reader and the spaces derived from them. The registry joins these: it creates a space from
 * a class name, and the reader uses the name at the front of a text to choose the class before
 * reading band count and range. Refused input is tested as closely as accepted input, since a
 * failed read must leave the caller's pointer and the space as they were. Derivation is checked
 * for what is shared, what is copied and whether the flag survives.
 */
#include "ZebColorSpace.h"

#include "ZebColorSpaceFamily.h"
#include "ZebColorSpaceRegistry.h"
#include "ZebErrorExpect.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

namespace {

// One registered class with what a space created by default must report. Rows are compared with
// the registry by index, so a newly registered class needs a row at the same position.
struct ClassRow {
    const char* className;
    const char* shortName;
    uint32_t bands;
    double maxValue;
    const char* band0;
    const char* lastBand; // name of band `bands - 1`
    // This is separate from the band names: the LumA row ends in a band called alpha and still
    // expects false.
    bool hasAlpha;
    // Short name of the matching space with or without alpha, as RGB and RGBA name each other;
    // null where there is none.
    const char* twin;
    bool rgbLike;
    bool yccLike;
};

// The registration order.
const ClassRow kClasses[] = {
    {"ZebGenericColorSpace", "Generic", 3, 255, "", "", false, nullptr, false, false},
    {"ZebNormalizedColorSpace", "Normalized", 3, 1, "", "", false, nullptr, false, false},
    {"ZebRGBColorSpace", "RGB", 3, 255, "red", "blue", false, "RGBA", true, false},
    {"ZebRGBAColorSpace", "RGBA", 4, 255, "red", "alpha", true, "RGB", true, false},
    {"ZebLumColorSpace", "Lum", 1, 255, "luminance", "luminance", false, nullptr, false, false},
    {"ZebLumAColorSpace", "LumA", 2, 255, "luminance", "alpha", false, nullptr, false, false},
    {"ZebRVQYCCColorSpace", "RVQYCC", 3, 255, "Y", "C2", false, "RVQYCCA", false, true},
    {"ZebRVQYCCAColorSpace", "RVQYCCA", 4, 255, "Y", "A", true, "RVQYCC", false, true},
    {"ZebRVQLumColorSpace", "RVQLum", 1, 255, "Y", "Y", false, "RVQLumA", false, false},
    {"ZebRVQLumAColorSpace", "RVQLumA", 2, 255, "Y", "A", true, "RVQLum", false, false},
    {"ZebRVQRGBColorSpace", "RVQRGB", 3, 255, "R", "B", false, "RVQRGBA", true, false},
    {"ZebRVQRGBAColorSpace", "RVQRGBA", 4, 255, "R", "A", true, "RVQRGB", true, false},
    {"ZebYCbCrColorSpace", "YCbCr", 3, 255, "Y", "Cr", false, "YCbCrA", false, true},
    {"ZebYCbCrAColorSpace", "YCbCrA", 4, 255, "Y", "A", true, "YCbCr", false, true},
};

std::string written(const ZebColorSpace& space) {
    std::ostringstream out;
    space.write(out);
    return out.str();
}

// strcmp must not be given a null pointer, and classes without a twin return one. Null therefore
// matches only null, not an empty string.
bool sameText(const char* a, const char* b) {
    return (!a && !b) || (a && b && std::strcmp(a, b) == 0);
}

TEST(ZebColorSpaceTest, EveryRegisteredClassByTableAndTextRoundTrip) {
    ASSERT_EQ(ZebColorSpaceRegistry::countForTesting(), std::size(kClasses));
    for (size_t i = 0; i < std::size(kClasses); ++i) {
        const ClassRow& row = kClasses[i];
        SCOPED_TRACE(row.className);
        const ZebColorSpaceRegistryEntry* entry = ZebColorSpaceRegistry::entryForTesting(i);
        ASSERT_NE(entry, nullptr);
        EXPECT_STREQ(entry->shortName(), row.shortName);
        EXPECT_EQ(ZebColorSpaceRegistry::find(row.className), entry);

        ZebColorSpacePtr space = ZebColorSpaceRegistry::create(row.className);
        ASSERT_TRUE(space);
        // The registry must hand out a new object and not its shared prototype, because spaces can
        // be changed, for example through setFlag. Equality with the prototype is checked further
        // down.
        EXPECT_NE(space, entry->prototype());
        EXPECT_EQ(space->className(), row.className);
        EXPECT_STREQ(space->name(), row.shortName);
        EXPECT_EQ(space->numBands(), row.bands);
        EXPECT_EQ(space->minValue(), 0.0);
        EXPECT_EQ(space->maxValue(), row.maxValue);
        EXPECT_FALSE(space->getFlag());
        EXPECT_STREQ(space->bandName(0), row.band0);
        // The last band's index comes from the row: RGBA has 4 bands, so band 3 must be "alpha".
        EXPECT_STREQ(space->bandName(row.bands - 1), row.lastBand);
        EXPECT_EQ(space->hasAlpha(), row.hasAlpha);
        EXPECT_TRUE(sameText(space->alphaTwinName(), row.twin));
        EXPECT_EQ(space->isRGBLike(), row.rgbLike);
        EXPECT_EQ(space->isYCCLike(), row.yccLike);
        EXPECT_TRUE(space->isEqual(*entry->prototype()));

        // The pointer starts out null, so the class of the space read back can only come from the
        // written text.
        std::istringstream in(written(*space));
        ZebConstColorSpacePtr back;
        ZebReadColorSpace(in, back);
        ASSERT_TRUE(back);
        EXPECT_TRUE(back->isEqual(*space));
    }
}

TEST(ZebColorSpaceTest, TextFormAndReader) {
    EXPECT_EQ(written(ZebGenericColorSpace()), "ZebGenericColorSpace[b=3, min=0, max=255]");

    ZebConstColorSpacePtr target(new ZebLumColorSpace());
    // The bare word NULL is the text form of no space, and reading it empties the target.
    std::istringstream none("NULL");
    ZebReadColorSpace(none, target);
    EXPECT_FALSE(target);

    target = new ZebLumColorSpace();
    // With a blank in front, the same word is taken for a class name and refused. The target keeps
    // the space it had, which the check for "Lum" confirms.
    std::istringstream blankFirst(" NULL");
    EXPECT_ZEB_ERROR(ZebReadColorSpace(blankFirst, target), 13,
                     "Class NULL is not registered as an ZebColorSpace.");
    ASSERT_TRUE(target);
    EXPECT_STREQ(target->name(), "Lum");

    // Blanks before a real class name are skipped. The range in the text replaces the defaults of
    // 0 and 255, and reading stops right after the closing bracket, so the next word is still in
    // the stream.
    std::istringstream spaced("  ZebYCbCrColorSpace[b=3, min=16, max=235] rest");
    ZebReadColorSpace(spaced, target);
    EXPECT_STREQ(target->name(), "YCbCr");
    EXPECT_EQ(target->minValue(), 16.0);
    EXPECT_EQ(target->maxValue(), 235.0);
    std::string rest;
    spaced >> rest;
    EXPECT_EQ(rest, "rest");

    // A skip reads at most 255 characters.
    ZebGenericColorSpace generic;
    // The 300 letters before the bracket are more than one skip can cover, so the bracket is not
    // reached and the stream is left failed.
    std::istringstream tooFar(std::string(300, 'x') + "[b=1, min=0, max=1]");
    generic.read(tooFar);
    EXPECT_TRUE(tooFar.fail());
}

TEST(ZebColorSpaceTest, BandCountOutsideItsRangeFailsTheRead) {
    struct Case {
        const char* text;
        bool refused;
        // For a refused row this is the count the space must still have, the default 3; for an
        // accepted row it is the count read.
        uint32_t bands;
    };
    // The accepted range is 1 to 65535, tested at both ends and just outside them. -1 and
    // 4294967295 are the same 32-bit pattern, and the twenty-digit number does not fit in 64 bits,
    // so neither a wrapped nor an overflowing value may slip through.
    const Case cases[] = {
        {"ZebRGBColorSpace[b=-1, min=0, max=255]", true, 3},
        {"ZebRGBColorSpace[b=0, min=0, max=255]", true, 3},
        {"ZebRGBColorSpace[b=65536, min=0, max=255]", true, 3},
        {"ZebRGBColorSpace[b=4294967295, min=0, max=255]", true, 3},
        {"ZebRGBColorSpace[b=99999999999999999999, min=0, max=255]", true, 3},
        {"ZebRGBColorSpace[b=1, min=0, max=255]", false, 1},
        {"ZebRGBColorSpace[b=65535, min=0, max=255]", false, 65535},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A second pointer to the starting space lets the test tell by identity whether the read
        // replaced the target.
        ZebConstColorSpacePtr held(new ZebLumColorSpace());
        ZebConstColorSpacePtr target = held;
        std::istringstream in(c.text);
        if (c.refused) {
            EXPECT_ZEB_ERROR(ZebReadColorSpace(in, target), 13, "bands");
            EXPECT_TRUE(in.fail());
            EXPECT_EQ(target, held);

            // The same text is read straight into an existing space, without the registry, to show
            // that a refusal leaves its band count alone.
            ZebRGBColorSpace space;
            std::istringstream again(c.text);
            EXPECT_ZEB_ERROR(space.read(again), 13, "ZebRGBColorSpace");
            EXPECT_EQ(space.numBands(), c.bands);
        } else {
            ZebReadColorSpace(in, target);
            EXPECT_FALSE(in.fail());
            ASSERT_NE(target, held);
            EXPECT_EQ(target->numBands(), c.bands);
        }
    }
}

TEST(ZebColorSpaceTest, CreateSearchesByClassNameOnly) {
    try {
        ZebColorSpaceRegistry::create("RGB");
        ADD_FAILURE() << "no error";
    } catch (const ZebError& error) {
        EXPECT_EQ(error.getCode(), 13);
        EXPECT_STREQ(error.getFile(), "ZebColorSpaceRegistry.cpp");
        // The recorded line is part of the check, so moving the raising statement within
        // ZebColorSpaceRegistry.cpp means changing this number as well.
        EXPECT_EQ(error.getLine(), 107);
        EXPECT_NE(
            std::string(error.getText()).find("Class RGB is not registered as an ZebColorSpace."),
            std::string::npos);
    }
    // The search is case-sensitive, and find answers an unknown name with null where create
    // raises.
    EXPECT_EQ(ZebColorSpaceRegistry::find("zebrgbcolorspace"), nullptr);
}

TEST(ZebColorSpaceTest, Derivations) {
    ZebConstColorSpacePtr generic(new ZebGenericColorSpace(3, 0, 255));
    // A generic space returns itself when the requested count or range is what it already has.
    // Only a real difference, such as 5 bands instead of 3, makes a new object.
    EXPECT_EQ(generic->withBandCount(3), generic);
    EXPECT_EQ(generic->withRange(0, 255), generic);
    ZebConstColorSpacePtr wider = generic->withBandCount(5);
    EXPECT_NE(wider, generic);
    EXPECT_EQ(wider->numBands(), 5u);
    EXPECT_EQ(wider->className(), "ZebGenericColorSpace");

    ZebColorSpacePtr flagged(new ZebGenericColorSpace(3, 0, 255));
    flagged->setFlag(true);
    EXPECT_FALSE(flagged->withRange(0, 1)->getFlag()) << "a new generic space starts unflagged";

    ZebColorSpacePtr rgb(new ZebRGBColorSpace());
    rgb->setFlag(true);
    // An RGB space has no such shortcut: asking for its own band count still gives a separate,
    // equal copy.
    ZebConstColorSpacePtr sameCount = rgb->withBandCount(3);
    EXPECT_NE(sameCount.get(), rgb.get());
    EXPECT_TRUE(sameCount->isEqual(*rgb));
    // The flag is carried over here, unlike in the generic case above, and the source keeps its
    // own maximum of 255.
    ZebConstColorSpacePtr deep = rgb->withRange(0, 65535);
    EXPECT_EQ(deep->maxValue(), 65535.0);
    EXPECT_TRUE(deep->getFlag());
    EXPECT_EQ(rgb->maxValue(), 255.0);
    EXPECT_TRUE(rgb->clone()->getFlag());

    ZebConstColorSpacePtr normalized(new ZebNormalizedColorSpace());
    ZebConstColorSpacePtr normalizedSame = normalized->withBandCount(3);
    // The normalized space also copies for an unchanged count, and the copy keeps its class
    // instead of becoming a generic space.
    EXPECT_NE(normalizedSame, normalized);
    EXPECT_EQ(normalizedSame->className(), "ZebNormalizedColorSpace");
}

TEST(ZebColorSpaceTest, EqualityAndBandNamesPastTheTable) {
    // Bands and range are identical, so only the class can make these two unequal.
    ZebGenericColorSpace generic(3, 0, 1);
    ZebNormalizedColorSpace normalized(3, 0, 1);
    EXPECT_FALSE(generic.isEqual(normalized));
    EXPECT_FALSE(generic.isSameClass(normalized));

    ZebRGBColorSpace narrow(3, 0, 255);
    ZebRGBColorSpace wide(3, 0, 65535);
    EXPECT_TRUE(narrow.isSameClass(wide));
    EXPECT_FALSE(narrow.isEqual(wide));

    // RGB names three bands, so index 4 of a five-band space falls past its names and gives an
    // empty string, not null. A Lum space answers "luminance" for band 2 as well.
    ZebConstColorSpacePtr fiveBands = narrow.withBandCount(5);
    EXPECT_STREQ(fiveBands->bandName(4), "");
    EXPECT_STREQ(ZebLumColorSpace(3).bandName(2), "luminance");
    EXPECT_STREQ(generic.bandName(7), "");
}

} // namespace
