// The stream data of an image output: the description of its image
// (coordinate space, default data organisation, colour space) and its pixel
// cache, the tile container.
#pragma once

#include "ZebColorSpace.h"
#include "ZebStreamData.h"
#include "ZebVectorTileContainer.h"

#include "ZebDataOrg.h"
#include "ZebDataType.h"
#include "ZebSimpleDataOrg.h"
#include "ZebXyCoordSpace.h"
#include "ZebXyRegion.h"

#include "VxcSmartPtr.h"

#include <cstdint>
#include <iosfwd>

class ZebRectBuffer;

// Every reading operation but getTileContainer, findTile and get2DImage
// first brings the stream data up to date (the owner transform's setup).
// Setters replace the field and then reset the cache: every cached tile of
// the output is dropped.
class ZebImageStreamData : public ZebStreamData {
public:
    explicit ZebImageStreamData(ZebOutputConnectionPoint* owner);
    // Releases the colour space, organisation, space and container.
    ~ZebImageStreamData() override;

    ZebVectorTileContainer<ZebTileId>* getTileContainer() override { return m_tileContainer.get(); }
    // The six common lines, then (while good and up to date) the image's
    // description, then always the tiled images of the cache.
    void print(std::ostream& out, const char* prefix) const override;
    // A new empty container for the same owner, told the caching flag.
    void resetCache() override;

    // ---- setters (each resets the cache) ----
    virtual void setDefaultDataOrg(const ZebDataOrgPtr& org);
    virtual void setPrecision(ZebDataType type);
    virtual void setLayout(ZebLayout layout);
    virtual void setCoordSpace(const VxcSmartPtr<ZebXyCoordSpace>& space);
    virtual void setBandsAndColorSpace(int32_t bands, const ConstVxcSmartPtr<ZebColorSpace>& color);

    // The container the output point gives at construction (counted).
    void setTileContainer(const ZebVectorTileContainerPtr& container);

    // ---- readers ----
    VxcSmartPtr<ZebXyCoordSpace> getCoordSpace();
    ZebDataOrgPtr getDefaultDataOrg();
    ConstVxcSmartPtr<ZebColorSpace> getColorSpace();
    // The organisation of the tiled image of the region's resolution.
    ZebDataOrgPtr getDataOrg(const ZebXyRegion& region);
    // -1 while the status is bad.
    int32_t numBands();
    // ZebDataType::ERROR (kind 9) while the status is bad.
    ZebDataType commonPrecision();
    // The cache's image of the region's resolution. Not counted.
    Zeb2DImage* get2DImage(const ZebXyRegion& region);
    VxcSmartPtr<ZebTile> findTile(const ZebTileId& id);
    VxcSmartPtr<ZebTile> createTile(const ZebTileId& id);
    // The computed tile; null, with a "Bad status (getTile) in " line on
    // standard output, while the status is bad.
    VxcSmartPtr<ZebTile> getTile(const ZebTileId& id);
    // Fills the buffer from the region's image (at the maximum resolution
    // without a region). False, with a "Bad status (fillRWBuffer) in " line,
    // while the status is bad, and when there is no image to fill from.
    bool fillRWBuffer(const ZebRectBufferPtr& buffer, const ZebXyRegion* region, bool copy);
    bool fillRWBufferAtMaxRes(const ZebRectBufferPtr& buffer, bool copy);
    // The tiles at the maximum resolution; "No available resolutions" on
    // standard output for a space that lists none.
    void generateDependencies(ZebRenderedItemContainer* items);
    // The tiles a region covers in its resolution's grid.
    void generateDependencies(const ZebXyRegion& region, ZebRenderedItemContainer* items);
    using ZebStreamData::generateDependencies;
    // The space's maximum resolution selected on a region over it. ZebError
    // 127 when any resolution is available on an axis.
    VxcSmartPtr<ZebXyRegion> getMaxResRegion();
    // Replaces the three attributes, resets the cache and settles the status.
    void setAttributes(bool status, const VxcSmartPtr<ZebXyCoordSpace>& space,
                       const ConstVxcSmartPtr<ZebColorSpace>& color, const ZebDataOrgPtr& org);

private:
    void reportBadStatus(const char* operation) const;

    ZebVectorTileContainerPtr m_tileContainer;
    VxcSmartPtr<ZebXyCoordSpace> m_coordSpace;
    ZebDataOrgPtr m_defaultDataOrg;
    ConstVxcSmartPtr<ZebColorSpace> m_colorSpace;
};
