#pragma once

#include <filesystem>

namespace velkarn {

// Marks the copy of the program that owns the list files of a folder: the
// first copy started over the folder holds the lock until it ends; a copy
// started while it runs does not, and must not save its lists over the
// first one's. The lock is one the system holds for the process on the file
// (flock on Linux, LockFileEx on Windows), not what the file says: it ends
// with the process however that ends, so whatever a crash or a power cut
// leaves in the file (nothing, half a line, an older copy's lock) never keeps
// a later copy from taking it.
class CopyLock {
public:
    // The lock file in the folder.
    static constexpr const char* kFileName = "velkarn.lock";

    explicit CopyLock(const std::filesystem::path& folder);
    ~CopyLock();
    CopyLock(const CopyLock&) = delete;
    CopyLock& operator=(const CopyLock&) = delete;

    // Whether this copy owns the folder's list files. Also true when the
    // lock file cannot be opened at all (a read-only folder, where no copy
    // can save), so that nobody is told of a copy that is not there.
    bool IsOwner() const { return m_owner; }

private:
    std::filesystem::path m_file;
#ifdef _WIN32
    void* m_handle = nullptr;
#else
    int m_fd = -1;
#endif
    bool m_owner = true;
};

}  // namespace velkarn
