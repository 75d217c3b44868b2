// The runtime's path splitting, temporary names, file status, removal and
// renaming, as the Windows runtime has them. Paths are Windows-form: the
// stand-in maps backslashes to slashes (vxplatform/state.h), and narrow
// paths are the runtime's multibyte text ("C" locale: bytes 0-255 are the
// code units 0-255). Errors come back as -1 (or an error number) with errno.
#pragma once

#include <windef.h>

#include <cstddef>
#include <cstdint>

// ---- path splitting ----
// As _wsplitpath (crt16.h) over narrow text: drive ("C:"), directory (up to
// and including the last '\' or '/'), file name and extension. Any output may
// be null; each is cut to its _MAX_ size (crt16.h).
VXPLATFORM_API void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext);

// ---- temporary names ----
// Room for the longest name tmpnam_s gives, terminator included.
#define L_tmpnam_s 24
// The runtime's temporary-name form: a path separator and a unique name,
// "\s" and 16 letters and digits, then "." (meant to follow a folder). The
// letters come from the system's random source, so no name can be guessed
// from the previous one. 0 on success; EINVAL for a null buffer, ERANGE when
// it is smaller than L_tmpnam_s; EIO when no random bytes could be had.
VXPLATFORM_API int tmpnam_s(char* buffer, size_t size);

// ---- file status ----
struct _stat {
    uint32_t st_mode;
    int64_t st_size;
};
// The kind of file in st_mode, as the runtime numbers it.
#define _S_IFMT 0xF000
#define _S_IFDIR 0x4000
#define _S_IFREG 0x8000
// 0 and the status when the path names something (a link is followed);
// otherwise -1 with errno.
VXPLATFORM_API int _stat(const char* path, struct _stat* buffer);
// The same over a wide Windows-form path.
VXPLATFORM_API int _wstat(const WCHAR* path, struct _stat* buffer);

// ---- removal and renaming over wide names ----
// The C library's remove and rename take narrow native paths; these take
// wide Windows-form ones.
VXPLATFORM_API int _wremove(const WCHAR* path);
// Replaces `to` in one step when it exists (as POSIX rename does), so a
// failed rename leaves both files as they were.
VXPLATFORM_API int _wrename(const WCHAR* from, const WCHAR* to);
