// The job's spool file, kept as a spooler keeps one: the bytes go to a
// temporary file beside the output through a buffer of the spool's own,
// written out in large pieces, and the file takes the output's name only
// once the whole job is on disk. Until then the ending signals (Ctrl-C,
// kill, hang-up, a closed pipe) remove it, and a file-size limit fails the
// write instead of ending the process.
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

    // Appends the bytes in order. Once a write to the file has failed every
    // further write takes nothing (0) and failed() holds the reason.
    DWORD write(const void* bytes, DWORD size) override;

    bool failed() const { return !m_failure.empty(); }
    // "OUTPUT: write failed: reason", once a write has failed.
    const std::string& failure() const { return m_failure; }

    // Writes out the buffer, syncs, closes and renames the file to the
    // output. False with the reason (and no file left) when any of it fails
    // or a write failed before.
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

    std::string m_output, m_partial, m_failure;
    int m_fd = -1;
    bool m_guarded = false;
    std::unique_ptr<BYTE[]> m_buffer;
    uint64_t m_written = 0; // bytes written out of the buffer or past it
    std::vector<BYTE> m_head;
};
