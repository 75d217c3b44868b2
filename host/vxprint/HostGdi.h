// The drawing that vxprint does as UniDrv and GDI: nearest-neighbour
// StretchBlt and CopyBits into 24-bit surfaces. Whatever the rectangles,
// clip and surfaces, nothing is read or written outside a surface.
#pragma once

#include <windows.h>
#include <winddi.h>

// Stretches the source rectangle onto the destination rectangle by nearest
// neighbour (a rectangle given right to left or bottom to top mirrors),
// writing only destination pixels inside the destination surface and, for
// DC_RECT or DC_COMPLEX, inside the clip bounds. 24-bit sources are B,G,R
// and land as R,G,B; 1-, 4- and 8-bit sources go through the translation
// table (XO_TABLE: entry bytes lowest first are the pixel's bytes; without a
// table the index is a grey level). FALSE for a destination that is not
// 24-bit or a source format it cannot read.
BOOL HostStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                    RECTL* prclDest, RECTL* prclSrc);
// A 1:1 copy from the source point, as HostStretchBlt.
BOOL HostCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                  POINTL* pptlSrc);
