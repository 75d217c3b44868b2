// The text forms of the resampling type and mode and of their attributes.
#include "ZebResamplingAttributes.h"

#include "ZebErrorExpect.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

// Follows the enumerators' text in both directions: streamed out as names, read back from words,
// and then through ZebSimpleAttribute, which hands its own write and read to the same stream
// operators. The two readers differ in where a word ends: the type reader stops at the first
// non-letter and leaves it in the stream, while the mode reader takes all up to white space. An
// unknown word raises error 13, sets the stream bad and leaves the target value alone. The
// attribute test adds the stamp, which changes after a successful read and stays put after a
// failed one.
TEST(ZebResamplingTextTest, NamesAndQuestionMarksOutsideTheTable) {
    struct Case {
        int32_t value;
        const char* type;
        const char* mode;
    };
    const Case cases[] = {{0, "NEAREST", "SCALEXY"},
                          {1, "BILINEAR", "EXTEND"},
                          {2, "BICUBIC", "SHRINK"},
                          {7, "??", "??"},
                          {-1, "??", "??"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        std::ostringstream type, mode;
        type << static_cast<ZebResamplingType::Enum>(c.value);
        mode << static_cast<ZebResamplingMode::Enum>(c.value);
        EXPECT_EQ(type.str(), c.type);
        EXPECT_EQ(mode.str(), c.mode);
    }
    // toString gives the same text as the stream operator, here without a stream.
    EXPECT_EQ(ZebResamplingMode::toString(ZebResamplingMode::EXTEND), "EXTEND");
    EXPECT_EQ(ZebResamplingType::toString(ZebResamplingType::BICUBIC), "BICUBIC");
}

TEST(ZebResamplingTextTest, TypeReaderStopsAtTheFirstNonLetter) {
    struct Case {
        const char* text;
        ZebResamplingType::Enum value;
        const char* rest;
    };
    // White space before the word is skipped but white space after it is not consumed: "  NEAREST
    // ;" leaves " ;". The last row ends with the text itself, so running into the end of input is
    // no error once a word has been read.
    const Case cases[] = {{"BICUBIC;", ZebResamplingType::BICUBIC, ";"},
                          {"  NEAREST ;", ZebResamplingType::NEAREST, " ;"},
                          {"BILINEAR7", ZebResamplingType::BILINEAR, "7"},
                          {"BILINEAR", ZebResamplingType::BILINEAR, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::istringstream in(c.text);
        ZebResamplingType::Enum value = ZebResamplingType::NEAREST;
        in >> value;
        EXPECT_EQ(value, c.value);
        // istreambuf_iterator takes raw characters from the buffer, so a leading space in the rest
        // is kept, and it still works when the read has reached the end of the stream.
        std::string rest(std::istreambuf_iterator<char>(in), {});
        EXPECT_EQ(rest, c.rest);
    }
}

TEST(ZebResamplingTextTest, UnknownWordsLeaveTheValueAndTheStreamBad) {
    // In order: wrong case, one letter too many, a non-letter first so that the word is empty, no
    // text at all, and only white space.
    for (const char* text : {"bicubic", "BICUBICX", ";BICUBIC", "", "   "}) {
        SCOPED_TRACE(text);
        std::istringstream in(text);
        // Starts from a value that none of these texts spells, so an assignment on the error path
        // would show.
        ZebResamplingType::Enum value = ZebResamplingType::BILINEAR;
        EXPECT_ZEB_ERROR(in >> value, 13, "Unknown ZebResamplingType::Enum");
        EXPECT_TRUE(in.bad());
        EXPECT_EQ(value, ZebResamplingType::BILINEAR);
    }
    // "EXTEND;" fails here although the type reader accepts "BICUBIC;": the semicolon becomes part
    // of the mode's word.
    for (const char* text : {"extend", "EXTEND;", ""}) {
        SCOPED_TRACE(text);
        std::istringstream in(text);
        ZebResamplingMode::Enum value = ZebResamplingMode::SHRINK;
        EXPECT_ZEB_ERROR(in >> value, 13, "Unknown ZebResamplingMode");
        EXPECT_TRUE(in.bad());
        EXPECT_EQ(value, ZebResamplingMode::SHRINK);
    }
}

TEST(ZebResamplingTextTest, ModeReaderTakesOneWord) {
    std::istringstream in(" SHRINK EXTEND");
    ZebResamplingMode::Enum value = ZebResamplingMode::SCALEXY;
    in >> value;
    EXPECT_EQ(value, ZebResamplingMode::SHRINK);
    in >> value;
    EXPECT_EQ(value, ZebResamplingMode::EXTEND);
}

TEST(ZebResamplingTextTest, AttributesWriteNamesAndReadThroughTheReaders) {
    using TypeAttribute = ZebSimpleAttribute<ZebResamplingType::Enum>;
    using ModeAttribute = ZebSimpleAttribute<ZebResamplingMode::Enum>;
    TypeAttribute::Ptr type(new TypeAttribute("resamplingType", ZebResamplingType::NEAREST));
    ModeAttribute::Ptr mode(new ModeAttribute("mode", ZebResamplingMode::SCALEXY));
    std::ostringstream out;
    type->write(out);
    out << " ";
    mode->write(out);
    EXPECT_EQ(out.str(), "NEAREST SCALEXY");

    const uint32_t stamp = type->stamp();
    std::istringstream in("BICUBIC; SHRINK");
    type->read(in);
    EXPECT_EQ(type->get(), ZebResamplingType::BICUBIC);
    EXPECT_NE(type->stamp(), stamp);
    // Drops the ";" at which the type reader stopped. Left in place, it would be the mode reader's
    // whole word and raise the error.
    in.ignore(1);
    mode->read(in);
    EXPECT_EQ(mode->get(), ZebResamplingMode::SHRINK);

    // A failed read reports no change.
    const uint32_t before = type->stamp();
    std::istringstream bad("cubic");
    EXPECT_ZEB_ERROR(type->read(bad), 13, "Unknown ZebResamplingType::Enum");
    EXPECT_EQ(type->get(), ZebResamplingType::BICUBIC);
    EXPECT_EQ(type->stamp(), before);

    std::ostringstream seven;
    // The temporary pointer lives until the end of the full expression, so the attribute still
    // exists while it writes.
    TypeAttribute::Ptr(new TypeAttribute("t", static_cast<ZebResamplingType::Enum>(7)))
        ->write(seven);
    EXPECT_EQ(seven.str(), "??");

    // Assignment only between attributes of the same instance.
    ZebSimpleAttribute<int>::Ptr number(new ZebSimpleAttribute<int>("n", 2));
    // An int attribute is refused by the return value, without an error, even though the
    // enumerators have integer values.
    EXPECT_FALSE(type->assign(*number));
    TypeAttribute::Ptr other(new TypeAttribute("o", ZebResamplingType::NEAREST));
    EXPECT_TRUE(type->assign(*other));
    EXPECT_EQ(type->get(), ZebResamplingType::NEAREST);
    EXPECT_EQ(type->type(), typeid(ZebResamplingType::Enum));
}
