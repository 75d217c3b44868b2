// Test doubles for the tiled-image tests: an op whose pixels are a function
// of their image position, and a tile container standing in for the
// transform graph's.
#pragma once

#include <atomic>

#include "Zeb2DImage.h"
#include "ZebContainerBase.h"
#include "ZebError.h"
#include "ZebOp.h"
#include "ZebSimpleDataOrg.h"
#include "ZebTile.h"

#include <cstdint>

// The value of band b of image pixel (x, y).
inline unsigned char pixelValue(int32_t x, int32_t y, int32_t b) {
    // The sum wraps modulo 256: (10, 20, 1) gives 70 + 260 + 101 = 431, stored as 175. A shift of
    // 128 columns changes the value by 128, so a tile drawn one column off does not match.
    return static_cast<unsigned char>(x * 7 + y * 13 + b * 101);
}

class PatternOp : public ZebImageOp {
public:
    PatternOp(int32_t width, int32_t height, ZebDataOrgPtr org)
        : m_width(width), m_height(height), m_org(org) {}

    // The same answer is given for every resolution. `valid` and `errorCode` are independent, so a
    // test can report an invalid op with or without a reason.
    bool outputInfo(ZebOpInfo& info, int32_t) override {
        info.setWidth(m_width);
        info.setHeight(m_height);
        info.setDataOrg(m_org);
        if (errorCode)
            info.setError(ZebError(errorCode, "the pattern has no input", "PatternOp.cpp", 7));
        return valid;
    }
    // Memory is addressed relative to the buffer's corner, but the value comes from the image
    // position. For a rect starting at x = 128, local pixel 0 receives the value of image pixel
    // 128. The buffer must already have memory, and an organisation other than the simple kind
    // throws std::bad_cast.
    void process(const ZebRectBufferPtr& buffer, int32_t) override {
        ++processCalls;
        const auto& org = dynamic_cast<const ZebSimpleDataOrg&>(*buffer->dataOrg());
        const ZebPixelRect& r = buffer->rect();
        unsigned char* first = buffer->data();
        for (int32_t y = 0; y < r.height; ++y)
            for (int32_t x = 0; x < r.width; ++x)
                for (int32_t b = 0; b < org.numBands(); ++b)
                    first[org.byteOffset(x, y, b)] = pixelValue(r.x + x, r.y + y, b);
    }
    // The flag can only refuse; when it is true, the base class check still decides.
    bool acceptsBuffer(const ZebRectBufferPtr& buffer, int32_t resolution) override {
        return acceptBuffers && ZebImageOp::acceptsBuffer(buffer, resolution);
    }

    // Counted atomically: several threads may compute tiles of one op.
    std::atomic<int> processCalls{0};
    bool acceptBuffers = true;
    bool valid = true;
    int32_t errorCode = 0;

private:
    int32_t m_width, m_height;
    ZebDataOrgPtr m_org;
};

// Makes tiles with the image's resolution, computes through its own op.
class FakeContainer : public ZebContainerBase {
public:
    // The new tile takes its size from the image's own tile id and only the column and row from
    // the caller. It is put into the image before it is returned, and its pixels are not computed
    // yet.
    ZebTile* createTile(Zeb2DImage* image, int32_t column, int32_t row) override {
        ++createdTiles;
        const ZebTileId* id = image->getTileId();
        auto* tile = new ZebTile(image->dataOrg(), ZebTileId(column, row, id->width, id->height));
        image->insertTile(tile);
        return tile;
    }
    // Installs whatever the test placed in opToInstall, which is a null pointer unless set.
    void createOp(Zeb2DImage* image) override {
        ++createOpCalls;
        image->setOp(opToInstall);
    }
    // The tile is marked as computed only after its pixels are written, so the mark never precedes
    // the data.
    void computeTile(const ZebTilePtr& tile) override {
        ++computeTileCalls;
        transformOp->process(ZebRectBufferPtr(tile), 0);
        tile->setComputed(true);
    }
    // Writes straight into the caller's buffer without making or marking a tile, which lets a test
    // tell the two paths apart by their counters.
    void genRect(Zeb2DImage*, const ZebRectBufferPtr& buffer) override {
        ++genRectCalls;
        transformOp->process(buffer, 0);
    }
    void genTile(Zeb2DImage*, const ZebTilePtr&) override {}
    bool acceptsDataOrg(const ZebDataOrgPtr&) override { return acceptBuffers; }
    bool acceptsBuffer(const ZebRectBufferPtr&) override { return acceptBuffers; }
    void workDone(int32_t count) override { work += count; }
    ZebConnectionPoint* owner() const override { return nullptr; }

    int createdTiles = 0, createOpCalls = 0, computeTileCalls = 0, genRectCalls = 0, work = 0;
    // Answers both acceptsDataOrg() and acceptsBuffer() of the container.
    bool acceptBuffers = true;
    ZebImageOpPtr opToInstall;
    // Must be set before computeTile() or genRect() is called. It has the concrete type so that
    // tests can read its processCalls.
    VxcSmartPtr<PatternOp> transformOp;
};

inline ZebDataOrgPtr simpleOrg(int32_t w, int32_t h, int32_t bands = 1,
                               ZebLayout layout = ZebLayout::PIXEL_INTERLEAVED) {
    return ZebDataOrgPtr(new ZebSimpleDataOrg(w, h, ZebDataType::UCHAR, bands, layout));
}

// Whether every pixel of `buffer` inside `area` holds the pattern.
inline bool holdsPattern(const ZebRectBufferPtr& buffer, const ZebPixelRect& area) {
    // The area is in image coordinates and is not clipped, so it must lie within the buffer's
    // rect. An empty area gives true.
    const auto& org = dynamic_cast<const ZebSimpleDataOrg&>(*buffer->dataOrg());
    const ZebPixelRect& r = buffer->rect();
    for (int32_t y = area.y; y < area.y + area.height; ++y)
        for (int32_t x = area.x; x < area.x + area.width; ++x)
            for (int32_t b = 0; b < org.numBands(); ++b)
                if (buffer->data()[org.byteOffset(x - r.x, y - r.y, b)] != pixelValue(x, y, b))
                    return false;
    return true;
}
