// ZebRectBuffer::copyFrom: same-type block moves where the memory allows
// them, the general loop engine everywhere else.
#include "ZebRectBufferCopier.h"

#include "ZebCopyShuffle.h"
#include "ZebError.h"
#include "ZebRectBuffer.h"
#include "ZebSimpleDataOrg.h"

#include "VxcError.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

// Arranges the three axes for nested loops, x innermost, and works out the byte jumps between
// runs. Axes of count 1 move outwards, and when that leaves two real axes the one with the smaller
// key goes inside. The axes are swapped in place, so after the call x need not be the pixel axis.
// An inner run of 300 one-byte steps under a line step of 1024 gives a skip of 1024 - 300 = 724.
CopyLoopShape classifyLoops(CopyAxis& x, CopyAxis& y, CopyAxis& z, CopySkips& skips) {
    if (z.count == 1) {
        if (y.count != 1 && (x.count == 1 || x.key > y.key))
            std::swap(x, y);
    } else if (x.count == 1) {
        std::swap(x, z);
        if (y.count != 1 && x.key > y.key)
            std::swap(x, y);
    } else if (y.count == 1) {
        std::swap(y, z);
        if (x.key > y.key)
            std::swap(x, y);
    } else {
        if (x.key > y.key) {
            if (y.key > z.key)
                std::swap(x, z);
            else
                std::swap(x, y);
        }
        if (y.key > z.key)
            std::swap(y, z);
    }
    // In 64 bits, then kept as the 32-bit skips; every skip of a region that
    // lies inside 32-bit buffers fits.
    skips.sourceInner =
        static_cast<int32_t>(int64_t{y.sourceStep} - int64_t{x.count} * x.sourceStep);
    // A skip is what remains to be added after a full run has already moved the pointer; 0 means
    // the next run begins exactly where the last one ended.
    skips.sourceOuter =
        static_cast<int32_t>(int64_t{z.sourceStep} - int64_t{y.count} * y.sourceStep);
    skips.destInner = static_cast<int32_t>(int64_t{y.destStep} - int64_t{x.count} * x.destStep);
    skips.destOuter = static_cast<int32_t>(int64_t{z.destStep} - int64_t{y.count} * y.destStep);
    // A single run has nothing to jump between, so the shape is 0 even if the computed skips are
    // not.
    if (z.count == 1 && y.count == 1)
        return 0;
    // Each bit marks a skip that is not zero: 1 source inner, 2 source outer, 4 destination inner,
    // 8 destination outer. Copying lines of step 1024 into packed lines of 300 bytes gives shape
    // 1.
    CopyLoopShape shape = 0;
    if (skips.sourceInner != 0)
        shape |= 1;
    if (skips.destInner != 0)
        shape |= 4;
    // With one outer pass the outer skips are never taken, so their bits stay clear whatever their
    // values.
    if (z.count == 1)
        return shape;
    if (skips.sourceOuter != 0)
        shape |= 2;
    if (skips.destOuter != 0)
        shape |= 8;
    return shape;
}

namespace {

constexpr const char* kCopierFile = "ZebRectBufferCopier.cpp";
// Passed as the line of each refusal, so they all report the same place.
constexpr int32_t kRefusalLine = 1016;

[[noreturn]] void refuse(const std::string& message) {
    throw ZebError(13, message, kCopierFile, kRefusalLine);
}

// Destination signedness never matters (the same bits are stored), so each
// destination width has one instance.
template <class S>
void copyFromSource(int32_t destKind, unsigned char* dest, const unsigned char* source,
                    CopyAxis& pixels, CopyAxis& lines, CopyAxis& bands) {
    // Kinds 0 and 6 are 8 bits wide, 1 and 5 are 16, 2 and 7 are 32. The source type S keeps its
    // sign because the converted value depends on it: the byte 0xFF is 255 as uint8_t but -1 as
    // int8_t.
    switch (destKind) {
    case 0:
    case 6:
        copyLoop<S, uint8_t>(pixels, lines, bands, dest, source);
        return;
    case 1:
    case 5:
        copyLoop<S, uint16_t>(pixels, lines, bands, dest, source);
        return;
    case 2:
    case 7:
        copyLoop<S, uint32_t>(pixels, lines, bands, dest, source);
        return;
    case 3:
        copyLoop<S, float>(pixels, lines, bands, dest, source);
        return;
    case 4:
        copyLoop<S, double>(pixels, lines, bands, dest, source);
        return;
    default:
        return; // refused by the caller
    }
}

// A forward-safe block move; also correct when a buffer is copied onto
// itself or onto an overlapping view.
inline void blockMove(unsigned char* dest, const unsigned char* source, int64_t bytes) {
    // The test for a positive count comes before the cast, which would turn a negative count into
    // a huge one.
    if (bytes > 0 && dest != source)
        std::memmove(dest, source, static_cast<size_t>(bytes));
}

} // namespace

