// The sink base: items, the synchronous and multi-sink renders, the
// threaded compute and the copies an asynchronous render works on.
#include "ZebSink.h"

#include "ZebAsyncRenderThread.h"
#include "ZebInputConnectionPoint.h"
#include "ZebOutputConnectionPoint.h"
#include "ZebRenderLocalStorage.h"
#include "ZebSinkRenderedItem.h"
#include "ZebStreamData.h"
#include "ZebTileContainer.h"

#include "ZebBaseLayerSettings.h"
#include "ZebCoreMiscFunctions.h"
#include "ZebError.h"
#include "ZebRenderedItemContainer.h"

#include "VxcTypeName.h"

#include <windows.h>

#include <algorithm>
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <typeinfo>

namespace {

bool isCancelled(const ZebRenderContext& context) {
    // The state is read once, so both comparisons judge the same value even if another thread
    // changes it meanwhile.
    const ZebRenderState state = context.state();
    return state == RENDER_CANCELLED || state == RENDER_CANCELLED_DONE;
}

// "\nWindows function GetLastError() returned error code value <code>", or
// nothing for code 0.
std::string lastErrorTail(DWORD code) {
    if (code == 0)
        return std::string();
    return "\nWindows function GetLastError() returned error code value " + std::to_string(code);
}

// The line comes from the caller, because __LINE__ used here would name this helper instead of the
// place of failure.
ZebError renderError(int32_t code, const std::string& message, int32_t line) {
    return ZebError(code, message, zebSourceName(__FILE__), line);
}

} // namespace

ZebSink::ZebSink() : m_computeOrderList(new ZebComputeOrderList) {}

// The copy starts its own reference count and gets its own compute order list, so two sinks never
// draw items from each other's list by default. The thread coordinator is taken over from the
// original, and sink items are not copied.
ZebSink::ZebSink(const ZebSink& other)
    : VxcRefCount<VxcMutex>(), ZebTransform(other), m_computeOrderList(new ZebComputeOrderList),
      m_threadCoordinator(other.m_threadCoordinator), m_threaded(other.m_threaded),
      m_chainItems(other.m_chainItems) {
    checkCopyConstructed();
}

ZebSink::~ZebSink() = default;

std::string ZebSink::classAndLabel() const {
    return className() + " with label " + label();
}

// Changes the error in place, adding one note for each level that catches it, so the final text
// shows the way it travelled.
void ZebSink::addRethrowNote(VxcError& error, int32_t line, const char* file) {
    error.setText(std::string(error.getText()) + "\n[exception caught and rethrown near line " +
                  std::to_string(line) + " in file " + zebSourceName(file) + "]");
}

// Gives a null pointer when there is no render local storage, so callers test the result before
// using it.
ZebRenderContextPtr ZebSink::currentRenderContext() const {
    VxcSmartPtr<ZebRenderLocalStorage> storage = getRenderLocalStorage();
    return storage ? storage->getRenderContext() : ZebRenderContextPtr();
}

// Gives null for a sink without inputs as well as for an unconnected one; input 0 is the only one
// looked at.
ZebOutputConnectionPoint* ZebSink::inputProvider(bool followAliases) const {
    if (numInputs() < 1)
        return nullptr;
    return getInputCP(0)->getUpstreamCP(followAliases);
}

// ---- the synchronous render ------------------------------------------------

void ZebSink::finishRender(const ZebRenderContextPtr& context) {
    // Whichever way postRender() ends, renderComplete() follows it, so a waiting caller is
    // released only after the sink has been cleaned up.
    try {
        postRender();
    } catch (const VxcError& error) {
        // Without this the caller waiting for onComplete would wait for ever.
        context->addError(error);
        context->renderComplete();
        throw;
    } catch (...) {
        context->renderComplete();
        throw;
    }
    context->renderComplete();
}

