/*
 * Base behaviour of a node in a processing graph, which holds named input and output connection
 * points and reaches its neighbours through them. Setup is lazy: a change clears the status and
 * spreads through the outputs, and a later status request runs setupTransform again, holding a
 * failure as an error instead of throwing it. Cloning, preRender and postRender recurse upstream
 * through the inputs, with m_graphClone or m_rendering as the visited mark that lets shared or
 * cyclic parts be handled once. Connection points can be added only while the transform is not
 * rendering.
 */
#include "ZebTransform.h"

#include "ZebGraphWalker.h"
#include "ZebInputConnectionPoint.h"
#include "ZebOutputConnectionPoint.h"
#include "ZebRenderContext.h"
#include "ZebRenderLocalStorage.h"

#include "ZebBaseLayerSettings.h"
#include "ZebCoreMiscFunctions.h"
#include "ZebError.h"

#include "VxcTypeName.h"

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <typeinfo>

namespace {

// Longest label setLabel accepts: 255 characters pass, 256 throw.
constexpr size_t kMaxLabelLength = 255;

// The low 32 bits of the object's address, "%08x".
std::string addressLabel(const void* object) {
    char text[16];
    // On a 64-bit build the upper half is dropped: 0x7ff612345678 gives 12345678, so labels made
    // this way need not be unique.
    std::snprintf(text, sizeof text, "%08x",
                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(object) & 0xFFFFFFFFu));
    return text;
}

// "<label>(<class>)" of a point's owner, for the ownership message.
std::string ownerText(const ZebConnectionPoint* point) {
    // The owner is not checked for null here; callers test point->owner() first.
    const ZebTransform* owner = point->owner();
    return owner->label() + "(" + owner->className() + ")";
}

} // namespace

ZebTransform::ZebTransform() : m_label(addressLabel(this)) {}

// Takes over the metadata settings and the label, even a label made from the other object's
// address, but no status, error or render storage. m_copyConstructed lets checkCopyConstructed
// detect a derivative whose own copy constructor ran the default base constructor instead of this
// one.
ZebTransform::ZebTransform(const ZebTransform& other)
    : VxcRefCount<VxcMutex>(), ZebAttributeBased(other),
      m_metadataModeOverride(other.m_metadataModeOverride),
      m_metadataModeOverridden(other.m_metadataModeOverridden), m_copyConstructed(true),
      m_label(other.m_label) {
    for (const VxcSmartPtr<ZebInputConnectionPoint>& input : other.m_inputs) {
        // The local smart pointer keeps the new point alive until addConnectionPoint has stored a
        // reference in the list.
        VxcSmartPtr<ZebInputConnectionPoint> copy = input->clone();
        addConnectionPoint(copy.get());
    }
    for (const VxcSmartPtr<ZebOutputConnectionPoint>& output : other.m_outputs) {
        VxcSmartPtr<ZebOutputConnectionPoint> copy = output->create(output->name());
        addConnectionPoint(copy.get());
        // Hold-data is carried over by a separate call; cloneGraph switches it off again for the
        // clones it makes.
        copy->setHoldData(output->holdData());
    }
}

ZebTransform::~ZebTransform() {
    if (ZebBaseLayerSettings::tracing(ZEB_TRACE_TILES))
        std::cout << "destroying transform " << m_label << std::endl;
    m_heldError.reset();
    m_renderLocalStorage.release();
    // A point held elsewhere outlives the transform: it must neither stay
    // listed upstream nor reach the transform through its owner.
    for (VxcSmartPtr<ZebOutputConnectionPoint>& output : m_outputs)
        output->setOwner(nullptr);
    m_outputs.clear();
    for (VxcSmartPtr<ZebInputConnectionPoint>& input : m_inputs) {
        // The owner goes first, so disconnecting has no path back into an object whose derived
        // part is already destroyed.
        input->setOwner(nullptr);
        input->disconnectInternal();
    }
    m_inputs.clear();
}

// --- Virtual defaults ------------------------------------------------------

int32_t ZebTransform::numInputs() const {
    return static_cast<int32_t>(m_inputs.size());
}

int32_t ZebTransform::numOutputs() const {
    return static_cast<int32_t>(m_outputs.size());
}

// By default it does not matter which input changed: the whole transform is treated as changed.
void ZebTransform::inputChanged(ZebInputConnectionPoint*, bool reset) {
    onChange(reset);
}

