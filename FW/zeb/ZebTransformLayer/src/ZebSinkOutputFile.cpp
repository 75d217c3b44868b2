// A sink's output file while a source of its own graph still reads that
// file: the render writes to a temporary file in the same folder, which
// replaces the target when the render has succeeded.
#include "ZebSink.h"
#include "ZebSinkOutputFile.h"

#include "ZebFilenameAttribute.h"
#include "ZebGraphWalker.h"
#include "ZebImageFileSource.h"

#include "ZebError.h"

#include "VxcEnv.h"
#include "VxcTextFunctions.h"

#include <crt16.h>
#include <crtfiles.h>
#include <io.h>
#include <vxplatform/files.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace {

// Tries this many unpredictable names before giving up on a folder where
// every one was taken.
constexpr int kTemporaryNameAttempts = 100;

// The target as messages show it: characters without a one-byte form as '?'.
std::string narrowForMessage(const std::u16string& name) {
    return VxcWideToNarrow(name, '?', nullptr);
}

[[noreturn]] void throwMoveFailure(const std::string& temporary, const std::u16string& target,
                                   const char* what, int error) {
    ZEB_THROW(130, "Error moving temporary output file from '" + temporary + "' to '" +
                       narrowForMessage(target) + "'. " + what + " with errno " +
                       std::to_string(error));
}

// Creates a new, empty file under an unpredictable name in the folder of
// `target` (narrow), readable by its owner alone, and returns its wide name.
// Never opens a file or a link that was there before. Throws 130 when no such file can be made.
std::u16string createTemporaryFile(const std::string& target, const std::u16string& targetWide) {
    char drive[_MAX_DRIVE];
    char folder[_MAX_DIR];
    _splitpath(target.c_str(), drive, folder, nullptr, nullptr);
    std::string temporary;
    int error = 0;
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        char name[L_tmpnam_s];
        error = tmpnam_s(name, sizeof name);
        if (error != 0)
            break;
        temporary = std::string(drive) + folder + "." + name;
        const std::u16string wide = vxcToWideString(temporary);
        if (wide.empty())
            return wide;
        const int fd =
            _wopen(wide.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
        if (fd >= 0) {
            _close(fd);
            return wide;
        }
        error = errno;
        if (error != EEXIST)
            break;
    }
    ZEB_THROW(130, "Error creating temporary output file '" + temporary + "' for '" +
                       narrowForMessage(targetWide) + "' with errno " + std::to_string(error));
}

int removeFile(const std::u16string& wide, const std::string& narrow) {
    if (vxcIsWindowsNT())
        return _wremove(wide.c_str());
    return std::remove(narrow.c_str());
}

} // namespace

void ZebSink::prepareOutputFile() {
    m_fileSource = nullptr;
    auto* named = dynamic_cast<ZebFilenameAttribute*>(this);
    if (!named)
        return;
    const std::u16string filename = named->getFilename();
    if (filename.empty())
        return;
    for (ZebGraphWalker walk(this, true, false); walk.current(); walk.advance()) {
        auto* source = dynamic_cast<ZebImageFileSource*>(walk.current());
        if (!source || source->getFilename() != filename)
            continue;
        m_fileSource = source;
        const std::u16string temporary = createTemporaryFile(named->getFilenameNarrow(), filename);
        if (temporary.empty())
            return;
        try {
            named->setFilename(temporary);
        } catch (...) {
            // Redirected only when the name was taken; otherwise the sink
            // still names the target, which a discard must not remove.
            if (named->getFilename() == temporary)
                m_outputTarget = filename;
            else
                removeFile(temporary, narrowForMessage(temporary));
            throw;
        }
        m_outputTarget = filename;
        return;
    }
}

void ZebSink::commitOutputFile() {
    if (m_outputTarget.empty())
        return;
    auto* named = dynamic_cast<ZebFilenameAttribute*>(this);
    const std::u16string temporaryWide = named ? named->getFilename() : std::u16string();
    const std::string temporary = named ? named->getFilenameNarrow() : std::string();
    const std::u16string target = m_outputTarget;

    struct _stat status;
    if (_stat(temporary.c_str(), &status) != 0) {
        const int error = errno;
        discardOutputFile();
        throwMoveFailure(temporary, target, kZebOutputFileStatFailed, error);
    }
    if (auto* source = dynamic_cast<ZebImageFileSource*>(m_fileSource)) {
        try {
            source->releaseFile();
        } catch (...) {
            discardOutputFile();
            throw;
        }
    }
    // The temporary file was made for its owner alone; it takes the
    // target's access (or a new file's) just before it takes its name. When
    // that cannot be done it stays private, the safe side.
    VxPlatformGiveAccessOf(temporaryWide.c_str(), target.c_str());
    // One step: the target is replaced, never removed first, so a failed
    // rename leaves it as it was.
    const int renamed = vxcIsWindowsNT()
                            ? _wrename(temporaryWide.c_str(), target.c_str())
                            : std::rename(temporary.c_str(), narrowForMessage(target).c_str());
    if (renamed != 0) {
        const int error = errno;
        discardOutputFile();
        throwMoveFailure(temporary, target, kZebOutputFileRenameFailed, error);
    }
    discardOutputFile();
}

void ZebSink::discardOutputFile() {
    if (m_outputTarget.empty())
        return;
    if (auto* named = dynamic_cast<ZebFilenameAttribute*>(this)) {
        removeFile(named->getFilename(), named->getFilenameNarrow());
        named->setFilename(m_outputTarget);
    }
    m_outputTarget.clear();
    m_fileSource = nullptr;
}
