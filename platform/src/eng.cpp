// The engine service the printer driver calls: EngEraseSurface.
#include <winddi.h>

#include <winbase.h>

#include <algorithm>
#include <cstring>

BOOL EngEraseSurface(SURFOBJ* pso, RECTL* prcl, ULONG iColor) {
    if (!pso || !prcl) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    int bytes = 0;
    switch (pso->iBitmapFormat) {
    case BMF_8BPP:
        bytes = 1;
        break;
    case BMF_16BPP:
        bytes = 2;
        break;
    case BMF_24BPP:
        bytes = 3;
        break;
    case BMF_32BPP:
        bytes = 4;
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Clip to the surface; a surface of negative height counts by its size.
    LONG width = std::max<LONG>(pso->sizlBitmap.cx, 0);
    LONG height = pso->sizlBitmap.cy < 0 ? -pso->sizlBitmap.cy : pso->sizlBitmap.cy;
    LONG left = std::max<LONG>(std::min(prcl->left, prcl->right), 0);
    LONG right = std::min<LONG>(std::max(prcl->left, prcl->right), width);
    LONG top = std::max<LONG>(std::min(prcl->top, prcl->bottom), 0);
    LONG bottom = std::min<LONG>(std::max(prcl->top, prcl->bottom), height);
    if (left >= right || top >= bottom || !pso->pvScan0)
        return TRUE;
    // The rows must not overlap, and where the surface names its pixel
    // memory (pvBits, cjBits) every byte written must lie inside it.
    const ptrdiff_t rowBytes = static_cast<ptrdiff_t>(right - left) * bytes;
    const ptrdiff_t delta = pso->lDelta;
    if ((delta < 0 ? -delta : delta) < rowBytes && bottom - top > 1) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (pso->pvBits && pso->cjBits) {
        ptrdiff_t start = static_cast<ptrdiff_t>(reinterpret_cast<uintptr_t>(pso->pvScan0) -
                                                 reinterpret_cast<uintptr_t>(pso->pvBits));
        ptrdiff_t firstRow = start + static_cast<ptrdiff_t>(delta < 0 ? bottom - 1 : top) * delta;
        ptrdiff_t lastRow = start + static_cast<ptrdiff_t>(delta < 0 ? top : bottom - 1) * delta;
        ptrdiff_t first = firstRow + static_cast<ptrdiff_t>(left) * bytes;
        ptrdiff_t end = lastRow + static_cast<ptrdiff_t>(right) * bytes;
        if (first < 0 || end > static_cast<ptrdiff_t>(pso->cjBits)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
    }
    BYTE pixel[4] = {static_cast<BYTE>(iColor), static_cast<BYTE>(iColor >> 8),
                     static_cast<BYTE>(iColor >> 16), static_cast<BYTE>(iColor >> 24)};
    const bool oneByte = bytes == 1 || (pixel[0] == pixel[1] && pixel[1] == pixel[2] &&
                                        (bytes < 4 || pixel[2] == pixel[3]));
    auto rowAt = [&](LONG y) {
        return static_cast<BYTE*>(pso->pvScan0) + static_cast<ptrdiff_t>(y) * delta +
               static_cast<ptrdiff_t>(left) * bytes;
    };
    // A colour of several different bytes is laid out once, in the first
    // row, and copied into the others.
    const BYTE* pattern = nullptr;
    for (LONG y = top; y < bottom; ++y) {
        BYTE* p = rowAt(y);
        if (oneByte) {
            std::memset(p, pixel[0], static_cast<size_t>(rowBytes));
        } else if (pattern) {
            std::memcpy(p, pattern, static_cast<size_t>(rowBytes));
        } else {
            for (LONG x = left; x < right; ++x)
                std::memcpy(p + static_cast<ptrdiff_t>(x - left) * bytes, pixel, bytes);
            pattern = p;
        }
    }
    return TRUE;
}
