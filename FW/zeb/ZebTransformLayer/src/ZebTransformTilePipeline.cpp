// The default tile pipeline of a transform: tiles and rectangles of its image
// outputs computed on demand, through the op createOp gives or assembled
// from tiles; the regions that outputs need of inputs; the dependencies of
// rendered items; the input that matches a requested resolution; and the
// data-organisation test.
#include "ZebTransform.h"

#include "ZebImageInputCP.h"
#include "ZebImageOutputCP.h"
#include "ZebImageRequestDesc.h"
#include "ZebInputConnectionPoint.h"
#include "ZebOutputConnectionPoint.h"
#include "ZebStreamData.h"
#include "ZebXySimpleRegion.h"

#include "ZebBaseLayerSettings.h"
#include "ZebError.h"
#include "ZebSmartRenderedItemVector.h"

#include "VxcTypeName.h"

#include <algorithm>
#include <iostream>
#include <sstream>
#include <vector>

namespace {

// The transforms whose default genTile runs on this thread. The default
// genRect without an op assembles the request from the output's tiles; for
// a transform that gives no op and overrides neither genTile nor genRect
// that would ask for the very tile being made, round and round.
thread_local std::vector<const ZebTransform*> tlsDefaultGenTile;

// A stack rather than a flag, because default genTile calls of several transforms, or of one
// transform again, nest on a thread. The scopes end in reverse order, so popping the last entry
// removes this scope's own.
class DefaultGenTileScope {
public:
    explicit DefaultGenTileScope(const ZebTransform* transform) {
        tlsDefaultGenTile.push_back(transform);
    }
    ~DefaultGenTileScope() { tlsDefaultGenTile.pop_back(); }
    DefaultGenTileScope(const DefaultGenTileScope&) = delete;
    DefaultGenTileScope& operator=(const DefaultGenTileScope&) = delete;
};

// The whole stack is searched, since other transforms' genTile calls may lie between the one of
// this transform and the current call.
bool inDefaultGenTile(const ZebTransform* transform) {
    return std::find(tlsDefaultGenTile.begin(), tlsDefaultGenTile.end(), transform) !=
           tlsDefaultGenTile.end();
}

VxcSmartPtr<ZebXyRegion> xyClone(const VxcSmartPtr<ZebXyRegion>& region) {
    VxcSmartPtr<ZebRegion> copy = region->clone();
    return VxcSmartPtr<ZebXyRegion>(dynamic_cast<ZebXyRegion*>(copy.get()));
}

// A copy of the request over `space`, at the pixel size selected in the
// request's own space, covering the whole image at that size.
VxcSmartPtr<ZebRegion> wholeImageAtRequestedResolution(ZebXyRegion& request,
                                                       const VxcSmartPtr<ZebXyCoordSpace>& space) {
    VxcSmartPtr<ZebXyRegion> result = xyClone(VxcSmartPtr<ZebXyRegion>(&request));
    const ZebXyCoordSpace::Resolution selected = request.getCoordSpace()->selectedResolution();
    // The space is exchanged before the size is selected, so that the selection applies to the new
    // space and not to the request's.
    result->setCoordSpace(space);
    result->selectResolution(selected.x.samples(), selected.y.samples());
    // With 1024 x 768 selected the rect becomes (0, 0, 1024, 768), however small a part of the
    // image the request covered.
    result->setPixelRect(ZebPixelRect(0, 0, static_cast<int32_t>(selected.x.samples()),
                                      static_cast<int32_t>(selected.y.samples())));
    return VxcSmartPtr<ZebRegion>(result.get());
}

ZebPixelRect intersection(const ZebPixelRect& a, const ZebPixelRect& b) {
    ZebPixelRect result;
    a.intersect(b, result);
    return result;
}

// The pixel rule over a space's resolutions for (w, h); false when none fits.
bool matchPixelResolution(const ZebXyCoordSpace& space, uint32_t w, uint32_t h,
                          ZebXyCoordSpace::Resolution& found) {
    // Four passes in falling order of preference: both sizes equal, width open and height equal,
    // width equal and height open, both open; 0 marks an open size. For 800 x 600 and the list
    // (0,0), (0,600), (800,600) the last entry wins; without it (0,600) is taken and completed to
    // a width of 800.
    const size_t count = space.numResolutions();
    for (size_t i = 0; i < count; ++i) {
        uint32_t x = 0;
        uint32_t y = 0;
        space.resolutionPixels(i, x, y);
        if (x == w && y == h) {
            found = space.resolution(i);
            return true;
        }
    }
    auto completed = [&](size_t i) {
        ZebXyCoordSpace::Resolution r = space.resolution(i);
        return ZebXyCoordSpace::Resolution(
            space.specifyXResolution(ZebResolution(0.0, r.x.unit(), w)),
            space.specifyYResolution(ZebResolution(0.0, r.y.unit(), h)));
    };
    // This pass and the next run backwards, so the last fitting entry wins, while the first and
    // fourth passes take the first. The decrement inside the test lets an unsigned index end after
    // 0 and copes with an empty list.
    for (size_t i = count; i-- > 0;) {
        uint32_t x = 0;
        uint32_t y = 0;
        space.resolutionPixels(i, x, y);
        if (x == 0 && y == h) {
            found = completed(i);
            return true;
        }
    }
    for (size_t i = count; i-- > 0;) {
        uint32_t x = 0;
        uint32_t y = 0;
        space.resolutionPixels(i, x, y);
        if (x == w && y == 0) {
            found = completed(i);
            return true;
        }
    }
    for (size_t i = 0; i < count; ++i) {
        uint32_t x = 0;
        uint32_t y = 0;
        space.resolutionPixels(i, x, y);
        if (x == 0 && y == 0) {
            found = completed(i);
            return true;
        }
    }
    return false;
}

std::string resolutionList(const ZebXyCoordSpace& space) {
    std::ostringstream text;
    for (size_t i = 0; i < space.numResolutions(); ++i) {
        uint32_t x = 0;
        uint32_t y = 0;
        space.resolutionPixels(i, x, y);
        text << " (" << x << "," << y << ")";
    }
    return text.str();
}

} // namespace

