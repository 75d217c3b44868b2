// The nearest-neighbour kernel every resampling op family uses for NEAREST.
#pragma once

#include "Zeb2DImage.h"
#include "ZebRectBuffer.h"

#include <cstdint>

// Output element (x, y, b) = input element (xIndex[x], yIndex[y], b), copied
// unchanged, for the rectangle (X, Y, W, H) of `out` (which must lie inside
// the output image the tables were built for). The input rectangle comes from
// the image's getData, in the image's own organisation, and is walked with
// xStep (built with that organisation's pixel step). Output bands beyond the
// input's read its last band. An empty rectangle fetches and writes nothing.
// ZebError 119 when a buffer does not hold T, 2 for an organisation that is
// not simple, 3 when the image gives no pixels.
// T = unsigned char, short int, float.
template <class T>
void ZebResampleNearest(Zeb2DImage* image, const ZebRectBufferPtr& out, const int32_t* xIndex,
                        const int32_t* yIndex, const int32_t* xStep);
