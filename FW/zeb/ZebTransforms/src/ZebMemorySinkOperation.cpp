/*
 * Renders an image input into a rectangular memory buffer, given by the caller or made at the
 * first render. render claims the sink, makes the buffer if needed, cuts the request to its size
 * and starts the region render. For that render, splitRequest cuts the region into pieces of at
 * most a tile, generateItemDependencies lets items take over whole tiles, and renderItem has the
 * input fill each piece of the shared buffer. postRender lets go of the tiles held meanwhile. A
 * registry entry at the end creates sinks by class.
 */
#include "ZebMemorySinkOperation.h"

#include "ZebImageInputCP.h"
#include "ZebImageOutputCP.h"
#include "ZebImageRenderParmsDesc.h"
#include "ZebImageRequestDesc.h"
#include "ZebInputRgnSinkRenderedItem.h"
#include "ZebXySimpleRegion.h"

#include "ZebCoreMiscFunctions.h"
#include "ZebDataOrg.h"
#include "ZebError.h"
#include "ZebSmartRenderedItemVector.h"

#include "VxcMutex.h"
#include "VxcTypeName.h"

#include <algorithm>
#include <string>
#include <typeinfo>

ZebMemorySinkOperation::ZebMemorySinkOperation(const ZebRectBufferPtr& buffer) : m_buffer(buffer) {}

// Connects to output 0 of the input; a null input leaves the sink unconnected.
ZebMemorySinkOperation::ZebMemorySinkOperation(const ZebTransformPtr& input,
                                               const ZebRectBufferPtr& buffer)
    : m_buffer(buffer) {
    if (input)
        connectPrimaryInput(input->getOutputCP(0));
}

// The copy writes into the same buffer as the original. The reference count and its mutex start
// afresh, and tiles held for a render are not taken over.
ZebMemorySinkOperation::ZebMemorySinkOperation(const ZebMemorySinkOperation& other)
    : VxcRefCount<VxcMutex>(), ZebTransform(other), ZebInputRgnSink(other),
      m_buffer(other.m_buffer) {}

ZebMemorySinkOperation::~ZebMemorySinkOperation() = default;

ZebTransformPtr ZebMemorySinkOperation::clone() const {
    return ZebTransformPtr(new ZebMemorySinkOperation(*this));
}

void ZebMemorySinkOperation::render(const ZebDataDescPtr& descriptor,
                                    const ZebRenderContextPtr& context) {
    // Claimed before the buffer is made or cut: a render in progress fills it.
    RenderClaim claim(*this);
    // Works on a clone, because createBuffer may set a region in the request and the caller's
    // descriptor must not change.
    ZebDataDescPtr request = descriptor ? descriptor->clone() : ZebDataDescPtr();
    createBuffer(request);
    auto* parms = dynamic_cast<ZebImageRenderParmsDesc*>(request.get());
    if (parms && parms->getRegion() && m_buffer) {
        const ZebXyRegionPtr region = parms->getRegion();
        const ZebPixelRect r = region->pixelRect();
        // The request keeps its origin but is no larger than the buffer: 500 by 300 at (10, 20)
        // with a 400 by 400 buffer becomes 400 by 300 at (10, 20). The buffer's rectangle is then
        // set to the cut, so that both cover the same pixels.
        const ZebPixelRect cut(r.x, r.y, std::min(r.width, m_buffer->rect().width),
                               std::min(r.height, m_buffer->rect().height));
        ZebXyRegionPtr cutRegion(new ZebXySimpleRegion(region->getCoordSpace(), cut));
        m_buffer->setRect(cut);
        request = new ZebImageRenderParmsDesc(cutRegion);
    }
    renderRegionClaimed(request, context);
}