// ---- regions ----

VxcSmartPtr<ZebRegion> ZebTransform::getInputRegion(const VxcSmartPtr<ZebRegion>& region, int32_t,
                                                    int32_t inputIndex) {
    // The default asks for the whole input image at the requested size, so it makes no assumption
    // about which input pixels an output pixel needs. A 128 x 128 tile of a 1024 x 768 image thus
    // needs all 1024 x 768 input pixels.
    auto* request = dynamic_cast<ZebXyRegion*>(region.get());
    if (!request)
        ZEB_THROW(2, "getInputRegion of transform " + labelAndClass() + " needs a ZebXyRegion");
    auto* input = dynamic_cast<ZebImageInputCP*>(getInputCP(inputIndex));
    if (!input)
        ZEB_THROW(2, "getInputRegion of transform " + labelAndClass() +
                         " needs an image input connection point");
    return wholeImageAtRequestedResolution(*request, input->getCoordSpace());
}

VxcSmartPtr<ZebRegion> ZebTransform::getOutputRegion(const VxcSmartPtr<ZebRegion>& region, int32_t,
                                                     int32_t outputIndex) {
    // The counterpart of getInputRegion over the output's space; the part asked for is widened to
    // the whole image here too.
    auto* request = dynamic_cast<ZebXyRegion*>(region.get());
    if (!request)
        ZEB_THROW(2, "getOutputRegion of transform " + labelAndClass() + " needs a ZebXyRegion");
    auto* output = dynamic_cast<ZebImageOutputCP*>(getOutputCP(outputIndex));
    if (!output)
        ZEB_THROW(2, "getOutputRegion of transform " + labelAndClass() +
                         " needs an image output connection point");
    return wholeImageAtRequestedResolution(*request, output->getCoordSpace());
}

VxcSmartPtr<ZebXyCoordSpace> ZebTransform::getCoordSpace(int32_t outputIndex) {
    if (!isUpToDate())
        SetupTransform();
    ZebOutputConnectionPoint* output = getOutputCP(outputIndex);
    auto* image = dynamic_cast<ZebImageOutputCP*>(output);
    if (!image)
        ZEB_THROW(105, "Requested the CoordSpace of output connection point with index " +
                           std::to_string(outputIndex) + " of transform " + labelAndClass() +
                           " which is not an image connection point; it has type " +
                           vxcTypeName(output->streamDataType()));
    return image->getCoordSpace();
}

