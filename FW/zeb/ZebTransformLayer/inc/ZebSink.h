// The transform at the downstream end of a graph that makes the graph
// compute. A sink cuts the requested output into rendered items, lets the
// graph attach the tiles each item needs (which also counts the render's
// work), and computes the items in compute-order-list order under one render
// context: on the calling thread, on worker threads when threading is on, or
// on a thread of its own for an asynchronous render.
//
// A concrete sink supplies renderItem:
//
//   class CountingSink : public ZebSink {
//       void renderItem(ZebSinkRenderedItem& item) override { ... }
//   };
//   sink->render(ZebDataDescPtr(), zebDefaultRenderContext); // makes its own context
#pragma once

#include "ZebComputeOrderList.h"
#include "ZebDataDesc.h"
#include "ZebRenderContext.h"
#include "ZebThreadCoordinator.h"
#include "ZebTransform.h"

#include "ZebSmartRenderedItemVector.h"

#include "VxcMutex.h"
#include "VxcSmartPtr.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

class ZebSink;
class ZebSinkRenderedItem;
class ZebStreamData;

using ZebSinkPtr = VxcSmartPtr<ZebSink>;

class ZebSink : public virtual ZebTransform {
public:
    ZebSink();
    // Shares the source's thread coordinator and copies threaded and
    // chainItems; the copy gets its own empty list and no items.
    ZebSink(const ZebSink& other);
    ~ZebSink() override;

    // --- The sink's virtual operations, in slot order ----------------------

    // Starts a render of a copy of this sink and its graph on a thread of its
    // own and returns that thread's id. Needs a context of the caller's
    // (200 without one); a bad status or a failed copy or start is recorded
    // in the context, which is completed, and raised.
    virtual DWORD renderAsync(const ZebDataDescPtr& descriptor, const ZebRenderContextPtr& context);
    // The synchronous render. Refuses (1) while this sink renders, also when
    // two threads call it at once (one of them gets in); otherwise
    // every failure is recorded in the context, the context is completed and
    // the failure raised as a core error (a foreign exception as a 203 that
    // names its kind). The default context makes a fresh one.
    virtual void render(const ZebDataDescPtr& descriptor, const ZebRenderContextPtr& context);
    // Produces one item's output.
    virtual void renderItem(ZebSinkRenderedItem& item) = 0;
    // Generates the items of this render; may replace the descriptor.
    virtual void prepareRender(ZebDataDescPtr& descriptor);
    // The transform's own clone.
    virtual ZebTransformPtr cloneSink();
    // A copy of this sink whose input is connected to copies of everything
    // upstream (67 when the input has no provider).
    virtual ZebTransformPtr cloneSinkGraph();
    // createItems, then generateItemDependencies; a failure is recorded in
    // the render's context and raised again.
    virtual void generateItems(ZebDataDescPtr descriptor, ZebSmartRenderedItemVector& items);
    // Computes the items of the render; the descriptor is not used.
    virtual void doRender(const ZebDataDescPtr& descriptor);
    // One ZebSinkRenderedItem for the whole sink.
    virtual void createItems(const ZebDataDescPtr& descriptor, ZebSmartRenderedItemVector& items);
    // Each item depends on the previous one (with chainItems) and on every
    // rendered item the input's provider currently holds.
    virtual void generateItemDependencies(ZebSmartRenderedItemVector& items);
    virtual void setComputeOrderList(const ZebComputeOrderListPtr& list);
    // On: a new coordinator with the count and priority (11 when none could
    // be made). Off: the coordinator is dropped.
    virtual void setThreading(bool on, int32_t threadCount, int32_t priority);
    virtual bool isThreaded() const;
    // The output-file hooks; nothing while no output file is redirected.
    virtual void prepareOutputFile();
    virtual void commitOutputFile();
    virtual void discardOutputFile();

    // --- Transform operations ----------------------------------------------

