/*
 * Copies chosen input elements into an output tile, following index tables and byte steps computed
 * beforehand. The kernel fetches the input rectangle the tile needs, checks both buffers and works
 * out where each output band comes from. It then walks planar input band by band and other input
 * pixel by pixel. A row that repeats the previous source row is copied from the output where the
 * layout allows; otherwise one of the gather loops runs, picked by element size, band count and
 * packing. The loops share the convention that steps[x] is added after column x is read.
 */
#include "ZebResampleNearest.h"

#include "ZebResampleKernelSupport.h"

#include "ZebError.h"
#include "ZebSimpleDataOrg.h"

#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// One row of band-mapped elements: output element x of band b (at
// bandOffsets[b]) is the source element at columns walked by xStep plus
// sourceBands[b].
template <class T>
void gatherRow(unsigned char* target, intptr_t outPixel, const unsigned char* sourceRow,
               const int32_t* steps, int32_t count, const intptr_t* sourceBands,
               const intptr_t* targetBands, int32_t bands) {
    // A byte offset from the tile's first source column, not a column number. The step added after
    // the last element moves it once more, but nothing is read there.
    intptr_t column = 0;
    for (int32_t x = 0; x < count; ++x) {
        for (int32_t b = 0; b < bands; ++b)
            std::memcpy(target + targetBands[b], sourceRow + column + sourceBands[b], sizeof(T));
        target += outPixel;
        column += steps[x];
    }
}

// The same for one element per pixel (one band, or one band of a planar
// walk), the loop the compiler keeps tight.
template <class T>
void gatherElements(unsigned char* target, intptr_t outPixel, const unsigned char* sourceRow,
                    const int32_t* steps, int32_t count) {
    // The memcpy calls of fixed size let source and target have any alignment.
    intptr_t column = 0;
    for (int32_t x = 0; x < count; ++x) {
        std::memcpy(target, sourceRow + column, sizeof(T));
        target += outPixel;
        column += steps[x];
    }
}

// Consecutive 16-bit output elements, eight to a store: one small store per
// element leaves the loop waiting on the store buffer.
void gatherShorts(unsigned char* target, const unsigned char* sourceRow, const int32_t* steps,
                  int32_t count) {
    intptr_t column = 0;
    int32_t x = 0;
#if defined(__SSE2__)
    // Reads the current element and moves on by the step of column x + k. The offset is carried
    // from call to call, so k must run from 0 to 7 in order; hence one statement per lane below.
    auto next = [&](int32_t k) {
        uint16_t e;
        std::memcpy(&e, sourceRow + column, sizeof e);
        column += steps[x + k];
        return static_cast<int>(e);
    };
    for (; x + 8 <= count; x += 8) {
        // This sets lane 0 and clears the rest; the inserts then fill lanes 1 to 7, so the store
        // writes the columns in ascending order.
        __m128i v = _mm_cvtsi32_si128(next(0));
        v = _mm_insert_epi16(v, next(1), 1);
        v = _mm_insert_epi16(v, next(2), 2);
        v = _mm_insert_epi16(v, next(3), 3);
        v = _mm_insert_epi16(v, next(4), 4);
        v = _mm_insert_epi16(v, next(5), 5);
        v = _mm_insert_epi16(v, next(6), 6);
        v = _mm_insert_epi16(v, next(7), 7);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + 2 * static_cast<intptr_t>(x)), v);
    }
#endif
    // Takes the last one to seven columns, or the whole row in a build without SSE2; x and column
    // carry on from where the vector loop stopped.
    for (; x < count; ++x) {
        std::memcpy(target + 2 * static_cast<intptr_t>(x), sourceRow + column, 2);
        column += steps[x];
    }
}

// Three consecutive elements per pixel on both sides (the page's B,G,R).
template <class T>
void gatherTriples(unsigned char* target, const unsigned char* sourceRow, const int32_t* steps,
                   int32_t count) {
    intptr_t column = 0;
    int32_t x = 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    if constexpr (sizeof(T) == 1) {
        // Four 3-byte pixels as one 8-byte and one 4-byte store; every load
        // stays inside its pixel.
        auto next = [&](int32_t k) {
            // Two bytes and then one are loaded, because a four-byte load would reach beyond the
            // three-byte pixel and could pass the end of the buffer at the last one.
            uint16_t low;
            std::memcpy(&low, sourceRow + column, sizeof low);
            const uint32_t pixel = low | uint32_t{sourceRow[column + 2]} << 16;
            column += steps[x + k];
            return pixel;
        };
        for (; x + 4 <= count; x += 4) {
            // Declarators are initialised from left to right, so the calls advance through the
            // columns in order.
            const uint64_t p0 = next(0), p1 = next(1), p2 = next(2);
            const uint32_t p3 = next(3);
            // Bytes 0 to 2 are p0, 3 to 5 are p1, and 6 and 7 the low two bytes of p2. The third
            // byte of p2 opens the second word, followed by p3 in bytes 9 to 11. This layout holds
            // for little-endian stores, hence the guard above.
            const uint64_t first = p0 | p1 << 24 | p2 << 48;
            const uint32_t second = static_cast<uint32_t>(p2 >> 16) | p3 << 8;
            unsigned char* group = target + 3 * static_cast<intptr_t>(x);
            std::memcpy(group, &first, sizeof first);
            std::memcpy(group + 8, &second, sizeof second);
        }
        // The groups were addressed from the row's start, while the loop below advances target
        // itself, so the pixels already written are skipped here.
        target += 3 * static_cast<intptr_t>(x);
    }
#endif
    for (; x < count; ++x) {
        std::memcpy(target, sourceRow + column, 3 * sizeof(T));
        target += 3 * sizeof(T);
        column += steps[x];
    }
}

} // namespace