// ---- tiles and rectangles ----

ZebTilePtr ZebTransform::getTile(const ZebTilePtr& tile, const ZebImageRequestDescPtr& request) {
    if (!tile || !request)
        ZEB_THROW(4, "NULL pointer passed to ZebTransform::getTile");
    // A bad status gives a null tile here, while genRect throws for it and fillRect returns false.
    if (!isStatusOK())
        return ZebTilePtr();
    const bool trace = ZebBaseLayerSettings::tracing(ZEB_TRACE_TILES);
    if (tile->testFlags(ZebRenderedItem::COMPUTED)) {
        if (trace)
            std::cout << "tile " << tile->tileId() << " is already populated in "
                      << "ZebTransform::getTile " << label() << std::endl;
        return tile;
    }
    if (trace)
        std::cout << "calling genTile for " << className() << " " << label() << " output "
                  << (request->outputCP() ? request->outputCP()->name() : std::string("NULL"))
                  << " tile " << tile->tileId() << std::endl;
    // The region is cloned and a new descriptor made because the rect is changed and genTile sets
    // the output in it; the caller's request stays untouched. The rect is the tile's whole one,
    // since the tile is marked computed as a whole even if less was asked for.
    VxcSmartPtr<ZebXyRegion> region = xyClone(request->getRegion());
    region->setPixelRect(tile->rect());
    ZebImageRequestDescPtr tileRequest(new ZebImageRequestDesc(region, request->outputCP()));
    genTile(tile, tileRequest);
    // Marked after genTile has returned: if that throws, the tile stays unmarked and a later
    // request computes it again.
    tile->setComputed(true);
    return tile;
}

void ZebTransform::genTile(const ZebTilePtr& tile, const ZebImageRequestDescPtr& request) {
    DefaultGenTileScope scope(this);
    ZebEmbeddedRenderedItemContainer* image = tile->owner();
    // The output is found through the tile's container and replaces the one in the request; it
    // becomes null if the container is missing or not owned by an image output.
    request->setOutputCP(image ? dynamic_cast<ZebImageOutputCP*>(image->owner()) : nullptr);
    genRect(ZebRectBufferPtr(tile.get()), request);
}

void ZebTransform::genRect(const ZebRectBufferPtr& buffer, const ZebImageRequestDescPtr& request) {
    if (!buffer || !request)
        ZEB_THROW(4, "NULL pointer passed to ZebTransform::genRect");
    if (!isStatusOK())
        ZEB_THROW(3, "Bad status found when calling genRect in " + label() + ":" + className());
    VxcSmartPtr<ZebXyRegion> region = request->getRegion();
    const ZebPixelRect requested = region->pixelRect();
    // An op, if the transform gives one, does the whole rectangle; otherwise the rectangle is put
    // together from the output's tiles.
    ZebImageOpPtr op = createOp(ZebTileId(0, 0, region.get()), 0);
    if (op) {
        if (ZebBaseLayerSettings::tracing(ZEB_TRACE_TILES))
            std::cout << "Delegate to computation layer op: " << className() << " " << requested
                      << " " << buffer->rect() << std::endl;
        op->process(buffer->subBuffer(requested), 0);
        return;
    }
    // Tested after the op, because a transform with an op may run inside its own genTile without
    // coming back here.
    if (inDefaultGenTile(this))
        ZEB_THROW(3, "Transform " + labelAndClass() +
                         " has no op and does not override genTile and genRect");
    ZebImageOutputCP* output = request->outputCP();
    if (!output)
        ZEB_THROW(4, "genRect of transform " + labelAndClass() +
                         " was given a request without an output connection point");
    // If the request spans x 0 to 200 and the buffer 100 to 300, the tiles are walked and copied
    // for 100 to 200.
    const ZebPixelRect area = intersection(requested, buffer->rect());
    ZebDataOrgPtr org = output->getDataOrg(*region);
    VxcSmartPtr<ZebXyRegion> part = xyClone(region);
    part->setPixelRect(area);
    ZebXyRegion::Iterator tiles(part->createIterator(*org));
    for (; !tiles.done(); tiles.next()) {
        ZebTileId id(0, 0, nullptr);
        tiles.current(id);
        ZebTilePtr tile = output->getTile(id);
        // A missing tile is passed over, and its part of the buffer keeps what it held.
        if (tile)
            buffer->copyFrom(*tile, area);
    }
}

