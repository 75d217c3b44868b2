// The regular data organisation: constant pixel and line steps and a fixed
// byte offset per band, laid out by a ZebLayout.
#pragma once

#include "ZebDataOrg.h"

#include <vector>

// Steps and offsets in bytes, computed once at construction (the copier and
// the resampling loops read them in their inner loops).
//
//   ZebSimpleDataOrg org(128, 128, ZebDataType::UCHAR, 3, ZebLayout::PIXEL_INTERLEAVED);
//   org.pixelStep() == 3, org.lineStep() == 384, org.byteSize() == 49152
class ZebSimpleDataOrg : public ZebDataOrg {
public:
    // Throws ZebError 9 for a layout outside 0 to 3, and ZebError 10 when a
    // step, an offset or the byte size does not fit in 32 bits.
    ZebSimpleDataOrg(int32_t tileWidth, int32_t tileHeight, ZebDataType type, int32_t bands,
                     ZebLayout layout);
    ZebSimpleDataOrg(const ZebSimpleDataOrg& other);
    // Bands `bands[0..count-1]` of `source`: layout CUSTOM, the source's
    // steps and byte size, the chosen bands' offsets and types.
    ZebSimpleDataOrg(const ZebSimpleDataOrg& source, int32_t count, const int32_t* bands);
    ~ZebSimpleDataOrg() override;

    ZebDataOrg* clone() const override;
    int32_t byteSize() const override { return m_byteSize; }
    ZebDataType dataType() const override;
    bool isCompatible(const ZebDataOrg& other, bool sameSizeOk) const override;
    bool isRegularLayout(int32_t relaxFlags) const override;
    bool matchesBandsAndType(const ZebDataOrg& other) const override;
    bool bandsEvenlySpaced() const override;
    ZebDataOrg* subset(int32_t count, const int32_t* bands) const override;
    int32_t byteOffset(int32_t x, int32_t y, int32_t band) const override;
    int32_t byteOffset(int32_t x, int32_t y) const override;
    std::ostream& print(std::ostream& out) const override;
    ZebDataOrgPtr withBands(int32_t bands) const override;
    ZebDataOrgPtr withTileSize(int32_t width, int32_t height) const override;
    ZebDataOrgPtr withDataType(ZebDataType type) const override;

    virtual ZebDataType elementType() const;
    virtual ZebDataOrgPtr withLayout(ZebLayout layout) const;
    // This organisation (one more reference) when the value is unchanged,
    // else a new regular one with the same origin; band offsets of a custom
    // organisation are not carried over.
    virtual ZebSimpleDataOrgPtr simpleWithBands(int32_t bands) const;
    virtual ZebSimpleDataOrgPtr simpleWithTileSize(int32_t width, int32_t height) const;
    virtual ZebSimpleDataOrgPtr simpleWithDataType(ZebDataType type) const;
    virtual ZebSimpleDataOrgPtr simpleWithLayout(ZebLayout layout) const;

    ZebLayout layout() const { return m_layout; }
    int32_t pixelStep() const { return m_pixelStep; }
    int32_t lineStep() const { return m_lineStep; }
    int32_t bandOffset(int32_t band) const { return m_bandOffsets[static_cast<size_t>(band)]; }
    const int32_t* bandOffsets() const { return m_bandOffsets.data(); }
    // numBands() x numBands(), row by row: entry (i, j) = offset j - offset i.
    const int32_t* bandOffsetDifferences() const { return m_differences.data(); }

private:
    void computeByteSize();
    void buildDifferences();
    ZebSimpleDataOrgPtr remade(int32_t width, int32_t height, ZebDataType type, int32_t bands,
                               ZebLayout layout) const;

    ZebLayout m_layout;
    int32_t m_pixelStep = 0;
    int32_t m_lineStep = 0;
    int32_t m_byteSize = 0;
    std::vector<int32_t> m_bandOffsets;
    std::vector<int32_t> m_differences;
};
