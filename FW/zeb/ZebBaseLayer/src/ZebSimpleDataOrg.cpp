/*
 * Turns a tile size, element type, band count and layout into byte steps and band offsets, from
 * which the byte size and the band difference table are derived. The main constructor works in 64
 * bits and refuses what does not fit before narrowing to the 32-bit fields. Subsets keep the
 * source's steps and pick among its offsets, whereas the simpleWith... methods either return this
 * same object or lay out a new one from scratch. Comparisons and regularity tests read the
 * resulting numbers.
 */
#include "ZebSimpleDataOrg.h"

#include "ZebError.h"

#include <cstdio>
#include <limits>
#include <ostream>
#include <string>

namespace {

constexpr int64_t kMax32 = std::numeric_limits<int32_t>::max();
constexpr int64_t kMin32 = std::numeric_limits<int32_t>::min();

bool fits32(int64_t v) {
    return v >= kMin32 && v <= kMax32;
}

// a * b, or false when the product leaves 64 bits (the extreme tile sizes and
// band counts of a hostile caller would otherwise overflow even there).
bool multiply(int64_t a, int64_t b, int64_t& product) {
    // The builtin returns true on overflow, hence the negation. After a false result the product
    // is a wrapped value and must not be used.
    return !__builtin_mul_overflow(a, b, &product);
}

// Steps, offsets and sizes are computed in 64 bits and refused when they do
// not fit the 32-bit fields, so that no tile ever wraps into an undersized
// allocation.
[[noreturn]] void throwTooLarge(int32_t width, int32_t height, int32_t bands, int32_t size) {
    char text[200];
    snprintf(text, sizeof text,
             "ZebSimpleDataOrg of %d x %d pixels with %d bands of %d bytes does not fit in 32-bit "
             "byte offsets",
             width, height, bands, size);
    throw ZebError(10, text, "ZebSimpleDataOrg.cpp", __LINE__);
}

} // namespace

ZebSimpleDataOrg::ZebSimpleDataOrg(int32_t tileWidth, int32_t tileHeight, ZebDataType type,
                                   int32_t bands, ZebLayout layout)
    : ZebDataOrg(tileWidth, tileHeight, type, bands), m_layout(layout) {
    // The unsigned cast turns a negative value into a huge one, so a single comparison refuses
    // both ends of the range.
    if (static_cast<uint32_t>(layout.value()) > 3) {
        throw ZebError(
            9, "This ZebSimpleDataOrg constructor is called with an unknown ZebLayout option",
            "ZebSimpleDataOrg.cpp", 90);
    }
    // Every organisation reads band 0's element type.
    if (bands < 1) {
        throw ZebError(9, "This ZebSimpleDataOrg constructor is called with fewer than one band",
                       "ZebSimpleDataOrg.cpp", __LINE__);
    }
    // Widened first, so that a product of two of these cannot overflow 64 bits; products of three
    // go through multiply.
    const int64_t s = type.size();
    const int64_t n = bands;
    const int64_t w = tileWidth;
    const int64_t h = tileHeight;
    int64_t pixel = 0;
    int64_t line = 0;
    int64_t bandStep = 0;
    int64_t lastBand = 0;
    bool fits = true;
    // For 128 x 128 pixels of 3 one-byte bands, the pixel step, line step and band offsets are 1,
    // 384 and 0, 128, 256 when line interleaved; 1, 128 and 0, 16384, 32768 when band sequential;
    // 3, 384 and 0, 1, 2 when pixel interleaved.
    switch (layout.value()) {
    case 1: // line interleaved
        pixel = s;
        fits = multiply(s * n, w, line);
        bandStep = s * w;
        break;
    case 2: // band sequential
        pixel = s;
        line = s * w;
        fits = multiply(s * w, h, bandStep);
        break;
    default: // pixel interleaved, and custom laid out alike
        pixel = s * n;
        fits = multiply(s * n, w, line);
        bandStep = s;
        break;
    }
    // The offsets are multiples of one band step, so if the last fits in 32 bits those before it
    // do too, and the narrowing below loses nothing. With one band this is 0 whatever the band
    // step, and computeByteSize has to catch an oversized tile: 65536 x 65536 one-byte pixels come
    // to 4294967296 bytes and are refused there.
    fits = fits && multiply(bandStep, n > 0 ? n - 1 : 0, lastBand);
    if (!fits || !fits32(pixel) || !fits32(line) || !fits32(lastBand))
        throwTooLarge(tileWidth, tileHeight, bands, type.size());
    m_pixelStep = static_cast<int32_t>(pixel);
    m_lineStep = static_cast<int32_t>(line);
    m_bandOffsets.reserve(static_cast<size_t>(n > 0 ? n : 0));
    for (int64_t b = 0; b < n; ++b)
        m_bandOffsets.push_back(static_cast<int32_t>(b * bandStep));
    // Both calls read the finished steps and offsets, so they must come last.
    computeByteSize();
    buildDifferences();
}

