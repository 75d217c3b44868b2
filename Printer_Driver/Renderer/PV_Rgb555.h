// The 15-bit value of three pixel bytes and its inverse: the top five bits
// of each byte, the first byte most significant. In the 15-bit page mode a
// page holds 12-bit grey levels coded this way.
#pragma once

#include <windows.h>

inline WORD PackRgb555(BYTE b0, BYTE b1, BYTE b2) {
    return static_cast<WORD>(((b0 >> 3) << 10) | ((b1 >> 3) << 5) | (b2 >> 3));
}

inline void UnpackRgb555(WORD value, BYTE* b0, BYTE* b1, BYTE* b2) {
    *b0 = static_cast<BYTE>((value >> 7) & 0xF8);
    *b1 = static_cast<BYTE>((value >> 2) & 0xF8);
    *b2 = static_cast<BYTE>((value << 3) & 0xFF);
}
