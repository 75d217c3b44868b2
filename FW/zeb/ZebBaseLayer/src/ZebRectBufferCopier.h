// The rectangle-buffer copier's module: the per-band driver and the
// element-type dispatch behind ZebRectBuffer::copyFrom.
#pragma once

#include "ZebCopyLoop.h"

class ZebSimpleDataOrg;

// The general path: all bands common to both sides of a width x height
// region, through the loop engine. Addresses are those of band 0 of the
// region's first pixel. ZebError 13 when the element types cannot be copied
// (raised before anything is written).
void copyBands(const ZebSimpleDataOrg& destOrg, unsigned char* dest,
               const ZebSimpleDataOrg& sourceOrg, const unsigned char* source, int32_t width,
               int32_t height);

// Chooses the copyLoop instance for the band-0 element types of the two
// organisations; ZebError 13 for a pair that cannot be copied.
void copyTyped(const ZebSimpleDataOrg& destOrg, unsigned char* dest,
               const ZebSimpleDataOrg& sourceOrg, const unsigned char* source, CopyAxis& pixels,
               CopyAxis& lines, CopyAxis& bands);