ZebSink::RenderClaim::RenderClaim(ZebSink& sink) : m_sink(sink) {
    if (!m_sink.claimRender())
        throw renderError(1, "Can't render to the same sink concurrently", __LINE__);
    if (m_sink.isRendering()) { // a derived sink's own idea of rendering
        // The constructor is about to throw, so the destructor will not run and the claim has to
        // be given back by hand.
        m_sink.releaseRender();
        throw renderError(1, "Can't render to the same sink concurrently", __LINE__);
    }
}

ZebSink::RenderClaim::~RenderClaim() {
    m_sink.releaseRender();
}

void ZebSink::render(const ZebDataDescPtr& given, const ZebRenderContextPtr& givenContext) {
    // Held until render() returns or throws, so a second render of this sink is refused rather
    // than mixed into the running one.
    RenderClaim claim(*this);
    renderClaimed(given, givenContext);
}

// The caller must already hold the render claim. The steps are the status check, preRender,
// prepareRender, allWorkAdded, doRender and finishRender. Preparation and rendering use a clone of
// the descriptor, so the caller's object stays as it was given.
void ZebSink::renderClaimed(const ZebDataDescPtr& given, const ZebRenderContextPtr& givenContext) {
    ZebDataDescPtr descriptor = given ? given->clone() : ZebDataDescPtr();
    ZebRenderContextPtr context =
        givenContext ? givenContext : ZebRenderContextPtr(new ZebRenderContext);

    // Nothing has been set up yet, so this path completes the context directly and does not go
    // through postRender().
    if (!isStatusOK()) {
        VxcError error = getStatusError();
        context->addError(error);
        context->renderComplete();
        throw VxcError(error);
    }

    // Records a failure of the render, ends the render and raises the error.
    auto fail = [this, &context](const ZebError& error) {
        // finishRender() can throw an error of its own from postRender(); that one then leaves in
        // place of the error passed in here.
        context->addError(error);
        finishRender(context);
        throw error;
    };
    // Takes a long long so that both integer handlers below can share it, and their line so that
    // the report names the right one.
    auto failOnInteger = [this, &fail](long long value, int32_t line) {
        discardOutputFile();
        fail(renderError(203,
                         "(long) Exception during preRender/doRender in sink " + classAndLabel() +
                             "\nInteger Value = " + std::to_string(value),
                         line));
    };
    try {
        preRender(context);
        prepareRender(descriptor);
        // Must follow preRender and prepareRender, because the context accepts no further work
        // after this call.
        context->allWorkAdded();
        if (ZebBaseLayerSettings::tracing(ZEB_TRACE_RENDER_GRAPH))
            printGraphToStandardOutput(2, true);
        doRender(descriptor);
    } catch (VxcError& error) {
        // Comes before finishRender() in each handler, since postRender() ends by committing the
        // output file.
        discardOutputFile();
        // A cancelled render returns normally. The caller learns of the cancel from the context's
        // state, and an error other than the cancellation itself is still recorded there.
        if (isCancelled(*context)) {
            context->addError(error); // drops the cancellation itself
            finishRender(context);
            return;
        }
        addRethrowNote(error, __LINE__, __FILE__);
        context->addError(error);
        finishRender(context);
        throw VxcError(error);
    } catch (const std::exception& exception) {
        discardOutputFile();
        fail(renderError(
            203,
            "C++ Exception during preRender/doRender in sink " + classAndLabel() +
                "\nException Class = " + ZebDemangledName(vxcTypeName(typeid(exception))) +
                "\nMessage String = " + exception.what(),
            __LINE__));
    } catch (const char* text) { // also a thrown char*
        discardOutputFile();
        fail(renderError(203,
                         "(char *) Exception during preRender/doRender in sink " + classAndLabel() +
                             "\nMessage String = " + (text ? text : ""),
                         __LINE__));
    } catch (long value) {
        failOnInteger(value, __LINE__);
    } catch (LONG value) { // the system's 32-bit long
        failOnInteger(value, __LINE__);
    } catch (...) {
        const DWORD code = GetLastError(); // before anything can change it
        discardOutputFile();
        fail(renderError(203,
                         "Unknown exception during preRender/doRender in sink " + classAndLabel() +
                             lastErrorTail(code),
                         __LINE__));
    }
    finishRender(context);
}

