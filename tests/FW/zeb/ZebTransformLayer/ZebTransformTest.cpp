/*
 * Checks the base behaviour of a transform through small graphs of test transforms: labels,
 * connection points, cached setup status, copying, invalidation, destruction and rendering. Setup
 * runs on demand when a status is asked for, and its outcome is held until an invalidation drops
 * it. Status requests and render calls travel upstream through the inputs, while invalidation
 * travels downstream through the outputs. Connected transforms hold references to one another, so
 * tests that build a cycle must cut it before they end. The fixture compares the number of live
 * test transforms before and after each test, which turns a forgotten reference into a failure.
 */
#include "ZebTransform.h"

#include "ZebErrorExpect.h"
#include "ZebRenderContext.h"
#include "ZebRenderLocalStorage.h"
#include "ZebSimpleAttribute.h"
#include "ZebTransformTestSupport.h"

#include "ZebBaseLayerSettings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

class ZebTransformTest : public ::testing::Test {
protected:
    // The count is taken relative to the start, so objects alive before the test do not matter.
    // TearDown runs after the test body has returned, when its local smart pointers are already
    // gone; anything still counted is held by a cycle or a lost reference.
    void SetUp() override { m_liveBefore = ZebTestTransform::live(); }
    void TearDown() override { EXPECT_EQ(ZebTestTransform::live(), m_liveBefore); }

    static ZebTestTransformPtr make(const std::string& label, int inputs = 0, int outputs = 0) {
        return ZebTestTransformPtr(new ZebTestTransform(label, inputs, outputs));
    }

private:
    int m_liveBefore = 0;
};

// --- Labels ------------------------------------------------------------------

TEST_F(ZebTransformTest, DefaultLabelIsTheLowAddressBitsInEightHexDigits) {
    // Overrides just what is needed to create an object and sets no label, so the default one
    // shows. The null clone is fine because nothing here copies it.
    struct Plain final : ZebTransform {
        ZebTransformPtr clone() const override { return nullptr; }
        void setupTransform() override {}
    };
    VxcSmartPtr<Plain> plain(new Plain);
    char expected[16];
    // The mask keeps the low 32 bits and %08x pads with zeros: an address of 0x7f12000a00b0 gives
    // "000a00b0". The buffer needs nine characters, eight digits and the terminator.
    std::snprintf(expected, sizeof expected, "%08x",
                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(plain.get()) & 0xFFFFFFFFu));
    EXPECT_EQ(plain->label(), expected);
}

// The limit is inclusive: 255 characters are accepted and 256 are refused.
TEST_F(ZebTransformTest, LabelRules) {
    ZebTestTransformPtr t = make("old");
    t->setLabel(std::string(255, 'x'));
    EXPECT_EQ(t->label().size(), 255u);

    // Puts a known label back so that the check after both refusals can show that a rejected label
    // leaves the current one in place.
    t->setLabel("old");
    EXPECT_ZEB_ERROR(t->setLabel(std::string(256, 'x')), 13,
                     "An illegal label was provided to a ZebTestTransform transform.  A transform "
                     "label cannot contain more than 255 characters.");
    EXPECT_ZEB_ERROR(t->setLabel("say \"hi\""), 13,
                     "An illegal label was provided to a ZebTestTransform transform.  A transform "
                     "label cannot contain double-quotes.");
    EXPECT_EQ(t->label(), "old");

    ZebTransformPtr copy = t->clone();
    EXPECT_EQ(copy->label(), "old");
}

// --- Connection points ---------------------------------------------------------

