// Files the host programs write where a user names them: written in full
// as a new temporary file beside the name, then renamed over it. A link
// planted at the name is replaced, never followed, so its target is never
// written; a reader never sees half a file.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

// Creates a temporary file in the folder of `path` (exclusively, under an
// unpredictable name, with the mode a new file gets), lets `write` fill it
// by its path, and renames it to `path`. False with the reason, and no
// temporary file left, when the folder takes no file, `write` fails or the
// rename fails; `path` is then as it was.
bool WriteRenamedIntoPlace(
    const std::string& path,
    const std::function<bool(const std::string& temporary, std::string& error)>& write,
    std::string& error);

// The bytes as the whole file `path`, as above.
bool WriteBytesRenamedIntoPlace(const std::string& path, const void* bytes, size_t size,
                                std::string& error);