// Goes over the tiles of the output in the buffer's area and, for each, either copies the finished
// tile or has genRect fill its part of the buffer directly. True at the end means the loop ran
// through, also when tiles were skipped.
bool ZebTransform::fillRect(const ZebRectBufferPtr& buffer, ZebImageOutputCP* outputCP,
                            const ZebImageRequestDescPtr& request, bool copyFromTiles) {
    if (!buffer || !outputCP || !request)
        ZEB_THROW(4, "NULL pointer passed to ZebTransform::fillRect");
    if (!isStatusOK()) {
        std::cout << "Bad status found when calling fillRect in " << label() << ":" << className()
                  << std::endl;
        return false;
    }
    const bool trace = ZebBaseLayerSettings::tracing(ZEB_TRACE_TILES);
    if (trace && buffer->isAllocated())
        std::cout << "fillrect is allocated -- " << label() << std::endl;
    VxcSmartPtr<ZebXyRegion> region = request->getRegion();
    const ZebPixelRect area = intersection(region->pixelRect(), buffer->rect());
    ZebDataOrgPtr org = outputCP->getDataOrg(*region);
    VxcSmartPtr<ZebXyRegion> part = xyClone(region);
    part->setPixelRect(area);
    ZebXyRegion::Iterator tiles(part->createIterator(*org));
    for (; !tiles.done(); tiles.next()) {
        ZebTileId id(0, 0, nullptr);
        tiles.current(id);
        // createTile is called only when findTile finds none, so a tile already there, perhaps
        // computed, is used again.
        ZebTilePtr tile = outputCP->findTile(id);
        if (!tile) {
            tile = outputCP->createTile(id);
            if (trace)
                std::cout << "fillrect " << label() << " created tile " << id << std::endl;
        }
        if (!tile)
            continue;
        // Copying needs copyFromTiles and a tile that is computed or referenced more than twice;
        // with copyFromTiles false the pieces go through genRect, even where a computed tile
        // exists.
        if (copyFromTiles &&
            (tile->testFlags(ZebRenderedItem::COMPUTED) || tile->referenceCount() > 2)) {
            if (trace)
                std::cout << "copying " << id << " into " << area << " -- " << label() << std::endl;
            // The output is asked for the tile because one chosen by its reference count may not
            // be computed yet.
            tile = outputCP->getTile(id);
            if (!tile)
                continue;
            if (trace)
                std::cout << "Data gotten -- about to copy " << tile->rect() << std::endl;
            buffer->copyFrom(*tile, area);
            continue;
        }
        const ZebPixelRect target = intersection(tile->rect(), area);
        if (trace)
            std::cout << "propagating fill rect instead of filling tile " << id << " " << target
                      << " -- " << label() << std::endl;
        // The request still names the full rectangle; on genRect's path without an op the
        // sub-buffer's rect cuts it down to this piece.
        genRect(buffer->subBuffer(target), request);
    }
    return true;
}

// ---- dependencies ----

