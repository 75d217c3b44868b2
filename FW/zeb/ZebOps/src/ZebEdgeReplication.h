// Edge replication of a resampling region and the clipping of an output
// rectangle to its image, shared by every resampling op family.
#pragma once

#include "ZebPixelRect.h"
#include "ZebRectBuffer.h"

#include <cstdint>

// Fills every pixel of `region` outside `image` (the input image's pixel
// rectangle) with the image pixel at its coordinates clamped into the image:
// left columns, top rows, right columns, bottom rows, in that order, each a
// view of the nearest border line relabelled as the target line and copied
// with copyFill<T>. The column copies span the region's rows and precede the
// row copies, which span its columns, so the corners take the image's corner
// pixels. A region that misses the image is left alone.
// T = unsigned char, short int, float.
template <class T>
void zebReplicateEdges(const ZebRectBufferPtr& region, const ZebPixelRect& image);

// `out` itself when its rectangle lies inside the image of `width` x
// `height` pixels (or is empty), else a view of the part inside it (possibly
// empty): the tables of an op cover its output image only.
ZebRectBufferPtr zebClipToImage(const ZebRectBufferPtr& out, int32_t width, int32_t height);
