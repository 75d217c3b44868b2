// The "MemSink" transform: renders the image on its input into a rectangle
// buffer in memory, the caller's or one it allocates at its first render
// (origin (0, 0), the requested region's size, the input's organisation). It
// cuts the request into pieces of at most one upstream tile, which do not
// depend on one another, and fills each piece of the buffer from the input.
//
//   ZebTransformPtr sink(new ZebMemorySinkOperation(resample, ZebRectBufferPtr()));
//   auto& memory = static_cast<ZebMemorySinkOperation&>(*sink);
//   memory.render(ZebDataDescPtr(), zebDefaultRenderContext);
//   ZebRectBufferPtr pixels = memory.getBuffer();
#pragma once

#include "ZebInputRgnSink.h"
#include "ZebTransformRegistryEntry.h"

#include "ZebRectBuffer.h"
#include "ZebTile.h"

#include "VxcSmartPtr.h"

#include <cstdint>
#include <vector>

class ZebMemorySinkOperation : public ZebInputRgnSink {
public:
    // The image input "in"; the buffer may be null (allocated at render).
    explicit ZebMemorySinkOperation(const ZebRectBufferPtr& buffer);
    // The same, connected below the input transform's output 0 when the
    // input is not null.
    ZebMemorySinkOperation(const ZebTransformPtr& input, const ZebRectBufferPtr& buffer);
    // Renders into the same buffer.
    ZebMemorySinkOperation(const ZebMemorySinkOperation& other);
    ~ZebMemorySinkOperation() override;

    ZebTransformPtr clone() const override;

    // Makes the buffer when none is held; a request region larger than the
    // buffer is cut down to the buffer's size, and the buffer takes the
    // request's position; then the region sink's render. Every failure is
    // raised as a core error.
    void render(const ZebDataDescPtr& descriptor, const ZebRenderContextPtr& context) override;
    // Fills the item's part of the buffer from the input. The sink's lock
    // covers what the items share (the buffer, its memory, the input), not
    // the copy into the item's own piece. ZebError 3 when the input does not
    // fill it.
    void renderItem(ZebSinkRenderedItem& item) override;
    // Pieces of at most one upstream tile covering the request; the items are
    // not chained.
    void splitRequest(const ZebDataDescPtr& descriptor,
                      std::vector<ZebXyRegionPtr>& regions) override;
    // The image sink's dependencies; in a threaded render, a piece that is
    // exactly one upstream tile not yet computed depends on that tile's own
    // dependencies instead, so that its fill computes the tile straight into
    // the buffer on the piece's worker rather than into memory of the tile's
    // that the fill then copies. The sink holds such a tile until the render
    // ends, so the fill sees the same holders as on the one-thread road.
    void generateItemDependencies(ZebSmartRenderedItemVector& items) override;
    // Lets the tiles held for the render go, then the sink's postRender.
    void postRender() override;
    // The operation's setup; a held buffer must have the input's element
    // type and band count (600, the band-count message replacing the other).
    void setupTransform() override;

    // The caller's buffer, the one allocated by a render, or null.
    ZebRectBufferPtr getBuffer() const { return m_buffer; }

private:
    // Only without a buffer and with a good input: a buffer over the region
    // of the request, or the input's whole space at its largest resolution
    // (then also stored into a descriptor without region).
    void createBuffer(const ZebDataDescPtr& request);

    ZebRectBufferPtr m_buffer;
    // The tiles whose pieces compute them straight into the buffer, for one
    // render; filled before any worker starts, emptied after they end.
    std::vector<ZebTilePtr> m_directTiles;
};

// "MemSink", numbers 1 and 3; made at load. Its sinks have no input and no
// buffer.
class ZebMemorySinkOperationRegistryEntry final : public ZebTransformRegistryEntry {
public:
    ZebMemorySinkOperationRegistryEntry();
    ~ZebMemorySinkOperationRegistryEntry() override;

    VxcSmartPtr<ZebTransform> create() const override;
    std::string className() const override;
    int32_t firstNumber() const override { return 1; }
    int32_t secondNumber() const override { return 3; }
};
