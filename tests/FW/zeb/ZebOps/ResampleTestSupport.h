// Test doubles and helpers for the resampling ops: an input image served by
// a small op over a caller's buffer, deterministic pixel data, and the run of
// an op over an output image whole or tile by tile.
#pragma once

#include "ResampleReference.h"

#include "Zeb2DImage.h"
#include "ZebBaseLayerSettings.h"
#include "ZebDataType.h"
#include "ZebOp.h"
#include "ZebRectBuffer.h"
#include "ZebSimpleDataOrg.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

// Serves the pixels of a caller's pixel-interleaved buffer, in tiles of the
// chosen size and layout, by copying them into whatever it is asked for.
template <class T> class CallerBufferOp : public ZebImageOp {
public:
    // The tile grid starts at (originX, originY).
    CallerBufferOp(RefImage<T>& pixels, ZebLayout layout, int32_t tileWidth, int32_t tileHeight,
                   int32_t originX = 0, int32_t originY = 0)
        : m_width(pixels.width), m_height(pixels.height),
          m_org(new ZebSimpleDataOrg(tileWidth, tileHeight, ZebDataType::of<T>(), pixels.bands,
                                     layout)),
          m_caller(new ZebRectBuffer(pixels.width, pixels.height, pixels.bands,
                                     ZebLayout::PIXEL_INTERLEAVED, ZebDataType::of<T>(),
                                     pixels.pixels.data(), false)) {
        m_org->setOrigin(originX, originY);
    }

    bool outputInfo(ZebOpInfo& info, int32_t) override {
        info.setWidth(m_width);
        info.setHeight(m_height);
        info.setDataOrg(m_org);
        return true;
    }
    void process(const ZebRectBufferPtr& buffer, int32_t) override {
        ++processCalls;
        buffer->copyFrom(*m_caller, buffer->rect());
    }

    int processCalls = 0;

private:
    int32_t m_width, m_height;
    ZebDataOrgPtr m_org;
    ZebRectBufferPtr m_caller;
};

// The input image of an op: a tiled image over the caller's pixels.
template <class T>
Zeb2DImagePtr callerImage(RefImage<T>& pixels, ZebLayout layout = ZebLayout::PIXEL_INTERLEAVED,
                          int32_t tileWidth = 0, int32_t tileHeight = 0) {
    ZebImageOpPtr source(new CallerBufferOp<T>(pixels, layout, tileWidth ? tileWidth : pixels.width,
                                               tileHeight ? tileHeight : pixels.height));
    return Zeb2DImagePtr(
        new Zeb2DImage(ZebTileId(0, 0, pixels.width, pixels.height), source, nullptr));
}

// A single-band image of one row of `values`.
template <class T> RefImage<T> rowImage(const std::vector<T>& values) {
    RefImage<T> row(static_cast<int32_t>(values.size()), 1, 1);
    row.pixels = values;
    return row;
}

// Values spread over the whole range of T (floats with fractions), fixed by
// the seed.
template <class T> RefImage<T> randomImage(int32_t w, int32_t h, int32_t bands, uint32_t seed) {
    RefImage<T> image(w, h, bands);
    std::mt19937 random(seed);
    for (T& v : image.pixels) {
        if constexpr (std::is_floating_point_v<T>)
            v = static_cast<T>(std::uniform_int_distribution<int32_t>(-64000, 64000)(random)) /
                64.0f;
        else
            v = static_cast<T>(std::uniform_int_distribution<int32_t>(
                std::numeric_limits<T>::min(), std::numeric_limits<T>::max())(random));
    }
    return image;
}

// Lets the tests use tiles smaller than the layer's minimum, so that input
// fills and output rectangles cross tile borders.
class SmallTiles : public testing::Test {
protected:
    void SetUp() override {
        m_minWidth = ZebBaseLayerSettings::minTileWidth;
        m_minHeight = ZebBaseLayerSettings::minTileHeight;
        ZebBaseLayerSettings::minTileWidth = 1;
        ZebBaseLayerSettings::minTileHeight = 1;
    }
    void TearDown() override {
        ZebBaseLayerSettings::minTileWidth = m_minWidth;
        ZebBaseLayerSettings::minTileHeight = m_minHeight;
    }

private:
    int32_t m_minWidth = 0;
    int32_t m_minHeight = 0;
};

// Output tiles of tileWidth x tileHeight (0: the whole output) covering the
// output image; the last column and row reach beyond it unless the size
// divides.
struct Tiling {
    const char* name;
    int32_t tileWidth;
    int32_t tileHeight;
};

inline constexpr Tiling kTilings[] = {
    {"whole", 0, 0}, {"1x1", 1, 1}, {"3x2", 3, 2}, {"larger than the image", 70, 20}};