// Turns the run-time pixel types into a copyLoop instance. Both pointers must already stand on the
// first element to copy, and the types of band 0 are used for all bands passed in.
void copyTyped(const ZebSimpleDataOrg& destOrg, unsigned char* dest,
               const ZebSimpleDataOrg& sourceOrg, const unsigned char* source, CopyAxis& pixels,
               CopyAxis& lines, CopyAxis& bands) {
    const ZebDataType sourceType = sourceOrg.bandType(0);
    const ZebDataType destType = destOrg.bandType(0);
    // Equal types are moved as unsigned integers of the same width, so float and double bits
    // arrive unchanged and no conversion takes place.
    if (sourceType == destType) {
        switch (sourceType.size()) {
        case 1:
            copyLoop<uint8_t, uint8_t>(pixels, lines, bands, dest, source);
            return;
        case 2:
            copyLoop<uint16_t, uint16_t>(pixels, lines, bands, dest, source);
            return;
        case 4:
            copyLoop<uint32_t, uint32_t>(pixels, lines, bands, dest, source);
            return;
        case 8:
            copyLoop<uint64_t, uint64_t>(pixels, lines, bands, dest, source);
            return;
        default:
            refuse(
                "src and dest data orgs in copy had a precision type whose size is not supported");
        }
    }
    const int32_t sourceKind = sourceType.kind();
    const int32_t destKind = destType.kind();
    // The marker kinds are refused before the switches below, whose default branches would
    // otherwise take them for a real type or copy nothing.
    if (sourceKind == 8) {
        char text[200];
        snprintf(text, sizeof text,
                 "source data org in copy had a precision type which was not a recognized "
                 "ZebDataType: %d (destination type = %d)",
                 sourceKind, destKind);
        refuse(text);
    }
    if (sourceKind == 9)
        refuse("source data org in copy had precision type defined as ZebDataType::Error");
    if (destKind == 8)
        refuse("destination data org in copy had a precision type which was not a recognized "
               "ZebDataType");
    if (destKind == 9)
        refuse("destination data org in copy had precision type defined as ZebDataType::Error");
    switch (sourceKind) {
    case 0:
        copyFromSource<uint8_t>(destKind, dest, source, pixels, lines, bands);
        return;
    case 1:
        copyFromSource<int16_t>(destKind, dest, source, pixels, lines, bands);
        return;
    case 2:
        copyFromSource<int32_t>(destKind, dest, source, pixels, lines, bands);
        return;
    case 3:
        copyFromSource<float>(destKind, dest, source, pixels, lines, bands);
        return;
    case 4:
        copyFromSource<double>(destKind, dest, source, pixels, lines, bands);
        return;
    case 5:
        copyFromSource<uint16_t>(destKind, dest, source, pixels, lines, bands);
        return;
    case 6:
        copyFromSource<int8_t>(destKind, dest, source, pixels, lines, bands);
        return;
    // Kinds 0 to 6 are handled above and 8 and 9 are refused, which leaves 7, the unsigned 32-bit
    // type.
    default:
        copyFromSource<uint32_t>(destKind, dest, source, pixels, lines, bands);
        return;
    }
}

