// The job's page or band surface as GDI keeps it for UniDrv: 24-bit, top
// row first, the page's width and the rows of a band (of the whole page
// when it is not banded). It is allocated once for the job and serves every
// page and band. Its memory is not cleared here: the plug-in erases the
// surface at every page start and after every band.
#pragma once

#include <windows.h>
#include <printoem.h>
#include <winddi.h>

#include <memory>

class PageSurface {
public:
    // Throws std::bad_alloc when the memory cannot be had.
    PageSurface(DEVOBJ* device, LONG width, LONG rows);
    PageSurface(const PageSurface&) = delete;
    PageSurface& operator=(const PageSurface&) = delete;

    SURFOBJ* so() { return &m_so; }
    LONG rows() const { return m_so.sizlBitmap.cy; }

private:
    std::unique_ptr<BYTE[]> m_pixels;
    SURFOBJ m_so{};
};