void ZebTransform::generateDependencies(const ZebRenderedItemPtr& item,
                                        ZebSmartRenderedItemVector& dependencies) {
    if (!item)
        ZEB_THROW(4, "NULL pointer passed to ZebTransform::generateDependencies");
    ZebEmbeddedRenderedItemContainer* container = item->owner();
    // The item's container leads to the output that owns it; a missing container or an owner of
    // another kind leaves ownerCP null.
    auto* ownerCP =
        dynamic_cast<ZebOutputConnectionPoint*>(container ? container->owner() : nullptr);
    auto* imageOwner = dynamic_cast<ZebImageOutputCP*>(ownerCP);
    if (!isUpToDate())
        SetupTransform();
    const int32_t outputIndex = findOutputIndex(ownerCP);
    for (int32_t i = 0; i < numInputs(); ++i) {
        if (!outputDependsOnInput(outputIndex, i))
            continue;
        ZebInputConnectionPoint* input = getInputCP(i);
        ZebOutputConnectionPoint* upstream = input->getUpstreamCP(true);
        if (!upstream)
            continue;
        auto* imageInput = dynamic_cast<ZebImageInputCP*>(input);
        auto* imageUpstream = dynamic_cast<ZebImageOutputCP*>(upstream);
        // Three cases. An image made from an image needs just the region that getInputRegion gives
        // for the tile; another output made from an image needs the upstream image without a
        // region; any other input leaves the question to the upstream's stream data.
        if (imageOwner && imageInput) {
            auto* tile = dynamic_cast<ZebTile*>(item.get());
            if (!tile)
                ZEB_THROW(122, "The rendered item for an output image was not a tile");
            // The space is cloned, so selecting a resolution in it leaves the output's own space
            // alone.
            VxcSmartPtr<ZebXyRegion> region(
                new ZebXySimpleRegion(imageOwner->getCoordSpace()->cloneXy()));
            // The tile id gives the size of the whole image, the tile's rect its place in it: a
            // tile at 1024 x 768 may cover just 128 x 128 of that.
            region->selectResolution(static_cast<uint32_t>(tile->tileId().width),
                                     static_cast<uint32_t>(tile->tileId().height));
            region->setPixelRect(tile->rect());
            VxcSmartPtr<ZebRegion> needed =
                getInputRegion(VxcSmartPtr<ZebRegion>(region.get()), outputIndex, i);
            auto* neededXy = dynamic_cast<ZebXyRegion*>(needed.get());
            // If getInputRegion returns another kind of region, or the upstream is not an image,
            // this input adds nothing.
            if (neededXy && imageUpstream)
                imageUpstream->generateDependencies(*neededXy, &dependencies);
        } else if (imageInput) {
            if (imageUpstream)
                imageUpstream->generateDependencies(&dependencies);
        } else {
            ZebStreamData* data = upstream->streamData();
            if (!data)
                throw upstream->guardError("generateDependencies");
            data->generateDependencies(&dependencies, ZebDataDescPtr());
        }
    }
}

// ---- matching inputs ----

Zeb2DImagePtr ZebTransform::getMatchingPixelInput(const ZebRequestedPixels& requested,
                                                  int32_t outputIndex, int32_t inputIndex) {
    // The output index is just checked here; the match below uses the input's space alone.
    if (!dynamic_cast<ZebImageOutputCP*>(getOutputCP(outputIndex)))
        ZEB_THROW(122, "Bad outputCP in getMatchingPixelInput");
    // A negative input index means input 0.
    auto* input = dynamic_cast<ZebImageInputCP*>(getInputCP(inputIndex < 0 ? 0 : inputIndex));
    if (!input)
        ZEB_THROW(7, "Bad index in getMatchingPixelInput");
    VxcSmartPtr<ZebXyCoordSpace> space = input->getCoordSpace();
    const auto w = static_cast<uint32_t>(requested.width);
    const auto h = static_cast<uint32_t>(requested.height);
    ZebXyCoordSpace::Resolution found;
    if (!matchPixelResolution(*space, w, h, found)) {
        ZEB_THROW(127, "Could not find pixel resolution " + std::to_string(requested.width) + "," +
                           std::to_string(requested.height) +
                           " in input:" + resolutionList(*space));
    }
    // The resolution is matched in the input's space but the image comes from the connected
    // output, so an unconnected input ends in an error.
    ZebImageOutputCP* upstream = input->getUpstreamImageOutputCP(true);
    if (!upstream)
        ZEB_THROW(7, "Bad index in getMatchingPixelInput");
    return Zeb2DImagePtr(upstream->get2DImage(found));
}

