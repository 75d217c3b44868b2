// The failures of a sink's output-file commit (ZebSink::commitOutputFile),
// raised as ZebError 130 "Error moving temporary output file from '<temporary>'
// to '<target>'. <failure> with errno <n>".
#pragma once

inline constexpr const char* kZebOutputFileStatFailed = "stat failed (on temp file)";
// The target is replaced by the rename in one step and no longer removed
// before it, so this failure does not occur; the text stays for callers that
// know it.
inline constexpr const char* kZebOutputFileRemoveFailed = "remove failed (on latter file)";
inline constexpr const char* kZebOutputFileRenameFailed = "rename failed";
