// A private devmode saved by vxui, read back by vxui and vxprint alike: the
// same file is taken or refused the same way by both.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

// Reads the saved devmode at `path` into `bytes`. Takes a regular file of
// at least an OEM_DMEXTRAHEADER and at most `devmodeSize` bytes, and reads
// no more than one byte past that size, so a device, a pipe or a huge file
// never hangs the program nor fills its memory. False with the reason: "the
// devmode PATH is too short", "... is not a devmode file (...)", "cannot
// read the devmode PATH: ...".
bool ReadSavedDevmode(const std::string& path, size_t devmodeSize, std::vector<BYTE>& bytes,
                      std::string& error);

// Lays the saved bytes over the start of `devmode`, as UniDrv hands a stored
// devmode in: a shorter one (an older size) as far as it goes, its header's
// size then saying how far that is.
void OverlaySavedDevmode(const std::vector<BYTE>& saved, std::vector<BYTE>& devmode);
