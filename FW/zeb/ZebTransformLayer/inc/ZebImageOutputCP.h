// The output of a transform that produces an image: it owns the image
// stream data and, through it, the tile container, and it is the interface
// through which everything downstream reads the image.
#pragma once

#include "ZebOutputConnectionPoint.h"

#include "ZebImageStreamData.h"

#include "Zeb2DImage.h"
#include "ZebDataOrg.h"
#include "ZebDataType.h"
#include "ZebRectBuffer.h"
#include "ZebTile.h"
#include "ZebTileId.h"
#include "ZebXyCoordSpace.h"
#include "ZebXyRegion.h"

#include "VxcSmartPtr.h"

#include <memory>
#include <string>

class ZebImageRequestDesc;
class ZebRenderedItem;
class ZebRenderedItemContainer;

// Data-reading operations check first. The status guard (checkStreamData)
// brings the stream data up to date and throws the status error when it is
// bad; the presence guard only requires stream data (the guard error, 4).
class ZebImageOutputCP : public ZebOutputConnectionPoint {
public:
    // Makes its stream data and tile container (hold flag from the
    // base-layer settings) and registers as a user when holdData is set.
    explicit ZebImageOutputCP(const std::string& name);
    // Disconnects its inputs, then deletes the stream data it owns (and so
    // the cache).
    ~ZebImageOutputCP() override;

    const std::type_info& streamDataType() const override;
    ZebOutputConnectionPoint* create(const std::string& name) const override;
    ZebOutputConnectionPoint* createAlias(const std::string& name) const override;

    // The stream data typed as image data; null only for an alias that sees
    // none.
    ZebImageStreamData* imageStreamData() const { return m_imageStreamData; }

    // ---- status guard ----
    // From the request's region, or at the maximum resolution without one.
    bool fillRWBuffer(const ZebRectBufferPtr& buffer,
                      const VxcSmartPtr<ZebImageRequestDesc>& request, bool copy);
    // The image of the resolution's sample counts, found or made. Not counted.
    Zeb2DImage* get2DImage(const ZebXyCoordSpace::Resolution& resolution);
    VxcSmartPtr<ZebXyCoordSpace> getCoordSpace();
    ZebDataOrgPtr getDefaultDataOrg();
    ZebDataOrgPtr getDataOrg(const ZebXyRegion& region);
    ConstVxcSmartPtr<ZebColorSpace> getColorSpace();
    int32_t numBands();
    ZebDataType commonPrecision();

    // ---- presence guard ----
    void setCoordSpace(const VxcSmartPtr<ZebXyCoordSpace>& space);
    void setAttributes(bool status, const VxcSmartPtr<ZebXyCoordSpace>& space,
                       const ConstVxcSmartPtr<ZebColorSpace>& color, const ZebDataOrgPtr& org);
    ZebTilePtr findTile(const ZebTileId& id);
    ZebTilePtr createTile(const ZebTileId& id);
    // Null when the status is bad.
    ZebTilePtr getTile(const ZebTileId& id);
    ZebVectorTileContainer<ZebTileId>* getTileContainer();
    // The tiles of the maximum resolution, added to `items`.
    void generateDependencies(ZebRenderedItemContainer* items);
    // The tiles of the region, added to `items`.
    void generateDependencies(const ZebXyRegion& region, ZebRenderedItemContainer* items);
    // The item's own dependencies.
    void generateDependencies(ZebRenderedItem* item);
    VxcSmartPtr<ZebXyRegion> getMaxResRegion();

protected:
    // The alias's output part: it carries the data its input side sees and
    // makes none of its own.
    struct WithoutStreamData {};
    ZebImageOutputCP(const std::string& name, WithoutStreamData);

    // The presence guard: the image stream data, or the guard error.
    ZebImageStreamData& presentData(const char* function);
    // The status guard: the image stream data, up to date and good.
    ZebImageStreamData& goodData(const char* function);

    ZebImageStreamData* m_imageStreamData = nullptr; // typed view of m_streamData

private:
    std::unique_ptr<ZebImageStreamData> m_ownedStreamData;
};

using ZebImageOutputCPPtr = VxcSmartPtr<ZebImageOutputCP>;