void ZebSink::prepareRender(ZebDataDescPtr& descriptor) {
    generateItems(descriptor, m_sinkItems);
}

// Creates the items first and then links them to their inputs. A failure in either step is
// recorded in the current render context, if there is one, and thrown on in both cases.
void ZebSink::generateItems(ZebDataDescPtr descriptor, ZebSmartRenderedItemVector& items) {
    try {
        createItems(descriptor, items);
        generateItemDependencies(items);
    } catch (VxcError& error) {
        addRethrowNote(error, __LINE__, __FILE__);
        if (ZebRenderContextPtr context = currentRenderContext())
            context->addError(error);
        throw VxcError(error);
    } catch (...) {
        const DWORD code = GetLastError();
        ZebError error = renderError(
            3,
            "Non_VXC exception generating sink rendered items OR dependencies (sink name =" +
                className() + ", label = " + label() + ")." + lastErrorTail(code),
            __LINE__);
        if (ZebRenderContextPtr context = currentRenderContext())
            context->addError(error);
        throw error;
    }
}

// The base sink makes a single item for the whole render and ignores the descriptor.
void ZebSink::createItems(const ZebDataDescPtr&, ZebSmartRenderedItemVector& items) {
    items.add(new ZebSinkRenderedItem(this));
}

// Makes each sink item depend on every tile the input's stream data holds. With 2 items and 3
// tiles that is 6 dependencies, plus one from the second item to the first when items are chained.
void ZebSink::generateItemDependencies(ZebSmartRenderedItemVector& items) {
    ZebOutputConnectionPoint* provider = inputProvider(true);
    ZebStreamData* streamData = provider ? provider->streamData() : nullptr;
    ZebRenderedItemContainer* held = streamData ? streamData->getTileContainer() : nullptr;
    ZebRenderedItem* previous = nullptr;
    for (int32_t i = 0; i < items.size(); ++i) {
        ZebRenderedItemPtr item = items.item(i);
        if (m_chainItems && previous)
            item->dependencies().add(previous);
        previous = item.get();
        // Tested after the chaining, so items are still kept in order when the input has no tile
        // container.
        if (!held)
            continue;
        for (ZebRenderedItemContainer::Iterator it(*held, nullptr); !it.done(); it.next()) {
            // Held by the walk until next(): counted here before it moves on.
            ZebRenderedItemPtr tile(it.current());
            if (!tile)
                continue; // dropped by its last holder since the walk found it
            item->dependencies().add(tile.get());
            streamData->generateDependencies(tile.get());
        }
    }
}

void ZebSink::doRender(const ZebDataDescPtr&) {
    // The list is refilled from the sink's items before either way of computing draws on it.
    m_computeOrderList->fill(m_sinkItems);
    if (m_threaded && m_threadCoordinator) {
        // Set before the workers start, since they take items from the list as soon as they run.
        // With mode 0, used for the single-threaded loop below, items come in list order.
        m_computeOrderList->setDependencyMode(1);
        m_threadCoordinator->run(m_computeOrderList, this);
        // Items no worker could take (no worker ran, or a start failed) are
        // computed here, so a render never reports success over a hole.
        computeRemaining();
        return;
    }
    m_computeOrderList->setDependencyMode(0);
    ZebRenderedItemPtr item;
    while (m_computeOrderList->next(item))
        item->compute();
}

// The first loop takes what the list still offers in its current mode. Items held back by their
// dependencies are then handed out by switching to mode 0, which stays set afterwards.
void ZebSink::computeRemaining() {
    ZebRenderedItemPtr item;
    while (m_computeOrderList->next(item))
        item->compute();
    m_computeOrderList->setDependencyMode(0);
    while (m_computeOrderList->next(item))
        item->compute();
}

