// The node of the image-processing graph. A transform owns named input and
// output connection points, carries named attributes, keeps a label for
// messages and a status that is set up lazily, upstream first, on the first
// question after construction or invalidation. Its virtual operations, in
// this order, are the framework's extension points; the defaults of the text
// form live in ZebTransformText.cpp, those of the metadata propagation in
// ZebTransformMetadata.cpp and those of the tile pipeline in
// ZebTransformTilePipeline.cpp.
//
// Transforms are counted: make them on the heap and hold them through
// VxcSmartPtr<ZebTransform>; the last release deletes the transform.
#pragma once

#include "ZebAttribute.h"
#include "ZebAttributeBased.h"

#include "Zeb2DImage.h"
#include "ZebDataOrg.h"
#include "ZebOp.h"
#include "ZebRectBuffer.h"
#include "ZebTile.h"
#include "ZebTileId.h"

#include "VxString.h"
#include "VxcError.h"
#include "VxcSmartPtr.h"

#include <windows.h>

#include <cstdint>
#include <iosfwd>
#include <list>
#include <memory>
#include <string>
#include <vector>

class MdkMetadata;
class ZebImageOutputCP;
class ZebImageRequestDesc;
class ZebInputConnectionPoint;
class ZebOutputConnectionPoint;
class ZebRegion;
class ZebRenderContext;
class ZebRenderLocalStorage;
class ZebSmartRenderedItemVector;
class ZebTransform;
class ZebTransformAggregate;
class ZebXyCoordSpace;

using ZebTransformPtr = VxcSmartPtr<ZebTransform>;
using ZebImageRequestDescPtr = VxcSmartPtr<ZebImageRequestDesc>;
using ZebRenderContextPtr = VxcSmartPtr<ZebRenderContext>;

// The transforms that asked to hear when a render thread ends.
using ZebTransformJoinList = std::vector<ZebTransformPtr>;

// The names a metadata request asks for, and the answers collected.
using ZebMetadataRequest = std::list<VxString>;
using ZebMetadataPtr = VxcSmartPtr<MdkMetadata>;
using ZebMetadataResults = std::vector<ZebMetadataPtr>;

// The requested pixel size of getMatchingPixelInput and
// getMatchingResolutionInput.
struct ZebRequestedPixels {
    int32_t width;
    int32_t height;
};

class ZebTransform : public ZebAttributeBased {
public:
    // Kinds of render thread told to the render-thread hooks.
    static constexpr int32_t kAsyncRenderThread = 0;
    static constexpr int32_t kWorkerRenderThread = 1;

    // No attributes and no points, not set up; the label is the object's own
    // address in 8 lower-case hexadecimal digits (its low 32 bits).
    ZebTransform();
    // For the `clone` of derived classes: the attributes (re-targeted to the
    // copy), the metadata override and the label are copied; every point is
    // re-made by name (inputs by their clone, outputs by create) and each
    // output takes the holdData flag of its source. Connections are not
    // copied; the copy starts not set up, not rendering, without clone.
    ZebTransform(const ZebTransform& other);
    ZebTransform& operator=(const ZebTransform&) = delete;
    // Disconnects every input and clears every point's owner, so that a
    // point held elsewhere no longer reaches the destroyed transform.
    ~ZebTransform() override;

    // --- The virtual operations, in slot order ---------------------------