std::string ZebTransform::className() const {
    return ZebDemangledName(vxcTypeName(typeid(*this)));
}

bool ZebTransform::isRendering() const {
    return m_rendering;
}

void ZebTransform::metadataPropagationFinished(ZebMetadataResults&) {}

void ZebTransform::metadataPropagationStarting(ZebMetadataRequest&) {}

// Assumes a dependency for every pair of indices, without checking that such points exist.
bool ZebTransform::outputDependsOnInput(int32_t, int32_t) {
    return true;
}

ZebImageOpPtr ZebTransform::createOp(const ZebTileId&, int32_t) {
    return ZebImageOpPtr();
}

void ZebTransform::generateDependencies(const ZebRenderedItemPtr& item,
                                        ZebSmartRenderedItemVector& dependencies,
                                        const ZebRenderContextPtr&) {
    // The context is dropped here, so a derivative needs to override this overload only if it uses
    // the context.
    generateDependencies(item, dependencies);
}

void ZebTransform::computeData() {
    ZEB_THROW(3, "Should not be calling ZebTransform::computeData");
}

// Clones this transform and what lies upstream of it, and connects the clone's named output to
// downstreamInput. When one source feeds two branches, the second visit finds m_graphClone set and
// connects to the same clone, which keeps the shape of the graph. The marks must be cleared with
// releaseGraphClone before another cloning, or that one would be joined to the earlier clones.
void ZebTransform::cloneGraph(const std::string& outputName,
                              ZebInputConnectionPoint* downstreamInput, ZebTransform*) {
    if (m_graphClone) {
        downstreamInput->connect(
            m_graphClone->getOutputCP(m_graphClone->findOutputIndex(outputName)));
        return;
    }
    ZebTransformPtr clone = this->clone();
    for (const VxcSmartPtr<ZebOutputConnectionPoint>& output : clone->m_outputs)
        output->setHoldData(false);
    // From here the downstream input holds the clone.
    downstreamInput->connect(clone->getOutputCP(clone->findOutputIndex(outputName)));
    // Set before going upstream, so a cycle leading back here finds the clone instead of cloning
    // without end.
    m_graphClone = clone.get();
    // The copy constructor adds the inputs in their original order, so index i names the same
    // input on both sides.
    for (size_t i = 0; i < m_inputs.size(); ++i) {
        ZebOutputConnectionPoint* upstream = m_inputs[i]->getUpstreamCP(false);
        if (upstream && upstream->owner())
            upstream->owner()->cloneGraph(upstream->name(), clone->m_inputs[i].get(), this);
    }
}

void ZebTransform::releaseGraphClone(ZebTransform*) {
    if (!m_graphClone)
        return;
    // Cleared before recursing: a transform reached again through a second branch or a cycle
    // returns at the check above.
    m_graphClone = nullptr;
    for (const VxcSmartPtr<ZebInputConnectionPoint>& input : m_inputs) {
        ZebOutputConnectionPoint* upstream = input->getUpstreamCP(false);
        if (upstream && upstream->owner())
            upstream->owner()->releaseGraphClone(this);
    }
}

void ZebTransform::invalidate(bool reset) {
    // Without reset the transform keeps its own status, so no new setup is due; the outputs are
    // still told.
    if (reset)
        resetStatus();
    // A snapshot: invalidating downstream may not change this list, but a
    // handler is free to.
    const std::vector<VxcSmartPtr<ZebOutputConnectionPoint>> outputs = m_outputs;
    for (const VxcSmartPtr<ZebOutputConnectionPoint>& output : outputs)
        output->invalidate(reset);
}

// Marks this transform and those upstream as rendering, each with its own local storage around the
// one shared context. If a call upstream throws, the transforms marked so far stay that way until
// postRender walks the same path.
void ZebTransform::preRender(const ZebRenderContextPtr& context) {
    if (m_rendering)
        return;
    m_rendering = true;
    m_renderLocalStorage = new ZebRenderLocalStorage(context);
    for (const VxcSmartPtr<ZebInputConnectionPoint>& input : m_inputs) {
        ZebOutputConnectionPoint* upstream = input->getUpstreamCP(false);
        if (upstream && upstream->owner())
            upstream->owner()->preRender(context);
    }
}