// Runs `op` over every output tile, each a fresh buffer of `layout` filled
// with a sentinel, and checks that the pixels inside the output image equal
// `expected` and that those beyond it keep the sentinel.
template <class T>
void expectOutput(ZebImageOp& op, const RefImage<T>& expected, const Tiling& tiling,
                  ZebLayout layout) {
    const int32_t tw = tiling.tileWidth ? tiling.tileWidth : expected.width;
    const int32_t th = tiling.tileHeight ? tiling.tileHeight : expected.height;
    const T sentinel = static_cast<T>(77);
    int mismatches = 0;
    for (int32_t ty = 0; ty < expected.height; ty += th) {
        for (int32_t tx = 0; tx < expected.width; tx += tw) {
            const ZebPixelRect rect(tx, ty, tw, th);
            ZebRectBufferPtr out(
                new ZebRectBuffer(rect, expected.bands, layout, ZebDataType::of<T>()));
            const auto& org = static_cast<const ZebSimpleDataOrg&>(*out->dataOrg());
            for (int32_t y = 0; y < th; ++y)
                for (int32_t x = 0; x < tw; ++x)
                    for (int32_t b = 0; b < expected.bands; ++b)
                        std::memcpy(out->data() + org.byteOffset(x, y, b), &sentinel, sizeof(T));
            op.process(out, 0);
            for (int32_t y = 0; y < th; ++y) {
                for (int32_t x = 0; x < tw; ++x) {
                    const bool inside = tx + x < expected.width && ty + y < expected.height;
                    for (int32_t b = 0; b < expected.bands; ++b) {
                        T got;
                        std::memcpy(&got, out->data() + org.byteOffset(x, y, b), sizeof(T));
                        const T want = inside ? expected(tx + x, ty + y, b) : sentinel;
                        if (std::memcmp(&got, &want, sizeof(T)) != 0 && ++mismatches <= 5)
                            ADD_FAILURE() << "pixel (" << tx + x << "," << ty + y << ") band " << b
                                          << (inside ? "" : " beyond the output") << ": got "
                                          << +got << ", want " << +want;
                    }
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// The sizes every op is checked over: in -> out, bands, the input's layout
// and tile size.
struct SizeCase {
    const char* name;
    int32_t inWidth, inHeight, outWidth, outHeight, bands;
    ZebLayout layout;
    int32_t tileWidth, tileHeight; // of the input; 0 = one tile
};

inline const SizeCase kSizeCases[] = {
    {"1x1 to 4x4", 1, 1, 4, 4, 1, ZebLayout::PIXEL_INTERLEAVED, 0, 0},
    {"2 to 4 columns", 2, 1, 4, 1, 3, ZebLayout::PIXEL_INTERLEAVED, 0, 0},
    {"4 to 2 columns", 4, 3, 2, 3, 1, ZebLayout::LINE_INTERLEAVED, 0, 0},
    {"3x3 to 2x2", 3, 3, 2, 2, 3, ZebLayout::BAND_SEQUENTIAL, 2, 2},
    {"4x4 to 3x3", 4, 4, 3, 3, 1, ZebLayout::PIXEL_INTERLEAVED, 3, 1},
    {"7x5 to 3x11", 7, 5, 3, 11, 3, ZebLayout::PIXEL_INTERLEAVED, 2, 3},
    {"13x17 to 64x9", 13, 17, 64, 9, 1, ZebLayout::LINE_INTERLEAVED, 5, 4},
    {"1x6 to 1x3", 1, 6, 1, 3, 1, ZebLayout::PIXEL_INTERLEAVED, 0, 0},
    {"1x5 to 4x9", 1, 5, 4, 9, 3, ZebLayout::BAND_SEQUENTIAL, 0, 2},
    {"9x2 to 4x2, reduced by 2", 9, 2, 4, 2, 3, ZebLayout::PIXEL_INTERLEAVED, 4, 1},
    {"19x9 to 4x2, reduced by 4", 19, 9, 4, 2, 1, ZebLayout::PIXEL_INTERLEAVED, 6, 4},
    // Every position a whole pixel: the last tap of a row lies one past the
    // fetched region and is read at weight 0.
    {"15x3 to 5x3, reduced by 3 onto whole pixels", 15, 3, 5, 3, 3, ZebLayout::LINE_INTERLEAVED, 4,
     2},
    {"20x4 to 4x2, reduced by 5 onto whole pixels", 20, 4, 4, 2, 3, ZebLayout::PIXEL_INTERLEAVED, 0,
     0},
    {"equal sizes", 5, 4, 5, 4, 3, ZebLayout::PIXEL_INTERLEAVED, 2, 3},
};

inline std::string caseName(const SizeCase& c, int32_t type, const Tiling& t) {
    static const char* const types[] = {"NEAREST", "BILINEAR", "BICUBIC"};
    return std::string(c.name) + ", " + types[type] + ", tiles " + t.name;
}

// Runs an op over every size case, resampling type (0 NEAREST, 1 BILINEAR,
// 2 BICUBIC) and output tiling, and checks it against `expected(in, c, type)`.
// `makeOp(input, c, type)` makes a fresh op each time: lazy tables are built
// by the first rectangle, whatever it is. Each case takes the next `seed` for
// its random input; `trace` is added to every case's name.
template <class T, class Expected, class MakeOp>
void expectEverySizeCase(uint32_t& seed, const std::string& trace, Expected expected,
                         MakeOp makeOp) {
    for (const SizeCase& c : kSizeCases) {
        RefImage<T> in = randomImage<T>(c.inWidth, c.inHeight, c.bands, seed++);
        for (int32_t type = 0; type < 3; ++type) {
            const RefImage<T> want = expected(in, c, type);
            for (const Tiling& tiling : kTilings) {
                SCOPED_TRACE(caseName(c, type, tiling) + trace);
                ZebImageOpPtr op =
                    makeOp(callerImage(in, c.layout, c.tileWidth, c.tileHeight), c, type);
                ZebOpInfo info;
                ASSERT_TRUE(op->getOutputInfo(info, 0)) << info.status().getText();
                expectOutput(*op, want, tiling, c.layout);
            }
        }
    }
}
