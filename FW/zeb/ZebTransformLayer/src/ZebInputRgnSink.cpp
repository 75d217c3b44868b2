/*
 * Renders a region of the image that feeds a sink. render() claims the sink, settles the context
 * and a default descriptor, and hands a copy to renderClaimed(); prepareRender() then checks the
 * descriptor, fills in a missing region and has the items generated. createItems() gets its
 * regions from splitRequest(), which relies on checkRenderParms() having stored the region in
 * m_requestRegion. That member is shared state for one render at a time, which is why the claim
 * has to come first.
 */
#include "ZebInputRgnSink.h"

#include "ZebImageOutputCP.h"
#include "ZebImageRenderParmsDesc.h"
#include "ZebInputRgnSinkRenderedItem.h"
#include "ZebNullDataDesc.h"
#include "ZebXySimpleRegion.h"

#include "ZebError.h"

ZebInputRgnSink::ZebInputRgnSink() = default;

// The reference count base is built afresh, not copied, because references to the source are not
// references to the copy.
ZebInputRgnSink::ZebInputRgnSink(const ZebInputRgnSink& other)
    : VxcRefCount<VxcMutex>(), ZebTransform(other), ZebImageSink(other) {}

ZebInputRgnSink::~ZebInputRgnSink() = default;

void ZebInputRgnSink::render(const ZebDataDescPtr& given, const ZebRenderContextPtr& givenContext) {
    // Claimed before the status test and the descriptor: they may set the
    // graph up, which a render in progress must not meet.
    RenderClaim claim(*this);
    renderRegionClaimed(given, givenContext);
}

// The caller must hold the claim. A missing context is replaced by a new one, so the code below
// can report to it without a test.
void ZebInputRgnSink::renderRegionClaimed(const ZebDataDescPtr& given,
                                          const ZebRenderContextPtr& givenContext) {
    ZebRenderContextPtr context =
        givenContext ? givenContext : ZebRenderContextPtr(new ZebRenderContext);
    // Records the error and completes the context before throwing, so that both a waiter on the
    // context and the direct caller learn of the failure. What is thrown is a VxcError, even when
    // a ZebError was passed in.
    auto fail = [&context](const VxcError& error) {
        context->addError(error);
        context->renderComplete();
        throw VxcError(error);
    };
    if (!isStatusOK())
        fail(getStatusError());
    ZebDataDescPtr descriptor = given;
    // Without a descriptor the largest region is rendered. A source of 4000 by 3000 gets a
    // descriptor for its maximum region; one that reports 0 for either side keeps the null
    // descriptor, which prepareRender() turns into error 201.
    if (!descriptor) {
        ZebImageOutputCP* output = feedingImageOutput();
        if (!output)
            fail(ZebError(58,
                          "Input does not appear to be directly or indirectly connected to an "
                          "ZebImageOutputCP",
                          zebSourceName(__FILE__), __LINE__));
        // An input of free resolution has no largest region: the render
        // goes on without a descriptor, and prepareRender records that
        // failure and completes the context, which an early raise here
        // would leave waiting.
        uint32_t width = 0, height = 0;
        if (VxcSmartPtr<ZebXyCoordSpace> space = output->getCoordSpace())
            space->getMaxResolution(width, height);
        if (width != 0 && height != 0) {
            ZebXyRegionPtr region = output->getMaxResRegion();
            if (region && region->getCoordSpace()->selectedResolution().x.samples() != 0)
                descriptor = new ZebImageRenderParmsDesc(region);
        }
    }
    // The render works on a clone, since prepareRender() may replace the descriptor and the
    // caller's own must stay as given.
    renderClaimed(descriptor ? descriptor->clone() : ZebDataDescPtr(), context);
}

