// The operation base: its primary points, the default setup from the
// upstream image, and the run-time type check of an input.
#include "ZebGraphTestSupport.h"

#include "ZebErrorExpect.h"

#include <gtest/gtest.h>

using namespace graphtest;

namespace {

class ZebOperationTest : public GraphTest {};

using OperationPtr = VxcSmartPtr<Operation>;

// A copy constructor that forgets to copy the ZebTransform part.
class CarelessOperation : public ZebOperation {
public:
    CarelessOperation() : ZebOperation("in", "out") {}
    // ZebTransform is a virtual base, so the most derived class decides how it is built, and
    // whatever the ZebOperation copy constructor names for it is ignored. The default construction
    // here therefore loses the transform part without any compile error.
    CarelessOperation(const CarelessOperation& other)
        : VxcRefCount<VxcMutex>(), ZebTransform(), ZebOperation(other) {}
    ZebTransformPtr clone() const override { return ZebTransformPtr(new CarelessOperation(*this)); }
};

// An operation with a second output of each kind.
class TwoOutputs : public ZebOperation {
public:
    // The base constructor has already made the points "in" and "out", so the two added here come
    // after them and are not primary. The plain pointers are kept for the tests to reach them.
    TwoOutputs() : ZebOperation("in", "out") {
        other = new OtherOutput("other");
        addConnectionPoint(other);
        second = new ZebImageOutputCP("second");
        addConnectionPoint(second);
    }
    // The tests that use this class do not copy it, so a null result is enough.
    ZebTransformPtr clone() const override { return ZebTransformPtr(); }
    OtherOutput* other;
    ZebImageOutputCP* second;
};

} // namespace

TEST_F(ZebOperationTest, NamesMakeThePrimaryPoints) {
    // A null name makes no point on that side: this operation has one input and no output at all.
    OperationPtr sink(new Operation("in", nullptr));
    EXPECT_EQ(sink->numInputs(), 1);
    EXPECT_EQ(sink->numOutputs(), 0);
    EXPECT_EQ(sink->primaryOutput(), nullptr);
    EXPECT_EQ(sink->primaryImageInput(), sink->getInputCP(0));
    // With its input unconnected, the operation ends up with a bad status. That status is
    // invalidated before connecting, so that the next question works it out anew.
    EXPECT_FALSE(sink->isStatusOK());
    VxcSmartPtr<Source> source(new Source(16, 8, 4));
    sink->invalidate(true);
    sink->connectPrimaryInput(source->output);
    EXPECT_TRUE(sink->isStatusOK());
    sink->primaryInput()->disconnect();

    OperationPtr sourceOnly(new Operation(nullptr, "out"));
    // Connecting needs a primary input to connect to, so this throws at once rather than waiting
    // for the setup to notice.
    EXPECT_ZEB_ERROR(sourceOnly->connectPrimaryInput(source->output), 3,
                     "Operation " + sourceOnly->label() +
                         "(graphtest::Operation) has no primary input");
    // The default setup takes the output's attributes from the primary input. With none there, it
    // has nothing to work from and the status holds error 70.
    EXPECT_FALSE(sourceOnly->isStatusOK());
    EXPECT_EQ(sourceOnly->getStatusError().getCode(), 70);
    // Searched for rather than compared whole, as the error's text may hold more than this
    // message.
    EXPECT_NE(std::string(sourceOnly->getStatusError().getText())
                  .find("There is no primary input on which to base output attributes for "
                        "operation " +
                        sourceOnly->label() + "(graphtest::Operation)"),
              std::string::npos);
}

