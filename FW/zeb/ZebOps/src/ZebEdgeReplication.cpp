/*
 * Spreads border pixels outward by copying one-pixel-wide views within the region's own memory,
 * and trims output rectangles to their image. The region's part inside the image must hold its
 * pixels before replication starts, since those are the source of every copy.
 */
#include "ZebEdgeReplication.h"

#include "ZebCopyFill.h"

template <class T>
void zebReplicateEdges(const ZebRectBufferPtr& region, const ZebPixelRect& image) {
    const ZebPixelRect r = region->rect();
    ZebPixelRect overlap;
    r.intersect(image, overlap);
    // With an overlap, a region that sticks out on one side also contains the border line that
    // side is filled from.
    if (overlap.isEmpty())
        return;
    auto copyStrip = [&](const ZebPixelRect& from, const ZebPixelRect& to) {
        // Relabelling gives both views the same coordinates although they show different pixels.
        ZebRectBufferPtr source = region->subBuffer(from);
        source->setRect(to);
        ZebRectBufferPtr target = region->subBuffer(to);
        copyFill<T>(source, target);
    };
    const int32_t left = image.x;
    const int32_t top = image.y;
    const int32_t right = image.x + image.width - 1;
    const int32_t bottom = image.y + image.height - 1;
    const int32_t lastColumn = r.x + r.width - 1;
    const int32_t lastRow = r.y + r.height - 1;
    // For image columns 0 to 9 and region columns -2 to 11, columns -2 and -1 take column 0.
    for (int32_t c = r.x; c < left; ++c)
        copyStrip(ZebPixelRect(left, r.y, 1, r.height), ZebPixelRect(c, r.y, 1, r.height));
    for (int32_t row = r.y; row < top; ++row)
        copyStrip(ZebPixelRect(r.x, top, r.width, 1), ZebPixelRect(r.x, row, r.width, 1));
    for (int32_t c = right + 1; c <= lastColumn; ++c)
        copyStrip(ZebPixelRect(right, r.y, 1, r.height), ZebPixelRect(c, r.y, 1, r.height));
    for (int32_t row = bottom + 1; row <= lastRow; ++row)
        copyStrip(ZebPixelRect(r.x, bottom, r.width, 1), ZebPixelRect(r.x, row, r.width, 1));
}

template void zebReplicateEdges<unsigned char>(const ZebRectBufferPtr&, const ZebPixelRect&);
template void zebReplicateEdges<short int>(const ZebRectBufferPtr&, const ZebPixelRect&);
template void zebReplicateEdges<float>(const ZebRectBufferPtr&, const ZebPixelRect&);

ZebRectBufferPtr zebClipToImage(const ZebRectBufferPtr& out, int32_t width, int32_t height) {
    const ZebPixelRect& r = out->rect();
    // The sums are 64-bit because x + width can exceed the 32-bit range.
    const bool inside = r.x >= 0 && r.y >= 0 && int64_t{r.x} + r.width <= width &&
                        int64_t{r.y} + r.height <= height;
    if (inside || r.isEmpty())
        return out;
    return out->subBuffer(ZebPixelRect(0, 0, width, height));
}