ZebSimpleDataOrg::ZebSimpleDataOrg(const ZebSimpleDataOrg& other)
    : ZebDataOrg(other), m_layout(other.m_layout), m_pixelStep(other.m_pixelStep),
      m_lineStep(other.m_lineStep), m_bandOffsets(other.m_bandOffsets) {
    computeByteSize();
    buildDifferences();
}

ZebSimpleDataOrg::ZebSimpleDataOrg(const ZebSimpleDataOrg& source, int32_t count,
                                   const int32_t* bands)
    : ZebDataOrg(source, count, bands), m_layout(ZebLayout::CUSTOM),
      m_pixelStep(source.m_pixelStep), m_lineStep(source.m_lineStep),
      m_byteSize(source.m_byteSize) {
    // The offsets follow the order of `bands`: {2, 0} on a pixel interleaved one-byte source gives
    // 2, 0. They may therefore fall or be uneven, which is why callers test bandsEvenlySpaced. The
    // indices go to bandOffset unchecked and must lie within the source's bands.
    m_bandOffsets.reserve(static_cast<size_t>(count > 0 ? count : 0));
    for (int32_t i = 0; i < count; ++i)
        m_bandOffsets.push_back(source.bandOffset(bands[i]));
    buildDifferences();
}

ZebSimpleDataOrg::~ZebSimpleDataOrg() = default;

// Finds the distance from the tile's start to the end of its furthest element: largest band
// offset, one element, then the steps to the last line and last pixel. For 128 x 128 pixel
// interleaved with 3 one-byte bands that is 2 + 1 + 384 * 127 + 3 * 127 = 49152. Only band 0's
// element size is used.
void ZebSimpleDataOrg::computeByteSize() {
    uint32_t largest = 0;
    for (int32_t offset : m_bandOffsets) {
        // Compared as unsigned, a negative offset counts as a very large one: -1 becomes
        // 4294967295, beyond the 32-bit limit tested below.
        if (static_cast<uint32_t>(offset) > largest)
            largest = static_cast<uint32_t>(offset);
    }
    int64_t size = int64_t{largest} + bandType(0).size();
    int64_t lines = 0;
    int64_t pixels = 0;
    if (m_lineStep > 0)
        lines = int64_t{m_lineStep} * (int64_t{tileHeight()} - 1);
    if (m_pixelStep > 0)
        pixels = int64_t{m_pixelStep} * (int64_t{tileWidth()} - 1);
    if (__builtin_add_overflow(size, lines, &size) || __builtin_add_overflow(size, pixels, &size) ||
        !fits32(size))
        throwTooLarge(tileWidth(), tileHeight(), numBands(), bandType(0).size());
    m_byteSize = static_cast<int32_t>(size);
}

// Row i holds the moves from band i to each band; offsets 0, 1, 2 give row 1 as -1, 0, 1.
// ZebBandCursor keeps a plain pointer into this table, so it must not be reallocated while cursors
// exist.
void ZebSimpleDataOrg::buildDifferences() {
    const size_t n = m_bandOffsets.size();
    m_differences.assign(n * n, 0);
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j < n; ++j)
            m_differences[i * n + j] = m_bandOffsets[j] - m_bandOffsets[i];
    }
}

ZebDataOrg* ZebSimpleDataOrg::clone() const {
    return new ZebSimpleDataOrg(*this);
}