TEST_F(ZebTransformTest, AddConnectionPointRefusals) {
    // Both transforms have points named in0 and out. That lets the refusals separate a point that
    // belongs to another transform from a free point whose name is taken; for O's in0, which is
    // both, the ownership error is the one reported.
    ZebTestTransformPtr t = make("T", 1, 1);
    ZebTestTransformPtr other = make("O", 1, 1);
    VxcSmartPtr<ZebInputConnectionPoint> freeInput(new ZebTestInput("free"));
    VxcSmartPtr<ZebOutputConnectionPoint> freeOutput(new ZebTestOutput("free"));
    VxcSmartPtr<ZebInputConnectionPoint> sameInput(new ZebTestInput("in0"));
    VxcSmartPtr<ZebOutputConnectionPoint> sameOutput(new ZebTestOutput("out"));

    // The cast is needed to choose between the input and output overloads, as a bare nullptr would
    // fit both.
    EXPECT_ZEB_ERROR(t->addConnectionPoint(static_cast<ZebInputConnectionPoint*>(nullptr)), 4,
                     "NULL connection point pointer passed to transform T");
    EXPECT_ZEB_ERROR(t->addConnectionPoint(other->getInputCP(0)), 111,
                     "Cannot add an input connection point (via ZebTransform::addConnectionPoint) "
                     "to transform T(ZebTestTransform) because the connection point (named in0) "
                     "already belongs to transform O(ZebTestTransform)");
    EXPECT_ZEB_ERROR(t->addConnectionPoint(other->getOutputCP(0)), 112,
                     "Cannot add an output connection point (via ZebTransform::addConnectionPoint) "
                     "to transform T(ZebTestTransform) because the connection point (named out) "
                     "already belongs to transform O(ZebTestTransform)");
    EXPECT_ZEB_ERROR(t->addConnectionPoint(sameInput.get()), 52,
                     "Cannot add input connection point named in0 to transform T -- connection "
                     "point name is already in use by this transform");
    EXPECT_ZEB_ERROR(t->addConnectionPoint(sameOutput.get()), 52,
                     "Cannot add output connection point named out to transform T -- connection");

    // While T renders, even a free point with an unused name is refused. A null render context is
    // enough to enter that state.
    t->preRender(nullptr);
    EXPECT_ZEB_ERROR(t->addConnectionPoint(freeInput.get()), 110,
                     "Cannot add an input connection point to transform T(ZebTestTransform) "
                     "because it is rendering (call of addConnectionPoint with CP named free)");
    EXPECT_ZEB_ERROR(t->addConnectionPoint(freeOutput.get()), 109,
                     "Cannot add an output connection point to transform T(ZebTestTransform) "
                     "because it is rendering");
    t->postRender();

    // No refusal may leave a trace: the counts are those T was made with, and the refused points
    // still have no owner.
    EXPECT_EQ(t->numInputs(), 1);
    EXPECT_EQ(t->numOutputs(), 1);
    EXPECT_EQ(freeInput->owner(), nullptr);
    EXPECT_EQ(sameInput->owner(), nullptr);

    // Names are unique per direction only.
    VxcSmartPtr<ZebInputConnectionPoint> namedLikeOutput(new ZebTestInput("out"));
    // An input may be called "out" although an output already is. The call returns the point it
    // was given and makes T its owner.
    EXPECT_EQ(t->addConnectionPoint(namedLikeOutput.get()), namedLikeOutput.get());
    EXPECT_EQ(namedLikeOutput->owner(), t.get());
    EXPECT_TRUE(namedLikeOutput->isInput());
    EXPECT_FALSE(t->getOutputCP(0)->isInput());
}

TEST_F(ZebTransformTest, LookupsByIndexNameAndPoint) {
    ZebTestTransformPtr t = make("T", 2, 2);
    ZebTestTransformPtr other = make("O", 0, 1);
    // Never added to a transform, so it exercises the message for a point without an owner.
    VxcSmartPtr<ZebOutputConnectionPoint> loose(new ZebTestOutput("loose"));

    EXPECT_EQ(t->getInputCP(1)->name(), "in1");
    EXPECT_EQ(t->findInputIndex("in1"), 1);
    EXPECT_EQ(t->findOutputIndex("out1"), 1);
    EXPECT_EQ(t->findOutputIndex(t->getOutputCP(1)), 1);

    // With two points per direction the valid indexes are 0 and 1, so -1 and 2 are the nearest
    // values outside the range on either side.
    EXPECT_ZEB_ERROR(t->getInputCP(-1), 51,
                     "Transform T does not have an input CP with index -1; there are only 2 "
                     "connection points");
    EXPECT_ZEB_ERROR(t->getOutputCP(2), 51,
                     "Transform T does not have an output CP with index 2; there are only 2");
    EXPECT_ZEB_ERROR(t->findInputIndex("nope"), 52,
                     "The argument (string value: nope) of ZebTransform::findInputIndex is not an "
                     "input connection point of transform T(ZebTestTransform)");
    EXPECT_ZEB_ERROR(t->findOutputIndex("nope"), 52,
                     "String nope (the argument of findOutputIndex) is not the name of an output "
                     "connection point for transform T(ZebTestTransform)");

    const std::string prefix =
        "The argument of findOutputIndex, called against transform T(ZebTestTransform) ";
    // The three wrong pointers give the same code but different endings: null, owned by another
    // transform, and owned by none. The cast again selects the pointer overload rather than the
    // one taking a name.
    EXPECT_ZEB_ERROR(t->findOutputIndex(static_cast<const ZebOutputConnectionPoint*>(nullptr)), 108,
                     prefix + "is a NULL pointer");
    EXPECT_ZEB_ERROR(t->findOutputIndex(other->getOutputCP(0)), 108,
                     prefix + "actually is connection point out of transform O(ZebTestTransform)");
    EXPECT_ZEB_ERROR(t->findOutputIndex(loose.get()), 108,
                     prefix + "actually is connection point loose which does not belong to a "
                              "transform");
}

