#pragma once

#include <filesystem>
#include <memory>

class QLockFile;

namespace velkarn {

// Marks the copy of the program that owns the list files of a folder: the
// first copy started over the folder holds the lock until it ends; a copy
// started while it runs does not, and must not save its lists over the
// first one's. A copy that ended without letting go (a crash, a power cut)
// leaves a lock the next copy takes over, since its process is gone.
class CopyLock {
public:
    // The lock file in the folder.
    static constexpr const char* kFileName = "velkarn.lock";

    explicit CopyLock(const std::filesystem::path& folder);
    ~CopyLock();
    CopyLock(const CopyLock&) = delete;
    CopyLock& operator=(const CopyLock&) = delete;

    // Whether this copy owns the folder's list files. Also true when the
    // lock file cannot be written at all (a read-only folder, where no copy
    // can save), so that nobody is told of a copy that is not there.
    bool IsOwner() const { return m_owner; }

private:
    std::unique_ptr<QLockFile> m_lock;
    bool m_owner = true;
};

}  // namespace velkarn