ZebDataType ZebSimpleDataOrg::dataType() const {
    return bandType(0);
}

ZebDataType ZebSimpleDataOrg::elementType() const {
    // The qualified name bypasses virtual dispatch, so a derived class that overrides dataType
    // does not change this result.
    return ZebSimpleDataOrg::dataType();
}

// Compares the geometry itself and not the layout value, so a custom subset matches a regular
// organisation whose steps and offsets are equal. With sameSizeOk, different element types pass if
// their sizes agree.
bool ZebSimpleDataOrg::isCompatible(const ZebDataOrg& other, bool sameSizeOk) const {
    const auto* simple = dynamic_cast<const ZebSimpleDataOrg*>(&other);
    if (!simple)
        return false;
    const ZebDataType mine = bandType(0);
    const ZebDataType theirs = simple->bandType(0);
    if (!(mine == theirs) && !(sameSizeOk && mine.size() == theirs.size()))
        return false;
    if (tileWidth() != simple->tileWidth() || tileHeight() != simple->tileHeight() ||
        numBands() != simple->numBands() || m_pixelStep != simple->m_pixelStep ||
        m_lineStep != simple->m_lineStep)
        return false;
    return m_bandOffsets == simple->m_bandOffsets;
}

bool ZebSimpleDataOrg::matchesBandsAndType(const ZebDataOrg& other) const {
    return numBands() == other.numBands() && bandType(0) == other.bandType(0);
}

// Each bit of relaxFlags lifts one requirement. Since a layout cannot be both pixel interleaved
// and band sequential, at least one of 0x20 and 0x40 must be set for a true result; line
// interleaved and custom need both.
bool ZebSimpleDataOrg::isRegularLayout(int32_t relaxFlags) const {
    const int32_t n = numBands();
    const int32_t d = n >= 2 ? m_bandOffsets[1] - m_bandOffsets[0] : 0;
    bool even = true;
    for (int32_t i = 0; i < n; ++i) {
        if (int64_t{m_bandOffsets[static_cast<size_t>(i)]} !=
            int64_t{m_bandOffsets[0]} + int64_t{i} * d)
            even = false;
    }
    if (m_layout != ZebLayout::PIXEL_INTERLEAVED && !(relaxFlags & 0x20))
        return false;
    if (m_layout != ZebLayout::BAND_SEQUENTIAL && !(relaxFlags & 0x40))
        return false;
    // Requires lines without gaps or other bands between them: 3 * 128 == 384 passes for pixel
    // interleaved, while line interleaved with 3 bands has 1 * 128 against 384.
    if (int64_t{m_pixelStep} * tileWidth() != m_lineStep && !(relaxFlags & 0x01))
        return false;
    if (!even && !(relaxFlags & 0x08))
        return false;
    // Also fails for uneven bands, so those need 0x02 as well as 0x08. A single band has d = 0 and
    // needs 0x02 too.
    if (!(d > 0 && even) && !(relaxFlags & 0x02))
        return false;
    return true;
}

// Falling offsets count as even: 2, 1, 0 has a constant difference of -1, while 0, 2, 1 fails. Up
// to two bands cannot be uneven.
bool ZebSimpleDataOrg::bandsEvenlySpaced() const {
    const size_t n = m_bandOffsets.size();
    if (n <= 2)
        return true;
    const int64_t d = int64_t{m_bandOffsets[1]} - m_bandOffsets[0];
    for (size_t i = 2; i < n; ++i) {
        if (int64_t{m_bandOffsets[i]} - m_bandOffsets[i - 1] != d)
            return false;
    }
    return true;
}

ZebDataOrg* ZebSimpleDataOrg::subset(int32_t count, const int32_t* bands) const {
    return new ZebSimpleDataOrg(*this, count, bands);
}

// Coordinates count from the tile's first pixel; the origin is not subtracted, and neither they
// nor the band are checked. In the 3-band pixel interleaved example, pixel (2, 1) of band 1 lies
// at 6 + 1 + 384 = 391.
int32_t ZebSimpleDataOrg::byteOffset(int32_t x, int32_t y, int32_t band) const {
    return static_cast<int32_t>(int64_t{x} * m_pixelStep +
                                m_bandOffsets[static_cast<size_t>(band)] + int64_t{y} * m_lineStep);
}

