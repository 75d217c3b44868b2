// The job's spool file, kept as a spooler keeps one: the bytes go to a
// temporary file beside the output through a buffer of the spool's own,
// written out in large pieces, and the file takes the output's name only
// once the whole job is on disk. The temporary file is new, its owner's
// alone (0600) and never a link planted in the folder: an unnamed file
// (O_TMPFILE) where the file system has them, which a killed job leaves
// nowhere; elsewhere one under an unpredictable name, locked while its job
// lives, so that the next job into the folder removes what a killed job
// left. Until the commit the ending signals (Ctrl-C, kill, hang-up, a closed
// pipe) remove it, and a file-size limit fails the write instead of ending
// the process. An output that is a link to a regular file is written
// through (its target is replaced); a link to anything else is refused.
#pragma once

#include "UniDrvDevice.h"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class SpoolFile final : public SpoolSink {
public:
    static constexpr size_t kBufferBytes = size_t(1) << 20;
    // The first bytes of the stream are kept for the job's summary.
    static constexpr size_t kHeadBytes = size_t(1) << 16;

    SpoolFile() = default;
    SpoolFile(const SpoolFile&) = delete;
    SpoolFile& operator=(const SpoolFile&) = delete;
    // Closes and removes the temporary file unless commit() renamed it.
    ~SpoolFile();

    // Creates the temporary file for the output; false with the reason.
    bool open(const std::string& output, std::string& error);

    // Whether open() may make an unnamed file (on by default); off, it makes
    // the named one that file systems without unnamed files get.
    static void SetUnnamedFilesForTesting(bool allowed);

    // Appends the bytes in order. Once a write to the file has failed every
    // further write takes nothing (0) and failed() holds the reason.
    DWORD write(const void* bytes, DWORD size) override;

    bool failed() const { return !m_failure.empty(); }
    // "OUTPUT: write failed: reason", once a write has failed.
    const std::string& failure() const { return m_failure; }

    // Writes out the buffer, syncs, gives the file the access of the file it
    // replaces (mode, and where the process may, owner and group; a new
    // output gets 0666 less the umask), closes and renames it to the output.
    // False with the reason (and no file left) when any of it fails or a
    // write failed before.
    bool commit(std::string& error);

    uint64_t bytes() const {
        return m_written + (cursor() ? static_cast<uint64_t>(cursor() - m_buffer.get()) : 0);
    }
    const std::vector<BYTE>& head() const { return m_head; }

private:
    bool flush();
    bool writeOut(const BYTE* bytes, size_t size);
    void fail(const std::string& why);
    void discard();

    bool openUnnamed(const std::string& folder);
    bool openNamed(const std::string& folder, const std::string& base, std::string& error);
    bool nameUnnamed(std::string& error);

    std::string m_output, m_target, m_partial, m_failure;
    bool m_unnamed = false; // no name until commit() gives it one
    int m_fd = -1;
    bool m_guarded = false;
    std::unique_ptr<BYTE[]> m_buffer;
    uint64_t m_written = 0; // bytes written out of the buffer or past it
    std::vector<BYTE> m_head;
};
