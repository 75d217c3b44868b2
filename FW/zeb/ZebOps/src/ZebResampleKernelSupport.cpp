/*
 * Helpers used around a resampling kernel: output size and origin are settled on the description,
 * a buffer's element type is checked before its organisation is handed out, and output bands the
 * input lacks are filled after the others are written. They share no state.
 */
#include "ZebResampleKernelSupport.h"

#include "ZebError.h"
#include "ZebRectBufferWalker.h"

#include <cstring>

const ZebSimpleDataOrg& zebResampleElements(const ZebRectBufferPtr& buffer, ZebDataType type) {
    const ZebDataOrg* org = buffer ? buffer->dataOrg().get() : nullptr;
    // Uniformity is tested first, so band 0's type stands for the other bands too. A null buffer
    // takes the same error.
    if (!org || !org->isUniform() || !(org->bandType(0) == type))
        ZEB_THROW(119, "Type of ZebRectBufferPtr does not match template type");
    return *zebRequireSimpleDataOrg(org, "A resampling kernel");
}

void zebDescribeResampledOutput(ZebOpInfo& info, int32_t outWidth, int32_t outHeight) {
    // Compares with the old size, so it must run before the two setters below.
    if (outWidth != info.width() || outHeight != info.height())
        info.setOrigin(0, 0);
    info.setWidth(outWidth);
    info.setHeight(outHeight);
}

void zebRepeatLastBand(const ZebRectBufferPtr& out, int32_t inputBands) {
    const ZebDataOrg* org = out ? out->dataOrg().get() : nullptr;
    if (!org || inputBands < 1 || org->numBands() <= inputBands || out->rect().isEmpty())
        return;
    const ZebSimpleDataOrg& simple = *zebRequireSimpleDataOrg(org, "A resampling kernel");
    const auto element = static_cast<size_t>(simple.bandType(0).size());
    const ZebPixelRect r = out->rect();
    unsigned char* first = out->data();
    // With one input band and three output bands, bands 1 and 2 both copy band 0 of their own
    // pixel.
    const intptr_t last = simple.bandOffset(inputBands - 1);
    for (int32_t y = 0; y < r.height; ++y) {
        unsigned char* pixel = first + y * simple.lineStep();
        for (int32_t x = 0; x < r.width; ++x, pixel += simple.pixelStep())
            for (int32_t b = inputBands; b < simple.numBands(); ++b)
                std::memcpy(pixel + simple.bandOffset(b), pixel + last, element);
    }
}
