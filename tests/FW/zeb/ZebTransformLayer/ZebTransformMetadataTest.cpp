// Metadata propagation: which transforms a request reaches by mode, input
// flag and aggregate, what the request and results hold afterwards, and the
// typed copy into a value.
#include "ZebTransform.h"

#include "ZebTransformTestSupport.h"

#include "MdkMetadata.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// Answers the names of `answers` and logs the hooks as "<label>:<hook>".
class ZebMetadataTestTransform final : public ZebTestTransform {
public:
    // The log is kept by reference, so it must outlive the transform. Each test declares its Log
    // first, and one Log shared by several transforms shows the order of hooks across the whole
    // graph.
    ZebMetadataTestTransform(const std::string& label, int inputs, int outputs, Log& log)
        : ZebTestTransform(label, inputs, outputs), m_log(log) {}

    // A null pointer stands for "no answer" here, which is how a test leaves a name for the inputs
    // to resolve. Found values are handed out as the stored pointer, so a test can compare
    // identity as well as content.
    ZebMetadataPtr getLocalMetadata(const VxString& name, void*) override {
        auto found = answers.find(name.c_str());
        return found == answers.end() ? ZebMetadataPtr() : found->second;
    }
    // The start is logged before the callback runs, so the entry is there whatever onStart does.
    void metadataPropagationStarting(ZebMetadataRequest&) override {
        m_log.push_back(label() + ":start");
        if (onStart)
            onStart();
    }
    void metadataPropagationFinished(ZebMetadataResults&) override {
        m_log.push_back(label() + ":finished");
    }

    std::map<std::string, ZebMetadataPtr> answers;
    // Runs while propagation is under way, for state that can no longer be seen once the call has
    // returned. It is empty by default and has to be tested before use, because calling an empty
    // std::function throws.
    std::function<void()> onStart;

private:
    Log& m_log;
};

using ZebMetadataTestTransformPtr = VxcSmartPtr<ZebMetadataTestTransform>;

// The raw pointer exists only until the value is set; the returned smart pointer then takes it
// over, so callers never delete it.
ZebMetadataPtr shortValue(const char* name, int16_t value) {
    auto* made = new MdkMetadataT<int16_t>(VxString(name));
    made->setValue(value);
    return ZebMetadataPtr(made);
}

ZebMetadataRequest request(std::initializer_list<const char*> names) {
    ZebMetadataRequest made;
    for (const char* name : names)
        made.emplace_back(name);
    return made;
}

// Turns the names into std::string so that a request can be compared with a plain list in one
// EXPECT_EQ, order included.
std::vector<std::string> names(const ZebMetadataRequest& request) {
    std::vector<std::string> out;
    for (const VxString& name : request)
        out.emplace_back(name.c_str());
    return out;
}

} // namespace

// U is connected and could answer x with 1, so an empty result and a log without "U:start" show
// that mode 0 did not go upstream. The finished hook is absent too.
TEST(ZebMetadataPropagation, ModeZeroAnswersLocallyOnly) {
    Log log;
    ZebMetadataTestTransformPtr up(new ZebMetadataTestTransform("U", 0, 1, log));
    ZebMetadataTestTransformPtr t(new ZebMetadataTestTransform("T", 1, 0, log));
    zebConnect(up.get(), t.get());
    up->answers["x"] = shortValue("x", 1);

    ZebMetadataRequest asked = request({"x"});
    ZebMetadataResults results;
    t->propagateMetadata(asked, results, 0, false, false, nullptr, nullptr);
    EXPECT_EQ(names(asked), (std::vector<std::string>{"x"}));
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(log, (Log{"T:start"}));

    // A second handle is kept so that the last check can compare pointers: the result must be the
    // very object the transform supplied, not an equal copy.
    const ZebMetadataPtr own = shortValue("x", 2);
    t->answers["x"] = own;
    // The request is reused on purpose. The first call left x in it, and this one must take x out
    // because T now answers it.
    t->propagateMetadata(asked, results, 0, false, false, nullptr, nullptr);
    EXPECT_TRUE(asked.empty());
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].get(), own.get());
}

