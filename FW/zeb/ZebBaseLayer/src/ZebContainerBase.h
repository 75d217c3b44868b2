// The interface through which a tiled image reaches the tile container that
// owns it. The transform graph's vector tile container implements it; the
// image relies only on what each operation states here.
#pragma once

#include "ZebDataOrg.h"
#include "ZebRectBuffer.h"

#include "VxcSmartPtr.h"

#include <cstdint>
#include <string>

class Zeb2DImage;
class ZebConnectionPoint;
class ZebTile;
using ZebTilePtr = VxcSmartPtr<ZebTile>;

class ZebContainerBase {
public:
    virtual ~ZebContainerBase();

    // Makes the tile of that grid cell from the image's organisation with a
    // tile id carrying the image's resolution, inserts it into the image
    // (Zeb2DImage::insertTile) and returns it without a reference of its own.
    virtual ZebTile* createTile(Zeb2DImage* image, int32_t column, int32_t row) = 0;
    // Has the owning transform make an op for the image and installs it
    // (Zeb2DImage::setOp); a null op is installed as null.
    virtual void createOp(Zeb2DImage* image) = 0;
    // Has the owning transform compute the tile.
    virtual void computeTile(const ZebTilePtr& tile) = 0;
    // Has the owning transform compute the buffer's rectangle into it.
    virtual void genRect(Zeb2DImage* image, const ZebRectBufferPtr& buffer) = 0;
    // The tile-level counterpart of genRect; the tiled image does not call it.
    virtual void genTile(Zeb2DImage* image, const ZebTilePtr& tile) = 0;
    // The tiled image does not call it.
    virtual bool acceptsDataOrg(const ZebDataOrgPtr& org) = 0;
    // Whether the owning transform can compute straight into the buffer.
    virtual bool acceptsBuffer(const ZebRectBufferPtr& buffer) = 0;
    // Adds finished work to the render in progress; nothing in the base.
    virtual void workDone(int32_t count);
    // The container's owner, its output connection point.
    virtual ZebConnectionPoint* owner() const = 0;
    // "Unknown 2D Image Container Type" in the base.
    virtual std::string description() const;
};
