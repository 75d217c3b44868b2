// A two-node image graph for sink tests and the render benchmark: a source
// whose tiles hold a known pattern, and a region sink that copies what it
// renders into memory it shares with its copies (as the memory sink writes
// into its caller's memory), optionally cut into one item per tile.
#pragma once

#include "ZebImageInputCP.h"
#include "ZebImageOutputCP.h"
#include "ZebInputRgnSink.h"
#include "ZebInputRgnSinkRenderedItem.h"
#include "ZebOperation.h"
#include "ZebXySimpleRegion.h"

#include "ZebError.h"
#include "ZebOp.h"
#include "ZebRectBuffer.h"
#include "ZebSimpleDataOrg.h"
#include "ZebTile.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

// The pattern every test pixel holds.
inline uint8_t zebPatternValue(int32_t x, int32_t y, int32_t band) {
    // The sum is taken in int and the cast keeps its low eight bits, so the pattern wraps every
    // 256: x 10, y 20, band 1 gives 70 + 260 + 101 = 431, stored as 175. The band term keeps the
    // bands of one pixel apart, so swapped bands show up as wrong pixels.
    return static_cast<uint8_t>(x * 7 + y * 13 + band * 101);
}

// Writes the pattern into any rectangle of a width x height image.
class ZebPatternOp final : public ZebImageOp {
public:
    ZebPatternOp(int32_t width, int32_t height, const ZebDataOrgPtr& org,
                 std::shared_ptr<std::atomic<int>> processed)
        : m_width(width), m_height(height), m_org(org), m_processed(std::move(processed)) {}

    // The organization is cloned, so whoever changes the one in the info does not change the op's
    // own.
    bool outputInfo(ZebOpInfo& info, int32_t) override {
        info.setWidth(m_width);
        info.setHeight(m_height);
        info.setDataOrg(ZebDataOrgPtr(m_org->clone()));
        return true;
    }
    // The rectangle is in image coordinates while byteOffset counts from the buffer's own corner,
    // so only the pattern gets rect.x and rect.y added. A buffer at (128,0) starts with 128 * 7 =
    // 896, stored as 128. The counter is atomic because ops of one source may run on several
    // render threads.
    void process(const ZebRectBufferPtr& buffer, int32_t) override {
        ++*m_processed;
        const ZebPixelRect rect = buffer->rect();
        const ZebDataOrg& org = *buffer->dataOrg();
        unsigned char* first = buffer->data();
        const int32_t bands = org.numBands();
        for (int32_t j = 0; j < rect.height; ++j)
            for (int32_t i = 0; i < rect.width; ++i)
                for (int32_t b = 0; b < bands; ++b)
                    first[org.byteOffset(i, j, b)] = zebPatternValue(rect.x + i, rect.y + j, b);
    }

private:
    int32_t m_width;
    int32_t m_height;
    ZebDataOrgPtr m_org;
    std::shared_ptr<std::atomic<int>> m_processed;
};

// An 8-bit pixel-interleaved image of width x height pixels in square tiles.
class ZebPatternSource : public ZebOperation {
public:
    // The null input name leaves this operation with an output only, so it can stand at the head
    // of a graph.
    ZebPatternSource(int32_t width, int32_t height, int32_t tileSize, int32_t bands)
        : ZebOperation(nullptr, "out"), m_width(width), m_height(height), m_tileSize(tileSize),
          m_bands(bands) {
        setLabel("pattern");
    }
    // The reference count and ZebTransform are virtual bases, so this most derived constructor has
    // to initialize them itself. The count starts anew for the copy, and the processed counter is
    // shared, so work done by a copy shows up in the original. cloneFails is not carried over: a
    // copy starts with false.
    ZebPatternSource(const ZebPatternSource& other)
        : VxcRefCount<VxcMutex>(), ZebTransform(other), ZebOperation(other), m_width(other.m_width),
          m_height(other.m_height), m_tileSize(other.m_tileSize), m_bands(other.m_bands),
          m_processed(other.m_processed) {}

    ZebTransformPtr clone() const override {
        if (cloneFails)
            ZEB_THROW(3, "pattern source refuses to be copied");
        return ZebTransformPtr(new ZebPatternSource(*this));
    }

