// A sink that renders a region of its input, given by a
// ZebImageRenderParmsDesc; without one, the whole input at its largest
// resolution. A derived sink decides how the request is cut into items
// (splitRequest) and what an item's pixels become (renderItem).
#pragma once

#include "ZebImageSink.h"

#include "VxcSmartPtr.h"

#include <vector>

class ZebInputRgnSink : public ZebImageSink {
public:
    ZebInputRgnSink();
    // The request region is not copied.
    ZebInputRgnSink(const ZebInputRgnSink& other);
    ~ZebInputRgnSink() override;

    // Without a descriptor: the whole region of the image output feeding the
    // input (58 when the input reaches none; recorded, context completed).
    // Refuses (1) while the sink renders, before anything else.
    void render(const ZebDataDescPtr& descriptor, const ZebRenderContextPtr& context) override;
    // 201 without a descriptor, 2 for another kind; a descriptor without a
    // region stands for the input's whole space at its largest resolution.
    void prepareRender(ZebDataDescPtr& descriptor) override;
    // One ZebInputRgnSinkRenderedItem per region of splitRequest.
    void createItems(const ZebDataDescPtr& descriptor, ZebSmartRenderedItemVector& items) override;
    // The coordinate space of the image output feeding the input; the status
    // error while bad, 67 without such an output.
    VxcSmartPtr<ZebXyCoordSpace> inputCoordSpace() override;
    bool rendersRequestedRegion() const override;
    bool rendersBeyondRequest() const override;

    // The validated request as the only region; items chained.
    virtual void splitRequest(const ZebDataDescPtr& descriptor,
                              std::vector<ZebXyRegionPtr>& regions);

    // Validates the descriptor and sets the request region: 2 for a
    // descriptor of another kind, 13 for a region whose space is not pixel
    // compatible with the input's (both leave the status bad until the sink
    // is set up again); no region means the input's whole space. A space
    // without a pixel selection gets its largest resolution.
    void checkRenderParms(const ZebDataDescPtr& descriptor);

    const ZebXyRegionPtr& requestRegion() const { return m_requestRegion; }

protected:
    // render after its refusal test, for a derived render that holds the
    // sink's RenderClaim and does work of its own first.
    void renderRegionClaimed(const ZebDataDescPtr& descriptor, const ZebRenderContextPtr& context);

private:
    ZebXyRegionPtr m_requestRegion;
};