// ---- the multi-sink render --------------------------------------------------

void ZebSink::renderMultiple(const std::vector<ZebSinkPtr>& sinks,
                             const std::vector<ZebDataDescPtr>& descriptors,
                             const ZebRenderContextPtr& givenContext) {
    // All sinks share this context. Each is prepared before the work total is closed, and only
    // then does computing begin, so one percentage covers the whole group.
    ZebRenderContextPtr context =
        givenContext ? givenContext : ZebRenderContextPtr(new ZebRenderContext);
    // For failures before any preRender: the context is completed without a postRender, and sinks
    // already claimed are released by the Claims destructor.
    auto refuse = [&context](const ZebError& error) {
        context->addError(error);
        context->renderComplete();
        throw error;
    };
    if (sinks.empty() || descriptors.empty())
        refuse(renderError(203, "Empty sink or descriptor vector for multi-sink render", __LINE__));
    if (sinks.size() != descriptors.size())
        refuse(renderError(
            203, "Number of sinks and descriptors do not match for multi-sink render", __LINE__));
    for (const ZebSinkPtr& sink : sinks) {
        if (!sink)
            refuse(renderError(4, "NULL sink passed to multi-sink render", __LINE__));
    }
    // Each sink once, in order of first appearance: a sink given twice is
    // claimed and computed once.
    std::vector<ZebSink*> distinct;
    for (const ZebSinkPtr& sink : sinks) {
        if (std::find(distinct.begin(), distinct.end(), sink.get()) == distinct.end())
            distinct.push_back(sink.get());
    }
    struct Claims {
        std::vector<ZebSink*> held;
        ~Claims() {
            for (ZebSink* sink : held)
                sink->releaseRender();
        }
    } claims;
    // Reserving up front means that push_back cannot fail between a successful claimRender() and
    // its entry in the list, which would leave the sink claimed for good.
    claims.held.reserve(distinct.size());
    for (ZebSink* sink : distinct) {
        if (!sink->claimRender())
            refuse(renderError(1, "Can't render to the same sink concurrently", __LINE__));
        // Recorded before the isRendering() test, so that a refusal there gives this claim back
        // too.
        claims.held.push_back(sink);
        if (sink->isRendering())
            refuse(renderError(1, "Can't render to the same sink concurrently", __LINE__));
    }

    auto unwind = [&](const VxcError& error) {
        context->addError(error);
        // Runs for every sink in the list, including those the failure kept from reaching
        // preRender, so postRender() has to cope with a sink that was never started. Discarding
        // comes first because postRender() commits the file.
        for (const ZebSinkPtr& sink : sinks) {
            sink->discardOutputFile();
            sink->postRender();
        }
        context->renderComplete();
    };
    try {
        // All inputs are checked before any preRender, so one bad sink stops the render before an
        // output file is prepared.
        for (const ZebSinkPtr& sink : sinks) {
            if (!sink->isStatusOK())
                throw VxcError(sink->getStatusError());
        }
        for (const ZebSinkPtr& sink : sinks)
            sink->preRender(context);
        for (size_t i = 0; i < sinks.size(); ++i) {
            // Each entry is prepared with its own clone, which keeps the caller's descriptors
            // unchanged by prepareRender().
            ZebDataDescPtr descriptor = descriptors[i] ? descriptors[i]->clone() : ZebDataDescPtr();
            sinks[i]->prepareRender(descriptor);
        }
        context->allWorkAdded();
        if (ZebBaseLayerSettings::tracing(ZEB_TRACE_RENDER_GRAPH))
            sinks.front()->printGraphToStandardOutput(2, true);
        // A second doRender of a sink would find its items computed and only
        // put them back in its list, where they would hold the sink (items
        // count their sink) for good.
        std::vector<ZebSink*> rendered;
        for (size_t i = 0; i < sinks.size(); ++i) {
            ZebSink* sink = sinks[i].get();
            if (std::find(rendered.begin(), rendered.end(), sink) != rendered.end())
                continue;
            rendered.push_back(sink);
            sink->doRender(descriptors[i]);
        }
    } catch (const VxcError& error) {
        unwind(error);
        throw VxcError(error);
    } catch (...) {
        ZebError error = renderError(203, "Non-VXC exception during multi-sink render", __LINE__);
        unwind(error);
        throw error;
    }
    try {
        // Output files are committed only once every sink has computed, so a failure in a later
        // sink still discards those of the earlier ones.
        for (const ZebSinkPtr& sink : sinks)
            sink->postRender();
    } catch (const VxcError& error) {
        context->addError(error);
        context->renderComplete();
        throw;
    }
    context->renderComplete();
}