template <class T>
void ZebResampleNearest(Zeb2DImage* image, const ZebRectBufferPtr& out, const int32_t* xIndex,
                        const int32_t* yIndex, const int32_t* xStep) {
    const ZebPixelRect o = out->rect();
    if (o.width < 1 || o.height < 1)
        return;
    // The indices do not decrease, so the first and last columns and rows bound the input needed.
    // Reducing 8 columns to 4 gives indices 1, 3, 5, 7; output columns 1 and 2 then need input
    // columns 3 to 5, a width of 3.
    const int32_t firstX = xIndex[o.x];
    const int32_t firstY = yIndex[o.y];
    const ZebPixelRect wanted(firstX, firstY, xIndex[o.x + o.width - 1] - firstX + 1,
                              yIndex[o.y + o.height - 1] - firstY + 1);
    ZebRectBufferPtr in = image ? image->getData(wanted, true) : ZebRectBufferPtr();
    // The rectangle must match exactly, since source addresses below are counted from firstX and
    // firstY.
    if (!in || !(in->rect() == wanted))
        ZEB_THROW(3, "The input image gives no pixels for the nearest-neighbour resample");
    const ZebSimpleDataOrg& inOrg = zebResampleElements(in, ZebDataType::of<T>());
    const ZebSimpleDataOrg& outOrg = zebResampleElements(out, ZebDataType::of<T>());

    const unsigned char* source = in->data();
    unsigned char* target = out->data();
    const int32_t inBands = inOrg.numBands();
    const int32_t outBands = outOrg.numBands();
    const intptr_t inLine = inOrg.lineStep();
    const intptr_t outPixel = outOrg.pixelStep();
    const intptr_t outLine = outOrg.lineStep();
    const auto element = static_cast<intptr_t>(sizeof(T));
    // steps[x] is the byte step from output column x to x + 1.
    const int32_t* steps = xStep + o.x + 1;

    std::vector<intptr_t> sourceBands(static_cast<size_t>(outBands));
    std::vector<intptr_t> targetBands(static_cast<size_t>(outBands));
    bool ordered = true; // bands b at b elements on both sides
    for (int32_t b = 0; b < outBands; ++b) {
        sourceBands[b] = inOrg.bandOffset(b < inBands ? b : inBands - 1);
        targetBands[b] = outOrg.bandOffset(b);
        ordered = ordered && sourceBands[b] == b * element && targetBands[b] == b * element;
    }

    // An output row whose source row is the previous one's is a copy of
    // that row, when its elements fill its bytes (no gap is written).
    auto repeats = [&](int32_t y) { return y > o.y && yIndex[y] == yIndex[y - 1]; };

    // Bands at least a line apart are taken as planar. Each band is then walked on its own, which
    // keeps the reads within one plane at a time.
    const bool planar = inBands >= 2 && inOrg.bandOffset(1) - inOrg.bandOffset(0) >= inLine;
    if (planar) {
        const bool bandRowsDense = outPixel == element;
        for (int32_t b = 0; b < outBands; ++b) {
            for (int32_t y = o.y; y < o.y + o.height; ++y) {
                unsigned char* row = target + (y - o.y) * outLine + targetBands[b];
                if (bandRowsDense && repeats(y)) {
                    // The row above belongs to the same band and is already written. The tile's
                    // first row has none in this buffer, so repeats() is false for it.
                    std::memcpy(row, row - outLine, static_cast<size_t>(o.width) * sizeof(T));
                    continue;
                }
                const unsigned char* sourceRow =
                    source + (yIndex[y] - firstY) * inLine + sourceBands[b];
                if (sizeof(T) == 2 && bandRowsDense)
                    gatherShorts(row, sourceRow, steps, o.width);
                else
                    gatherElements<T>(row, outPixel, sourceRow, steps, o.width);
            }
        }
        return;
    }
    // Dense means that the bands lie in order from offset 0 and fill the pixel. Only then may
    // whole rows be copied and gatherTriples treat a pixel as one run of elements.
    const bool rowsDense = ordered && outPixel == outBands * element;
    for (int32_t y = o.y; y < o.y + o.height; ++y) {
        unsigned char* row = target + (y - o.y) * outLine;
        if (rowsDense && repeats(y)) {
            std::memcpy(row, row - outLine, static_cast<size_t>(o.width) * outPixel);
            continue;
        }
        const unsigned char* sourceRow = source + (yIndex[y] - firstY) * inLine;
        // gatherShorts writes two bytes per column without a gap, so it needs a pixel step of 2; a
        // single band with another spacing goes to gatherElements.
        if (outBands == 1 && sizeof(T) == 2 && outPixel == 2 && targetBands[0] == 0)
            gatherShorts(row, sourceRow + sourceBands[0], steps, o.width);
        else if (outBands == 1)
            gatherElements<T>(row + targetBands[0], outPixel, sourceRow + sourceBands[0], steps,
                              o.width);
        else if (outBands == 3 && rowsDense)
            gatherTriples<T>(row, sourceRow, steps, o.width);
        else
            gatherRow<T>(row, outPixel, sourceRow, steps, o.width, sourceBands.data(),
                         targetBands.data(), outBands);
    }
}

// The template's body is in this source file, so the element types callers can link to are those
// instantiated here.
template void ZebResampleNearest<unsigned char>(Zeb2DImage*, const ZebRectBufferPtr&,
                                                const int32_t*, const int32_t*, const int32_t*);
template void ZebResampleNearest<short int>(Zeb2DImage*, const ZebRectBufferPtr&, const int32_t*,
                                            const int32_t*, const int32_t*);
template void ZebResampleNearest<float>(Zeb2DImage*, const ZebRectBufferPtr&, const int32_t*,
                                        const int32_t*, const int32_t*);