void ZebTransform::postRender() {
    if (!m_rendering)
        return;
    // Cleared before recursing so that a cycle ends here; the storage stays
    // until the end, for the errors of the upstream transforms.
    m_rendering = false;
    // A second reference keeps the storage alive for the handlers below, even if the member is
    // released during the recursion.
    VxcSmartPtr<ZebRenderLocalStorage> storage = m_renderLocalStorage;
    try {
        for (const VxcSmartPtr<ZebInputConnectionPoint>& input : m_inputs) {
            ZebOutputConnectionPoint* upstream = input->getUpstreamCP(false);
            if (upstream && upstream->owner())
                upstream->owner()->postRender();
        }
    } catch (const VxcError& error) {
        recordPostRenderError(storage.get(), &error);
    } catch (...) {
        recordPostRenderError(storage.get(), nullptr);
    }
    m_renderLocalStorage.release();
}

void ZebTransform::recordPostRenderError(const ZebRenderLocalStorage* storage,
                                         const VxcError* error) const noexcept {
    try {
        // Without storage or a context there is nowhere to report to, and the error is dropped.
        ZebRenderContextPtr context = storage ? storage->getRenderContext() : nullptr;
        if (!context)
            return;
        // A known error produces two entries, the original and then one naming this transform; an
        // unknown exception produces just the second.
        if (error)
            context->addError(*error);
        context->addError(
            ZebError(3, "Post render error in transform " + className() + " with label " + m_label,
                     zebSourceName(__FILE__), __LINE__));
    } catch (...) {
        // Nothing leaves postRender.
    }
}

// Runs no setup itself: clearing m_upToDate makes the next SetupTransform call do the work.
void ZebTransform::resetStatus() {
    m_upToDate = false;
    m_statusGood = false;
    m_heldError.reset();
}

void ZebTransform::renderThreadStarting(DWORD, int32_t, ZebTransformJoinList&) {}

void ZebTransform::renderThreadHook(DWORD, int32_t) {}

void ZebTransform::renderThreadFinished(DWORD, int32_t) {}

// --- Copying ---------------------------------------------------------------

void ZebTransform::checkCopyConstructed() const {
    if (!m_copyConstructed)
        ZEB_THROW(117, "The ZebTransform derivative's copy constructor did not initialize it's "
                       "ZebTransform part via the ZebTransform copy constructor.");
}

// --- Connection points -------------------------------------------------------

ZebInputConnectionPoint* ZebTransform::addConnectionPoint(ZebInputConnectionPoint* input) {
    // All checks come before the first change, so a refused point and the list stay as they were.
    if (!input)
        ZEB_THROW(4, "NULL connection point pointer passed to transform " + m_label);
    if (m_rendering)
        ZEB_THROW(110, "Cannot add an input connection point to transform " + labelAndClass() +
                           " because it is rendering (call of addConnectionPoint with CP named " +
                           input->name() + ")");
    if (input->owner())
        ZEB_THROW(111,
                  "Cannot add an input connection point (via ZebTransform::addConnectionPoint) "
                  "to transform " +
                      labelAndClass() + " because the connection point (named " + input->name() +
                      ") already belongs to transform " + ownerText(input));
    // Names are compared among inputs alone, so an input and an output may share one.
    for (const VxcSmartPtr<ZebInputConnectionPoint>& existing : m_inputs) {
        if (existing->name() == input->name())
            ZEB_THROW(52, "Cannot add input connection point named " + input->name() +
                              " to transform " + m_label +
                              " -- connection point name is already in use by this transform");
    }
    // The list grows before the owner is set: if storing the point fails, it is still unowned and
    // can be added elsewhere.
    m_inputs.emplace_back(input);
    input->setOwner(this);
    input->setIsInput(true);
    return input;
}

