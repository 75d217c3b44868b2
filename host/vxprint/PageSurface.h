// The job's page or band surface as GDI keeps it for UniDrv: 24-bit, top
// row first, the page's width and the rows of a band (of the whole page
// when it is not banded). It is allocated once for the job and serves every
// page and band. Its memory is not cleared here: the plug-in erases the
// surface at every page start and after every band. The memory outlives the
// job: the next job of the process takes it over when it is large enough.
#pragma once

#include <windows.h>
#include <printoem.h>
#include <winddi.h>

#include <cstddef>

class PageSurface {
public:
    // Throws std::bad_alloc when the memory cannot be had.
    PageSurface(DEVOBJ* device, LONG width, LONG rows);
    PageSurface(const PageSurface&) = delete;
    PageSurface& operator=(const PageSurface&) = delete;
    ~PageSurface();

    SURFOBJ* so() { return &m_so; }
    LONG rows() const { return m_so.sizlBitmap.cy; }

private:
    BYTE* m_pixels = nullptr;
    size_t m_mapped = 0;
    SURFOBJ m_so{};
};