// The descriptor is passed by reference because it may be swapped for one that has a region.
void ZebInputRgnSink::prepareRender(ZebDataDescPtr& descriptor) {
    if (!descriptor || descriptor == ZebNullDataDescPtr)
        throw ZebError(201, "Null data descriptor in " + classAndLabel(), zebSourceName(__FILE__),
                       __LINE__);
    auto* parms = dynamic_cast<ZebImageRenderParmsDesc*>(descriptor.get());
    if (!parms)
        throw ZebError(2, "Wrong data descriptor type in " + classAndLabel(),
                       zebSourceName(__FILE__), __LINE__);
    // No region means the whole input at its largest resolution. The coordinate space is cloned
    // first, so that selecting a resolution does not alter the one the input handed out.
    if (!parms->getRegion()) {
        VxcSmartPtr<ZebXyCoordSpace> space = inputCoordSpace()->cloneXy();
        zebSelectMaxResolution(*space);
        descriptor = new ZebImageRenderParmsDesc(ZebXyRegionPtr(new ZebXySimpleRegion(space)));
    }
    generateItems(descriptor, sinkItems());
}

// Makes one item per region; splitRequest() here delivers a single region, so a single item
// results.
void ZebInputRgnSink::createItems(const ZebDataDescPtr& descriptor,
                                  ZebSmartRenderedItemVector& items) {
    std::vector<ZebXyRegionPtr> regions;
    splitRequest(descriptor, regions);
    for (const ZebXyRegionPtr& region : regions)
        items.add(new ZebInputRgnSinkRenderedItem(this, region));
}

void ZebInputRgnSink::splitRequest(const ZebDataDescPtr& descriptor,
                                   std::vector<ZebXyRegionPtr>& regions) {
    // Must run first: it sets the m_requestRegion that the next line reads.
    checkRenderParms(descriptor);
    regions.push_back(m_requestRegion);
    setChainItems(true);
}

// Checks the descriptor and leaves a usable region in m_requestRegion. Its own errors also set the
// sink's status bad, whereas prepareRender() only throws.
void ZebInputRgnSink::checkRenderParms(const ZebDataDescPtr& descriptor) {
    auto* parms = dynamic_cast<ZebImageRenderParmsDesc*>(descriptor.get());
    if (!parms) {
        ZebError error(2, "Bad ZebImageRenderParmsDesc in " + className() + "with label " + label(),
                       zebSourceName(__FILE__), __LINE__);
        setStatusBad(error);
        throw error;
    }
    m_requestRegion = parms->getRegion();
    VxcSmartPtr<ZebXyCoordSpace> outputSpace = inputCoordSpace();
    if (m_requestRegion) {
        if (!outputSpace->isPixelCompatible(*m_requestRegion->getCoordSpace())) {
            ZebError error(13, "Incompatible Coordinate spaces.", zebSourceName(__FILE__),
                           __LINE__);
            setStatusBad(error);
            throw error;
        }
    } else {
        m_requestRegion = new ZebXySimpleRegion(outputSpace);
    }
    const ZebXyCoordSpace::Resolution& selected =
        m_requestRegion->getCoordSpace()->selectedResolution();
    // One missing side is enough to select both anew: 0 by 600 with a maximum of 4000 by 3000
    // becomes 4000 by 3000. If the space has no maximum, the selection is left as it is.
    if (selected.x.samples() == 0 || selected.y.samples() == 0) {
        uint32_t width = 0, height = 0;
        m_requestRegion->getCoordSpace()->getMaxResolution(width, height);
        if (width != 0 && height != 0)
            m_requestRegion->selectResolution(static_cast<int32_t>(width),
                                              static_cast<int32_t>(height));
    }
}

// Throws the status error first, so error 67 is left for a sink whose status is good but which no
// image output feeds.
VxcSmartPtr<ZebXyCoordSpace> ZebInputRgnSink::inputCoordSpace() {
    if (!isStatusOK())
        throw VxcError(getStatusError());
    if (ZebImageOutputCP* output = feedingImageOutput())
        return output->getCoordSpace();
    throw ZebError(67, "Image sink has no input in " + classAndLabel(), zebSourceName(__FILE__),
                   __LINE__);
}

// splitRequest() passes the requested region on neither cut nor widened, which this answer and the
// next one report.
bool ZebInputRgnSink::rendersRequestedRegion() const {
    return true;
}

bool ZebInputRgnSink::rendersBeyondRequest() const {
    return false;
}
