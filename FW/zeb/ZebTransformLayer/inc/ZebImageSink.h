// The sink of image graphs: an operation with one image input "in" and no
// output, whose items are regions of the input image and whose dependencies
// are the input tiles that cover them.
#pragma once

#include "ZebOperation.h"
#include "ZebSink.h"

#include "ZebPixelRect.h"
#include "ZebXyCoordSpace.h"
#include "ZebXyRegion.h"

#include "VxcSmartPtr.h"

#include <cstdint>
#include <vector>

class ZebImageOutputCP;

using ZebXyRegionPtr = VxcSmartPtr<ZebXyRegion>;

class ZebImageSink : public ZebOperation, public ZebSink {
public:
    // Adds the image input "in" and makes it the primary input.
    ZebImageSink();
    // The most-derived class names the ZebTransform copy constructor.
    ZebImageSink(const ZebImageSink& other);
    ~ZebImageSink() override;

    // Hands on to the sink's synchronous render.
    void render(const ZebDataDescPtr& descriptor, const ZebRenderContextPtr& context) override;
    // Each item depends on the previous one (with chainItems) and on the
    // input tiles its region touches, whose dependencies are generated too.
    void generateItemDependencies(ZebSmartRenderedItemVector& items) override;

    // The operation's setup; the sink's print and render bracket.
    void setupTransform() override;

    // --- The image sinks' virtual operations, after the sink's -------------

    // The coordinate space of the image this sink renders.
    virtual VxcSmartPtr<ZebXyCoordSpace> inputCoordSpace() = 0;
    // Renders the whole input at width x height pixels, synchronously.
    virtual void renderAtResolution(uint32_t width, uint32_t height,
                                    const ZebRenderContextPtr& context);
    // Renders that pixel rectangle of the input at width x height pixels.
    virtual void renderBoxAtResolution(uint32_t width, uint32_t height, const ZebPixelRect& box,
                                       const ZebRenderContextPtr& context);
    // Whether the sink renders a requested region of its input; whether it
    // renders more than that region. Nothing in the framework asks.
    virtual bool rendersRequestedRegion() const;
    virtual bool rendersBeyondRequest() const;
    // Appends tile-sized pieces of the region, rows from the top and columns
    // from the left; the last column and row only as large as what is left.
    // A region of no area, or a tile side of 0, gives no pieces.
    virtual void splitRegion(uint32_t tileWidth, uint32_t tileHeight, const ZebXyRegion& region,
                             std::vector<ZebXyRegionPtr>& regions);

protected:
    // The image output feeding the input (aliases followed), or null.
    ZebImageOutputCP* feedingImageOutput() const;

private:
    // The input's coordinate space, copied, at width x height pixels.
    VxcSmartPtr<ZebXyCoordSpace> inputSpaceAt(uint32_t width, uint32_t height);
};

// Selects the largest resolution a space supports (axes where any count
// fits are left as they are).
void zebSelectMaxResolution(ZebXyCoordSpace& space);