    // A new transform of the same class copied from this one.
    virtual ZebTransformPtr clone() const = 0;
    virtual int32_t numInputs() const;
    virtual int32_t numOutputs() const;
    // Told by an input when its upstream changed; calls onChange.
    virtual void inputChanged(ZebInputConnectionPoint* input, bool reset);
    // The coordinate space of image output `outputIndex`, after setup.
    virtual VxcSmartPtr<ZebXyCoordSpace> getCoordSpace(int32_t outputIndex);
    // The text form: "<name> <class>", then the body. `context` is opaque,
    // passed through to writeBody; the defaults do not use it, nor the mode.
    virtual bool write(const void* context, std::ostream& out, const std::string& name,
                       int32_t mode);
    virtual bool writeBody(const void* context, std::ostream& out, int32_t mode);
    // Reads a body written by write: the label and the attributes that exist.
    // An attribute name this transform does not have ends the reading
    // quietly: the input is consumed to the closing "}" and the attributes
    // after that name keep their values. A failing attribute reader gives 13
    // "Exception on reading attribute <name>" (":" and the core error's text
    // when it threw one).
    virtual void read(std::istream& in);
    // The cleaned class name of the dynamic type ("ZebResampleOperation").
    virtual std::string className() const;
    // The dump of this transform: its flags as stored (no setup), held
    // error, attributes, inputs and outputs; above detail 1 the items of each
    // output's container. "-ADDRESS--" stands for its address while
    // VxcStableOutput is set. Core errors are written and thrown on, others
    // become 14.
    virtual void printTransform(std::ostream& out, const std::string& prefix, int32_t detail,
                                bool followAliases);
    // One line per transform of the graph, upstream ones first, then
    // "GRAPH IS CYCLIC" when the walk met a cycle, then (detail not 0) the
    // dump of each.
    virtual void printGraph(std::ostream& out, int32_t detail, bool followAliases);
    virtual bool isRendering() const;
    // Answers the names of the request it knows (getLocalMetadata), removing
    // them unless keepRequest, and passes the rest upstream. Several names
    // are answered into a container (the first result with mergeIntoFirst,
    // else one from the toolkit's factory registry); without a container the
    // answers are dropped and their names stay in the request. A transform
    // reached again through a cycle answers nothing.
    virtual void propagateMetadata(ZebMetadataRequest& request, ZebMetadataResults& results,
                                   int32_t mode, bool keepRequest, bool mergeIntoFirst,
                                   ZebOutputConnectionPoint* arrivalOutput, void* context);
    // This transform's own value for a metadata name; null by default.
    virtual ZebMetadataPtr getLocalMetadata(const VxString& name, void* context);
    virtual void propagateMetadataUpstream(ZebMetadataRequest& request, ZebMetadataResults& results,
                                           int32_t mode, bool keepRequest, bool mergeIntoFirst,
                                           ZebOutputConnectionPoint* arrivalOutput, void* context);
    // Hooks around a propagation; empty by default.
    virtual void metadataPropagationFinished(ZebMetadataResults& results);
    virtual void metadataPropagationStarting(ZebMetadataRequest& request);
    // For the 22 value types: when target and source both hold the source's
    // type, marks both as having a value and copies the source's value into
    // the target. Any other pair (a composite, say) is left unchanged.
    virtual void copyMetadataValue(MdkMetadata& target, MdkMetadata& source);
    // Computes the output attributes and ends by settling the status.
    virtual void setupTransform() = 0;
    // True by default: every output depends on every input.
    virtual bool outputDependsOnInput(int32_t outputIndex, int32_t inputIndex);
    // The computation-layer op that genRect delegates to; null by default.
    virtual ZebImageOpPtr createOp(const ZebTileId& tileId, int32_t outputIndex);
    virtual VxcSmartPtr<ZebRegion> getInputRegion(const VxcSmartPtr<ZebRegion>& region,
                                                  int32_t outputIndex, int32_t inputIndex);
    virtual VxcSmartPtr<ZebRegion> getOutputRegion(const VxcSmartPtr<ZebRegion>& region,
                                                   int32_t inputIndex, int32_t outputIndex);
    virtual void generateDependencies(const ZebRenderedItemPtr& item,
                                      ZebSmartRenderedItemVector& dependencies);
    // The two-argument form; the context is not used by default.
    virtual void generateDependencies(const ZebRenderedItemPtr& item,
                                      ZebSmartRenderedItemVector& dependencies,
                                      const ZebRenderContextPtr& context);
    // Throws 3 "Should not be calling ZebTransform::computeData".
    virtual void computeData();
    // The tile pipeline (getTile, fillRect, genRect, generateDependencies,
    // the buffer form of isDataOrgCompatible) raises 4 for a null tile,
    // buffer, output point, request or item.
    virtual ZebTilePtr getTile(const ZebTilePtr& tile, const ZebImageRequestDescPtr& request);
    virtual bool fillRect(const ZebRectBufferPtr& buffer, ZebImageOutputCP* outputCP,
                          const ZebImageRequestDescPtr& request, bool copyFromTiles);
    virtual Zeb2DImagePtr getMatchingPixelInput(const ZebRequestedPixels& requested,
                                                int32_t outputIndex, int32_t inputIndex);
    virtual Zeb2DImagePtr getMatchingResolutionInput(const ZebRequestedPixels& requested,
                                                     int32_t outputIndex, int32_t inputIndex);
    virtual void genTile(const ZebTilePtr& tile, const ZebImageRequestDescPtr& request);
    virtual void genRect(const ZebRectBufferPtr& buffer, const ZebImageRequestDescPtr& request);
    // The data-organisation form applied to the buffer's organisation.
    virtual bool isDataOrgCompatible(const ZebRectBufferPtr& buffer, ZebImageOutputCP* outputCP);
    virtual bool isDataOrgCompatible(const ZebDataOrgPtr& dataOrg, ZebImageOutputCP* outputCP);
    // Gives an asynchronous render its own copy of the graph upstream of
    // `downstreamInput`, which is connected to the clone's output of that
    // name; a transform reached along several paths is cloned once.
    virtual void cloneGraph(const std::string& outputName, ZebInputConnectionPoint* downstreamInput,
                            ZebTransform* downstreamTransform);
    // Forgets the graph clone here and upstream.
    virtual void releaseGraphClone(ZebTransform* downstreamTransform);
    // With `reset`, resetStatus; then every output tells its connected
    // inputs, whose owners are invalidated in turn while up to date.
    virtual void invalidate(bool reset);
    // Once per render: sets the rendering flag, makes the render-local
    // storage for `context` and prepares the upstream transforms.
    virtual void preRender(const ZebRenderContextPtr& context);
    // Ends the render here and upstream. Never throws: errors go to the
    // render context of the render-local storage.
    virtual void postRender();
    // Not up to date, not good, no held error.
    virtual void resetStatus();
    // Render-thread hooks; empty by default (the transform joins no list).
    virtual void renderThreadStarting(DWORD threadId, int32_t threadKind,
                                      ZebTransformJoinList& joinList);
    virtual void renderThreadHook(DWORD threadId, int32_t threadKind);
    virtual void renderThreadFinished(DWORD threadId, int32_t threadKind);

