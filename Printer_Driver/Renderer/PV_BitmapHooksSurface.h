// Bounded access to the pixels of a DDI surface, shared by the bitmap hooks
// and the stretch bridge: rows from pvScan0 and lDelta, nothing outside the
// surface's size, and, when the surface names its memory (pvBits and
// cjBits), nothing outside that memory either; and the reporting rule of
// their events.
#pragma once

#include <windows.h>
#include <winddi.h>

#include <algorithm>
#include <cstdint>

class SurfacePixels final {
public:
    explicit SurfacePixels(const SURFOBJ* pso) {
        if (!pso || !pso->pvScan0)
            return;
        m_scan0 = static_cast<BYTE*>(pso->pvScan0);
        m_delta = pso->lDelta;
        m_width = std::max<int64_t>(pso->sizlBitmap.cx, 0);
        m_rows = pso->sizlBitmap.cy < 0 ? -int64_t(pso->sizlBitmap.cy) : pso->sizlBitmap.cy;
        m_format = pso->iBitmapFormat;
        if (pso->pvBits && pso->cjBits) {
            m_first = static_cast<const BYTE*>(pso->pvBits);
            m_bytes = pso->cjBits;
        }
    }

    int64_t width() const { return m_width; }
    int64_t rows() const { return m_rows; }

    // The row's first byte when the row and its rowBytes() bytes lie in the
    // surface; null otherwise.
    BYTE* row(int64_t y) const {
        if (!m_scan0 || y < 0 || y >= m_rows)
            return nullptr;
        // The row's place is found in integers: a bottom-up bitmap steps
        // backwards from pvScan0, and a row outside the memory must not even
        // be formed as a pointer.
        const int64_t offset = y * m_delta;
        if (m_first) {
            const auto scan0 = static_cast<int64_t>(reinterpret_cast<uintptr_t>(m_scan0) -
                                                    reinterpret_cast<uintptr_t>(m_first));
            const int64_t start = scan0 + offset;
            if (start < 0 || start + rowBytes() > m_bytes)
                return nullptr;
        }
        return m_scan0 + static_cast<ptrdiff_t>(offset);
    }
    // The 3 bytes of a 24-bit pixel, or null outside the surface.
    BYTE* pixel24(int64_t x, int64_t y) const {
        if (m_format != BMF_24BPP || x < 0 || x >= m_width)
            return nullptr;
        BYTE* r = row(y);
        return r ? r + x * 3 : nullptr;
    }
    // Bytes of the pixels of one row in the surface's format.
    int64_t rowBytes() const {
        switch (m_format) {
        case BMF_1BPP:
            return (m_width + 7) / 8;
        case BMF_4BPP:
            return (m_width + 1) / 2;
        case BMF_8BPP:
            return m_width;
        case BMF_24BPP:
            return m_width * 3;
        default:
            return 0;
        }
    }

private:
    BYTE* m_scan0 = nullptr;
    int64_t m_delta = 0;
    int64_t m_width = 0;
    int64_t m_rows = 0;
    ULONG m_format = 0;
    const BYTE* m_first = nullptr;
    int64_t m_bytes = 0;
};

// A half-open rectangle in 64 bits, so that sums and differences of LONG
// edges never overflow.
struct PixelSpan {
    int64_t left = 0, top = 0, right = 0, bottom = 0;

    bool empty() const { return left >= right || top >= bottom; }
    int64_t width() const { return right - left; }
    int64_t height() const { return bottom - top; }
    PixelSpan intersect(const PixelSpan& other) const {
        return {std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
                std::min(bottom, other.bottom)};
    }
    static PixelSpan of(const RECTL& r) { return {r.left, r.top, r.right, r.bottom}; }
    // The rectangle with its edges put in order.
    static PixelSpan ordered(const RECTL& r) {
        return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                std::max(r.top, r.bottom)};
    }
    static PixelSpan of(const SurfacePixels& surface) {
        return {0, 0, surface.width(), surface.rows()};
    }
};

inline bool IsWellOrdered(const RECTL* r) {
    return r && r->left < r->right && r->top < r->bottom;
}

// Runs an event report of the bitmap paths: a report that cannot be made
// (its texts cannot be allocated) is dropped, so that the request still
// takes its course and nothing is thrown from a handler.
template <typename Report> void ReportOrDrop(Report&& report) noexcept {
    try {
        report();
    } catch (...) {
    }
}