// Makes a buffer only if there is none and the input's status is good; a buffer once made is kept
// for later renders. Its size is that of the requested region, or of the whole image at the
// highest resolution if no region is given.
void ZebMemorySinkOperation::createBuffer(const ZebDataDescPtr& request) {
    if (m_buffer || !primaryInput()->isStatusOK())
        return;
    auto* parms = dynamic_cast<ZebImageRenderParmsDesc*>(request.get());
    ZebXyRegionPtr region = parms ? parms->getRegion() : ZebXyRegionPtr();
    if (!region) {
        uint32_t w = 0, h = 0;
        // The space is cloned so that selecting the resolution does not alter the input's own
        // space.
        VxcSmartPtr<ZebXyCoordSpace> space = primaryImageInput()->getCoordSpace()->cloneXy();
        space->getMaxResolution(w, h);
        space->selectResolution(w, h);
        region = new ZebXySimpleRegion(space);
        // Stored in the request so that render finds the same region when it cuts to the buffer.
        if (parms)
            parms->setRegion(region);
    }
    const ZebPixelRect rect = region->pixelRect();
    // Cloned before its origin is moved, since the organisation belongs to the input. A tile size
    // equal to the rectangle makes the whole buffer a single tile.
    ZebDataOrgPtr org(primaryImageInput()->getDataOrg(*region)->clone());
    org->setOrigin(0, 0);
    org = org->withTileSize(rect.width, rect.height);
    m_buffer = new ZebRectBuffer(org, rect);
}

// Checks that a given buffer suits the input: the type of its band 0 and its number of bands must
// match. Without a buffer there is nothing to compare, as createBuffer later takes the
// organisation from the input.
void ZebMemorySinkOperation::setupTransform() {
    ZebImageSink::setupTransform();
    if (!statusGoodFlag() || !m_buffer)
        return;
    const ZebDataOrgPtr& org = m_buffer->dataOrg();
    // A buffer without organisation has neither type nor bands to compare.
    if (!org) {
        setStatusBad(ZebError(
            600, "The buffer of ZebMemorySinkOperation " + label() + " has no data organisation",
            zebSourceName(__FILE__), __LINE__));
        return;
    }
    const ZebDataType inputType = primaryImageInput()->commonPrecision();
    const ZebDataType bufferType = org->bandType(0);
    if (!(inputType == bufferType))
        setStatusBad(ZebError(600,
                              "The data types do not match in ZebMemorySinkOperation " + label() +
                                  ": input is " + inputType.name() + " vs. buffer is " +
                                  bufferType.name(),
                              zebSourceName(__FILE__), __LINE__));
    const int32_t inputBands = primaryImageInput()->numBands();
    if (inputBands != org->numBands())
        setStatusBad(ZebError(600,
                              "The numbers of bands do not match in ZebMemorySinkOperation " +
                                  label() + ": input is " + std::to_string(inputBands) +
                                  " vs. buffer is " + std::to_string(org->numBands()),
                              zebSourceName(__FILE__), __LINE__));
}

void ZebMemorySinkOperation::splitRequest(const ZebDataDescPtr& descriptor,
                                          std::vector<ZebXyRegionPtr>& regions) {
    checkRenderParms(descriptor);
    const ZebXyRegionPtr& region = requestRegion();
    ZebImageOutputCP* upstream = feedingImageOutput();
    if (!upstream)
        ZEB_THROW(67, "Image sink has no input in " + classAndLabel());
    const ZebDataOrgPtr org = upstream->getDataOrg(*region);
    const ZebPixelRect r = region->pixelRect();
    // A piece is never larger than a tile or the request: tiles of 256 by 256 and a request of
    // 1000 by 100 give a piece size of 256 by 100.
    const int32_t pieceWidth = std::min(r.width, org->tileWidth());
    const int32_t pieceHeight = std::min(r.height, org->tileHeight());
    // A negative size would turn into a huge unsigned one, so it is raised to 0 first.
    splitRegion(static_cast<uint32_t>(std::max(pieceWidth, 0)),
                static_cast<uint32_t>(std::max(pieceHeight, 0)), *region, regions);
    // The pieces fill disjoint parts of the buffer, in any order.
    setChainItems(false);
}