// The general path: describes the region as a pixel, a line and a band axis and hands them to
// copyTyped. Both pointers stand on band 0 of the region's first pixel. Only the bands both sides
// have are copied, so a fourth destination band keeps its content when the source has three.
void copyBands(const ZebSimpleDataOrg& destOrg, unsigned char* dest,
               const ZebSimpleDataOrg& sourceOrg, const unsigned char* source, int32_t width,
               int32_t height) {
    const int32_t n = std::min(destOrg.numBands(), sourceOrg.numBands());
    const int32_t* sourceRel = sourceOrg.bandOffsetDifferences();
    const int32_t* destRel = destOrg.bandOffsetDifferences();
    // Entry 1 is the distance from band 0 to band 1, which is the step for all bands when they are
    // evenly spaced. It is not read for a single band.
    const int32_t sourceBandStep = n > 1 ? sourceRel[1] : 0;
    const int32_t destBandStep = n > 1 ? destRel[1] : 0;
    // The key is the size of the source step without its sign, so a bottom-up line step of -600
    // ranks like 600.
    CopyAxis pixels{width, sourceOrg.pixelStep(), destOrg.pixelStep(),
                    std::abs(sourceOrg.pixelStep())};
    CopyAxis lines{height, sourceOrg.lineStep(), destOrg.lineStep(),
                   std::abs(sourceOrg.lineStep())};
    CopyAxis bands{n, sourceBandStep, destBandStep, std::abs(sourceBandStep)};
    if (n == 1 || (sourceOrg.bandsEvenlySpaced() && destOrg.bandsEvenlySpaced())) {
        // Bands packed inside the pixel on both sides (pixel step = bands x
        // band step, as in pixel-interleaved data): pixels and bands are one
        // axis of width x n elements whose step is the band step, so the
        // innermost loop walks the smallest source step and runs whole lines
        // (or the whole region) at once. Every element keeps its place.
        if (n > 1 && sourceBandStep != 0 && destBandStep != 0 &&
            int64_t{sourceOrg.pixelStep()} == int64_t{n} * sourceBandStep &&
            int64_t{destOrg.pixelStep()} == int64_t{n} * destBandStep &&
            int64_t{width} * n <= INT32_MAX) {
            // For 100 pixels of three 1-byte bands with pixel step 3 and band step 1, this gives
            // one axis of 300 elements with step 1. Reversed bands have band step -1, and 3 is not
            // 3 * -1, so they keep separate axes.
            pixels = CopyAxis{width * n, sourceBandStep, destBandStep, std::abs(sourceBandStep)};
            bands = CopyAxis{1, 0, 0, 0};
        }
        copyTyped(destOrg, dest, sourceOrg, source, pixels, lines, bands);
        return;
    }
    // Bands at uneven distances, such as 0, 1 and 5, have no common step, so each is copied alone
    // from its own start.
    bands.count = 1;
    for (int32_t b = n - 1; b >= 1; --b)
        copyTyped(destOrg, dest + destRel[b], sourceOrg, source + sourceRel[b], pixels, lines,
                  bands);
    copyTyped(destOrg, dest, sourceOrg, source, pixels, lines, bands);
}