    // --- Copying -----------------------------------------------------------

    // Throws 117 when the ZebTransform part was not made by the copy
    // constructor (a derived copy constructor that forgot to name it).
    void checkCopyConstructed() const;

    // --- Connection points -------------------------------------------------

    // Appends the point (counted), makes this transform its owner and sets
    // its role; returns it. Throws, leaving the lists unchanged: 4 for null,
    // 110 (109) while rendering, 111 (112) when another transform owns the
    // point, 52 when a point of the same direction has the name.
    ZebInputConnectionPoint* addConnectionPoint(ZebInputConnectionPoint* input);
    ZebOutputConnectionPoint* addConnectionPoint(ZebOutputConnectionPoint* output);
    // The point at the index (taken as unsigned); 51 otherwise.
    ZebInputConnectionPoint* getInputCP(int32_t index) const;
    ZebOutputConnectionPoint* getOutputCP(int32_t index) const;
    // Index of the first point of that name; 52 otherwise.
    int32_t findInputIndex(const std::string& name) const;
    int32_t findOutputIndex(const std::string& name) const;
    // Index of that very point among the outputs; 108 otherwise.
    int32_t findOutputIndex(const ZebOutputConnectionPoint* output) const;

    // --- Status ------------------------------------------------------------

    // Sets up when not up to date; afterwards one flag test.
    bool isStatusOK() {
        if (!m_upToDate)
            SetupTransform();
        return m_statusGood;
    }
    // A copy of the held error, or 100 "There is no status message in
    // transform <label>(<class>)" when none is held (returned, not thrown).
    VxcError getStatusError();
    // The lazy setup: setupTransform, with any exception held as a 125
    // status error; up to date afterwards, also after a failure. Entered again
    // while it runs (a cycle in the graph), it returns at once.
    void SetupTransform();
    // Every output good, status good, no held error, up to date.
    void setStatusOK();
    // Every output bad, status bad holding a copy of `error`, up to date.
    void setStatusBad(const VxcError& error);
    // The change handler of attribute registrations and inputChanged:
    // invalidate(true) when up to date, otherwise nothing.
    void onChange(bool flag);
    void onChange(const ZebAttributePtr& attribute);

