/*
 * Checks the run-time description of pixel types: a numeric code or a C++ type gives an object
 * with a kind, a byte size and a name. A table walks the codes, including ones out of range, and
 * the other tests cover equality and the printed names.
 */
#include "ZebDataType.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(ZebDataType, KindConstructorTable) {
    struct Case {
        int32_t code;
        int32_t kind;
        int32_t size;
        ZebDataType expected;
    } cases[] = {
        {0, 0, 1, ZebDataType::of<uint8_t>()},
        {1, 1, 2, ZebDataType::of<int16_t>()},
        {2, 2, 4, ZebDataType::of<int32_t>()},
        {3, 3, 4, ZebDataType::of<float>()},
        {4, 4, 8, ZebDataType::of<double>()},
        {5, 5, 2, ZebDataType::of<uint16_t>()},
        {6, 6, 1, ZebDataType::of<char>()},
        {7, 7, 4, ZebDataType::of<uint32_t>()},
        {8, 8, 0, ZebDataType::of<ZebDataType::MixedClass>()},
        {9, 9, 0, ZebDataType::ERROR},
        {-1, 9, 0, ZebDataType::ERROR},
        {10, 9, 0, ZebDataType::ERROR},
    };
    // Codes outside the table, such as -1 and 10, do not raise an error; they become the ERROR
    // type with kind 9 and size 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        ZebDataType type(c.code);
        EXPECT_EQ(type.kind(), c.kind);
        EXPECT_EQ(type.size(), c.size);
        EXPECT_TRUE(type == c.expected);
        // The member and the free function must agree, and only kinds 0, 1 and 3 qualify.
        EXPECT_EQ(type.isTypeswitchType(), c.kind == 0 || c.kind == 1 || c.kind == 3);
        EXPECT_EQ(isTypeswitchType(c.kind), type.isTypeswitchType());
    }
}

TEST(ZebDataType, IdentityDecidesEquality) {
    EXPECT_TRUE(ZebDataType::of<unsigned char>() == ZebDataType::UCHAR);
    EXPECT_EQ(ZebDataType::UCHAR.kind(), 0);
    EXPECT_EQ(ZebDataType::SHORT.kind(), 1);
    EXPECT_EQ(ZebDataType::LONG.kind(), 2);
    EXPECT_EQ(ZebDataType::FLOAT.kind(), 3);
    EXPECT_EQ(ZebDataType::DOUBLE.kind(), 4);
    EXPECT_FALSE(ZebDataType::of<int16_t>() == ZebDataType::of<uint16_t>());
    EXPECT_FALSE(ZebDataType::of<int32_t>() == ZebDataType::of<float>());

    // A type without a code of its own also reports kind 9, but keeps its real size of 8. Kind 9
    // alone therefore does not prove that a type is ERROR.
    ZebDataType wide = ZebDataType::of<int64_t>();
    EXPECT_EQ(wide.kind(), 9);
    EXPECT_EQ(wide.size(), 8);
    EXPECT_FALSE(wide.isTypeswitchType());
}

TEST(ZebDataType, NamesAreCleanedPlatformNames) {
    EXPECT_STREQ(ZebDataType::UCHAR.name(), "unsigned char");
    EXPECT_STREQ(ZebDataType::SHORT.name(), "short");
    EXPECT_STREQ(ZebDataType::FLOAT.name(), "float");
    EXPECT_STREQ(ZebDataType(5).name(), "unsigned short");
    EXPECT_STREQ(ZebDataType::ERROR.name(), "ZebDataType::ErrorClass");
}

} // namespace
