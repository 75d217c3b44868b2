// A structural self-test of the built-in definition: the flattening nests,
// type names match their codes, and the counts of elements and descriptions
// are those of the definition.
#include "MdkDefinitionTable.h"
#include "MdkSchemaWords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// The opening and closing markers share this name; only their type codes, 1 and -1, tell them
// apart.
bool isSequence(const MdkDefinitionRecord& r) {
    return std::strcmp(r.elementName, kMdkXsdSequence) == 0;
}

// An owned copy of one table element. Simple elements have no children; the markers themselves are
// not kept.
struct Element {
    std::string name;
    std::string typeName;
    MdkTypeCode code;
    std::string shortText;
    std::string longText;
    std::vector<Element> children;
};

// Rebuilds the tree from the markers, checking each composite's four
// records as it goes.
Element parse(size_t& at) {
    // The index is shared by the whole recursion and is left just past the element: one record on
    // for a simple element, four plus its children's records for a composite.
    const MdkDefinitionRecord& head = MdkDefinitionTable[at++];
    // A null type name becomes an empty string, as std::string cannot be built from null; the
    // check below then reports it.
    Element element{head.elementName,     head.typeName ? head.typeName : "",
                    head.typeCode,        head.shortDescription,
                    head.longDescription, {}};
    EXPECT_NE(head.typeName, nullptr) << head.elementName;
    if (head.typeCode != kMdkCompositeCode)
        return element;
    const MdkDefinitionRecord& open = MdkDefinitionTable[at++];
    // Checks here are EXPECT, since ASSERT only works in functions that return void.
    EXPECT_TRUE(isSequence(open) && open.typeCode == 1 && !open.typeName) << element.name;
    // A nested composite consumes its own closing marker in the recursive call, so the marker that
    // ends this loop belongs to this element.
    while (at < kMdkDefinitionRecordCount && !isSequence(MdkDefinitionTable[at]))
        element.children.push_back(parse(at));
    const MdkDefinitionRecord& close = MdkDefinitionTable[at++];
    EXPECT_TRUE(isSequence(close) && close.typeCode == -1 && !close.typeName) << element.name;
    const MdkDefinitionRecord& end = MdkDefinitionTable[at++];
    // The end record repeats the name of the head, which is what proves that the nesting matches.
    EXPECT_EQ(std::string(end.elementName), element.name);
    EXPECT_EQ(end.typeCode, -1);
    EXPECT_EQ(end.typeName, nullptr);
    EXPECT_STREQ(end.shortDescription, "");
    EXPECT_STREQ(end.longDescription, "");
    return element;
}

// Parents go in before their children and siblings keep the table's order, so the root is the
// first composite. The lists hold addresses inside the tree, which must not change afterwards.
void walk(const Element& e, std::vector<const Element*>& composites,
          std::vector<const Element*>& simple) {
    (e.code == kMdkCompositeCode ? composites : simple).push_back(&e);
    for (const Element& child : e.children)
        walk(child, composites, simple);
}

// Looks at direct children only and gives null when none has the name.
const Element* child(const Element& e, const std::string& name) {
    for (const Element& c : e.children)
        if (c.name == name)
            return &c;
    return nullptr;
}

struct Definition : ::testing::Test {
    // The lists point into the tree: a repeated run (--gtest_repeat) parses a
    // new tree, so the old pointers go with the old tree.
    static void SetUpTestSuite() {
        TearDownTestSuite();
        size_t at = 0;
        root = parse(at);
        // The root must use up the whole table, with no record left after its end.
        EXPECT_EQ(at, kMdkDefinitionRecordCount);
        walk(root, composites, simple);
    }
    static void TearDownTestSuite() {
        // The lists are emptied before the tree they point into is replaced.
        composites.clear();
        simple.clear();
        root = Element();
    }
    static inline Element root;
    static inline std::vector<const Element*> composites;
    static inline std::vector<const Element*> simple;
};

TEST_F(Definition, NestsFromTheRootThroughItsSevenComposites) {
    EXPECT_EQ(root.name, "MdkRootElement");
    EXPECT_EQ(root.typeName, "MdkRootElementT");
    EXPECT_EQ(root.shortText, "");
    std::vector<std::string> top;
    for (const Element& c : root.children)
        top.push_back(c.name);
    EXPECT_EQ(top, (std::vector<std::string>{"CaptureConditions", "CaptureDevice", "DigitalProcess",
                                             "ImageContainer", "IntellectualProperty",
                                             "OutputOrder", "SceneContent"}));
    EXPECT_EQ(composites.size(), 23u);
    EXPECT_EQ(simple.size(), 210u);
    // Each composite takes four records (head, opening marker, closing marker, end) and each
    // simple element one: 23 * 4 + 210 = 302. The root counts among the 23.
    EXPECT_EQ(composites.size() * 4 + simple.size(), kMdkDefinitionRecordCount);

    const Element* sof = child(*child(*child(root, "DigitalProcess"), "Jpeg"), "SOF");
    ASSERT_NE(sof, nullptr);
    EXPECT_EQ(sof->typeName, "SOFT");
    EXPECT_EQ(sof->children.size(), 7u);
    EXPECT_EQ(child(root, "ImageContainer")->children.size(), 41u);
    EXPECT_EQ(child(*child(root, "ImageContainer"), "Thumbnail")->children.size(), 19u);
    EXPECT_EQ(child(*child(root, "SceneContent"), "GPS")->children.size(), 31u);
}