    // The flags and error as stored, without running the setup (dumps).
    bool isUpToDate() const { return m_upToDate; }
    bool statusGoodFlag() const { return m_statusGood; }
    const VxcError* heldError() const { return m_heldError.get(); }

    // --- Label -------------------------------------------------------------

    // Throws 13 for more than 255 characters or a double quote, keeping the
    // old label.
    void setLabel(const std::string& label);
    const std::string& label() const { return m_label; }

    // --- Metadata mode override --------------------------------------------

    void setMetadataModeOverride(int32_t mode) {
        m_metadataModeOverride = mode;
        m_metadataModeOverridden = true;
    }
    void clearMetadataModeOverride() { m_metadataModeOverridden = false; }
    bool isMetadataModeOverridden() const { return m_metadataModeOverridden; }
    int32_t metadataModeOverride() const { return m_metadataModeOverride; }

    // --- Rendering ---------------------------------------------------------

    // Null outside a render.
    VxcSmartPtr<ZebRenderLocalStorage> getRenderLocalStorage() const;
    // The clone made by cloneGraph, or null.
    ZebTransform* graphClone() const { return m_graphClone; }
    void printGraphToStandardOutput(int32_t detail, bool followAliases);
    // renderThreadStarting on every transform of the graph, upstream ones
    // first (aliases followed, downstream included).
    void notifyRenderThreadStarting(DWORD threadId, int32_t threadKind,
                                    ZebTransformJoinList& joinList);
    // renderThreadFinished on every transform of the list, in list order.
    static void notifyRenderThreadFinished(DWORD threadId, int32_t threadKind,
                                           const ZebTransformJoinList& joinList);

    // --- Aggregates ----------------------------------------------------------

    // The aggregate that contains this transform; null unless a test sets it.
    ZebTransformAggregate* containingAggregate() const { return m_containingAggregate; }
    void setContainingAggregateForTesting(ZebTransformAggregate* aggregate) {
        m_containingAggregate = aggregate;
    }

protected:
    // For setups that settle the status themselves (operations).
    void setStatusGoodFlag(bool good) { m_statusGood = good; }
    // For classes that clone their part of a graph themselves (sinks); not
    // counted, as cloneGraph keeps it.
    void setGraphClone(ZebTransform* clone) { m_graphClone = clone; }

private:
    // "<label>(<class>)", the way messages name a transform.
    std::string labelAndClass() const;
    // setStatusBad with a setup failure; should an output refuse the status,
    // the transform holds the error all the same. Never throws.
    void holdSetupFailure(const VxcError& error) noexcept;
    // The error that ended the upstream part of postRender (null for one that
    // is not a VxcError) and the note naming this transform, into the
    // render's context.
    void recordPostRenderError(const ZebRenderLocalStorage* storage,
                               const VxcError* error) const noexcept;

    int32_t m_metadataModeOverride = 0;
    bool m_metadataModeOverridden = false;
    std::vector<VxcSmartPtr<ZebInputConnectionPoint>> m_inputs;
    std::vector<VxcSmartPtr<ZebOutputConnectionPoint>> m_outputs;
    VxcSmartPtr<ZebRenderLocalStorage> m_renderLocalStorage;
    bool m_rendering = false;
    ZebTransform* m_graphClone = nullptr; // not counted: held by its connections
    bool m_statusGood = false;
    std::unique_ptr<VxcError> m_heldError;
    bool m_copyConstructed = false;
    bool m_upToDate = false;
    bool m_settingUp = false;           // SetupTransform is running
    bool m_propagatingMetadata = false; // propagateMetadata is running here
    std::string m_label;
    ZebTransformAggregate* m_containingAggregate = nullptr; // not counted
};
