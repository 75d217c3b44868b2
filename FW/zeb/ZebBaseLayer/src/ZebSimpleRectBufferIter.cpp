/*
 * Walks the elements of a rectangle buffer as three nested loops over x, y and band, in a chosen
 * or deduced order and optionally mirrored. Setup reduces the loops to an inner step, two jumps
 * and three end positions; the kernel then moves `current` by innerStep and calls wrap at line
 * ends until it returns false. An iterator built on a partner also drives it, so both must have
 * matching line and plane counts.
 */
#include "ZebSimpleRectBufferIter.h"

#include "ZebError.h"
#include "ZebSimpleDataOrg.h"

#include <cstdlib>

ZebSimpleRectBufferIter::ZebSimpleRectBufferIter(const ZebRectBufferPtr& buffer_, bool offsetsOnly,
                                                 int32_t loopOrder_, bool flipX_, bool flipY_)
    : buffer(buffer_), x(buffer_->rect().x), y(buffer_->rect().y), width(buffer_->rect().width),
      height(buffer_->rect().height), loopOrder(loopOrder_), flipX(flipX_), flipY(flipY_) {
    setup(offsetsOnly);
}

// Takes the order and flips from the partner so that both walk alike. The partner is a plain
// pointer, must outlive this iterator, and is put back to its start by setup.
ZebSimpleRectBufferIter::ZebSimpleRectBufferIter(const ZebRectBufferPtr& buffer_,
                                                 ZebSimpleRectBufferIter* partner)
    : buffer(buffer_), x(buffer_->rect().x), y(buffer_->rect().y), width(buffer_->rect().width),
      height(buffer_->rect().height), linked(partner), loopOrder(partner->loopOrder),
      flipX(partner->flipX), flipY(partner->flipY) {
    setup(false);
}

ZebSimpleRectBufferIter::~ZebSimpleRectBufferIter() = default;

