#include "PageSurface.h"



PageSurface::PageSurface(DEVOBJ* device, LONG width, LONG rows) {
    const size_t bytes = static_cast<size_t>(width) * 3 * static_cast<size_t>(rows);
    m_pixels.reset(new BYTE[bytes]); // default-initialised: not zero-filled
    m_so.dhpdev = device;
    m_so.sizlBitmap = {width, rows};
    m_so.pvBits = m_so.pvScan0 = m_pixels.get();
    m_so.lDelta = width * 3;
    m_so.cjBits = static_cast<ULONG>(bytes);
    m_so.iBitmapFormat = BMF_24BPP;
    m_so.iType = STYPE_BITMAP;
    m_so.fjBitmap = BMF_TOPDOWN;
}
