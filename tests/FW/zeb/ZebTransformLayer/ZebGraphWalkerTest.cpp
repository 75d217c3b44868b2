/*
 * Builds small graphs of labelled test transforms and checks the order in which they are walked:
 * upstream transforms come before those that read from them, input 0 before input 1, and a shared
 * source once. Connections are made first, then a walk collects labels that are compared with the
 * expected list. Other tests follow the connected inputs of a transform or output, with and
 * without looking through an alias that belongs to an aggregate. The last one checks how registry
 * entries are sorted and that they leave the registry when destroyed.
 */
#include "ZebGraphWalker.h"

#include "ZebDownstreamInputWalker.h"
#include "ZebErrorExpect.h"
#include "ZebTransformRegistryEntry.h"
#include "ZebTransformTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

ZebTestTransformPtr make(const std::string& label, int inputs, int outputs) {
    return ZebTestTransformPtr(new ZebTestTransform(label, inputs, outputs));
}

// Collects labels until current() returns null. The cycle flag is read after the loop, so it
// reflects the complete walk; callers that pass no pointer skip it.
std::vector<std::string> walk(ZebTransform* start, bool includeDownstream, bool* cyclic = nullptr) {
    std::vector<std::string> labels;
    ZebGraphWalker walker(start, true, includeDownstream);
    for (; walker.current(); walker.advance())
        labels.push_back(walker.current()->label());
    if (cyclic)
        *cyclic = walker.isCyclic();
    return labels;
}

using Labels = std::vector<std::string>;

TEST(ZebGraphWalkerTest, ChainFromTheSink) {
    auto source = make("S", 0, 1);
    auto resample = make("R", 1, 1);
    auto sink = make("K", 1, 0);
    zebConnect(source.get(), resample.get());
    zebConnect(resample.get(), sink.get());
    // Starts as true so that the EXPECT_FALSE below also proves that walk() wrote the flag.
    bool cyclic = true;
    EXPECT_EQ(walk(sink.get(), true, &cyclic), (Labels{"S", "R", "K"}));
    EXPECT_FALSE(cyclic);
    EXPECT_EQ(walk(source.get(), true), (Labels{"S", "R", "K"}));
    // Without downstream the walk ends at its start, so K is missing although it is connected.
    EXPECT_EQ(walk(resample.get(), false), (Labels{"S", "R"}));
}

TEST(ZebGraphWalkerTest, DiamondProducesTheSourceOnceAndInputZeroFirst) {
    auto source = make("S", 0, 1);
    auto left = make("L", 1, 1);
    auto right = make("R", 1, 1);
    auto join = make("J", 2, 0);
    zebConnect(source.get(), left.get());
    zebConnect(source.get(), right.get());
    // Input 1 is connected before input 0. L before R in the result therefore follows the input
    // index, not the order in which the join was connected.
    zebConnect(right.get(), join.get(), 1);
    zebConnect(left.get(), join.get(), 0);
    EXPECT_EQ(walk(join.get(), false), (Labels{"S", "L", "R", "J"}));
    EXPECT_EQ(walk(join.get(), true), (Labels{"S", "L", "R", "J"}));
}

TEST(ZebGraphWalkerTest, CycleProducesEachOnceAndIsFlagged) {
    auto a = make("A", 1, 1);
    auto b = make("B", 1, 1);
    zebConnect(a.get(), b.get());
    zebConnect(b.get(), a.get());
    bool cyclic = false;
    const Labels labels = walk(a.get(), true, &cyclic);
    EXPECT_TRUE(cyclic);
    ASSERT_EQ(labels.size(), 2u);
    // Either transform may come first in a cycle; two entries that differ are enough to show that
    // neither was repeated or dropped.
    EXPECT_NE(labels[0], labels[1]);
    // Cuts the link from B to A, which leaves a plain chain before the pointers are released.
    a->getInputCP(0)->disconnectInternal();
}

TEST(ZebGraphWalkerTest, DownstreamCoversASecondSource) {
    // S1 -> A -> J <- S2, walked from A: S2 is neither upstream of A nor
    // downstream, but connected.
    auto first = make("S1", 0, 1);
    auto second = make("S2", 0, 1);
    auto a = make("A", 1, 1);
    auto join = make("J", 2, 0);
    zebConnect(first.get(), a.get());
    zebConnect(a.get(), join.get(), 0);
    zebConnect(second.get(), join.get(), 1);
    // S2 is reached through input 1 of J and must come before J, since J reads from it.
    EXPECT_EQ(walk(a.get(), true), (Labels{"S1", "A", "S2", "J"}));
    EXPECT_EQ(walk(a.get(), false), (Labels{"S1", "A"}));
}

// X.out -> alias (an output of the aggregate G that contains X) -> Y.in
class AliasGraph : public ::testing::Test {
protected:
    // The alias is both an input and an output connection point, so the casts pick a side: G owns
    // it as an output, its input side reads from X, and Y connects to its output side.
    void SetUp() override {
        x = make("X", 0, 1);
        g = new ZebTestAggregate("G");
        g->contain(x.get());
        y = make("Y", 1, 0);
        alias = new ZebTestAlias("alias");
        g->addConnectionPoint(static_cast<ZebOutputConnectionPoint*>(alias.get()));
        static_cast<ZebInputConnectionPoint*>(alias.get())->connect(x->getOutputCP(0));
        y->getInputCP(0)->connect(alias.get());
    }

