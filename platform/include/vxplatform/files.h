// The stand-in's own step for a file that replaces another: on Linux a new
// file has the access its creator gives it, where Windows gives it the
// folder's inherited one. Not a Windows header.
#pragma once

#include <windef.h>

// Gives `file` (a regular file, never a link) the access of `model`: its
// permission bits (set-id and sticky bits are not carried over) and, where
// the process may (root; or a group of the owner's own), its owner and
// group. When nothing is at `model`, 0666 less the process's umask, as a
// plain create would. 0, or -1 with errno.
VXPLATFORM_API int VxPlatformGiveAccessOf(const WCHAR* file, const WCHAR* model);

// The same for an open file (one without a name yet, say); `model` is a path
// of this system, not mapped.
VXPLATFORM_API int VxPlatformGiveDescriptorAccessOf(int fd, const char* model);
