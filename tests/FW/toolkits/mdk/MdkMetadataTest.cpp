/*
 * Checks the metadata nodes: leaves that hold a value of one type, and composites that find or
 * make named children. The leaf test runs once per value type and ties the node's type name to the
 * type code. The composite test builds a small tree, Root with A and xsd:B below A, and queries it
 * by prefix and level. A last test covers two shared constants.
 */
#include "MdkConstants.h"
#include "MdkMetadata.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

template <class T> struct MetadataOf : ::testing::Test {};
using ValueTypes = ::testing::Types<
    bool, std::vector<bool>, int8_t, std::vector<int8_t>, uint8_t, std::vector<uint8_t>, int16_t,
    std::vector<int16_t>, uint16_t, std::vector<uint16_t>, int32_t, std::vector<int32_t>, uint32_t,
    std::vector<uint32_t>, float, std::vector<float>, double, std::vector<double>, std::string,
    std::vector<std::string>, std::u16string, std::vector<std::u16string>>;
TYPED_TEST_SUITE(MetadataOf, ValueTypes);

// The type codes run 2 to 23 in the order of the list above, so each
// value's type name is the one propagation dispatches on.
TYPED_TEST(MetadataOf, TypeNameMatchesTheCodeOfItsValueType) {
    MdkMetadataPtr value(new MdkMetadataT<TypeParam>("Item"));
    EXPECT_STREQ(value->name().c_str(), "Item");
    EXPECT_EQ(value->typeName(), mdkTypeCodeName(kMdkTypeCodeOf<TypeParam>));
    EXPECT_FALSE(value->typeName().empty());
    EXPECT_FALSE(value->isComposite());
    // A leaf has no children, so it gives null even when asked to make one.
    EXPECT_EQ(value->item("x", true), nullptr);
    EXPECT_NE(dynamic_cast<MdkMetadataT<TypeParam>*>(value.get()), nullptr);
    // hasValue is called through the concrete type. A new leaf has no value yet.
    EXPECT_FALSE(static_cast<MdkMetadataT<TypeParam>&>(*value).hasValue());
}

TEST(MdkMetadataComposite, ItemsAreFoundOrMadeByName) {
    MdkMetadataComposite root("Root");
    EXPECT_STREQ(root.typeName().c_str(), "composite");
    EXPECT_TRUE(root.isComposite());
    EXPECT_TRUE(root.items("", 1, 2).empty());
    EXPECT_EQ(root.item("A", false), nullptr);
    // The failed search above must not leave an entry behind.
    EXPECT_TRUE(root.items("", 1, 2).empty());

    MdkMetadataPtr a = root.item("A", true);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(root.item("A", true), a); // found, not made again
    a->item("xsd:B", true);
    // The two numbers are the first and last level searched, with 1 for direct children: levels 1
    // to 1 find A, and levels 1 to 2 find A and xsd:B. An empty prefix matches both names.
    EXPECT_EQ(root.items("", 1, 1).size(), 1u);
    EXPECT_EQ(root.items("", 1, 2).size(), 2u);
    ASSERT_EQ(root.items("xsd", 1, 2).size(), 1u);
    EXPECT_STREQ(root.items("xsd", 1, 2)[0]->name().c_str(), "xsd:B");
    // The prefix must equal the whole part before the colon, so "xs" does not match "xsd:B".
    EXPECT_TRUE(root.items("xs", 1, 2).empty());
}

TEST(MdkConstants, XsiNilRecordOwnsNothing) {
    EXPECT_EQ(kMdkXsiNil.wide, nullptr);
    EXPECT_STREQ(kMdkXsiNil.narrow, "xsi:nil");
    // With both flags false, the narrow text is not the record's to free.
    EXPECT_FALSE(kMdkXsiNil.wideOwned);
    EXPECT_FALSE(kMdkXsiNil.narrowOwned);
    EXPECT_STREQ(kMdkXsdPrefix.c_str(), "xsd:");
}

} // namespace