// The type name is the element name plus "T", except for two elements whose types also carry the
// prefix "OutputOrder".
TEST_F(Definition, CompositeTypeNamesEndInT) {
    for (const Element* c : composites) {
        SCOPED_TRACE(c->name);
        std::string expected = c->name + "T";
        if (c->name == "Information")
            expected = "OutputOrderInformationT";
        else if (c->name == "SimpleRenderInst")
            expected = "OutputOrderSimpleRenderInstT";
        EXPECT_EQ(c->typeName, expected);
        EXPECT_EQ(c->longText, "");
        // The root is left out because its short description is empty, as the nesting test
        // requires.
        if (c != &root) {
            EXPECT_FALSE(c->shortText.empty());
            EXPECT_LE(c->shortText.size(), 205u);
        }
    }
    // Index 1 is the root's first child, CaptureConditions, because the walk lists parents first.
    EXPECT_EQ(composites[1]->shortText,
              "CaptureConditionsT defines the different elements related to picture-taking "
              "conditions at the time of image capture.");
}

TEST_F(Definition, SimpleTypeNamesCarryTheirCodes) {
    // Each type name maps to its code and to the number of elements that use it. The numbers add
    // up to 210, the count of simple elements, so a new element changes both.
    const std::map<std::string, std::pair<MdkTypeCode, size_t>> expected = {
        {"boolean", {2, 1}}, {"unsignedByte", {6, 35}},   {"vuint8", {7, 37}},
        {"vint16", {9, 1}},  {"unsignedShort", {10, 22}}, {"vuint16", {11, 12}},
        {"vint32", {13, 2}}, {"unsignedInt", {14, 13}},   {"vuint32", {15, 5}},
        {"float", {16, 31}}, {"vfloat", {17, 10}},        {"string", {20, 41}}};
    std::map<std::string, size_t> counts;
    for (const Element* e : simple) {
        SCOPED_TRACE(e->name);
        auto found = expected.find(e->typeName);
        // ASSERT stops the test here, before the end iterator would be dereferenced.
        ASSERT_NE(found, expected.end()) << e->typeName;
        EXPECT_EQ(e->code, found->second.first);
        ++counts[e->typeName];
    }
    // Walks the expected types, so one that no element uses shows up as a count of 0.
    for (const auto& [typeName, codeAndCount] : expected)
        EXPECT_EQ(counts[typeName], codeAndCount.second) << typeName;
}

TEST_F(Definition, DescriptionsOfSimpleElements) {
    size_t shorts = 0, longs = 0, equal = 0;
    std::vector<std::string> without;
    for (const Element* e : simple) {
        shorts += !e->shortText.empty();
        longs += !e->longText.empty();
        // Elements with both texts empty are not counted as equal.
        equal += !e->longText.empty() && e->longText == e->shortText;
        EXPECT_LE(e->longText.size(), 1463u) << e->name;
        if (e->shortText.empty())
            without.push_back(e->name);
        if (!e->longText.empty()) {
            EXPECT_FALSE(e->shortText.empty()) << e->name;
        }
    }
    // The totals fit together: 210 elements less the three listed below leave 207 with a short
    // text. A long text requires a short one, so 207 - 206 leaves a single element with a short
    // text only, the Version checked further down.
    EXPECT_EQ(shorts, 207u);
    EXPECT_EQ(longs, 206u);
    EXPECT_EQ(equal, 93u);
    EXPECT_EQ(without,
              (std::vector<std::string>{"BatteryLevel", "SelfTimerMode", "SubIfdPointers"}));

    const Element* version =
        child(*child(*child(root, "ImageContainer"), "Interoperability"), "Version");
    ASSERT_NE(version, nullptr);
    EXPECT_FALSE(version->shortText.empty());
    EXPECT_TRUE(version->longText.empty());
    // One of the 93 elements whose two texts are the same.
    const Element* exposure = child(*child(root, "CaptureConditions"), "ExposureTime");
    EXPECT_EQ(exposure->shortText, "Exposure time, given in seconds.");
    EXPECT_EQ(exposure->longText, "Exposure time, given in seconds.");
}

TEST(MdkDefinitionPaths, ListTheElementPathsInOrder) {
    EXPECT_STREQ(MdkDefinitionPaths[0], "DigitalProcess.DeltaImage.ERIMM.Version");
    // The same path as at index 0: the list may repeat a path, so it cannot serve as a set of
    // unique keys.
    EXPECT_STREQ(MdkDefinitionPaths[5], "DigitalProcess.DeltaImage.ERIMM.Version");
    EXPECT_STREQ(MdkDefinitionPaths[20], "ImageContainer.MetadataNumber");
    EXPECT_STREQ(MdkDefinitionPaths[kMdkDefinitionPathCount - 1],
                 "IntellectualProperty.Photographer");
    size_t deltaOrFlashEnergy = 0;
    for (const char* path : MdkDefinitionPaths) {
        ASSERT_NE(path, nullptr);
        std::string p = path;
        // rfind from position 0 can match only at the start, so this counts the paths that begin
        // with the prefix and no others.
        deltaOrFlashEnergy += p.rfind("DigitalProcess.DeltaImage", 0) == 0;
    }
    EXPECT_EQ(deltaOrFlashEnergy, 20u);
}

} // namespace