Zeb2DImagePtr ZebTransform::getMatchingResolutionInput(const ZebRequestedPixels& requested,
                                                       int32_t outputIndex, int32_t inputIndex) {
    auto* output = dynamic_cast<ZebImageOutputCP*>(getOutputCP(outputIndex));
    if (!output)
        ZEB_THROW(122, "Bad outputCP in getMatchingResolutionInput");
    auto* input = dynamic_cast<ZebImageInputCP*>(getInputCP(inputIndex < 0 ? 0 : inputIndex));
    if (!input)
        ZEB_THROW(7, "Bad index in getMatchingResolutionInput");
    VxcSmartPtr<ZebXyCoordSpace> outSpace = output->getCoordSpace();
    VxcSmartPtr<ZebXyCoordSpace> inSpace = input->getCoordSpace();
    ZebImageOutputCP* upstream = input->getUpstreamImageOutputCP(true);
    if (!upstream)
        ZEB_THROW(7, "Bad index in getMatchingResolutionInput");
    // An output in pixels carries no density to convert, so the requested size is not used and the
    // input's largest resolution is taken. If either side of it is 0 there is no largest one to
    // take.
    if (outSpace->isPixelBased()) {
        uint32_t w = 0;
        uint32_t h = 0;
        inSpace->getMaxResolution(w, h);
        if (w == 0 || h == 0)
            ZEB_THROW(127, "Cannot select an input resolution for an output specified in pixels, "
                           "because the input suppports arbitrary resolution");
        ZebXyCoordSpace::Resolution found;
        if (!matchPixelResolution(*inSpace, w, h, found))
            ZEB_THROW(127, "Could not find pixel resolution " + std::to_string(w) + "," +
                               std::to_string(h) + " in input:" + resolutionList(*inSpace));
        return Zeb2DImagePtr(upstream->get2DImage(found));
    }
    const auto w = static_cast<uint32_t>(requested.width);
    const auto h = static_cast<uint32_t>(requested.height);
    ZebXyCoordSpace::Resolution outResolution;
    double xDensity = 0.0;
    double yDensity = 0.0;
    // The match must succeed before outResolution is read, since a failed one leaves it unset.
    // Both directions need a density.
    if (matchPixelResolution(*outSpace, w, h, outResolution) && outResolution.x.hasRate() &&
        outResolution.y.hasRate()) {
        // Densities are converted to the input's units: 300 dots per inch become about 118.11 dots
        // per centimetre for an input measured in centimetres.
        xDensity = outResolution.x.dotsPerUnit(inSpace->xDimension().unit());
        yDensity = outResolution.y.dotsPerUnit(inSpace->yDimension().unit());
        const ZebXyCoordSpace::Resolution wanted(
            inSpace->specifyXResolution(ZebResolution(xDensity, inSpace->xDimension().unit())),
            inSpace->specifyYResolution(ZebResolution(yDensity, inSpace->yDimension().unit())));
        if (inSpace->supportsResolution(wanted))
            return Zeb2DImagePtr(upstream->get2DImage(wanted));
    }
    std::ostringstream text;
    // Densities of 0,0 in this text mean that the output had no matching resolution, or none with
    // a density in both directions.
    text << "Could not find dpu resolution " << requested.width << "," << requested.height << "["
         << xDensity << "," << yDensity << "] in input:" << resolutionList(*inSpace);
    ZEB_THROW(127, text.str());
}

// ---- data organisations ----

bool ZebTransform::isDataOrgCompatible(const ZebRectBufferPtr& buffer, ZebImageOutputCP* outputCP) {
    // A null buffer is an error, whereas the overload below answers false for a null organisation.
    if (!buffer)
        ZEB_THROW(4, "NULL pointer passed to ZebTransform::isDataOrgCompatible");
    return isDataOrgCompatible(buffer->dataOrg(), outputCP);
}

bool ZebTransform::isDataOrgCompatible(const ZebDataOrgPtr& dataOrg, ZebImageOutputCP* outputCP) {
    if (!dataOrg || !outputCP)
        return false;
    // The output's default organisation is the measure: the data type must equal its own, while
    // the layout is tested on the given one alone. Without a default the answer is false.
    ZebDataOrgPtr own = outputCP->getDefaultDataOrg();
    return own && dataOrg->dataType() == own->dataType() && dataOrg->isRegularLayout(0x77);
}