void ZebSimpleRectBufferIter::setup(bool offsetsOnly) {
    organisation = dynamic_cast<const ZebSimpleDataOrg*>(buffer->dataOrg().get());
    if (linked)
        linked->setup(offsetsOnly);
    // Nothing to walk: all ends equal the start, so the first wrap returns false. A kernel must
    // not touch an element before checking the size.
    if (!organisation || width <= 0 || height <= 0) {
        x = buffer->rect().x;
        y = buffer->rect().y;
        width = height = 0;
        xStep = yStep = bandStep = innerStep = middleStep = outerStep = lineJump = planeJump = 0;
        const intptr_t start = offsetsOnly ? 0 : reinterpret_cast<intptr_t>(buffer->data());
        current = lineEnd = planeEnd = end = start;
        return;
    }
    // One bandStep has to serve for all bands.
    if (!organisation->bandsEvenlySpaced()) {
        throw ZebError(152,
                       "ZebSimpleRectBufferIter cannot be used with RectBuffers that have "
                       "non-uniform band offsets",
                       "ZebSimpleRectBufferIter.cpp", 46);
    }
    // A driven iterator is the destination of its leader's copy.
    buffer->checkFitsMemory(ZebPixelRect(x, y, width, height),
                            linked ? ZebRectBuffer::Side::Destination
                                   : ZebRectBuffer::Side::Source);
    const int32_t bands = organisation->numBands();
    xStep = organisation->pixelStep();
    yStep = organisation->lineStep();
    bandStep = bands == 1 ? 0 : organisation->bandOffset(1) - organisation->bandOffset(0);

    // A flipped axis starts at its far edge. The start offset needs the forward steps, so they are
    // negated only afterwards: with width 128 and pixel step 3, flipX starts at 381 and then steps
    // by -3.
    const int32_t x0 = flipX ? x + width - 1 : x;
    const int32_t y0 = flipY ? y + height - 1 : y;
    const ZebPixelRect& bufferRect = buffer->rect();
    const intptr_t offset =
        static_cast<intptr_t>(int64_t{x0 - bufferRect.x} * xStep +
                              int64_t{y0 - bufferRect.y} * yStep + organisation->bandOffset(0));
    const intptr_t start =
        offsetsOnly ? offset : reinterpret_cast<intptr_t>(buffer->data()) + offset;
    if (flipX)
        xStep = -xStep;
    if (flipY)
        yStep = -yStep;

    // Order 6 picks the order from the step sizes, smallest innermost. For 128 x 128 pixels of 3
    // one-byte bands, band sequential gives 0, line interleaved 4 and pixel interleaved 2. The
    // choice is stored, so an iterator built on this one later inherits it.
    if (loopOrder == 6) {
        const int32_t X = std::abs(xStep), Y = std::abs(yStep), B = std::abs(bandStep);
        if (X < B && Y < B)
            loopOrder = 0;
        else if (X < B && B < Y)
            loopOrder = 4;
        else if (X > B && Y > B)
            loopOrder = 2;
        else
            throw ZebError(153, "Invalid data organization", "ZebSimpleRectBufferIter.cpp", 76);
    }
    struct Level {
        int32_t step;
        int32_t count;
    };
    const Level ax{xStep, width}, ay{yStep, height}, ab{bandStep, bands};
    Level inner{}, middle{}, outer{};
    // Bands are outermost in orders 0 and 1, innermost in 2 and 3, and in the middle in 4 and 5.
    // Even orders run x inside y, odd ones y inside x.
    switch (loopOrder) {
    case 0:
        inner = ax;
        middle = ay;
        outer = ab;
        break;
    case 1:
        inner = ay;
        middle = ax;
        outer = ab;
        break;
    case 2:
        inner = ab;
        middle = ax;
        outer = ay;
        break;
    case 3:
        inner = ab;
        middle = ay;
        outer = ax;
        break;
    case 4:
        inner = ax;
        middle = ab;
        outer = ay;
        break;
    case 5:
        inner = ay;
        middle = ab;
        outer = ax;
        break;
    default:
        throw ZebError(153, "Invalid loop order", "ZebSimpleRectBufferIter.cpp", 111);
    }
    // A one-band level as the innermost one (orders 2 and 3 over one band)
    // spans no bytes, so its line end would equal the start and the walk
    // would skip the first element. It moves outermost instead, which visits
    // the elements in the same order.
    if (inner.count == 1 && inner.step == 0) {
        const Level single = inner;
        inner = middle;
        middle = outer;
        outer = single;
    }
    innerStep = inner.step;
    middleStep = middle.step;
    outerStep = outer.step;
    // Leads from the end of one line to the start of the next. In the flipX example with line step
    // 384, a line ends at 381 - 384 = -3 and the jump of 384 + 384 = 768 leads to 765, the last
    // pixel of the next line.
    lineJump = static_cast<int32_t>(int64_t{middle.step} - int64_t{inner.count} * inner.step);
    planeJump = static_cast<int32_t>(int64_t{outer.step} - int64_t{middle.count} * middle.step);
    current = start;
    lineEnd = start + static_cast<intptr_t>(int64_t{inner.count} * inner.step);
    // The last line's end is where a further line would start, less the jump that would lead
    // there; `end` follows the same way one level up. Order 0 over the pixel interleaved example
    // has lineJump 0, planeJump 1 - 49152 = -49151, planeEnd 49152 and end 49154.
    planeEnd = start + static_cast<intptr_t>(int64_t{middle.count} * middle.step) - lineJump;
    end = start + static_cast<intptr_t>(int64_t{outer.count} * outer.step) - planeJump - lineJump;
}

// Ends are matched by equality since flipped steps run downwards, so `current` must land exactly
// on lineEnd. A call in mid-line changes nothing, and at the end it returns false without moving.
bool ZebSimpleRectBufferIter::wrapSelf() {
    if (current != lineEnd)
        return true;
    if (current == planeEnd) {
        if (current == end)
            return false;
        // Continuing that example, `current` goes from 49152 to 1, the first element of band 1,
        // and lineEnd from 49152 to 385.
        current += lineJump + planeJump;
        lineEnd += middleStep + planeJump;
        planeEnd += outerStep;
    } else {
        current += lineJump;
        lineEnd += middleStep;
    }
    return true;
}

bool ZebSimpleRectBufferIter::wrap() {
    if (current != lineEnd)
        return true;
    // At its own end this iterator leaves the partner where it is. Otherwise the partner wraps
    // too, and the walk also stops if the partner is finished.
    if (!wrapSelf())
        return false;
    return !linked || linked->wrapSelf();
}
