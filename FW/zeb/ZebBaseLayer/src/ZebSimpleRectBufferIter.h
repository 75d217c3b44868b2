// A three-level element walker over the pixels, lines and bands of a
// rectangle buffer with a simple data organisation, in a chosen nesting
// order, optionally mirrored; a second walker can be linked to follow it.
#pragma once

#include "ZebRectBuffer.h"

#include <cstdint>

class ZebSimpleDataOrg;

// Loop orders (innermost, middle, outer): 0 x y band, 1 y x band, 2 band x y,
// 3 band y x, 4 x band y, 5 y band x; 6 picks the order that walks the
// memory forwards (2 for pixel-interleaved, 4 for line-interleaved, 0 for
// band-sequential buffers). Positions are addresses, or byte offsets from 0
// in offsets-only mode. One thread uses an iterator.
//
//   ZebSimpleRectBufferIter source(src, false, 0, false, false);
//   ZebSimpleRectBufferIter dest(dst, &source);   // walks dst, carries source along
class ZebSimpleRectBufferIter {
public:
    // ZebError 152 for uneven band offsets, 153 for a loop order outside 0
    // to 6 or one that order 6 cannot resolve. A buffer whose organisation
    // is not simple, or whose rectangle is empty, gives an empty iterator.
    ZebSimpleRectBufferIter(const ZebRectBufferPtr& buffer, bool offsetsOnly, int32_t loopOrder,
                            bool flipX, bool flipY);
    // Follows `partner` (which must outlive this iterator): its resolved
    // loop order and flips.
    ZebSimpleRectBufferIter(const ZebRectBufferPtr& buffer, ZebSimpleRectBufferIter* partner);
    ZebSimpleRectBufferIter(const ZebSimpleRectBufferIter&) = delete;
    ZebSimpleRectBufferIter& operator=(const ZebSimpleRectBufferIter&) = delete;
    ~ZebSimpleRectBufferIter();

    // Computes every derived field; the linked iterator's set-up runs first.
    void setup(bool offsetsOnly);

    // One element step of a walk driven by this iterator: wraps lines and
    // planes of this and the linked iterator. False when the walk is over
    // (before the element would be visited).
    bool wrap();
    // Moves this and the linked iterator to the next element of the level.
    void advance() {
        current += innerStep;
        if (linked)
            linked->current += linked->innerStep;
    }
    unsigned char* address() const { return reinterpret_cast<unsigned char*>(current); }
    bool isEmpty() const { return width <= 0 || height <= 0; }

    // The walk state, read by the element loops.
    intptr_t current = 0;
    ZebRectBufferPtr buffer;
    int32_t x = 0, y = 0, width = 0, height = 0;
    ZebSimpleRectBufferIter* linked = nullptr;
    int32_t loopOrder = 0;
    bool flipX = false, flipY = false;
    int32_t xStep = 0, yStep = 0, bandStep = 0;
    int32_t innerStep = 0, middleStep = 0, outerStep = 0;
    int32_t lineJump = 0, planeJump = 0;
    intptr_t lineEnd = 0, planeEnd = 0, end = 0;
    const ZebSimpleDataOrg* organisation = nullptr;

private:
    // The same wrap test on one iterator; false at its end.
    bool wrapSelf();
};