// In a threaded render, an item whose piece is exactly one uncomputed tile stops waiting for that
// tile and waits for what the tile itself depends on. The item's own fill then does the work, with
// no separate tile step before it.
void ZebMemorySinkOperation::generateItemDependencies(ZebSmartRenderedItemVector& items) {
    // Held until postRender, also over a second call in one render (a sink
    // given twice to the multi-sink render).
    ZebInputRgnSink::generateItemDependencies(items);
    if (!isThreaded())
        return;
    for (int32_t i = 0; i < items.size(); ++i) {
        ZebRenderedItemPtr item = items.item(i);
        auto* piece = dynamic_cast<ZebInputRgnSinkRenderedItem*>(item.get());
        if (!piece || !piece->getRegion() || item->dependencies().size() != 1)
            continue;
        ZebRenderedItemPtr dependency = item->dependencies().item(0);
        ZebTilePtr tile(dynamic_cast<ZebTile*>(dependency.get()));
        // A computed tile is copied; a piece of part of a tile, or of
        // several, leaves the tile to be computed whole, once, before it.
        if (!tile || tile->testFlags(ZebRenderedItem::COMPUTED) ||
            !(tile->rect() == piece->getRegion()->pixelRect()))
            continue;
        // The reference keeps the tile alive once it is no longer among the item's dependencies.
        m_directTiles.push_back(tile);
        item->dependencies().remove(tile.get());
        // Without these the item could run before the data that the tile needs is ready.
        const ZebSmartRenderedItemVector upstream = tile->dependencySnapshot();
        for (int32_t j = 0; j < upstream.size(); ++j)
            if (ZebRenderedItemPtr needed = upstream.item(j))
                item->dependencies().add(needed.get());
    }
}

void ZebMemorySinkOperation::postRender() {
    m_directTiles.clear();
    ZebInputRgnSink::postRender();
}

void ZebMemorySinkOperation::renderItem(ZebSinkRenderedItem& item) {
    // The reference cast throws std::bad_cast if the item is of another kind.
    auto& piece = dynamic_cast<ZebInputRgnSinkRenderedItem&>(item);
    ZebImageRequestDescPtr request(new ZebImageRequestDesc(piece.getRegion(), nullptr));
    ZebRectBufferPtr buffer;
    ZebImageOutputCP* upstream = nullptr;
    {
        // What the items share: the buffer, its memory and the input.
        VxcMutexLock guard(lock());
        // A local reference keeps the buffer alive after the lock is released.
        buffer = m_buffer;
        upstream = feedingImageOutput();
        // Workers fill their pieces at once; the memory is made here, once,
        // not by whichever fill would come first.
        if (buffer && isThreaded())
            buffer->allocate();
    }
    // The copy into the item's own piece runs outside the lock: the pieces
    // of a request never overlap.
    // A buffer reported unfilled would leave uninitialised pixels behind a
    // render that claims success.
    if (!buffer || !upstream || !upstream->fillRWBuffer(buffer, request, true))
        ZEB_THROW(3, "The input of ZebMemorySinkOperation " + label() + " did not fill the buffer");
}

namespace {

const char kShortName[] = "MemSink";

} // namespace

ZebMemorySinkOperationRegistryEntry::ZebMemorySinkOperationRegistryEntry()
    : ZebTransformRegistryEntry(ZebDemangledName(vxcTypeName(typeid(ZebMemorySinkOperation))),
                                kShortName) {}

ZebMemorySinkOperationRegistryEntry::~ZebMemorySinkOperationRegistryEntry() = default;

// Makes a sink with neither input nor buffer; once it is connected, its first render makes the
// buffer.
VxcSmartPtr<ZebTransform> ZebMemorySinkOperationRegistryEntry::create() const {
    return VxcSmartPtr<ZebTransform>(new ZebMemorySinkOperation(ZebRectBufferPtr()));
}

std::string ZebMemorySinkOperationRegistryEntry::className() const {
    return ZebDemangledName(vxcTypeName(typeid(ZebMemorySinkOperation)));
}

namespace {

const ZebMemorySinkOperationRegistryEntry registryEntry;

} // namespace