namespace {

// General is returned only before anything has been moved, so the caller can run the whole region
// through copyBands.
enum class FastPath { Done, General };

// The same-type block moves; General when the memory does not allow them.
FastPath copySameType(const ZebSimpleDataOrg& destOrg, unsigned char* d,
                      const ZebSimpleDataOrg& sourceOrg, const unsigned char* s, int32_t width,
                      int32_t height) {
    // Sizes and steps are held in 64 bits so that products such as row * h cannot overflow for a
    // large region.
    const int64_t e = sourceOrg.bandType(0).size();
    const int32_t n = std::min(destOrg.numBands(), sourceOrg.numBands());
    const int32_t* sourceRel = sourceOrg.bandOffsetDifferences();
    const int32_t* destRel = destOrg.bandOffsetDifferences();
    int64_t ps = sourceOrg.pixelStep();
    int64_t pd = destOrg.pixelStep();
    int64_t ls = sourceOrg.lineStep();
    int64_t ld = destOrg.lineStep();
    const int64_t w = width;
    const int64_t h = height;

    // Walk both axes forwards in the source.
    if (w == 1) {
        // With one column the pixel step is never taken, so its value and sign do not matter.
        ps = pd = 0;
    } else if (ps < 0) {
        // Both sides move to their last pixel together, so the pairs stay matched. With w 4 and ps
        // -3 the source start moves by -9 and ps becomes 3. The destination step flips too and may
        // turn negative, which then fails the contiguity tests below.
        s += (w - 1) * ps;
        d += (w - 1) * pd;
        ps = -ps;
        pd = -pd;
    }
    if (h == 1) {
        ls = ld = 0;
    } else if (ls < 0) {
        // For 100 lines with step -600 the start moves by -59400 to the lowest line in memory. Two
        // bottom-up images thus both end up with positive steps and can still be moved as one
        // block.
        s += (h - 1) * ls;
        d += (h - 1) * ld;
        ls = -ls;
        ld = -ld;
    }

    // Bands n - 1 down to 1, then band 0, each from its own start.
    auto perBand = [&](auto&& moveBand) {
        for (int32_t b = n - 1; b >= 1; --b)
            moveBand(d + destRel[b], s + sourceRel[b]);
        moveBand(d, s);
    };

    if ((ps == e && pd == e) || w == 1) {
        // Here each band's pixels are adjacent within a line, as in planar or single-band data. A
        // 640 x 480 plane of bytes with line step 640 on both sides is one move of 307200 bytes;
        // with line step 1024 it is 480 moves of 640.
        const int64_t row = e * w;
        if ((ls == row && ld == row) || h == 1) {
            perBand(
                [&](unsigned char* db, const unsigned char* sb) { blockMove(db, sb, row * h); });
            return FastPath::Done;
        }
        // Rows under 64 bytes go to the general loop instead of costing one memmove call each.
        if (row < 64)
            return FastPath::General;
        perBand([&](unsigned char* db, const unsigned char* sb) {
            for (int64_t j = 0; j < h; ++j, sb += ls, db += ld)
                blockMove(db, sb, row);
        });
        return FastPath::Done;
    }
    if ((ls == e && ld == e) || h == 1) {
        // The same scheme with the axes exchanged: elements of one column are adjacent, so columns
        // take the place of rows.
        const int64_t column = e * h;
        if (ps == column && pd == column) {
            perBand(
                [&](unsigned char* db, const unsigned char* sb) { blockMove(db, sb, column * w); });
            return FastPath::Done;
        }
        if (column < 64)
            return FastPath::General;
        perBand([&](unsigned char* db, const unsigned char* sb) {
            for (int64_t i = 0; i < w; ++i, sb += ps, db += pd)
                blockMove(db, sb, column);
        });
        return FastPath::Done;
    }
    // From here on a block would hold all bands of a pixel, which requires bands with one common
    // step on both sides.
    if (!sourceOrg.bandsEvenlySpaced() || !destOrg.bandsEvenlySpaced())
        return FastPath::General;
    if (n > 1) {
        int64_t bs = sourceRel[1];
        int64_t bd = destRel[1];
        // With three bands and a step of -1 the start moves back 2 bytes to the lowest band. If
        // the destination is reversed as well, both steps become 1 and blocks still work; if not,
        // bd becomes -1 and the bands have to be reordered by the general loop.
        if (bs < 0) {
            s += (n - 1) * bs;
            d += (n - 1) * bd;
            bs = -bs;
            bd = -bd;
        }
        if (bs != e || bd != e)
            return FastPath::General;
    }
    // Counts only the copied bands. A four-band source with pixel step 4 going to three bands has
    // a pixel of 3 here, so it fails the tests and the fourth band is not dragged along.
    const int64_t pixel = e * n;
    if (ps == pixel && pd == pixel) {
        const int64_t row = pixel * w;
        if (ls == row && ld == row) {
            blockMove(d, s, row * h);
            return FastPath::Done;
        }
        if (row < 64)
            return FastPath::General;
        for (int64_t j = 0; j < h; ++j, s += ls, d += ld)
            blockMove(d, s, row);
        return FastPath::Done;
    }
    // Pixels of one column lie next to each other with all their bands, so a column of pixel * h
    // bytes is the unit to move.
    if (ls == pixel && ld == pixel) {
        const int64_t column = pixel * h;
        if (ps == column && pd == column) {
            blockMove(d, s, column * w);
            return FastPath::Done;
        }
        if (column < 64)
            return FastPath::General;
        for (int64_t i = 0; i < w; ++i, s += ps, d += pd)
            blockMove(d, s, column);
        return FastPath::Done;
    }
    return FastPath::General;
}

// These are the element sizes for which copyTyped has a same-type loop.
bool isMoveSize(int32_t size) {
    return size == 1 || size == 2 || size == 4 || size == 8;
}

} // namespace

