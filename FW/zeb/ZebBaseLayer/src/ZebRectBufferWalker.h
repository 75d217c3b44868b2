// Cursors that the image operations' kernels read and advance themselves:
// ZebRectBufferWalker over a whole buffer with per-band offsets, and
// ZebBandCursor<T> on one band, moving between bands through the band-offset
// difference table.
#pragma once

#include "ZebRectBuffer.h"
#include "ZebSimpleDataOrg.h"

#include <cstdint>

// The buffer's organisation must be simple (ZebError 2 otherwise). Getting
// the data allocates the buffer's memory when it has none. This is the walker
// the resampling ops know as "ZebSimpleRectBufferIter (counted buffer)": size,
// band count, data + band offset b per band, steps and the line-order flag
// (planar).
class ZebRectBufferWalker {
public:
    explicit ZebRectBufferWalker(const ZebRectBufferPtr& buffer);
    ZebRectBufferWalker(const ZebRectBufferWalker&) = delete;
    ZebRectBufferWalker& operator=(const ZebRectBufferWalker&) = delete;
    ~ZebRectBufferWalker();

    ZebRectBufferPtr buffer;
    int32_t x, y, width, height;
    int32_t columns, rows;
    int32_t columnCounter, rowCounter; // for the kernels to count down
    int32_t bandCount, lastBand;
    int32_t band = 0;
    int32_t pixelStep, lineStep;
    unsigned char* data;
    unsigned char* lineStart; // data + band offset 0
    unsigned char* element;
    const int32_t* bandOffsets;
    // Bands lie at least a line apart: the kernels walk one band at a time.
    bool planar;
};

template <class T> class ZebBandCursor {
public:
    explicit ZebBandCursor(const ZebRectBufferPtr& buffer_)
        : buffer(buffer_), plainBuffer(buffer_.get()), organisation(buffer_->dataOrg()),
          simple(simpleOf(organisation)), pixelStep(simple->pixelStep()),
          element(checked(buffer_)->data() + simple->bandOffset(0)),
          differences(simple->bandOffsetDifferences()) {}
    ZebBandCursor(const ZebBandCursor&) = delete;
    ZebBandCursor& operator=(const ZebBandCursor&) = delete;
    ~ZebBandCursor() {
        organisation.release();
        buffer.release();
    }

    // The offset of the cursor's band; an index at or beyond the band count
    // gives the last band's.
    int32_t bandOffset() const {
        const int32_t last = simple->numBands() - 1;
        return simple->bandOffset(band < last ? band : last);
    }

    ZebRectBufferPtr buffer;
    ZebRectBuffer* plainBuffer;
    ZebDataOrgPtr organisation;
    const ZebSimpleDataOrg* simple;
    int32_t pixelStep;
    int32_t band = 0;
    unsigned char* element;
    // Row `band` of the difference table: entry b is the distance from this
    // band's element to band b's element of the same pixel.
    const int32_t* differences;

private:
    static const ZebSimpleDataOrg* simpleOf(const ZebDataOrgPtr& org);
    // The buffer, once its rectangle is known to lie inside its memory.
    static ZebRectBuffer* checked(const ZebRectBufferPtr& buffer) {
        buffer->checkFitsMemory(ZebRectBuffer::Side::Source);
        return buffer.get();
    }
};

// Throws ZebError 2 when the organisation is not simple.
const ZebSimpleDataOrg* zebRequireSimpleDataOrg(const ZebDataOrg* org, const char* user);

template <class T> const ZebSimpleDataOrg* ZebBandCursor<T>::simpleOf(const ZebDataOrgPtr& org) {
    return zebRequireSimpleDataOrg(org.get(), "ZebBandCursor");
}