// ---- transform operations --------------------------------------------------

void ZebSink::setupTransform() {
    ZebInputConnectionPoint* input = getInputCP(0); // 51 without one, held by the setup
    // A bad input is not raised here but becomes the sink's own status, with the sink's label and
    // class added to the input's text. The status check at the start of a render then throws it.
    if (input->isStatusOK()) {
        setStatusOK();
        return;
    }
    VxcError error("ZEB", 0, zebSourceName(__FILE__), __LINE__);
    input->getStatusError(error);
    error.setText(std::string(error.getText()) + "Input to " + label() + "(" + className() +
                  ") has bad status");
    setStatusBad(error);
}

void ZebSink::preRender(const ZebRenderContextPtr& context) {
    // The output file is prepared before the base class step and committed after it in
    // postRender(), so the file encloses the base class's part of the render.
    prepareOutputFile();
    ZebTransform::preRender(context);
}

void ZebSink::postRender() {
    // The items count their sink, so leaving them here would keep the sink alive after its last
    // user has gone.
    m_sinkItems.clear();
    // Take out what was not handed out (a failed render), in list order
    // whatever the dependencies, so no pending entry outlives the render.
    const int32_t mode = m_computeOrderList->dependencyMode();
    m_computeOrderList->setDependencyMode(0);
    ZebRenderedItemPtr item;
    // The empty body is enough: each next() replaces the item held before, which drops that
    // reference.
    while (m_computeOrderList->next(item)) {
    }
    // The mode is put back because the list may have been supplied through setComputeOrderList()
    // and be in use elsewhere.
    m_computeOrderList->setDependencyMode(mode);
    ZebTransform::postRender();
    commitOutputFile();
}

// Sink items appear from detail 2 upwards, the level the render trace asks for.
void ZebSink::printTransform(std::ostream& out, const std::string& prefix, int32_t detail,
                             bool followAliases) {
    ZebTransform::printTransform(out, prefix, detail, followAliases);
    if (detail >= 2)
        printSinkItems(out);
}

void ZebSink::printSinkItems(std::ostream& out) const {
    out << "    sink rendered items:  ";
    if (m_sinkItems.size() == 0) {
        out << "<none>" << std::endl;
        return;
    }
    out << std::endl;
    for (int32_t i = 0; i < m_sinkItems.size(); ++i) {
        out << std::string(17, ' ');
        ZebRenderedItemPtr item = m_sinkItems.item(i);
        if (item)
            item->print(out);
        else
            out << "NULL";
        out << std::endl;
    }
}

// ---- compute order and threading ------------------------------------------

void ZebSink::setComputeOrderList(const ZebComputeOrderListPtr& list) {
    if (list == m_computeOrderList)
        return;
    m_computeOrderList = list;
}

// Each call that turns threading on builds a new coordinator, even if one exists, so a new thread
// count or priority takes effect. Turning it off drops the coordinator, and doRender() then
// computes on the calling thread.
void ZebSink::setThreading(bool on, int32_t threadCount, int32_t priority) {
    m_threaded = on;
    if (!on) {
        m_threadCoordinator.release();
        return;
    }
    ZebThreadCoordinator* coordinator =
        new (std::nothrow) ZebThreadCoordinator(threadCount, priority);
    if (!coordinator)
        throw renderError(11, "Error allocating thread coordinator", __LINE__);
    m_threadCoordinator = coordinator;
}