TEST_F(ZebOperationTest, UnconnectedPrimaryInputMakesInvalidInputs) {
    OperationPtr operation(new Operation);
    operation->setLabel("op");
    EXPECT_FALSE(operation->isStatusOK());
    const std::string text = operation->getStatusError().getText();
    // Two messages joined by a line break: first the input that is not connected, then the
    // transform that suffers from it.
    const std::string tail = "Input in of transform op(graphtest::Operation) is not connected"
                             "\nTransform op(graphtest::Operation) has invalid inputs";
    // The sizes are unsigned, so a text shorter than the tail would make the subtraction below
    // wrap round. The assertion stops the test before that.
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

// Every image output takes the upstream attributes and ends good; an output
// of another kind that is not primary ends not good.
TEST_F(ZebOperationTest, DefaultSetupCopiesTheUpstreamImage) {
    VxcSmartPtr<Source> source(new Source(16, 8, 4));
    source->bands = 3;
    VxcSmartPtr<TwoOutputs> operation(new TwoOutputs);
    operation->connectPrimaryInput(source->output);
    ASSERT_TRUE(operation->isStatusOK());
    // The second output is not primary, yet it gets the same three bands and the same 16 samples
    // across as the primary one.
    for (ZebImageOutputCP* output : {operation->primaryImageOutput(), operation->second}) {
        EXPECT_EQ(output->numBands(), 3);
        EXPECT_EQ(output->getCoordSpace()->selectedResolution().x.samples(), 16u);
        // Each output has a coordinate space object of its own, not the one upstream, so selecting
        // another resolution on it leaves the source's object alone.
        EXPECT_NE(output->getCoordSpace().get(), source->output->getCoordSpace().get());
    }
    // An image's attributes mean nothing to a point of another kind, so the default setup does not
    // make it good; the operation as a whole is good all the same.
    EXPECT_FALSE(operation->other->streamData()->status());
    operation->primaryInput()->disconnect();
}

TEST_F(ZebOperationTest, SetPrimaryIOChecksInputsFirstAndChangesNothingOnFailure) {
    OperationPtr operation(new Operation);
    OperationPtr stranger(new Operation);
    ZebInputConnectionPoint* input = operation->primaryInput();
    ZebOutputConnectionPoint* output = operation->primaryOutput();
    // These two points belong to the operation but are not image points, so they pass the
    // ownership check and fail the one for compatibility.
    OtherInput* otherIn = new OtherInput("otherIn");
    operation->addConnectionPoint(otherIn);
    OtherOutput* otherOut = new OtherOutput("otherOut");
    operation->addConnectionPoint(otherOut);

    // Both arguments belong to another operation, and the error names the input: it is checked
    // before the output. A point that is not owned gives 68, one of the wrong kind 50.
    EXPECT_ZEB_ERROR(operation->setPrimaryIO(stranger->primaryInput(), stranger->primaryOutput()),
                     68,
                     "ZebOperation::setPrimaryIO( ) was passed an input connection point which "
                     "is not owned by the operation");
    EXPECT_ZEB_ERROR(operation->setPrimaryIO(otherIn, output), 50,
                     "ZebOperation::setPrimaryIO( ) was passed an input connection point which is "
                     "not compatible with image connection points");
    // The input is a good one from here on, so the refusal comes from the output's checks.
    EXPECT_ZEB_ERROR(operation->setPrimaryIO(input, otherOut), 50,
                     "ZebOperation::setPrimaryIO( ) was passed an output connection point which is "
                     "not compatible with image connection points");
    EXPECT_ZEB_ERROR(operation->setPrimaryIO(input, stranger->primaryOutput()), 68,
                     "ZebOperation::setPrimaryIO( ) was passed an output connection point which is "
                     "not owned by the operation");
    // After four refused calls, both primaries are still the points made by the constructor.
    EXPECT_EQ(operation->primaryInput(), input);
    EXPECT_EQ(operation->primaryImageOutput(), output);
    // Null is accepted on either side and clears that primary, and the image variants of the
    // getters then return null too.
    operation->setPrimaryIO(nullptr, nullptr);
    EXPECT_EQ(operation->primaryInput(), nullptr);
    EXPECT_EQ(operation->primaryImageInput(), nullptr);
    EXPECT_EQ(operation->primaryOutput(), nullptr);
    EXPECT_EQ(operation->primaryImageOutput(), nullptr);
}

TEST_F(ZebOperationTest, TypeswitchInputWantsARunTimeType) {
    const struct {
        ZebDataType type;
        bool supported;
    } cases[] = {{ZebDataType::UCHAR, true},
                 {ZebDataType::SHORT, true},
                 {ZebDataType::FLOAT, true},
                 {ZebDataType(5), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type.name());
        VxcSmartPtr<Source> source(new Source(16, 8, 4));
        source->type = c.type;
        OperationPtr operation(new Operation);
        operation->setLabel("op");
        operation->connectPrimaryInput(source->output);
        // Connecting does not look at the data type, so the operation is good for all four types
        // until isTypeswitchInput is asked.
        ASSERT_TRUE(operation->isStatusOK());
        // Here -1 stands for the primary input. The order of the two checks matters: for an
        // unsupported type the call returns false and also marks the operation bad, which the next
        // line relies on.
        EXPECT_EQ(operation->isTypeswitchInput(-1), c.supported);
        EXPECT_EQ(operation->isStatusOK(), c.supported);
        if (!c.supported) {
            EXPECT_EQ(operation->getStatusError().getCode(), 603);
            EXPECT_EQ(messageOf(operation->getStatusError()),
                      "Input data type (unsigned short) is not a run-time supported (typeswitch) "
                      "type: transform op(graphtest::Operation)");
        }
        operation->primaryInput()->disconnect();
    }
}

// An input that is no image input is a wrong call and throws, whereas an unsupported type, above,
// only returns false. First there is no input at all, then one of another kind at index 0.
TEST_F(ZebOperationTest, TypeswitchInputNeedsAnImageInput) {
    OperationPtr operation(new Operation(nullptr, "out"));
    EXPECT_ZEB_ERROR(operation->isTypeswitchInput(-1), 3,
                     "Input -1 of transform graphtest::Operation is not an image input");
    operation->addConnectionPoint(new OtherInput("other"));
    EXPECT_ZEB_ERROR(operation->isTypeswitchInput(0), 3,
                     "Input 0 of transform graphtest::Operation is not an image input");
}

TEST_F(ZebOperationTest, CopiesFindTheirPrimariesByName) {
    OperationPtr operation(new Operation("source", "result"));
    // The copy has points of its own, so its primaries cannot be the original's pointers; they
    // have to be found again among the new points. Names other than "in" and "out" show that the
    // lookup goes by the names given.
    ZebTransformPtr copy = operation->clone();
    auto* copied = dynamic_cast<Operation*>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->primaryInput()->name(), "source");
    // The owner shows that the primary is the copy's own point and not one still belonging to the
    // original.
    EXPECT_EQ(copied->primaryInput()->owner(), copied);
    EXPECT_EQ(copied->primaryImageOutput(), copied->getOutputCP(0));

    VxcSmartPtr<CarelessOperation> careless(new CarelessOperation);
    // The lost transform part is noticed while the copy is being made, so clone throws 117 instead
    // of returning a half-built operation.
    EXPECT_ZEB_ERROR(careless->clone(), 117, "did not initialize it's ZebTransform part");
}

