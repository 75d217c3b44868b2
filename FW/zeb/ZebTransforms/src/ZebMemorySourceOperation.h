// The "MemSource" transform: brings pixels a caller holds in memory into a
// graph. Its output is an image of exactly the caller's buffer (a pixel
// space of its size, its data organisation, and the "colorSpace" attribute's
// colour space or a generic one over the element type's range); tiles share
// the caller's memory where their layout allows and copy it otherwise, so
// the memory must outlive the graph.
//
//   ZebRectBufferPtr pixels(new ZebRectBuffer(w, h, 3, ZebLayout::PIXEL_INTERLEAVED,
//                                             ZebDataType::UCHAR, bits, false));
//   ZebTransformPtr source(new ZebMemorySourceOperation(pixels));
#pragma once

#include "ZebColorSpace.h"
#include "ZebOperation.h"
#include "ZebSimpleAttribute.h"
#include "ZebTransformRegistryEntry.h"

#include "ZebDataOrg.h"
#include "ZebRectBuffer.h"
#include "ZebSimpleDataOrg.h"

#include "VxcSmartPtr.h"

#include <cstdint>

class ZebOutputConnectionPoint;

class ZebMemorySourceOperation : public ZebOperation {
public:
    // No input, the image output "out" and the "colorSpace" attribute (no
    // colour space). The buffer may be null (the registry's source), which
    // the setup reports.
    explicit ZebMemorySourceOperation(const ZebRectBufferPtr& buffer);
    // Shares the buffer and its organisation; no pixel is copied.
    ZebMemorySourceOperation(const ZebMemorySourceOperation& other);
    ~ZebMemorySourceOperation() override;

    ZebTransformPtr clone() const override;
    // The output describes the buffer. Bad with 600 for a null buffer or one
    // whose organisation is not a ZebSimpleDataOrg.
    void setupTransform() override;
    // The transform default, unless the tile is to adopt the caller's memory
    // (adoptTiles), which it then does without copying.
    void genTile(const ZebTilePtr& tile, const ZebImageRequestDescPtr& request) override;
    // Shares the caller's memory for the buffer's rectangle when the
    // organisations match, else copies the pixels of the intersection.
    void genRect(const ZebRectBufferPtr& buffer, const ZebImageRequestDescPtr& request) override;

    const ZebRectBufferPtr& buffer() const { return m_buffer; }
    bool adoptTiles() const { return m_adoptTiles; }
    // The mode in which every tile adopts the caller's memory at its
    // rectangle; nothing but tests switches it on.
    void setAdoptTilesForTesting(bool adopt) { m_adoptTiles = adopt; }

private:
    ZebSimpleAttribute<ConstVxcSmartPtr<ZebColorSpace>>* m_colorSpace = nullptr;
    ZebRectBufferPtr m_buffer;
    ZebOutputConnectionPoint* m_output = nullptr;
    bool m_adoptTiles = false;
    ZebSimpleDataOrgPtr m_dataOrg; // null without a buffer or a simple organisation
};

// "MemSource", numbers 0 and 14; made at load. Its sources have no buffer.
class ZebMemorySourceOperationRegistryEntry final : public ZebTransformRegistryEntry {
public:
    ZebMemorySourceOperationRegistryEntry();
    ~ZebMemorySourceOperationRegistryEntry() override;

    VxcSmartPtr<ZebTransform> create() const override;
    std::string className() const override;
    int32_t firstNumber() const override { return 0; }
    int32_t secondNumber() const override { return 14; }
};
