#include "platform/CopyLock.h"

#include <string>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace velkarn {

#ifdef _WIN32

CopyLock::CopyLock(const std::filesystem::path& folder) : m_file(folder / kFileName) {
    HANDLE h = CreateFileW(m_file.c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return;  // no lock can be had here, nor a list saved
    OVERLAPPED at = {};
    if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        const DWORD why = GetLastError();
        m_owner = why != ERROR_LOCK_VIOLATION && why != ERROR_IO_PENDING;
        CloseHandle(h);
        return;
    }
    m_handle = h;
}

CopyLock::~CopyLock() {
    if (m_handle) {
        // Closing the handle lets go of the lock.
        CloseHandle(static_cast<HANDLE>(m_handle));
        std::error_code ec;
        std::filesystem::remove(m_file, ec);  // fails while another copy has it open; harmless
    }
}

#else

namespace {

// Opens the lock file, replacing one that cannot be opened (left unreadable)
// where the folder allows it.
int OpenLockFile(const std::filesystem::path& file) {
    const int flags = O_RDWR | O_CREAT | O_CLOEXEC;
    int fd = ::open(file.c_str(), flags, 0644);
    if (fd < 0 && errno == EACCES && ::unlink(file.c_str()) == 0)
        fd = ::open(file.c_str(), flags, 0644);
    if (fd < 0)
        fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);  // a read-only folder's old file
    return fd;
}

}  // namespace

CopyLock::CopyLock(const std::filesystem::path& folder) : m_file(folder / kFileName) {
    // The owner removes the file as it lets go: a copy that opened the file
    // just before may then lock a file no longer in the folder, and must
    // open the folder's file again.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int fd = OpenLockFile(m_file);
        if (fd < 0)
            return;  // no lock can be had here, nor a list saved
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            m_owner = errno != EWOULDBLOCK;
            ::close(fd);
            return;
        }
        struct stat held {};
        struct stat named {};
        if (::fstat(fd, &held) == 0 && ::stat(m_file.c_str(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            // The process, for whoever looks; the lock does not depend on it.
            const std::string pid = std::to_string(::getpid()) + "\n";
            if (::ftruncate(fd, 0) == 0) {
                const ssize_t wrote = ::pwrite(fd, pid.data(), pid.size(), 0);
                static_cast<void>(wrote);
            }
            m_fd = fd;
            return;
        }
        ::close(fd);
    }
}

CopyLock::~CopyLock() {
    if (m_fd >= 0) {
        ::unlink(m_file.c_str());
        ::close(m_fd);
    }
}

#endif

}  // namespace velkarn