// The tiles of an operation with an op are computed through it, once, on
// their first request, from the pixels upstream.
TEST_F(ZebOperationTest, TilesOfAnOperationComeFromItsOp) {
    class Copy : public ZebOperation {
    public:
        Copy() : ZebOperation("in", "out") {}
        ZebTransformPtr clone() const override { return ZebTransformPtr(); }
        ZebImageOpPtr createOp(const ZebTileId& id, int32_t) override {
            // Counts the ops made, while the counter handed to the op counts its runs. The op gets
            // a plain pointer to a member, so the operation has to outlive its ops.
            ++ops;
            return ZebImageOpPtr(new PatternOp(id.width, id.height, simpleOrg(4, 4), &calls));
        }
        int ops = 0;
        std::atomic<int> calls{0};
    };
    VxcSmartPtr<Source> source(new Source(12, 8, 4));
    VxcSmartPtr<Copy> copy(new Copy);
    copy->connectPrimaryInput(source->output);
    // Tile column 2, row 1 at the resolution 12 x 8: with tiles of 4 x 4 that is the rectangle
    // (8,4)4x4, the last one of the image.
    ZebTilePtr tile = copy->primaryImageOutput()->getTile(ZebTileId(2, 1, 12, 8));
    ASSERT_TRUE(tile);
    EXPECT_TRUE(holdsPattern(ZebRectBufferPtr(tile.get()), ZebPixelRect(8, 4, 4, 4)));
    // The second request returns the tile already computed, the same object, so neither count
    // below goes beyond 1.
    EXPECT_EQ(copy->primaryImageOutput()->getTile(ZebTileId(2, 1, 12, 8)), tile);
    EXPECT_EQ(copy->calls, 1);
    EXPECT_EQ(copy->ops, 1);
    copy->primaryInput()->disconnect();
}

TEST_F(ZebOperationTest, StaticTestPointsStandAlone) {
    EXPECT_EQ(ZebOperation::staticTestOutput().name(), "static test point");
    EXPECT_EQ(ZebOperation::staticTestInput().name(), "static test point");
    // These points belong to no transform, so their owner is null, and compatibility can be asked
    // of them without building a graph.
    EXPECT_EQ(ZebOperation::staticTestOutput().owner(), nullptr);
    EXPECT_TRUE(ZebOperation::staticTestInput().isCompatible(&ZebOperation::staticTestOutput()));
}
