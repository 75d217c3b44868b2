/*
 * Checks the registry of facet prototypes, both the shared one filled at load and local ones
 * filled by the tests. The expected keys are rebuilt from facet and type names, sorted, and
 * compared with a snapshot of the shared table. ProbeFacet takes the place of a real facet where
 * references and live objects are counted. Those counts rest on the registry holding one reference
 * to a stored prototype and a snapshot holding another while it lives.
 */
#include "MdkFacetInstances.h"
#include "MdkFacetRegistry.h"
#include "MdkStaticTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Counts live instances, so a leaked or doubly released prototype shows.
class ProbeFacet final : public MdkFacet {
public:
    // The tests compare this with absolute numbers, so a probe left over from an earlier test
    // would upset a later one.
    static inline int live = 0;
    ProbeFacet() : MdkFacet("probe") { ++live; }
    ~ProbeFacet() override { --live; }
    bool isValid(const void*) const override { return false; }
    void setValues(const MdkTextList&, bool) override {}
    void restrict(const MdkTextList&, bool) override {}
    MdkFacetPtr clone() const override { return MdkFacetPtr(new ProbeFacet); }
    void print(int) const override {}
};

// A key is the facet name, a dash and the type name. Ten enumeration keys and two sets of 16 bound
// keys give 10 + 2 * 16 = 42. Enumerations leave out float and double, and cover vectors of char,
// unsigned char and string alone.
std::vector<std::string> keysInRegistrationOrder() {
    const char* enumerated[] = {
        "char",   "vector<char>",   "unsigned char", "vector<unsigned char>",
        "short",  "unsigned short", "long",          "unsigned long",
        "string", "vector<string>"};
    const char* bounded[] = {"char",  "vector<char>",  "unsigned char",  "vector<unsigned char>",
                             "short", "vector<short>", "unsigned short", "vector<unsigned short>",
                             "long",  "vector<long>",  "unsigned long",  "vector<unsigned long>",
                             "float", "vector<float>", "double",         "vector<double>"};
    std::vector<std::string> keys;
    for (const char* type : enumerated)
        keys.push_back(std::string("xsd:enumeration-") + type);
    for (const char* facet : {"xsd:minInclusive-", "xsd:maxInclusive-"})
        for (const char* type : bounded)
            keys.push_back(facet + std::string(type));
    return keys;
}

TEST(MdkFacetRegistry, HoldsTheFortyTwoEmptyPrototypesMadeAtLoad) {
    // One result per registration. A false would mean that its key was already taken, as the
    // duplicate test below shows.
    std::vector<bool> results = mdkFacetRegistrationResultsForTesting();
    EXPECT_EQ(results, std::vector<bool>(42, true));

    std::vector<std::string> expected = keysInRegistrationOrder();
    ASSERT_EQ(expected.size(), 42u);
    // Checks the expected list itself before sorting mixes it: enumerations fill 0 to 9, so the
    // minimum keys start at 10 and the last maximum key is at 10 + 32 - 1 = 41.
    EXPECT_EQ(expected[10], "xsd:minInclusive-char");
    EXPECT_EQ(expected[41], "xsd:maxInclusive-vector<double>");
    // The table is ordered by unsigned bytes.
    std::sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
        return std::strcmp(a.c_str(), b.c_str()) < 0;
    });

    auto entries = MdkFacetRegistry::instance().entriesForTesting();
    ASSERT_EQ(entries.size(), 42u);
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto& [key, prototype] = entries[i];
        SCOPED_TRACE(key.c_str());
        EXPECT_EQ(key.c_str(), expected[i]);
        // The table's reference and the snapshot's.
        EXPECT_EQ(prototype->referenceCountValue(), 2);
        EXPECT_FALSE(prototype->fixed());
        // Facet names hold no dash, so the first one ends the name: "xsd:minInclusive-char" gives
        // "xsd:minInclusive".
        std::string facetName(key.c_str(), std::strchr(key.c_str(), '-'));
        EXPECT_STREQ(prototype->name().c_str(), facetName.c_str());
        ::testing::internal::CaptureStdout();
        prototype->print(0);
        std::string line = ::testing::internal::GetCapturedStdout();
        std::string empty = "Facet(" + facetName + ", false, [";
        // An unset numeric bound prints as 0, while an empty enumeration or an empty vector bound
        // prints nothing between the brackets.
        bool emptyValue = line == empty + "])\n" || line == empty + "0])\n";
        EXPECT_TRUE(emptyValue) << line;
    }
    // Spot checks that each key holds the instance it names.
    auto at = [&](const char* key) {
        // The raw pointer handed back stays good because entries holds a reference until the test
        // ends.
        for (const auto& [k, p] : entries)
            if (std::strcmp(k.c_str(), key) == 0)
                return p.get();
        // A missing key gives null, and dynamic_cast passes null on, so the checks below fail
        // instead of crashing.
        return static_cast<MdkFacet*>(nullptr);
    };
    EXPECT_NE(dynamic_cast<MdkFacetEnumeration<std::vector<std::string>>*>(
                  at("xsd:enumeration-vector<string>")),
              nullptr);
    // The type names in the keys stand for fixed widths: "char" is int8_t here, and "unsigned
    // long" is uint32_t whatever the platform's own long is.
    EXPECT_NE(dynamic_cast<MdkFacetMinInclusive<int8_t>*>(at("xsd:minInclusive-char")), nullptr);
    EXPECT_NE(dynamic_cast<MdkFacetMaxInclusive<std::vector<uint32_t>>*>(
                  at("xsd:maxInclusive-vector<unsigned long>")),
              nullptr);
}