// T has two inputs, A on 0 and B on 1. B can answer in every row with 20, so each row differs only
// in the mode, in whether input 0 passes metadata, and in whether A answers with 10.
TEST(ZebMetadataPropagation, InputsTakenByModeAndFlag) {
    struct Case {
        const char* what;
        int32_t mode;
        bool firstPasses;
        bool firstAnswers;
        // The expected hook order also pins when "T:finished" is due: it appears in the rows where
        // an input delivered an answer and is missing from the first, where nothing came back. A
        // and B answer from their own values and log only a start.
        Log reached;
        std::vector<int16_t> answers;
    };
    const Case cases[] = {
        {"mode 1 takes the first input only", 1, true, false, {"T:start", "A:start"}, {}},
        {"mode 1 skips an input that passes nothing",
         1,
         false,
         true,
         {"T:start", "B:start", "T:finished"},
         {20}},
        {"mode 2 goes on while names remain",
         2,
         true,
         false,
         {"T:start", "A:start", "B:start", "T:finished"},
         {20}},
        {"mode 2 stops once every name is answered",
         2,
         true,
         true,
         {"T:start", "A:start", "T:finished"},
         {10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Log log;
        ZebMetadataTestTransformPtr a(new ZebMetadataTestTransform("A", 0, 1, log));
        ZebMetadataTestTransformPtr b(new ZebMetadataTestTransform("B", 0, 1, log));
        ZebMetadataTestTransformPtr t(new ZebMetadataTestTransform("T", 2, 0, log));
        zebConnect(a.get(), t.get(), 0);
        zebConnect(b.get(), t.get(), 1);
        // The flag sits on T's input, not on A. When it is off, mode 1 does not count that input
        // as its first, so B is asked instead and the answer is 20.
        t->getInputCP(0)->setPropagatesMetadata(c.firstPasses);
        if (c.firstAnswers)
            a->answers["x"] = shortValue("x", 10);
        b->answers["x"] = shortValue("x", 20);

        ZebMetadataRequest asked = request({"x"});
        ZebMetadataResults results;
        t->propagateMetadata(asked, results, c.mode, false, false, nullptr, nullptr);
        EXPECT_EQ(log, c.reached);
        std::vector<int16_t> got;
        // The unchecked cast holds because each answer in this test is built by shortValue and is
        // therefore an int16_t value.
        for (const ZebMetadataPtr& r : results)
            got.push_back(static_cast<MdkMetadataT<int16_t>&>(*r).value());
        EXPECT_EQ(got, c.answers);
    }
}

// Mode 2 carries both names from K through R to S. Nobody knows them, so the request must come
// back with the same names in the same order and the results must stay empty.
TEST(ZebMetadataPropagation, ChainWithTwoUnknownNamesReachesTheSourceAndChangesNothing) {
    Log log;
    ZebMetadataTestTransformPtr s(new ZebMetadataTestTransform("S", 0, 1, log));
    ZebMetadataTestTransformPtr r(new ZebMetadataTestTransform("R", 1, 1, log));
    ZebMetadataTestTransformPtr k(new ZebMetadataTestTransform("K", 1, 0, log));
    zebConnect(s.get(), r.get());
    zebConnect(r.get(), k.get());
    ZebMetadataRequest asked = request({"Make", "Model"});
    ZebMetadataResults results;
    k->propagateMetadata(asked, results, 2, false, false, nullptr, nullptr);
    EXPECT_EQ(names(asked), (std::vector<std::string>{"Make", "Model"}));
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(log, (Log{"K:start", "R:start", "S:start"})); // no finished hook
}

// T could answer a and b, yet with several names and no composite in the results nothing is
// delivered: all three names stay, even the answerable ones. Asking for a merge makes no
// difference while the results are empty, as there is no first element to merge into.
TEST(ZebMetadataPropagation, SeveralNamesWithoutAContainerKeepTheirNamesAndNothingBreaks) {
    Log log;
    ZebMetadataTestTransformPtr t(new ZebMetadataTestTransform("T", 0, 0, log));
    t->answers["a"] = shortValue("a", 1);
    t->answers["b"] = shortValue("b", 2);
    for (bool merge : {false, true}) {
        SCOPED_TRACE(merge ? "merge into empty results" : "new container");
        ZebMetadataRequest asked = request({"a", "b", "c"});
        ZebMetadataResults results;
        t->propagateMetadata(asked, results, 2, false, merge, nullptr, nullptr);
        EXPECT_EQ(names(asked), (std::vector<std::string>{"a", "b", "c"}));
        EXPECT_TRUE(results.empty());
    }
}

// Here the results already hold a composite, so the answers for a and b go inside it and the
// vector keeps its size of 1. Only c, which has no answer, remains in the request.
TEST(ZebMetadataPropagation, MergeIntoFirstFillsTheCompositeGiven) {
    Log log;
    ZebMetadataTestTransformPtr t(new ZebMetadataTestTransform("T", 0, 0, log));
    t->answers["a"] = shortValue("a", 1);
    t->answers["b"] = shortValue("b", 2);
    ZebMetadataPtr first(new MdkMetadataComposite(VxString("all")));
    ZebMetadataResults results{first};
    ZebMetadataRequest asked = request({"a", "b", "c"});
    t->propagateMetadata(asked, results, 0, false, true, nullptr, nullptr);
    EXPECT_EQ(names(asked), (std::vector<std::string>{"c"}));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(first->items(VxString(""), 1, 1).size(), 2u);

    // keepRequest leaves the answered names for upstream transforms.
    ZebMetadataRequest kept = request({"a", "b"});
    // The fourth argument is what differs from the call above: a and b are both answered again but
    // stay listed. Only the request is checked, since the composite was already filled.
    t->propagateMetadata(kept, results, 0, true, true, nullptr, nullptr);
    EXPECT_EQ(names(kept), (std::vector<std::string>{"a", "b"}));
}

TEST(ZebMetadataPropagation, AggregateUnderModeZeroKeepsTheRequestInside) {
    Log log;
    ZebMetadataTestTransformPtr outside(new ZebMetadataTestTransform("U", 0, 1, log));
    ZebMetadataTestTransformPtr inner(new ZebMetadataTestTransform("I", 1, 1, log));
    VxcSmartPtr<ZebTestAggregate> g(new ZebTestAggregate("G"));
    g->contain(inner.get());
    VxcSmartPtr<ZebTestAlias> in(new ZebTestAlias("in"));
    VxcSmartPtr<ZebTestAlias> out(new ZebTestAlias("out"));
    // An alias is both an input and an output connection point, so the casts choose which overload
    // of addConnectionPoint is called and on which side of the aggregate it is registered.
    g->addConnectionPoint(static_cast<ZebInputConnectionPoint*>(in.get()));
    g->addConnectionPoint(static_cast<ZebOutputConnectionPoint*>(out.get()));
    in->connect(outside->getOutputCP(0));
    inner->getInputCP(0)->connect(in.get());
    static_cast<ZebInputConnectionPoint*>(out.get())->connect(inner->getOutputCP(0));
    inner->setMetadataModeOverride(2); // would pass the request on by itself
    outside->answers["x"] = shortValue("x", 5);
    bool flagDuringCall = true;
    // The aggregate blocks its alias only for the duration of the call, so the flag has to be read
    // from inside I. Starting flagDuringCall at true means that a hook that never ran would fail
    // the check.
    inner->onStart = [&] { flagDuringCall = in->propagatesMetadataFlag(); };

    ZebMetadataRequest asked = request({"x"});
    ZebMetadataResults results;
    g->propagateMetadata(asked, results, 0, false, false, nullptr, nullptr);
    EXPECT_EQ(log, (Log{"I:start"}));
    EXPECT_FALSE(flagDuringCall);
    EXPECT_TRUE(in->propagatesMetadataFlag());
    EXPECT_TRUE(results.empty());

    log.clear();
    g->propagateMetadata(asked, results, 2, false, false, nullptr, nullptr);
    EXPECT_EQ(log, (Log{"I:start", "U:start", "I:finished"}));
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(results.size(), 1u);
}

// A asks B and B's input leads back to A. The second arrival at A must log no further start and
// must leave the name unanswered.
TEST(ZebMetadataPropagation, ACycleEndsInsteadOfRecursing) {
    Log log;
    ZebMetadataTestTransformPtr a(new ZebMetadataTestTransform("A", 1, 1, log));
    ZebMetadataTestTransformPtr b(new ZebMetadataTestTransform("B", 1, 1, log));
    zebConnect(a.get(), b.get());
    zebConnect(b.get(), a.get());
    ZebMetadataRequest asked = request({"x"});
    ZebMetadataResults results;
    a->propagateMetadata(asked, results, 2, false, false, nullptr, nullptr);
    EXPECT_EQ(log, (Log{"A:start", "B:start"}));
    EXPECT_EQ(names(asked), (std::vector<std::string>{"x"}));
    // Each transform keeps the other alive through its connection, so one link has to be cut
    // before the smart pointers can free them.
    a->getInputCP(0)->disconnect(); // let the pair go
}

// A copy between equal types replaces the old content, here {9} by {1, -2, 3}, and leaves the
// source with its value.
TEST(ZebMetadataCopy, CopiesOnlyBetweenValuesOfTheSourcesType) {
    Log log;
    ZebMetadataTestTransformPtr t(new ZebMetadataTestTransform("T", 0, 0, log));
    MdkMetadataT<std::vector<int16_t>> source(VxString("s"));
    source.setValue({1, -2, 3});
    MdkMetadataT<std::vector<int16_t>> target(VxString("t"));
    target.setValue({9});
    t->copyMetadataValue(target, source);
    EXPECT_EQ(target.value(), (std::vector<int16_t>{1, -2, 3}));
    EXPECT_TRUE(target.hasValue());
    EXPECT_TRUE(source.hasValue());

    MdkMetadataComposite composite(VxString("c"));
    composite.item(VxString("inner"), true);
    MdkMetadataT<std::vector<int16_t>> untouched(VxString("u"));
    untouched.setValue({4});
    // The composite is no vector of shorts, so the stored {4} survives, but the target no longer
    // reports having a value. Callers have to look at hasValue, not at the content, to learn
    // whether the copy took place.
    t->copyMetadataValue(untouched, composite);
    EXPECT_EQ(untouched.value(), (std::vector<int16_t>{4}));
    EXPECT_FALSE(untouched.hasValue());

    // A target of another type is left alone (no unchecked cast).
    MdkMetadataT<int32_t> other(VxString("o"));
    other.setValue(7);
    t->copyMetadataValue(other, source);
    EXPECT_EQ(other.value(), 7);
    EXPECT_FALSE(other.hasValue());

    // The text has non-ASCII characters, so it would not survive a detour through ASCII. This
    // target was never given a value before the copy.
    MdkMetadataT<std::u16string> wideSource(VxString("w"));
    wideSource.setValue(u"\u00e9t\u00e9");
    MdkMetadataT<std::u16string> wideTarget(VxString("v"));
    t->copyMetadataValue(wideTarget, wideSource);
    EXPECT_EQ(wideTarget.value(), u"\u00e9t\u00e9");
}
