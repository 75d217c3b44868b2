// The runtime's low-level file functions over wide Windows-form paths, as the
// stand-in maps them (vxplatform/state.h). Errors come back as -1 with errno.
#pragma once

#include <windef.h>

#define _O_RDONLY 0x0000
#define _O_WRONLY 0x0001
#define _O_RDWR 0x0002
#define _O_BINARY 0x8000
#define _O_TEXT 0x4000
#define _O_CREAT 0x0100
#define _O_TRUNC 0x0200
#define _O_EXCL 0x0400

// Permission of a file _wopen creates: its owner's alone, readable always,
// writable with _S_IWRITE (0600 or 0400; the two bits are the owner's read
// and write bits of Linux), so that a file being written is nobody else's to
// read. VxPlatformGiveAccessOf (vxplatform/files.h) gives it its final one.
#define _S_IREAD 0x0100
#define _S_IWRITE 0x0080

// Access test: mode 0 existence, 2 write, 4 read, 6 both. 0 when granted.
VXPLATFORM_API int _waccess(const WCHAR* path, int mode);
// _O_CREAT with _O_EXCL creates the file only when nothing, not even a link,
// has the name.
VXPLATFORM_API int _wopen(const WCHAR* path, int flags, int pmode = 0);
VXPLATFORM_API int _read(int fd, void* buffer, unsigned int count);
VXPLATFORM_API int _close(int fd);

// File status as the runtime's 32-bit form has it.
struct _stat32 {
    uint32_t st_mode;
    int32_t st_size;
};
VXPLATFORM_API int _fstat32(int fd, struct _stat32* buffer);