TEST(MdkFacetRegistry, DuplicateKeyKeepsTheFirstPrototype) {
    MdkFacetRegistry registry;
    MdkFacetPtr first(new ProbeFacet);
    EXPECT_TRUE(registry.add("k", first));
    // One reference is held by first and one by the registry.
    EXPECT_EQ(first->referenceCountValue(), 2);
    {
        MdkFacetPtr second(new ProbeFacet);
        EXPECT_FALSE(registry.add("k", second));
        EXPECT_EQ(second->referenceCountValue(), 1); // the offered reference was released
        EXPECT_EQ(ProbeFacet::live, 2);
    }
    // The refused probe died with second at the end of the block, which shows that the registry
    // kept nothing of it.
    EXPECT_EQ(ProbeFacet::live, 1);
    auto entries = registry.entriesForTesting();
    ASSERT_EQ(entries.size(), 1u);
    // Compares pointers, so an equal copy of the first prototype would not pass.
    EXPECT_EQ(entries[0].second, first);
}

TEST(MdkFacetRegistry, KeysSortAsUnsignedBytesPrefixFirst) {
    MdkFacetRegistry registry;
    for (const char* key : {"b", "\xC3\xA9", "ab", "a", "B"})
        registry.add(key, MdkFacetPtr(new ProbeFacet));
    std::vector<std::string> keys;
    for (const auto& entry : registry.entriesForTesting())
        keys.emplace_back(entry.first.c_str());
    // The last key starts with byte 0xC3. Compared as signed char that is -61, which would put it
    // first instead of last. "B" is 0x42 and comes before "a", 0x61.
    EXPECT_EQ(keys, (std::vector<std::string>{"B", "a", "ab", "b", "\xC3\xA9"}));
}

TEST(MdkFacetRegistry, TeardownReleasesEveryPrototypeOnce) {
    MdkFacetRegistry registry;
    registry.add("one", MdkFacetPtr(new ProbeFacet));
    registry.add("two", MdkFacetPtr(new ProbeFacet));
    EXPECT_EQ(ProbeFacet::live, 2);
    registry.teardown();
    // The temporaries passed to add are gone, so the registry held the sole references and
    // teardown must bring the count to 0.
    EXPECT_EQ(ProbeFacet::live, 0);
    EXPECT_TRUE(registry.tornDownForTesting());
    EXPECT_TRUE(registry.entriesForTesting().empty());
    registry.teardown(); // guarded: nothing left to do
}

// These tables are shared by the whole process, so a test that filled them earlier in the same run
// would break the counts.
TEST(MdkStaticTables, AreMadeEmptyAtLoad) {
    EXPECT_TRUE(mdkStaticTablesLiveForTesting());
    EXPECT_EQ(mdkStaticEntryCountForTesting(), 0u);
    EXPECT_EQ(mdkStaticTextCountForTesting(), 0u);
    EXPECT_EQ(mdkStaticTableRegistrySizeForTesting(), 0u);
}

} // namespace
