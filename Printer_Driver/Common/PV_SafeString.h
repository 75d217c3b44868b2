// Bounded text copies through which every fixed text field of the plug-ins
// is filled. Sizes count characters including the terminator.
#pragma once

#include <windows.h>

// Copies until the source's terminator or size - 1 characters, then writes a
// terminator: the result always ends in one and a longer source is cut. A
// size of 0 or above 0x7FFFFFFF does nothing; a null source gives the empty
// text. The line and file arguments name the caller and are not used.
void SafeCopyW(WCHAR* dst, size_t size, const WCHAR* src, int line = 0, const char* file = nullptr);
// Appends the source after the destination's text, as SafeCopyW with the room
// left. Does nothing when the size is 0 or above 0x7FFFFFFF or the
// destination has no terminator within its first size characters.
void SafeAppendW(WCHAR* dst, size_t size, const WCHAR* src, int line = 0,
                 const char* file = nullptr);
// SafeCopyW on 8-bit characters.
void SafeCopyA(char* dst, size_t size, const char* src, int line = 0, const char* file = nullptr);