// Follows the same order of checks as for inputs, with its own codes for a rendering transform
// (109) and a point that already has an owner (112).
ZebOutputConnectionPoint* ZebTransform::addConnectionPoint(ZebOutputConnectionPoint* output) {
    if (!output)
        ZEB_THROW(4, "NULL connection point pointer passed to transform " + m_label);
    if (m_rendering)
        ZEB_THROW(109, "Cannot add an output connection point to transform " + labelAndClass() +
                           " because it is rendering (call of addConnectionPoint with CP named " +
                           output->name() + ")");
    if (output->owner())
        ZEB_THROW(112, "Cannot add an output connection point (via "
                       "ZebTransform::addConnectionPoint) to transform " +
                           labelAndClass() + " because the connection point (named " +
                           output->name() + ") already belongs to transform " + ownerText(output));
    for (const VxcSmartPtr<ZebOutputConnectionPoint>& existing : m_outputs) {
        if (existing->name() == output->name())
            ZEB_THROW(52, "Cannot add output connection point named " + output->name() +
                              " to transform " + m_label +
                              " -- connection point name is already in use by this transform");
    }
    m_outputs.emplace_back(output);
    output->setOwner(this);
    output->setIsInput(false);
    return output;
}

ZebInputConnectionPoint* ZebTransform::getInputCP(int32_t index) const {
    // The cast folds both range checks into one: -1 becomes 4294967295, which fails the comparison
    // below like any index past the end.
    const auto position = static_cast<uint32_t>(index);
    if (position >= m_inputs.size())
        ZEB_THROW(51, "Transform " + m_label + " does not have an input CP with index " +
                          std::to_string(index) + "; there are only " +
                          std::to_string(m_inputs.size()) + " connection points");
    return m_inputs[position].get();
}

ZebOutputConnectionPoint* ZebTransform::getOutputCP(int32_t index) const {
    // A negative index becomes a huge one here too, and is refused with error 51.
    const auto position = static_cast<uint32_t>(index);
    if (position >= m_outputs.size())
        ZEB_THROW(51, "Transform " + m_label + " does not have an output CP with index " +
                          std::to_string(index) + "; there are only " +
                          std::to_string(m_outputs.size()) + " connection points");
    return m_outputs[position].get();
}

// An unknown name throws 52, so callers have no -1 to test for. The match is exact, including
// case.
int32_t ZebTransform::findInputIndex(const std::string& name) const {
    for (size_t i = 0; i < m_inputs.size(); ++i) {
        if (m_inputs[i]->name() == name)
            return static_cast<int32_t>(i);
    }
    ZEB_THROW(52, "The argument (string value: " + name +
                      ") of ZebTransform::findInputIndex is not an input connection point of "
                      "transform " +
                      labelAndClass());
}

int32_t ZebTransform::findOutputIndex(const std::string& name) const {
    for (size_t i = 0; i < m_outputs.size(); ++i) {
        if (m_outputs[i]->name() == name)
            return static_cast<int32_t>(i);
    }
    ZEB_THROW(52, "String " + name +
                      " (the argument of findOutputIndex) is not the name of an output connection "
                      "point for transform " +
                      labelAndClass());
}

int32_t ZebTransform::findOutputIndex(const ZebOutputConnectionPoint* output) const {
    for (size_t i = 0; i < m_outputs.size(); ++i) {
        // Compares addresses, not names: the equally named output of a clone is not found here.
        if (m_outputs[i].get() == output)
            return static_cast<int32_t>(i);
    }
    std::string message =
        "The argument of findOutputIndex, called against transform " + labelAndClass() + " ";
    // Null is tested first because the other branches use the pointer, and ownerText is reached
    // only once an owner is known to exist.
    if (!output)
        message += "is a NULL pointer";
    else if (output->owner())
        message +=
            "actually is connection point " + output->name() + " of transform " + ownerText(output);
    else
        message += "actually is connection point " + output->name() +
                   " which does not belong to a transform";
    ZEB_THROW(108, message);
}

// --- Status ------------------------------------------------------------------

VxcError ZebTransform::getStatusError() {
    // Setup failures are held, not thrown, so they surface as the return value. When called from
    // within a running setup, SetupTransform returns at once and the answer is the error held so
    // far, or code 100.
    if (!m_upToDate)
        SetupTransform();
    if (m_heldError)
        return *m_heldError;
    return ZebError(100, "There is no status message in transform " + labelAndClass(),
                    zebSourceName(__FILE__), __LINE__);
}

