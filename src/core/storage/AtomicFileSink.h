#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/storage/Archive.h"

namespace velkarn {

// Writes a file's new contents beside it and puts them in its place with one
// rename, so that a failed or interrupted save leaves the old file whole.
//
// - A symlink at the path is followed: its target is replaced, the link stays.
// - Only a regular file is ever replaced: a device, a pipe or a folder at the
//   path is refused and left as it is.
// - The new file keeps the old one's permissions, and its owner and group
//   where the process may set them.
// - The data reach the disk before the rename, and the rename before Commit
//   returns, so a power cut leaves the old file or the new one, never an
//   empty one.
// - Where the system allows (Linux), the temporary file has no name until it
//   is complete, so a process killed mid-write leaves nothing behind.
//   Otherwise it is named "<file>.tmp<process id>-<n>"; such files of
//   processes that no longer run are removed at the next save beside them.
//
// Errors thrown as ArchiveError carry the system's reason ("No space left on
// device"); the caller adds the file's name.
class AtomicFileSink : public ByteSink {
public:
    // Throws ArchiveError when something other than a regular file stands at
    // the path (or at the end of its symlinks).
    explicit AtomicFileSink(const std::filesystem::path& path);
    ~AtomicFileSink() override;
    AtomicFileSink(const AtomicFileSink&) = delete;
    AtomicFileSink& operator=(const AtomicFileSink&) = delete;

    // False when the file cannot be written here (the folder is missing or
    // cannot be written, or the existing file is read-only); nothing changed.
    bool IsOpen() const { return m_fd >= 0; }
    // Why the file could not be opened, as the system put it ("Permission
    // denied"); empty while it is open.
    const std::string& Refusal() const { return m_refusal; }

    void Write(const void* src, size_t n) override;

    // Puts what has been written so far on the disk, so that Commit has only
    // the rest to wait for. Commit waits for all of it in any case.
    void SyncWritten();

    // Makes the written data the file's contents. Without it, the destructor
    // discards them and the old file stays.
    //
    // The replaced file's contents are freed by the system only once nobody
    // holds it: Commit keeps it open (where the system allows), so that it
    // returns without waiting for that. They are freed at ReleaseReplaced, or
    // at the latest by the destructor.
    void Commit();
    void ReleaseReplaced() noexcept;

    // The file that is replaced: the path with its symlinks followed.
    const std::filesystem::path& Target() const { return m_target; }

private:
    void WriteOut(const char* p, size_t n);
    void Discard() noexcept;

    std::filesystem::path m_target;
    std::filesystem::path m_named;  // the temporary file's name, once it has one
    int m_fd = -1;
    int m_replaced = -1;  // the replaced file, held open after Commit
    bool m_bExisting = false;
    unsigned m_mode = 0;
    long long m_uid = -1;
    long long m_gid = -1;
    std::vector<char> m_buf;
    std::string m_refusal;
    uint64_t m_written = 0;  // bytes written to the file so far
    uint64_t m_started = 0;  // of those, bytes whose writeback was started
};

}  // namespace velkarn