bool ZebSink::isThreaded() const {
    return m_threaded;
}

// ---- the asynchronous render ------------------------------------------------

ZebTransformPtr ZebSink::cloneSink() {
    return clone();
}

// Copies this sink, then has the transform feeding it copy the graph above and connect it to input
// 0 of the copy. Clones are filed under this sink, and they stay filed if a step throws, so the
// caller must call releaseGraphClones() in either case.
ZebTransformPtr ZebSink::cloneSinkGraph() {
    ZebTransformPtr copy = cloneSink();
    setGraphClone(copy.get()); // not counted: the thread's reference keeps the copy
    // Aliases are not followed, so copying starts at the immediate neighbour; releaseGraphClones()
    // has to start from the same one to find the cached clones.
    ZebOutputConnectionPoint* provider = inputProvider(false);
    if (!provider || !provider->owner())
        throw renderError(67, "No input provider on sink " + classAndLabel(), __LINE__);
    provider->owner()->cloneGraph(provider->name(), copy->getInputCP(0), this);
    return copy;
}

// renderAsync() calls this twice when all goes well, so it must do no harm when nothing is left to
// release.
void ZebSink::releaseGraphClones() {
    releaseGraphClone(nullptr);
    ZebOutputConnectionPoint* provider = inputProvider(false);
    if (provider && provider->owner())
        provider->owner()->releaseGraphClone(this);
}

// Renders a copy of the sink and its graph on another thread and returns that thread's id. This
// sink is not claimed, since the copy does the work. Failures up to the start of the thread are
// recorded, complete the context and are thrown here.
DWORD ZebSink::renderAsync(const ZebDataDescPtr& given, const ZebRenderContextPtr& context) {
    ZebDataDescPtr descriptor = given ? given->clone() : ZebDataDescPtr();
    // Unlike render(), no context is created for a missing one: the caller would have nothing
    // through which to follow the render.
    if (!context)
        throw renderError(200, "Null render context for async render in " + classAndLabel(),
                          __LINE__);
    if (!isStatusOK()) {
        VxcError error = getStatusError();
        context->addError(error);
        context->renderComplete();
        throw VxcError(error);
    }

    // The clones cached in this graph are released on every way out, so
    // that the next copy never reuses one of a failed copy.
    struct CloneRelease {
        ZebSink* sink;
        ~CloneRelease() { sink->releaseGraphClones(); }
    } releaseClones{this};

    ZebSinkPtr copy;
    try {
        ZebTransformPtr cloned = cloneSinkGraph();
        // This takes a counted reference before the local pointer goes at the end of the block,
        // which would otherwise destroy the copy. A clone that is not a sink raises bad_cast and
        // is reported below with code 202.
        copy = dynamic_cast<ZebSink*>(cloned.get());
        if (!copy)
            throw std::bad_cast();
    } catch (VxcError& error) {
        addRethrowNote(error, __LINE__, __FILE__);
        context->addError(error);
        context->renderComplete();
        throw VxcError(error);
    } catch (...) {
        ZebError error = renderError(
            202, "Non-VXC exception during cloning of sink " + classAndLabel(), __LINE__);
        context->addError(error);
        context->renderComplete();
        throw error;
    }
    // Done here as well as in the guard because the guard is destroyed after the local reference
    // to the copy, when the uncounted pointer cached for it might no longer be valid.
    releaseGraphClones();

    VxcSmartPtr<ZebAsyncRenderThread> thread(new ZebAsyncRenderThread(copy, descriptor, context));
    thread->start();
    // A failure of start() is read from the thread object; the error is copied out so that it can
    // be recorded and thrown by value.
    if (VxcErrorPtr failure = thread->getError()) {
        VxcError error(*failure.get());
        context->addError(error);
        context->renderComplete();
        throw error;
    }
    return thread->getThreadId();
}
