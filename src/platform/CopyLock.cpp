#include "platform/CopyLock.h"

#include <QLockFile>

#include "platform/ProgramFolder.h"

namespace velkarn {

CopyLock::CopyLock(const std::filesystem::path& folder)
    : m_lock(std::make_unique<QLockFile>(FromPath(folder / kFileName))) {
    // A copy may run for weeks: only a lock whose process is gone is stale.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0))
        return;
    m_owner = m_lock->error() != QLockFile::LockFailedError;
}

CopyLock::~CopyLock() = default;

}  // namespace velkarn