    ZebTestTransformPtr x, y;
    VxcSmartPtr<ZebTestAggregate> g;
    VxcSmartPtr<ZebTestAlias> alias;
};

TEST_F(AliasGraph, DownstreamWalkEntersAliasesAfterSettingUpTheirOwner) {
    std::vector<ZebInputConnectionPoint*> followed;
    // With true the walker passes through the alias and yields Y's input; the alias's own input is
    // not reported. Getting there runs the setup of G, the alias's owner, exactly once.
    for (ZebDownstreamInputWalker inputs(x.get(), true); !inputs.done(); inputs.advance())
        followed.push_back(inputs.current());
    EXPECT_EQ(followed, std::vector<ZebInputConnectionPoint*>{y->getInputCP(0)});
    EXPECT_EQ(g->setupCalls, 1);

    std::vector<ZebInputConnectionPoint*> plain;
    // With false the walk stops at the direct connection, which is the alias's input side.
    for (ZebDownstreamInputWalker inputs(x->getOutputCP(0), false); !inputs.done();
         inputs.advance())
        plain.push_back(inputs.current());
    EXPECT_EQ(plain, std::vector<ZebInputConnectionPoint*>{alias.get()});
}

TEST_F(AliasGraph, UpstreamLooksThroughAliases) {
    EXPECT_EQ(y->getInputCP(0)->getUpstreamCP(false), alias.get());
    EXPECT_EQ(y->getInputCP(0)->getUpstreamCP(true), x->getOutputCP(0));
    // G owns the alias but does not appear in the walk; X follows directly from looking through
    // it.
    EXPECT_EQ(walk(y.get(), false), (Labels{"X", "Y"}));

    // With the input side cut, looking through the alias ends in null, not in the alias itself.
    static_cast<ZebInputConnectionPoint*>(alias.get())->disconnectInternal();
    EXPECT_EQ(y->getInputCP(0)->getUpstreamCP(true), nullptr);
}

TEST(ZebDownstreamInputWalkerTest, OutputsInOrderAndEmptyOnes) {
    auto source = make("S", 0, 3);
    auto a = make("A", 1, 0);
    auto b = make("B", 1, 0);
    auto c = make("C", 1, 0);
    // The last two arguments are the input index and the output index. B and C share output 2, A
    // is on output 0, and output 1 stays empty. The expected order is by output first, then by
    // connection within one output: A, B, C.
    zebConnect(source.get(), b.get(), 0, 2);
    zebConnect(source.get(), a.get(), 0, 0);
    zebConnect(source.get(), c.get(), 0, 2);
    Labels owners;
    for (ZebDownstreamInputWalker inputs(source.get(), true); !inputs.done(); inputs.advance())
        owners.push_back(inputs.current()->owner()->label());
    EXPECT_EQ(owners, (Labels{"A", "B", "C"}));

    // A has no outputs, so the walker is done from the start and current() is null.
    ZebDownstreamInputWalker none(a.get(), true);
    EXPECT_TRUE(none.done());
    EXPECT_EQ(none.current(), nullptr);
}

class NamedEntry final : public ZebTransformRegistryEntry {
public:
    // The base gets the class name as an argument; while its constructor runs, m_className does
    // not exist yet and a virtual className() would not reach this override.
    NamedEntry(const char* className, const char* shortName)
        : ZebTransformRegistryEntry(className, shortName), m_className(className) {}
    ZebTransformPtr create() const override {
        return ZebTransformPtr(new ZebTestTransform("made"));
    }
    std::string className() const override { return m_className; }
    int32_t firstNumber() const override { return 0; }
    int32_t secondNumber() const override { return 0; }

private:
    std::string m_className;
};

TEST(ZebTransformRegistryTest, EntriesSortByClassNameAndTheRegistryGoesWithTheLast) {
    // Other entries may already be registered in the test program, so counts are compared with
    // this starting value.
    const size_t before = ZebTransformRegistryEntry::countForTesting();
    {
        NamedEntry resample("ZebResampleOperation", "Resample");
        NamedEntry sink("ZebMemorySinkOperation", "MemSink");
        NamedEntry source("ZebMemorySourceOperation", "MemSource");
        // Shares its class name with sink but is registered later. It is expected right after
        // sink, so equal names keep their registration order, and the short name "Second" has no
        // influence.
        NamedEntry twin("ZebMemorySinkOperation", "Second");
        ASSERT_EQ(ZebTransformRegistryEntry::countForTesting(), before + 4);
        Labels names;
        for (size_t i = 0; i < ZebTransformRegistryEntry::countForTesting(); ++i) {
            const ZebTransformRegistryEntry* entry = ZebTransformRegistryEntry::entryForTesting(i);
            // Skips entries registered elsewhere, which may be sorted in between these four.
            if (entry == &resample || entry == &sink || entry == &source || entry == &twin)
                names.push_back(entry->shortName());
        }
        EXPECT_EQ(names, (Labels{"MemSink", "Second", "MemSource", "Resample"}));
        EXPECT_EQ(resample.create()->label(), "made");
    }
    EXPECT_EQ(ZebTransformRegistryEntry::countForTesting(), before);
    // Index 0 can be expected to give null only when no other entries remain.
    if (before == 0) {
        EXPECT_EQ(ZebTransformRegistryEntry::entryForTesting(0), nullptr);
    }
}

} // namespace
