#include "ZebResampleNearest.h"

#include "ZebResampleKernelSupport.h"

#include "ZebError.h"
#include "ZebSimpleDataOrg.h"

#include <cstring>

template <class T>
void ZebResampleNearest(Zeb2DImage* image, const ZebRectBufferPtr& out, const int32_t* xIndex,
                        const int32_t* yIndex, const int32_t* xStep) {
    const ZebPixelRect o = out->rect();
    if (o.width < 1 || o.height < 1)
        return;
    const int32_t firstX = xIndex[o.x];
    const int32_t firstY = yIndex[o.y];
    const ZebPixelRect wanted(firstX, firstY, xIndex[o.x + o.width - 1] - firstX + 1,
                              yIndex[o.y + o.height - 1] - firstY + 1);
    ZebRectBufferPtr in = image ? image->getData(wanted, true) : ZebRectBufferPtr();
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
    auto inBand = [&](int32_t b) { return inOrg.bandOffset(b < inBands ? b : inBands - 1); };

    // Offsets are walked as integers: the step after a row's last column
    // points past the data and is never used.
    auto copyRow = [&](int32_t y, intptr_t sourceBand, intptr_t targetBand) {
        const intptr_t sourceRow = (yIndex[y] - firstY) * inLine + sourceBand;
        unsigned char* targetElement = target + (y - o.y) * outLine + targetBand;
        intptr_t column = 0;
        for (int32_t x = o.x; x < o.x + o.width; ++x) {
            std::memcpy(targetElement, source + sourceRow + column, sizeof(T));
            targetElement += outPixel;
            column += xStep[x + 1];
        }
    };

    const bool planar = inBands >= 2 && inOrg.bandOffset(1) - inOrg.bandOffset(0) >= inLine;
    if (planar) {
        for (int32_t b = 0; b < outBands; ++b)
            for (int32_t y = o.y; y < o.y + o.height; ++y)
                copyRow(y, inBand(b), outOrg.bandOffset(b));
        return;
    }
    for (int32_t y = o.y; y < o.y + o.height; ++y) {
        const intptr_t sourceRow = (yIndex[y] - firstY) * inLine;
        unsigned char* targetPixel = target + (y - o.y) * outLine;
        intptr_t column = 0;
        for (int32_t x = o.x; x < o.x + o.width; ++x) {
            for (int32_t b = 0; b < outBands; ++b)
                std::memcpy(targetPixel + outOrg.bandOffset(b),
                            source + sourceRow + column + inBand(b), sizeof(T));
            targetPixel += outPixel;
            column += xStep[x + 1];
        }
    }
}

template void ZebResampleNearest<unsigned char>(Zeb2DImage*, const ZebRectBufferPtr&,
                                                const int32_t*, const int32_t*, const int32_t*);
template void ZebResampleNearest<short int>(Zeb2DImage*, const ZebRectBufferPtr&, const int32_t*,
                                            const int32_t*, const int32_t*);
template void ZebResampleNearest<float>(Zeb2DImage*, const ZebRectBufferPtr&, const int32_t*,
                                        const int32_t*, const int32_t*);
