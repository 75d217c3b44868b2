/*
 * Captures a rectangle buffer's geometry and addresses in plain fields for kernels to advance; the
 * constructor requires a simple organisation, then a rectangle that fits the memory, before it
 * takes any address.
 */
#include "ZebRectBufferWalker.h"

#include "ZebError.h"

#include <cstdlib>
#include <string>

// A null organisation fails the cast as well and so raises the same error 2.
const ZebSimpleDataOrg* zebRequireSimpleDataOrg(const ZebDataOrg* org, const char* user) {
    const auto* simple = dynamic_cast<const ZebSimpleDataOrg*>(org);
    if (!simple) {
        std::string text = user;
        text += " needs a rectangle buffer with a ZebSimpleDataOrg";
        ZEB_THROW(2, text);
    }
    return simple;
}

ZebRectBufferWalker::ZebRectBufferWalker(const ZebRectBufferPtr& buffer_) : buffer(buffer_) {
    const ZebSimpleDataOrg* org =
        zebRequireSimpleDataOrg(buffer->dataOrg().get(), "ZebRectBufferWalker");
    buffer->checkFitsMemory(ZebRectBuffer::Side::Source);
    const ZebPixelRect& rect = buffer->rect();
    x = rect.x;
    y = rect.y;
    width = columns = columnCounter = rect.width;
    height = rows = rowCounter = rect.height;
    bandCount = org->numBands();
    lastBand = bandCount - 1;
    pixelStep = org->pixelStep();
    lineStep = org->lineStep();
    data = buffer->data();
    lineStart = element = data + org->bandOffset(0);
    bandOffsets = org->bandOffsets();
    // With 128 x 128 pixels of 3 one-byte bands, band sequential gives 16384 >= 128 and is planar,
    // while line interleaved gives 128 against 384 and is not.
    planar = bandCount >= 2 &&
             std::abs(int64_t{bandOffsets[1]} - bandOffsets[0]) >= std::abs(int64_t{lineStep});
}

ZebRectBufferWalker::~ZebRectBufferWalker() = default;