    // Nothing is read from an input here: the output's size and tile layout come from the
    // constructor arguments, and the status becomes good only once the attributes are set.
    void setupTransform() override {
        ZebDataOrgPtr org(new ZebSimpleDataOrg(m_tileSize, m_tileSize, ZebDataType::UCHAR, m_bands,
                                               ZebLayout::PIXEL_INTERLEAVED));
        primaryImageOutput()->setAttributes(
            true, VxcSmartPtr<ZebXyCoordSpace>(new ZebXyCoordSpace(m_width, m_height)),
            ConstVxcSmartPtr<ZebColorSpace>(), org);
        setStatusOK();
    }
    // The tile id is not used, since the op can draw any rectangle of the image. Each op gets the
    // same counter, which is what lets processed() add them up.
    ZebImageOpPtr createOp(const ZebTileId&, int32_t) override {
        ZebDataOrgPtr org(new ZebSimpleDataOrg(m_tileSize, m_tileSize, ZebDataType::UCHAR, m_bands,
                                               ZebLayout::PIXEL_INTERLEAVED));
        return ZebImageOpPtr(new ZebPatternOp(m_width, m_height, org, m_processed));
    }

    // Rectangles the ops computed, over the source and its copies.
    int processed() const { return m_processed->load(); }
    bool cloneFails = false;

private:
    int32_t m_width;
    int32_t m_height;
    int32_t m_tileSize;
    int32_t m_bands;
    std::shared_ptr<std::atomic<int>> m_processed = std::make_shared<std::atomic<int>>(0);
};

// Copies every rendered region into `pixels` (bands interleaved, rows of the
// input's full width), pulling the input tiles the region touches.
class ZebBufferSink : public ZebInputRgnSink {
public:
    // The width is also the row stride: band b of pixel (x, y) lies at (y * width + x) * bands +
    // b.
    struct Target {
        int32_t width = 0;
        int32_t bands = 0;
        std::vector<uint8_t> pixels;
    };

    // The first factor is widened to size_t so that the whole product is computed in that type.
    // Pixels start at zero, so a region that is never rendered differs from the pattern nearly
    // everywhere.
    ZebBufferSink(int32_t width, int32_t height, int32_t bands) {
        setLabel("buffer");
        m_target->width = width;
        m_target->bands = bands;
        m_target->pixels.assign(static_cast<size_t>(width) * height * bands, 0);
    }
    // The target is shared, so what a copy renders in an asynchronous render can be read from the
    // original sink. The callback is copied with its captures, but preRenders is not: a copy
    // counts from 0 and the original does not see its calls.
    ZebBufferSink(const ZebBufferSink& other)
        : VxcRefCount<VxcMutex>(), ZebTransform(other), ZebInputRgnSink(other),
          splitByTile(other.splitByTile), onItem(other.onItem), m_target(other.m_target) {}

    ZebTransformPtr clone() const override { return ZebTransformPtr(new ZebBufferSink(*this)); }

    // With splitByTile: one item per tile-sized piece, not chained.
    void splitRequest(const ZebDataDescPtr& descriptor,
                      std::vector<ZebXyRegionPtr>& regions) override {
        if (!splitByTile) {
            ZebInputRgnSink::splitRequest(descriptor, regions);
            return;
        }
        // A descriptor of the wrong kind throws here, before the request region is used and before
        // any piece is added.
        checkRenderParms(descriptor);
        ZebDataOrgPtr org = feedingImageOutput()->getDefaultDataOrg();
        splitRegion(static_cast<uint32_t>(org->tileWidth()),
                    static_cast<uint32_t>(org->tileHeight()), *requestRegion(), regions);
        // Without chaining, an item depends on its tiles and not on the item before it, so render
        // threads need not take the pieces one after another.
        setChainItems(false);
    }

    // Counted before the base runs, so a preparation that throws there is counted too.
    void preRender(const ZebRenderContextPtr& context) override {
        ++preRenders;
        ZebInputRgnSink::preRender(context);
    }