// Leaves the band offset out, so the result is relative to a band's first element.
int32_t ZebSimpleDataOrg::byteOffset(int32_t x, int32_t y) const {
    return static_cast<int32_t>(int64_t{x} * m_pixelStep + int64_t{y} * m_lineStep);
}

std::ostream& ZebSimpleDataOrg::print(std::ostream& out) const {
    out << "SimpleDataOrg[" << tileWidth() << "x" << tileHeight() << "(" << originX() << ","
        << originY() << ")";
    if (isUniform()) {
        out << bandType(0).name() << ",";
    } else {
        for (int32_t b = 0; b < numBands(); ++b)
            out << bandType(b).name() << ",";
    }
    out << "p=" << m_pixelStep << ",l=" << m_lineStep << "," << m_layout.value() << ":";
    for (int32_t offset : m_bandOffsets)
        out << static_cast<uint32_t>(offset) << ",";
    out << "]";
    return out;
}

// Goes through the regular constructor, so it can raise the same errors 9 and 10, and a custom
// layout comes out with pixel interleaved steps and offsets.
ZebSimpleDataOrgPtr ZebSimpleDataOrg::remade(int32_t width, int32_t height, ZebDataType type,
                                             int32_t bands, ZebLayout layout) const {
    ZebSimpleDataOrgPtr made(new ZebSimpleDataOrg(width, height, type, bands, layout));
    made->setOrigin(originX(), originY());
    return made;
}

// The unchanged case hands out this very object, so it must itself be held by counted pointers:
// for one on the stack, the last release would try to delete it. The cast is needed because the
// pointer type is not const, and changes made through the result affect this organisation.
ZebSimpleDataOrgPtr ZebSimpleDataOrg::simpleWithBands(int32_t bands) const {
    if (bands == numBands())
        return ZebSimpleDataOrgPtr(const_cast<ZebSimpleDataOrg*>(this));
    return remade(tileWidth(), tileHeight(), bandType(0), bands, m_layout);
}

ZebSimpleDataOrgPtr ZebSimpleDataOrg::simpleWithTileSize(int32_t width, int32_t height) const {
    if (width == tileWidth() && height == tileHeight())
        return ZebSimpleDataOrgPtr(const_cast<ZebSimpleDataOrg*>(this));
    return remade(width, height, bandType(0), numBands(), m_layout);
}

ZebSimpleDataOrgPtr ZebSimpleDataOrg::simpleWithDataType(ZebDataType type) const {
    if (type == bandType(0))
        return ZebSimpleDataOrgPtr(const_cast<ZebSimpleDataOrg*>(this));
    return remade(tileWidth(), tileHeight(), type, numBands(), m_layout);
}

// Asking a custom organisation for CUSTOM returns it with its own offsets; asking another one for
// CUSTOM gives pixel interleaved geometry under that layout value.
ZebSimpleDataOrgPtr ZebSimpleDataOrg::simpleWithLayout(ZebLayout layout) const {
    if (layout == m_layout)
        return ZebSimpleDataOrgPtr(const_cast<ZebSimpleDataOrg*>(this));
    return remade(tileWidth(), tileHeight(), bandType(0), numBands(), layout);
}

// The with... forms call the virtual simpleWith... ones and only convert the pointer, so
// overriding the latter changes both.
ZebDataOrgPtr ZebSimpleDataOrg::withBands(int32_t bands) const {
    return ZebDataOrgPtr(simpleWithBands(bands));
}

ZebDataOrgPtr ZebSimpleDataOrg::withTileSize(int32_t width, int32_t height) const {
    return ZebDataOrgPtr(simpleWithTileSize(width, height));
}

ZebDataOrgPtr ZebSimpleDataOrg::withDataType(ZebDataType type) const {
    return ZebDataOrgPtr(simpleWithDataType(type));
}

ZebDataOrgPtr ZebSimpleDataOrg::withLayout(ZebLayout layout) const {
    return ZebDataOrgPtr(simpleWithLayout(layout));
}
