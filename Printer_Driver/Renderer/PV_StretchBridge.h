// The bitmap-stretch bridge: scales a bitmap of the handled shape with the
// imaging framework. The source rectangle is converted to packed 3-byte
// pixels, wrapped without copying in a rectangle buffer (or, in the 15-bit
// mode with bilinear or bicubic interpolation, packed into one 16-bit band),
// and rendered through MemSource -> Resample -> MemSink on the calling
// thread straight into the destination buffer, which is then copied into the
// destination surface inside the clip bounds (in the 15-bit path the copy
// unpacks the 16-bit values). Nothing survives the call.
//
// Where the visible part of the surface is of one colour (a page or band
// just erased, the usual case) and its rows hold whole pixels, the render
// writes into the surface itself instead of the destination buffer, its
// bands in the surface's byte order; the 15-bit values go into the area's
// own memory and are unpacked there. Should the render fail, the colour is
// put back. A page-sized stretch thus needs no page-sized buffer: fresh
// memory of that size costs as much in the kernel's page faults as the
// resampling itself.
//
// Only the part of the destination rectangle inside the clip bounds and the
// surface is rendered: GDI replays a stretch into every band of a banded
// page with the band as clip, and each band then costs only its own rows
// and the source rows they read (the others are zero).
// Every op's output pixel depends only on its own position, so a band holds
// the bytes of the whole render.
#pragma once

#include "PV_BitmapHooksSurface.h"

#include <windows.h>
#include <winddi.h>

#include <cstdint>

// Draws the source rectangle scaled onto the destination rectangle. The
// interpolation follows the devmode's Magnification_Type (0 bilinear, 1
// bicubic, other nearest); Image_15bpp selects the 15-bit path for 0 and 1.
// A core error of the framework is reported as MSG_RESAMPLE_ERROR with its
// display text, any other failure (a working buffer that cannot be
// allocated among them) as MSG_RESAMPLE_UNKNOWN_ERROR; the destination is
// then unchanged. Sizes the framework cannot hold are reported as ZebError
// 10. Never throws. The rectangles must be well ordered.
void ZebStretch(SURFOBJ* psoSrc, SURFOBJ* psoDest, RECTL* prclSrc, RECTL* prclDest, CLIPOBJ* pco,
                XLATEOBJ* pxlo) noexcept;

// Fills `buffer` (width x height pixels of 3 bytes, rows top to bottom
// without padding) from the source rectangle that starts at (left, top): a
// 24-bit pixel as its bytes stand; a 1-, 4- or 8-bit index through the
// translation table, buffer bytes 0, 1, 2 := the entry's bytes 2, 1, 0. A
// pixel outside the source surface, or an index at or above cEntries (or
// without a table), gives 0.
void ConvertSourceToRgb(SURFOBJ* psoSrc, const RECTL& source, BYTE* buffer, XLATEOBJ* pxlo,
                        int32_t width, int32_t height);

// Whether a stretch takes the 15-bit path: Image_15bpp with bilinear (0) or
// bicubic (1) interpolation.
bool IsPacked15Stretch(INT magnificationType, bool bits15);

// Scales the source buffer (sourceWidth x sourceHeight, 3 bytes a pixel) to
// destWidth x destHeight and renders the part `region` of the scaled image
// (inside 0, 0, destWidth, destHeight) into `destBuffer`: region width x
// height pixels, rows without padding, of 3 bytes, or in the 15-bit path
// (IsPacked15Stretch) of one 16-bit value (the buffer then 2-byte aligned).
// False after an error, which it reports; the destination buffer may then be
// partly written. Never throws.
bool ResampleWithZeb(const BYTE* sourceBuffer, BYTE* destBuffer, int32_t sourceWidth,
                     int32_t sourceHeight, int32_t destWidth, int32_t destHeight,
                     const PixelSpan& region, INT magnificationType, bool bits15) noexcept;

// Writes the buffer, which holds the destination pixels of `visible` (in
// surface coordinates, 3 bytes a pixel, rows without padding), into the
// surface with each pixel's bytes reversed; only pixels inside the surface
// are written.
void CopyRgbToSurface(SURFOBJ* psoDest, const PixelSpan& visible, const BYTE* buffer);

// The same for the 15-bit path's values (one a pixel): the surface pixel of
// value v is (u0, u1, u2) of UnpackRgb555 (v), the reverse of the source
// order's (u2, u1, u0); a bicubic value is first clamped to the 12-bit grey
// levels 0..4095.
void CopyPacked15ToSurface(SURFOBJ* psoDest, const PixelSpan& visible, const int16_t* values,
                           INT magnificationType);

// Makes every later render of a stretch fail after it has written its
// pixels (false: renders as usual), so tests can see the destination put
// back.
void StretchFailRenderForTesting(bool fail);

// The destination pixels a stretch writes: the destination rectangle, the
// clip object's bounds (whatever its complexity; edges put in order) and the
// surface.
PixelSpan StretchVisibleArea(SURFOBJ* psoDest, const RECTL& dest, const CLIPOBJ* pco);
