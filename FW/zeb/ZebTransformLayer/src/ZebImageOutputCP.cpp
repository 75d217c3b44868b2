/*
 * Presents an image output's stream data to its callers, forwarding each call behind one of two
 * guards. goodData checks the stream data's state through checkStreamData and then its presence;
 * it serves attribute reads and buffer fills. presentData only requires that the data exists; it
 * serves the setters, which must work before a good status has been reached, and the tile and
 * dependency calls. The normal constructor creates and owns the stream data together with its tile
 * container.
 */
#include "ZebImageOutputCP.h"

#include "ZebAliasCP.h"
#include "ZebColorSpace.h"
#include "ZebImageRequestDesc.h"

#include "ZebBaseLayerSettings.h"
#include "ZebError.h"

#include <typeinfo>

ZebImageOutputCP::ZebImageOutputCP(const std::string& name)
    : ZebConnectionPoint(name), ZebOutputConnectionPoint(name),
      m_ownedStreamData(std::make_unique<ZebImageStreamData>(this)) {
    m_ownedStreamData->setTileContainer(ZebVectorTileContainerPtr(
        new ZebVectorTileContainer<ZebTileId>(this, ZebBaseLayerSettings::holdAllTiles)));
    // The owning pointer and the two plain ones refer to the same object, so the destructor has to
    // clear all three.
    m_imageStreamData = m_ownedStreamData.get();
    m_streamData = m_imageStreamData;
    if (holdData())
        m_streamData->addUser(true);
}

// Creates no stream data, so nothing is owned here and the destructor skips its clean-up of the
// pointers.
ZebImageOutputCP::ZebImageOutputCP(const std::string& name, WithoutStreamData)
    : ZebConnectionPoint(name), ZebOutputConnectionPoint(name) {}

ZebImageOutputCP::~ZebImageOutputCP() {
    // The inputs let go of the data before it goes.
    disconnectAllInputs();
    if (m_ownedStreamData) {
        // Clear the plain pointers first, so that neither is left pointing at the deleted data.
        m_streamData = nullptr;
        m_imageStreamData = nullptr;
        m_ownedStreamData.reset();
    }
}

const std::type_info& ZebImageOutputCP::streamDataType() const {
    return typeid(ZebImageStreamData);
}

ZebOutputConnectionPoint* ZebImageOutputCP::create(const std::string& name) const {
    return new ZebImageOutputCP(name);
}

// Makes an alias point under the new name, where create makes a full output with stream data of
// its own.
ZebOutputConnectionPoint* ZebImageOutputCP::createAlias(const std::string& name) const {
    return ZebImageAliasCP::make(name);
}

// The function name ends up in the error, so each caller passes its own.
ZebImageStreamData& ZebImageOutputCP::presentData(const char* function) {
    if (!m_imageStreamData)
        throw guardError(function);
    return *m_imageStreamData;
}

ZebImageStreamData& ZebImageOutputCP::goodData(const char* function) {
    checkStreamData(function);
    return presentData(function);
}

// ---- status guard ----

bool ZebImageOutputCP::fillRWBuffer(const ZebRectBufferPtr& buffer,
                                    const VxcSmartPtr<ZebImageRequestDesc>& request, bool copy) {
    if (!buffer)
        ZEB_THROW(4, "NULL pointer passed to ZebImageOutputCP::fillRWBuffer");
    ZebImageStreamData& data = goodData("fillRWBuffer");
    // A missing request gives a null region, which makes the stream data fill the buffer at its
    // maximum resolution. The local pointer holds the region until the call returns.
    VxcSmartPtr<ZebXyRegion> region = request ? request->getRegion() : VxcSmartPtr<ZebXyRegion>();
    return data.fillRWBuffer(buffer, region.get(), copy);
}

Zeb2DImage* ZebImageOutputCP::get2DImage(const ZebXyCoordSpace::Resolution& resolution) {
    ZebImageStreamData& data = goodData("get2DImage");
    return data.getTileContainer()->get2DImage(static_cast<int32_t>(resolution.x.samples()),
                                               static_cast<int32_t>(resolution.y.samples()));
}

VxcSmartPtr<ZebXyCoordSpace> ZebImageOutputCP::getCoordSpace() {
    return goodData("getCoordSpace").getCoordSpace();
}

ZebDataOrgPtr ZebImageOutputCP::getDefaultDataOrg() {
    return goodData("getDefaultDataOrg").getDefaultDataOrg();
}

ZebDataOrgPtr ZebImageOutputCP::getDataOrg(const ZebXyRegion& region) {
    return goodData("getDataOrg").getDataOrg(region);
}

ConstVxcSmartPtr<ZebColorSpace> ZebImageOutputCP::getColorSpace() {
    return goodData("getColorSpace").getColorSpace();
}

int32_t ZebImageOutputCP::numBands() {
    return goodData("numBands").numBands();
}

ZebDataType ZebImageOutputCP::commonPrecision() {
    return goodData("commonPrecision").commonPrecision();
}

// ---- presence guard ----

void ZebImageOutputCP::setCoordSpace(const VxcSmartPtr<ZebXyCoordSpace>& space) {
    presentData("setCoordSpace").setCoordSpace(space);
}

// Must not go through goodData, because this call is what sets the status.
void ZebImageOutputCP::setAttributes(bool status, const VxcSmartPtr<ZebXyCoordSpace>& space,
                                     const ConstVxcSmartPtr<ZebColorSpace>& color,
                                     const ZebDataOrgPtr& org) {
    presentData("setAttributes").setAttributes(status, space, color, org);
}

// Looks the tile up without bringing the data up to date, unlike createTile and getTile.
ZebTilePtr ZebImageOutputCP::findTile(const ZebTileId& id) {
    return presentData("findTile").findTile(id);
}

ZebTilePtr ZebImageOutputCP::createTile(const ZebTileId& id) {
    return presentData("createTile").createTile(id);
}

// A bad status is not thrown here: the stream data prints a message and returns a null tile.
ZebTilePtr ZebImageOutputCP::getTile(const ZebTileId& id) {
    return presentData("getTile").getTile(id);
}

// Fetch the container again for each use. The attribute setters replace it, so a stored pointer
// can outlive its object.
ZebVectorTileContainer<ZebTileId>* ZebImageOutputCP::getTileContainer() {
    return presentData("getTileContainer").getTileContainer();
}

void ZebImageOutputCP::generateDependencies(ZebRenderedItemContainer* items) {
    presentData("generateDependencies").generateDependencies(items);
}

void ZebImageOutputCP::generateDependencies(const ZebXyRegion& region,
                                            ZebRenderedItemContainer* items) {
    presentData("generateDependencies").generateDependencies(region, items);
}

void ZebImageOutputCP::generateDependencies(ZebRenderedItem* item) {
    presentData("generateDependencies").generateDependencies(item);
}

// Throws 127 when the image has no maximum resolution.
VxcSmartPtr<ZebXyRegion> ZebImageOutputCP::getMaxResRegion() {
    return presentData("getMaxResRegion").getMaxResRegion();
}