    // The cast relies on this sink's items being region items. The callback runs on the thread
    // that renders the item, with no lock taken here, and before the first tile is pulled.
    void renderItem(ZebSinkRenderedItem& item) override {
        auto& regionItem = static_cast<ZebInputRgnSinkRenderedItem&>(item);
        if (onItem)
            onItem(regionItem);
        ZebXyRegionPtr region = regionItem.getRegion();
        const ZebPixelRect want = region->pixelRect();
        ZebImageOutputCP* output = feedingImageOutput();
        ZebDataOrgPtr org = output->getDataOrg(*region);
        ZebXyRegion::Iterator tiles(region->createIterator(*org));
        for (; !tiles.done(); tiles.next()) {
            // A placeholder only: current() fills in the id of the tile the iterator stands on.
            ZebTileId id(0, 0, nullptr);
            tiles.current(id);
            ZebTilePtr tile = output->getTile(id);
            // A missing tile has to fail the render, or the region would keep its zeros and the
            // render would still look complete.
            if (!tile)
                ZEB_THROW(3, "no tile");
            copyFrom(*tile, want);
        }
    }

    const std::vector<uint8_t>& pixels() const { return m_target->pixels; }
    bool splitByTile = false;
    int preRenders = 0;
    std::function<void(ZebInputRgnSinkRenderedItem&)> onItem;

private:
    // Copies the overlap of tile and region, since a tile may reach beyond the region. For the
    // region (100,100)60x50 and the tile (128,0)128x128 the overlap runs from x 128 to 160 and y
    // 100 to 128, so 28 rows of 32 pixels are copied. The two must overlap in x: a negative span
    // would become a huge size in the memcpy.
    void copyFrom(const ZebRectBuffer& tile, const ZebPixelRect& want) {
        const ZebPixelRect have = tile.rect();
        const int32_t x0 = std::max(have.x, want.x), y0 = std::max(have.y, want.y);
        const int32_t x1 = std::min(have.x + have.width, want.x + want.width);
        const int32_t y1 = std::min(have.y + have.height, want.y + want.height);
        const ZebDataOrg& org = *tile.dataOrg();
        const unsigned char* first = tile.data();
        const int32_t bands = m_target->bands;
        for (int32_t y = y0; y < y1; ++y) {
            // The target is addressed in image coordinates and the tile, below, from its own
            // corner. Pieces that do not overlap write different bytes, so threads can share the
            // vector without a lock.
            uint8_t* row =
                &m_target->pixels[(static_cast<size_t>(y) * m_target->width + x0) * bands];
            const unsigned char* from = first + org.byteOffset(x0 - have.x, y - have.y);
            // One memcpy per row works because both sides hold 8-bit samples with the bands
            // interleaved; another layout or sample type would need a loop over pixels.
            std::memcpy(row, from, static_cast<size_t>(x1 - x0) * bands);
        }
    }

    // Shared ownership keeps the pixels alive for a copy that is still rendering after the
    // original sink is gone.
    std::shared_ptr<Target> m_target = std::make_shared<Target>();
};

// An operation between source and sink: set up from its input by the
// operation base, it draws the same pattern over its input's extent.
class ZebPatternStage final : public ZebOperation {
public:
    ZebPatternStage() : ZebOperation("in", "out") { setLabel("stage"); }
    ZebPatternStage(const ZebPatternStage& other)
        : VxcRefCount<VxcMutex>(), ZebTransform(other), ZebOperation(other) {}
    ZebTransformPtr clone() const override { return ZebTransformPtr(new ZebPatternStage(*this)); }
    // The extent is read from the output, whose attributes the base setup took from the input. The
    // op gets a counter of its own, so its rectangles do not add to the source's processed().
    ZebImageOpPtr createOp(const ZebTileId&, int32_t) override {
        uint32_t width = 0, height = 0;
        primaryImageOutput()->getCoordSpace()->getMaxResolution(width, height);
        return ZebImageOpPtr(new ZebPatternOp(
            static_cast<int32_t>(width), static_cast<int32_t>(height),
            primaryImageOutput()->getDefaultDataOrg(), std::make_shared<std::atomic<int>>(0)));
    }
};

using ZebBufferSinkPtr = VxcSmartPtr<ZebBufferSink>;
using ZebPatternSourcePtr = VxcSmartPtr<ZebPatternSource>;

// The expected pixels of a whole width x height pattern image.
inline std::vector<uint8_t> zebPatternPixels(int32_t width, int32_t height, int32_t bands) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * bands);
    size_t at = 0;
    // Rows, then pixels, then bands: the same order as the sink's buffer, so the two vectors can
    // be compared directly.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            for (int32_t b = 0; b < bands; ++b)
                pixels[at++] = zebPatternValue(x, y, b);
    return pixels;
}