// Runs the derivative's setupTransform at most once until the next reset. m_settingUp stops
// re-entry: if the setup leads back here, perhaps through a status request, the nested call
// returns instead of recursing.
void ZebTransform::SetupTransform() {
    if (m_upToDate || m_settingUp)
        return;
    m_settingUp = true;
    try {
        setupTransform();
    } catch (const VxcError& error) {
        // The original text is kept inside the message, while the held error's code becomes 125.
        holdSetupFailure(ZebError(125,
                                  "SetupTransform in transform " + labelAndClass() +
                                      " failed with an exception and this message:\n" +
                                      error.getText(),
                                  zebSourceName(__FILE__), __LINE__));
    } catch (...) {
        holdSetupFailure(ZebError(125, "SetupTransform failed with a non-Vxc exception",
                                  zebSourceName(__FILE__), __LINE__));
    }
    m_settingUp = false;
    // Set after a failure as well, so a failing setup is not repeated for each status request but
    // waits for the next reset.
    m_upToDate = true;
}

// Takes the normal route first, because that also marks the outputs bad. If it throws, the error
// is stored here alone; if even copying it fails, the status stays bad without a message and
// getStatusError answers with code 100.
void ZebTransform::holdSetupFailure(const VxcError& error) noexcept {
    try {
        setStatusBad(error);
        return;
    } catch (...) {
        // An output that cannot take the status: the transform still holds it.
    }
    try {
        m_statusGood = false;
        m_heldError = std::make_unique<VxcError>(error);
    } catch (...) {
        m_heldError.reset();
    }
}

void ZebTransform::setStatusOK() {
    for (const VxcSmartPtr<ZebOutputConnectionPoint>& output : m_outputs)
        output->setStatusOK(true);
    // Reached once every output has taken the status, so an output that throws keeps the transform
    // from being marked good.
    m_statusGood = true;
    m_heldError.reset();
    m_upToDate = true;
}

void ZebTransform::setStatusBad(const VxcError& error) {
    // Outputs are given the flag alone; the error text stays in this transform, to be read through
    // getStatusError.
    for (const VxcSmartPtr<ZebOutputConnectionPoint>& output : m_outputs)
        output->setStatusOK(false);
    m_statusGood = false;
    m_heldError = std::make_unique<VxcError>(error);
    m_upToDate = true;
}

// The argument is ignored: any change counts as a full reset. While the transform is already out
// of date further changes do nothing, so ten attribute changes in a row invalidate downstream
// once, and the next setup sees all ten.
void ZebTransform::onChange(bool) {
    if (m_upToDate)
        invalidate(true);
}

void ZebTransform::onChange(const ZebAttributePtr&) {
    onChange(true);
}

// --- Label -------------------------------------------------------------------

void ZebTransform::setLabel(const std::string& label) {
    const std::string prefix =
        "An illegal label was provided to a " + className() + " transform.  ";
    if (label.size() > kMaxLabelLength)
        ZEB_THROW(13, prefix + "A transform label cannot contain more than 255 characters.");
    if (label.find('"') != std::string::npos)
        ZEB_THROW(13, prefix + "A transform label cannot contain double-quotes.");
    // Assigned after both checks, so a refused label leaves the old one in place. An empty label
    // is accepted.
    m_label = label;
}

std::string ZebTransform::labelAndClass() const {
    return m_label + "(" + className() + ")";
}

// --- Rendering -----------------------------------------------------------------

VxcSmartPtr<ZebRenderLocalStorage> ZebTransform::getRenderLocalStorage() const {
    // Null outside a render. The returned smart pointer keeps the storage alive for the caller
    // even if postRender releases the member meanwhile.
    return m_renderLocalStorage;
}

void ZebTransform::printGraphToStandardOutput(int32_t detail, bool followAliases) {
    printGraph(std::cout, detail, followAliases);
}

// Offers the new thread to the transforms the walker visits from here on; the default
// renderThreadStarting leaves the join list alone.
void ZebTransform::notifyRenderThreadStarting(DWORD threadId, int32_t threadKind,
                                              ZebTransformJoinList& joinList) {
    for (ZebGraphWalker walk(this, true, true); walk.current(); walk.advance())
        walk.current()->renderThreadStarting(threadId, threadKind, joinList);
}

void ZebTransform::notifyRenderThreadFinished(DWORD threadId, int32_t threadKind,
                                              const ZebTransformJoinList& joinList) {
    // Goes by the join list, not by the graph: a transform that is not in the list gets no
    // finished call, and the graph need not be walked again.
    for (const ZebTransformPtr& transform : joinList)
        transform->renderThreadFinished(threadId, threadKind);
}