    // Good when input 0 is good; otherwise bad with the input's error and
    // "Input to <label>(<class>) has bad status" after its text.
    void setupTransform() override;
    void preRender(const ZebRenderContextPtr& context) override;
    // Drops the items and what the list has not handed out, ends the render
    // of the graph and commits the output file.
    void postRender() override;
    void printTransform(std::ostream& out, const std::string& prefix, int32_t detail,
                        bool followAliases) override;

    // Renders all sinks as one render under one context. 203 for empty or
    // unequal arrays and for a foreign exception, 1 when a sink is already
    // rendering (before any sink is touched); every failure is recorded and
    // the context completed before it is raised. A sink given more than once
    // prepares each of its descriptors but computes its items once.
    static void renderMultiple(const std::vector<ZebSinkPtr>& sinks,
                               const std::vector<ZebDataDescPtr>& descriptors,
                               const ZebRenderContextPtr& context);

    // --- State -------------------------------------------------------------

    ZebSmartRenderedItemVector& sinkItems() { return m_sinkItems; }
    const ZebComputeOrderListPtr& computeOrderList() const { return m_computeOrderList; }
    const ZebThreadCoordinatorPtr& threadCoordinator() const { return m_threadCoordinator; }
    bool chainItems() const { return m_chainItems; }
    void setChainItems(bool chain) { m_chainItems = chain; }
    // Taken by a derived sink around the rendering of one item, so that
    // workers do not write shared output at once.
    VxcMutex& lock() { return m_lock; }

protected:
    // Holds this sink for one render, from the refusal test to the end of
    // the render: taking it tests and marks in one atomic step, so of two
    // threads calling render at once one renders and the other gets 1.
    class RenderClaim {
    public:
        explicit RenderClaim(ZebSink& sink);
        RenderClaim(const RenderClaim&) = delete;
        RenderClaim& operator=(const RenderClaim&) = delete;
        ~RenderClaim();

    private:
        ZebSink& m_sink;
    };
    // The synchronous render after its refusal test, for a render that
    // holds the claim (a derived render that does work of its own first).
    void renderClaimed(const ZebDataDescPtr& descriptor, const ZebRenderContextPtr& context);

    // The render context of the render in progress (through the render-local
    // storage), or null.
    ZebRenderContextPtr currentRenderContext() const;
    // The output connection point that feeds input 0, or null.
    ZebOutputConnectionPoint* inputProvider(bool followAliases) const;
    // "<class> with label <label>", the way render errors name a sink.
    std::string classAndLabel() const;
    // "\n[exception caught and rethrown near line <line> in file <file>]"
    // added to the error's text, as a handler that passes an error on does.
    static void addRethrowNote(VxcError& error, int32_t line, const char* file);
    // The sink's part of printTransform: "    sink rendered items:  " and
    // "<none>", or a line per item (17 blanks, its print or "NULL").
    void printSinkItems(std::ostream& out) const;

private:
    // Claims the sink for a render in a single atomic step; false when a
    // render holds it already. releaseRender gives it back.
    bool claimRender() { return !m_renderClaimed.exchange(true, std::memory_order_acq_rel); }
    void releaseRender() { m_renderClaimed.store(false, std::memory_order_release); }

    // postRender, then renderComplete; a failing postRender (the output-file
    // commit) is recorded and the context completed before it goes on.
    void finishRender(const ZebRenderContextPtr& context);
    // Forgets the copies that cloneSinkGraph left cached in this graph.
    void releaseGraphClones();
    // Computes on this thread what the list still holds: first in dependency
    // order, then whatever no dependency order could reach.
    void computeRemaining();

    ZebSmartRenderedItemVector m_sinkItems;
    ZebComputeOrderListPtr m_computeOrderList;
    ZebThreadCoordinatorPtr m_threadCoordinator;
    bool m_threaded = false;
    bool m_chainItems = true;
    VxcMutex m_lock;
    std::u16string m_outputTarget;
    ZebTransform* m_fileSource = nullptr; // not counted
    // Set from the refusal test of render (or renderMultiple) to the end of
    // that render: the transform's rendering flag is set only in preRender,
    // too late to keep a second caller out.
    std::atomic<bool> m_renderClaimed{false};
};
