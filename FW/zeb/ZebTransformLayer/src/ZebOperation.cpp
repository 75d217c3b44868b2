/*
 * Gives a transform one primary image input and output and derives its output attributes from that
 * input. Each primary point is held twice, once as a general point and once as an image point, and
 * the image pointer is null when the point is of another class. The constructors and
 * setPrimaryIO() set both pointers together, and setupTransform() depends on the primary input
 * being there and in good status.
 */
#include "ZebOperation.h"

#include "ZebImageInputCP.h"
#include "ZebImageOutputCP.h"

#include "ZebDataType.h"
#include "ZebError.h"

#include <string>

namespace {

// An unconnected pair that setPrimaryIO() uses only to compare stream data types.
struct StaticTestPoints {
    ZebImageOutputCPPtr output{new ZebImageOutputCP("static test point")};
    ZebImageInputCPPtr input{new ZebImageInputCP("static test point")};
};

StaticTestPoints& testPoints() {
    // Built on the first call, so no order of static initialisation across source files matters.
    static StaticTestPoints points;
    return points;
}

} // namespace

ZebImageOutputCP& ZebOperation::staticTestOutput() {
    return *testPoints().output;
}

ZebImageInputCP& ZebOperation::staticTestInput() {
    return *testPoints().input;
}

// A null name means that there is no such point, and its pointers keep their initial values.
ZebOperation::ZebOperation(const char* inputName, const char* outputName) {
    if (inputName) {
        m_primaryImageInput = new ZebImageInputCP(inputName);
        m_primaryInput = m_primaryImageInput;
        addConnectionPoint(m_primaryInput);
    }
    if (outputName) {
        m_primaryImageOutput = new ZebImageOutputCP(outputName);
        m_primaryOutput = m_primaryImageOutput;
        addConnectionPoint(m_primaryOutput);
    }
}

// The source's pointers can't be copied, as they name points owned by the source. The copy looks
// up its own points under the same names, so the base class has to have made them by now.
ZebOperation::ZebOperation(const ZebOperation& other)
    : VxcRefCount<VxcMutex>(), ZebTransform(other) {
    checkCopyConstructed();
    if (other.m_primaryInput) {
        m_primaryInput = getInputCP(findInputIndex(other.m_primaryInput->name()));
        m_primaryImageInput = dynamic_cast<ZebImageInputCP*>(m_primaryInput);
    }
    if (other.m_primaryOutput) {
        m_primaryOutput = getOutputCP(findOutputIndex(other.m_primaryOutput->name()));
        m_primaryImageOutput = dynamic_cast<ZebImageOutputCP*>(m_primaryOutput);
    }
}

ZebOperation::~ZebOperation() = default;

// Null clears a primary point. All tests come before the first assignment, so a throw leaves the
// earlier pair unchanged.
void ZebOperation::setPrimaryIO(ZebInputConnectionPoint* input, ZebOutputConnectionPoint* output) {
    if (input) {
        // A point of the image class passes at once; any other class passes if its data type
        // equals that of the test point.
        if (!dynamic_cast<ZebImageInputCP*>(input) && !input->isCompatible(&staticTestOutput()))
            ZEB_THROW(50, "ZebOperation::setPrimaryIO( ) was passed an input connection point "
                          "which is not compatible with image connection points");
        if (input->owner() != this)
            ZEB_THROW(68, "ZebOperation::setPrimaryIO( ) was passed an input connection point "
                          "which is not owned by the operation");
    }
    if (output) {
        if (!dynamic_cast<ZebImageOutputCP*>(output) && !staticTestInput().isCompatible(output))
            ZEB_THROW(50, "ZebOperation::setPrimaryIO( ) was passed an output connection point "
                          "which is not compatible with image connection points");
        if (output->owner() != this)
            ZEB_THROW(68, "ZebOperation::setPrimaryIO( ) was passed an output connection point "
                          "which is not owned by the operation");
    }
    m_primaryInput = input;
    m_primaryImageInput = dynamic_cast<ZebImageInputCP*>(input);
    m_primaryOutput = output;
    m_primaryImageOutput = dynamic_cast<ZebImageOutputCP*>(output);
}

void ZebOperation::connectPrimaryInput(ZebOutputConnectionPoint* output) {
    if (!m_primaryInput)
        ZEB_THROW(3, "Operation " + label() + "(" + className() + ") has no primary input");
    m_primaryInput->connect(output);
}

// Index -1 stands for the primary input. An input that is not an image input throws, while an
// unsupported data type sets the status bad and returns false, so callers must test the result.
bool ZebOperation::isTypeswitchInput(int32_t index) {
    ZebImageInputCP* input = nullptr;
    if (index == -1) {
        input = m_primaryImageInput;
    } else {
        input = dynamic_cast<ZebImageInputCP*>(getInputCP(index));
    }
    if (!input)
        ZEB_THROW(3, "Input " + std::to_string(index) + " of transform " + className() +
                         " is not an image input");
    const ZebDataType type = input->commonPrecision();
    if (type.isTypeswitchType())
        return true;
    setStatusBad(ZebError(603,
                          std::string("Input data type (") + type.name() +
                              ") is not a run-time supported (typeswitch) type: transform " +
                              label() + "(" + className() + ")",
                          zebSourceName(__FILE__), __LINE__));
    return false;
}

// Default setup: each image output takes over the attributes of the image that feeds the primary
// input. On a missing or bad primary input it records the error as status and returns before
// touching an output.
void ZebOperation::setupTransform() {
    // Each input is asked for its status before anything is decided, and the answers are dropped.
    // The loop counts down: three inputs are visited as 2, 1, 0.
    for (int32_t i = numInputs(); i-- > 0;)
        getInputCP(i)->isStatusOK();
    if (!m_primaryInput) {
        setStatusBad(ZebError(70,
                              "There is no primary input on which to base output attributes for "
                              "operation " +
                                  label() + "(" + className() + ")",
                              zebSourceName(__FILE__), __LINE__));
        return;
    }
    if (!m_primaryInput->isStatusOK()) {
        // Only a holder for getStatusError() to fill. This transform's line is then added to the
        // input's text, so the message grows along the chain and shows where the trouble began.
        VxcError error("ZEB", 0, "", 0);
        m_primaryInput->getStatusError(error);
        error.setText(std::string(error.getText()) + "\nTransform " + label() + "(" + className() +
                      ") has invalid inputs");
        setStatusBad(error);
        return;
    }
    for (int32_t i = numOutputs(); i-- > 0;) {
        ZebOutputConnectionPoint* output = getOutputCP(i);
        // Outputs other than the primary one are marked not OK first; those that are image outputs
        // still go on to receive attributes below.
        if (output != m_primaryOutput)
            output->setStatusOK(false);
        auto* image = dynamic_cast<ZebImageOutputCP*>(output);
        if (!image)
            continue;
        // Aliases are followed, because the attributes come from a real image output. The lookup
        // sits inside the loop, so an operation without image outputs does not need one.
        auto* upstream = dynamic_cast<ZebImageOutputCP*>(m_primaryInput->getUpstreamCP(true));
        if (!upstream)
            ZEB_THROW(3, "default implementation of ZebOperation::setupTransform requires that "
                         "primary input be directly or indirectly connected to an "
                         "ZebImageOutputCP");
        // The coordinate space is cloned for each output, so that a change to one does not reach
        // the upstream image or another output.
        image->setAttributes(true, upstream->getCoordSpace()->cloneXy(), upstream->getColorSpace(),
                             upstream->getDefaultDataOrg());
    }
    // Reached only if no step above returned early or threw.
    setStatusGoodFlag(true);
}