// --- Status --------------------------------------------------------------------

TEST_F(ZebTransformTest, FailedSetupsAreHeldAsCode125AndCached) {
    struct Case {
        ZebTestTransform::Setup setup;
        const char* text;
    };
    const Case cases[] = {
        {ZebTestTransform::Setup::ThrowVxc,
         "SetupTransform in transform T(ZebTestTransform) failed with an exception and this "
         "message:\nVxcError - ZEB:7"},
        {ZebTestTransform::Setup::ThrowOther, "SetupTransform failed with a non-Vxc exception"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ZebTestTransformPtr t = make("T", 0, 1);
        t->setup = c.setup;
        EXPECT_FALSE(t->isStatusOK());
        // Up to date means that the outcome of setup is known, not that it was good. This is why
        // the later status calls find the held error and setupCalls stays at 1.
        EXPECT_TRUE(t->isUpToDate());
        const VxcError error = t->getStatusError();
        EXPECT_EQ(error.getCode(), 125);
        EXPECT_NE(std::string(error.getText()).find(c.text), std::string::npos) << error.getText();
        EXPECT_FALSE(t->isStatusOK());
        EXPECT_EQ(t->setupCalls, 1);
        auto* output = static_cast<ZebTestOutput*>(t->getOutputCP(0));
        // The failure is passed on to the output as status 0; a good setup passes 1.
        EXPECT_EQ(output->lastStatus, 0);

        // Invalidation drops both the up-to-date state and the held error, so the next status
        // request runs setup a second time.
        t->invalidate(true);
        EXPECT_FALSE(t->isUpToDate());
        EXPECT_EQ(t->heldError(), nullptr);
        t->isStatusOK();
        EXPECT_EQ(t->setupCalls, 2);
    }
}

TEST_F(ZebTransformTest, SetupFailureIsHeldEvenWhenAnOutputRefusesTheStatus) {
    ZebTestTransformPtr t = make("T", 0, 1);
    // The setup function itself succeeds here; the exception comes from handing the good status to
    // the output. It must still end as a held error instead of escaping or leaving the transform
    // half set up.
    static_cast<ZebTestOutput*>(t->getOutputCP(0))->refuseStatus = true;
    EXPECT_FALSE(t->isStatusOK()); // the good setup's setStatusOK throws: 125
    EXPECT_TRUE(t->isUpToDate());
    ASSERT_NE(t->heldError(), nullptr);
    EXPECT_EQ(t->heldError()->getCode(), 125);
    EXPECT_NE(std::string(t->heldError()->getText()).find("no stream data"), std::string::npos);
}

// Asking for the error of a good transform is allowed and yields a VxcError with code 100 that
// says there is no message, so the code has to be read before the result is taken for a failure.
TEST_F(ZebTransformTest, GoodStatusHasNoMessage) {
    ZebTestTransformPtr t = make("T", 0, 1);
    EXPECT_TRUE(t->isStatusOK());
    EXPECT_EQ(static_cast<ZebTestOutput*>(t->getOutputCP(0))->lastStatus, 1);
    const VxcError error = t->getStatusError();
    EXPECT_EQ(error.getCode(), 100);
    EXPECT_NE(std::string(error.getText())
                  .find("There is no status message in transform T(ZebTestTransform)"),
              std::string::npos);
}

// With AskInputs, A's setup asks B and B's setup asks A, which is still in its own setup. That
// inner question must be answered with "bad" instead of starting A again, so both setups run
// exactly once and both end as failures.
TEST_F(ZebTransformTest, TransformsFeedingEachOtherEndBadNotInAStackOverflow) {
    ZebTestTransformPtr a = make("A", 1, 1);
    ZebTestTransformPtr b = make("B", 1, 1);
    a->setup = b->setup = ZebTestTransform::Setup::AskInputs;
    zebConnect(a.get(), b.get());
    zebConnect(b.get(), a.get());

    EXPECT_FALSE(a->isStatusOK());
    EXPECT_TRUE(a->isUpToDate());
    EXPECT_TRUE(b->isUpToDate());
    EXPECT_FALSE(b->isStatusOK());
    EXPECT_EQ(a->setupCalls, 1);
    EXPECT_EQ(b->setupCalls, 1);

    // The cycle of counts would keep both alive.
    a->getInputCP(0)->disconnectInternal();
}

TEST_F(ZebTransformTest, CopyConstructionIsChecked) {
    // Its copy constructor calls the default constructor of ZebTransform, a mistake the compiler
    // accepts. The reference count can be named in the initializer list only because it is a
    // virtual base, which the most derived class constructs.
    struct Careless final : virtual ZebTransform {
        Careless() = default;
        Careless(const Careless&) : VxcRefCount<VxcMutex>(), ZebTransform() {}
        ZebTransformPtr clone() const override { return ZebTransformPtr(new Careless(*this)); }
        void setupTransform() override {}
    };
    VxcSmartPtr<Careless> careless(new Careless);
    ZebTransformPtr copy = careless->clone();
    // Cloning itself reports nothing; the mistake comes to light only when the copy is checked.
    EXPECT_ZEB_ERROR(copy->checkCopyConstructed(), 117,
                     "The ZebTransform derivative's copy constructor did not initialize it's "
                     "ZebTransform part via the ZebTransform copy constructor.");

    ZebTestTransformPtr t = make("T");
    ZebTransformPtr good = t->clone();
    // Passes by not throwing, because ZebTestTransform copies its base part properly.
    good->checkCopyConstructed();
    EXPECT_ZEB_ERROR(t->computeData(), 3, "Should not be calling ZebTransform::computeData");
}

// Hold-data is set on output 1 only and the connection goes to input 1 only, so the loop sees one
// set and one unset point of each kind. Names and hold-data must carry over, while the points
// themselves are new objects, belong to the copy and have no upstream.
TEST_F(ZebTransformTest, CopyRemakesPointsByNameWithoutConnections) {
    ZebTestTransformPtr source = make("S", 0, 1);
    ZebTestTransformPtr t = make("T", 2, 2);
    t->getOutputCP(1)->setHoldData(true);
    zebConnect(source.get(), t.get(), 1);

    ZebTransformPtr copy = t->clone();
    ASSERT_EQ(copy->numInputs(), 2);
    ASSERT_EQ(copy->numOutputs(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(copy->getInputCP(i)->name(), t->getInputCP(i)->name());
        EXPECT_EQ(copy->getInputCP(i)->owner(), copy.get());
        EXPECT_NE(copy->getInputCP(i), t->getInputCP(i));
        EXPECT_EQ(copy->getInputCP(i)->upstream(), nullptr);
        EXPECT_EQ(copy->getOutputCP(i)->name(), t->getOutputCP(i)->name());
        EXPECT_EQ(copy->getOutputCP(i)->holdData(), t->getOutputCP(i)->holdData());
    }
    EXPECT_FALSE(copy->isUpToDate());
}

// --- Invalidation --------------------------------------------------------------

TEST_F(ZebTransformTest, AttributeChangeInvalidatesDownstreamUntilAStaleTransform) {
    ZebTestTransformPtr a = make("A", 0, 1);
    ZebTestTransformPtr b = make("B", 1, 1);
    ZebTestTransformPtr c = make("C", 1, 0);
    b->setup = c->setup = ZebTestTransform::Setup::AskInputs;
    zebConnect(a.get(), b.get());
    zebConnect(b.get(), c.get());
    auto gain = ZebSimpleAttribute<int>::create("gain", 1, a.get());

    // Asking C is enough to bring all three up to date, because B and C ask their inputs during
    // setup. Without this the change below would have nothing to invalidate.
    ASSERT_TRUE(c->isStatusOK());
    gain->set(2);
    EXPECT_FALSE(a->isUpToDate());
    EXPECT_FALSE(b->isUpToDate());
    EXPECT_FALSE(c->isUpToDate());

    ASSERT_TRUE(c->isStatusOK());
    // Makes B stale without telling C. The next change then reaches B, finds it already stale and
    // goes no further, so C keeps its state: the wave relies on everything below a stale transform
    // having been told already.
    b->resetStatus();
    gain->set(3);
    EXPECT_FALSE(a->isUpToDate());
    EXPECT_TRUE(c->isUpToDate()) << "the stale B stops the wave";
}

// A never ran its setup, so nothing can have been built from its result, and its change is not
// passed on even though B is connected and up to date.
TEST_F(ZebTransformTest, ChangeOnATransformNeverSetUpGoesNowhere) {
    ZebTestTransformPtr a = make("A", 0, 1);
    ZebTestTransformPtr b = make("B", 1, 0);
    zebConnect(a.get(), b.get());
    auto gain = ZebSimpleAttribute<int>::create("gain", 1, a.get());
    ASSERT_TRUE(b->isStatusOK()); // Good setup: B does not ask A
    gain->set(2);
    EXPECT_TRUE(b->isUpToDate());
}

TEST_F(ZebTransformTest, ACopyNotifiesOnlyItself) {
    ZebTestTransformPtr t = make("T");
    // The returned pointer is dropped, yet the attribute can still be found by name later because
    // the transform keeps it.
    ZebSimpleAttribute<double>::create("gain", 1.0, t.get());
    ZebTransformPtr copy = t->clone();
    ASSERT_TRUE(t->isStatusOK());
    ASSERT_TRUE(copy->isStatusOK());

    // The copy has an attribute of its own that reports to the copy. Setting it to 2.0 must leave
    // the original at 1.0 and up to date.
    ZebSimpleAttribute<double>::find(*copy, "gain")->set(2.0);
    EXPECT_FALSE(copy->isUpToDate());
    EXPECT_TRUE(t->isUpToDate());
    EXPECT_EQ(ZebSimpleAttribute<double>::find(*t, "gain")->get(), 1.0);
}

TEST_F(ZebTransformTest, AttributeOutlivingItsOwnerCallsNoOne) {
    ZebTestTransformPtr t = make("T");
    auto gain = ZebSimpleAttribute<int>::create("gain", 1, t.get());
    EXPECT_EQ(gain->numCallbacks(), 1u);
    // On this smart pointer, release gives up the reference, and as it is the last one T is
    // destroyed. The destructor must take its callback off the attribute, or the set below would
    // call into a freed object.
    t.release();
    EXPECT_EQ(gain->numCallbacks(), 0u);
    gain->set(5);
    EXPECT_EQ(gain->get(), 5);
}

// The two extra handles keep the connection points alive beyond their transforms, so the
// destructors have to clear the owner and cut the connection from both ends.
TEST_F(ZebTransformTest, DestructionDetachesPointsHeldElsewhere) {
    ZebTestTransformPtr a = make("A", 0, 1);
    ZebTestTransformPtr b = make("B", 1, 0);
    zebConnect(a.get(), b.get());
    VxcSmartPtr<ZebInputConnectionPoint> heldInput(b->getInputCP(0));
    VxcSmartPtr<ZebOutputConnectionPoint> heldOutput(a->getOutputCP(0));

    b.release();
    EXPECT_EQ(heldInput->owner(), nullptr);
    EXPECT_EQ(heldInput->upstream(), nullptr);
    EXPECT_TRUE(heldOutput->connectedInputs().empty());
    ASSERT_TRUE(a->isStatusOK());
    a->invalidate(true); // would reach the freed B through its input

    a.release();
    EXPECT_EQ(heldOutput->owner(), nullptr);
    // The point now has neither owner nor connection; the call only has to return without touching
    // the destroyed transforms.
    heldInput->invalidate(true);
}

TEST_F(ZebTransformTest, DestructionIsTracedUnderBitZero) {
    // The flags are a static shared by the whole process, so the old value is kept and put back at
    // the end for the tests that follow.
    const int32_t flags = ZebBaseLayerSettings::traceFlags;
    for (int32_t bits : {0, ZEB_TRACE_TILES}) {
        SCOPED_TRACE(bits);
        ZebBaseLayerSettings::traceFlags = bits;
        // Made before the capture starts, so that the captured text holds only what the
        // destruction prints.
        ZebTestTransformPtr t = make("Doomed");
        ::testing::internal::CaptureStdout();
        t.release();
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(out, bits ? "destroying transform Doomed\n" : "");
    }
    ZebBaseLayerSettings::traceFlags = flags;
}

// --- Rendering -------------------------------------------------------------------

TEST_F(ZebTransformTest, PreRenderOncePostRenderOnlyWhileRendering) {
    ZebTestTransformPtr source = make("S", 0, 1);
    ZebTestTransformPtr sink = make("K", 1, 0);
    zebConnect(source.get(), sink.get());
    VxcSmartPtr<ZebRenderContext> context(new ZebRenderContext);

    // Without a preRender before it, postRender must do nothing and leave no storage behind.
    sink->postRender();
    EXPECT_FALSE(sink->isRendering());
    EXPECT_EQ(sink->getRenderLocalStorage(), nullptr);

    sink->preRender(context);
    VxcSmartPtr<ZebRenderLocalStorage> storage = sink->getRenderLocalStorage();
    ASSERT_TRUE(storage);
    EXPECT_EQ(storage->getRenderContext(), context);
    EXPECT_FALSE(storage->spareSlot());
    EXPECT_TRUE(source->isRendering());
    // A repeated preRender keeps the existing storage object instead of making a new one, so state
    // gathered during the render is not lost.
    sink->preRender(context);
    EXPECT_EQ(sink->getRenderLocalStorage(), storage);

    // One postRender ends the rendering despite two preRender calls, so the calls are not counted.
    // It also ends the rendering of the source, which was started through the sink.
    sink->postRender();
    EXPECT_FALSE(sink->isRendering());
    EXPECT_FALSE(source->isRendering());
    EXPECT_EQ(sink->getRenderLocalStorage(), nullptr);
    EXPECT_EQ(source->getRenderLocalStorage(), nullptr);
    EXPECT_TRUE(context->getErrors().empty());
}

// Both walks lead from A to B and back to A, so each has to recognise a transform it has already
// handled.
TEST_F(ZebTransformTest, PostRenderEndsOnACycle) {
    ZebTestTransformPtr a = make("A", 1, 1);
    ZebTestTransformPtr b = make("B", 1, 1);
    zebConnect(a.get(), b.get());
    zebConnect(b.get(), a.get());
    a->preRender(nullptr);
    EXPECT_TRUE(b->isRendering());
    a->postRender();
    EXPECT_FALSE(a->isRendering());
    EXPECT_FALSE(b->isRendering());
    a->getInputCP(0)->disconnectInternal();
}

TEST_F(ZebTransformTest, PostRenderErrorsGoToTheRenderContext) {
    // Stands upstream of the sink and throws from its own postRender, either a Vxc error or a
    // plain int, to cover both ways in which the sink can meet a failure.
    struct Failing final : ZebTestTransform {
        Failing(bool vxc) : ZebTestTransform("F", 0, 1), m_vxc(vxc) {}
        void postRender() override {
            if (m_vxc)
                throw ZebError(8, "upstream trouble", "Failing", 1);
            throw 1;
        }
        bool m_vxc;
    };
    for (bool vxc : {true, false}) {
        SCOPED_TRACE(vxc);
        VxcSmartPtr<Failing> failing(new Failing(vxc));
        ZebTestTransformPtr sink = make("K", 1, 0);
        zebConnect(failing.get(), sink.get());
        VxcSmartPtr<ZebRenderContext> context(new ZebRenderContext);
        sink->preRender(context);
        // The exception must not leave this call, and the sink must still finish its own
        // rendering.
        sink->postRender();
        EXPECT_FALSE(sink->isRendering());

        const std::vector<VxcError>& errors = context->getErrors();
        // A Vxc error is recorded first, followed by the sink's own entry with code 3, which makes
        // two. For the plain int there is nothing to record but the sink's entry.
        ASSERT_EQ(errors.size(), vxc ? 2u : 1u);
        if (vxc) {
            EXPECT_EQ(errors[0].getCode(), 8);
        }
        EXPECT_EQ(errors.back().getCode(), 3);
        EXPECT_NE(std::string(errors.back().getText())
                      .find("Post render error in transform ZebTestTransform with label K"),
                  std::string::npos)
            << errors.back().getText();
    }
}

// S feeds L and R, and both feed J, so S is reached on two paths. Cloning from J must create four
// transforms, not five, with both clones of the middle row sharing one clone of S.
TEST_F(ZebTransformTest, CloneGraphClonesADiamondOnce) {
    ZebTestTransformPtr source = make("S", 0, 1);
    ZebTestTransformPtr left = make("L", 1, 1);
    ZebTestTransformPtr right = make("R", 1, 1);
    ZebTestTransformPtr join = make("J", 2, 1);
    ZebTestTransformPtr sink = make("K", 1, 0);
    zebConnect(source.get(), left.get());
    zebConnect(source.get(), right.get());
    zebConnect(left.get(), join.get(), 0);
    zebConnect(right.get(), join.get(), 1);
    // Set so that the clone can be seen to differ: a graph clone does not hold data on its output,
    // whereas a plain clone takes the setting over.
    join->getOutputCP(0)->setHoldData(true);
    const int before = ZebTestTransform::live();

    // Clones J and what lies upstream of it, and connects the output of the new J to the sink's
    // input. The sink itself is not cloned.
    join->cloneGraph("out", sink->getInputCP(0), sink.get());
    EXPECT_EQ(ZebTestTransform::live(), before + 4);
    ZebTransform* joinClone = sink->getInputCP(0)->upstreamOwner().get();
    ASSERT_EQ(joinClone, join->graphClone());
    EXPECT_FALSE(joinClone->getOutputCP(0)->holdData());
    ZebTransform* leftClone = joinClone->getInputCP(0)->upstreamOwner().get();
    ZebTransform* rightClone = joinClone->getInputCP(1)->upstreamOwner().get();
    EXPECT_EQ(leftClone, left->graphClone());
    EXPECT_EQ(rightClone, right->graphClone());
    EXPECT_EQ(leftClone->getInputCP(0)->upstreamOwner().get(), source->graphClone());
    EXPECT_EQ(rightClone->getInputCP(0)->upstreamOwner().get(), source->graphClone());
    // The original S still feeds just the original L and R; its clone has taken over the cloned
    // side.
    EXPECT_EQ(source->getOutputCP(0)->connectedInputs().size(), 2u);

    // Releasing through J clears the remembered clone on all four originals. The sink's input
    // still holds the cloned graph, so it must be disconnected before the live count can return to
    // its old value.
    join->releaseGraphClone(sink.get());
    for (ZebTestTransform* t : {source.get(), left.get(), right.get(), join.get()})
        EXPECT_EQ(t->graphClone(), nullptr);
    sink->getInputCP(0)->disconnectInternal();
    EXPECT_EQ(ZebTestTransform::live(), before);
}

// Only S asks to be joined, so it alone is put on the list and it alone hears of the end, while
// the start is announced to both, S first.
TEST_F(ZebTransformTest, RenderThreadNotificationsWalkUpstreamFirstAndJoinOnRequest) {
    ZebTestTransformPtr source = make("S", 0, 1);
    ZebTestTransformPtr sink = make("K", 1, 0);
    zebConnect(source.get(), sink.get());
    source->joins = true;
    // The hook log is static and may hold entries from earlier tests, so it is emptied first.
    ZebTestTransform::hookLog().clear();

    ZebTransformJoinList joinList;
    sink->notifyRenderThreadStarting(7, ZebTransform::kWorkerRenderThread, joinList);
    ASSERT_EQ(joinList.size(), 1u);
    EXPECT_EQ(joinList[0].get(), source.get());
    // A static call that gets no graph: the list filled by the starting call decides who is told,
    // so the same list has to be handed on.
    ZebTransform::notifyRenderThreadFinished(7, ZebTransform::kWorkerRenderThread, joinList);

    // Each entry reads label, hook, thread number and thread kind, so "S:starting:7:1" is S being
    // told that thread 7 starts as a worker render thread.
    const std::vector<std::string> expected = {"S:starting:7:1", "K:starting:7:1",
                                               "S:finished:7:1"};
    EXPECT_EQ(ZebTestTransform::hookLog(), expected);
}

} // namespace