void ZebRectBuffer::copyFrom(const ZebRectBuffer& source, const ZebPixelRect& rect) {
    ZebPixelRect limited;
    source.rect().intersect(rect, limited);
    ZebPixelRect region;
    limited.intersect(m_rect, region);
    // Comes before the organisation check, so a copy without overlap does nothing even when a side
    // has no simple organisation.
    if (region.isEmpty())
        return;
    const auto* sourceOrg = dynamic_cast<const ZebSimpleDataOrg*>(source.dataOrg().get());
    const auto* destOrg = dynamic_cast<const ZebSimpleDataOrg*>(m_dataOrg.get());
    if (!sourceOrg || !destOrg) {
        throw ZebError(150,
                       "Current implementation of ZebRectBuffer::copyFrom() "
                       "only works with ZebSimpleDataOrg for both src and dst",
                       kCopierFile, 1171);
    }
    // Both checks run before data() is called, so a refused copy allocates nothing, and they stand
    // outside the try block so that their ZebError 3 reaches the caller as thrown.
    source.checkFitsMemory(region, Side::Source);
    checkFitsMemory(region, Side::Destination);
    try {
        // The region is in image coordinates, so each side subtracts its own corner: region x 110
        // in a source at x 100 with pixel step 3 starts 30 bytes in. The region lies inside both
        // rectangles, so these differences are never negative.
        const unsigned char* s =
            source.data() + int64_t{region.x - source.rect().x} * sourceOrg->pixelStep() +
            int64_t{region.y - source.rect().y} * sourceOrg->lineStep() + sourceOrg->bandOffset(0);
        unsigned char* d = data() + int64_t{region.x - m_rect.x} * destOrg->pixelStep() +
                           int64_t{region.y - m_rect.y} * destOrg->lineStep() +
                           destOrg->bandOffset(0);
        // Three 8-bit bands between interleaved and planar memory: the
        // shuffle path (the general loop's bytes, several times faster).
        // Never between two views of one memory.
        if (source.dataBuffer().get() != m_dataBuffer.get() &&
            zebShuffleCopy3x8(*destOrg, d, *sourceOrg, s, region.width, region.height))
            return;
        // Small regions, differing types and element sizes that no block
        // move serves (zero-size marker types are refused there) take the
        // general path.
        if ((region.width < 64 && region.height < 64) ||
            !(sourceOrg->bandType(0) == destOrg->bandType(0)) ||
            !isMoveSize(sourceOrg->bandType(0).size())) {
            copyBands(*destOrg, d, *sourceOrg, s, region.width, region.height);
            return;
        }
        if (copySameType(*destOrg, d, *sourceOrg, s, region.width, region.height) ==
            FastPath::General)
            copyBands(*destOrg, d, *sourceOrg, s, region.width, region.height);
    } catch (const VxcError& error) {
        // Leaves as a copy of type VxcError, whatever derived type was thrown.
        throw VxcError(error);
    } catch (...) {
        // Anything that is not a VxcError is replaced by ZebError 10, and its original type and
        // text are not passed on.
        ZebError error(10, "Unexpected exception in rect buffer copy logic", kCopierFile, 1625);
        error.setText("Unexpected exception in rect buffer copy logic" + zebSystemErrorNote());
        throw error;
    }
}
