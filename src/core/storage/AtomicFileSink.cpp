#include "core/storage/AtomicFileSink.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <system_error>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace velkarn {

namespace {

// Collects the small writes of the archive into few system calls.
constexpr size_t kWriteBuffer = size_t{1} << 16;
// Written bytes handed to the disk's queue in steps of this many.
constexpr uint64_t kStartWritebackEvery = uint64_t{8} << 20;
// As many symlinks in a row as the system itself follows.
constexpr int kMaxLinks = 40;

std::string Reason(int err) {
    return std::generic_category().message(err);
}

[[noreturn]] void Fail(int err) {
    throw ArchiveError(Reason(err));
}

std::atomic<unsigned> g_serial{0};

long long ProcessId() {
#if defined(_WIN32)
    return _getpid();
#else
    return getpid();
#endif
}

// "<name>.tmp<pid>-<n>", beside the file it replaces.
fs::path TempName(const fs::path& target) {
    fs::path tmp = target;
    tmp += ".tmp" + std::to_string(ProcessId()) + "-" + std::to_string(g_serial++);
    return tmp;
}

fs::path FolderOf(const fs::path& target) {
    const fs::path dir = target.parent_path();
    return dir.empty() ? fs::path(".") : dir;
}

// For a name "<file>.tmp<digits>-<digits>": the first number, or -1 when the
// name is not of that form. A number too large for a process id gives
// LLONG_MAX (such files came from an earlier naming and belong to nobody).
long long TempOwner(const std::string& name, const std::string& prefix) {
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
        return -1;
    size_t i = prefix.size();
    long long pid = 0;
    const size_t digitsFrom = i;
    for (; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i)
        pid = pid > LLONG_MAX / 10 - 10 ? LLONG_MAX : pid * 10 + (name[i] - '0');
    if (i == digitsFrom || i == name.size() || name[i] != '-')
        return -1;
    const size_t serialFrom = ++i;
    for (; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i) {
    }
    if (i == serialFrom || i != name.size())
        return -1;
    return pid;
}

#if !defined(_WIN32)

bool ProcessRuns(long long pid) {
    if (pid <= 0 || pid > static_cast<long long>(INT_MAX))
        return false;
    // EPERM: it runs, under another user.
    return kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

// Temporary files of saves whose process has ended (killed mid-write) are
// removed; those of running processes may still be written.
void RemoveStaleTemps(const fs::path& target) {
    const std::string prefix = target.filename().string() + ".tmp";
    std::error_code ec;
    for (fs::directory_iterator it(FolderOf(target), ec), end; !ec && it != end; it.increment(ec)) {
        const long long pid = TempOwner(it->path().filename().string(), prefix);
        if (pid < 0 || ProcessRuns(pid))
            continue;
        struct stat st;
        if (lstat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode))
            unlink(it->path().c_str());
    }
}

// The path with its symlinks followed; a dangling link gives the file it
// names, which the save then creates.
fs::path FollowLinks(const fs::path& path) {
    fs::path p = path;
    for (int i = 0; i < kMaxLinks; ++i) {
        struct stat st;
        if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return p;
        std::error_code ec;
        const fs::path link = fs::read_symlink(p, ec);
        if (ec)
            return p;
        p = link.is_absolute() ? link : p.parent_path() / link;
    }
    Fail(ELOOP);
}

int WriteSome(int fd, const char* p, size_t n) {
    return static_cast<int>(::write(fd, p, n < (size_t{1} << 30) ? n : (size_t{1} << 30)));
}

// The data on the disk, not only in the system's cache.
int SyncToDisk(int fd) {
#if defined(__APPLE__) && defined(F_FULLFSYNC)
    if (fcntl(fd, F_FULLFSYNC) == 0)
        return 0;
#endif
    return fsync(fd);
}

// After the rename: the folder's entry on the disk too. Not every file
// system can sync a folder; the file itself is already safe then.
void SyncFolder(const fs::path& dir) {
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

// The file at the path, opened only to be held: -1 unless it is still a
// regular file (what else stands there now is never waited on or kept).
int OpenToHold(const fs::path& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK);
    struct stat st;
    if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        close(fd);
        return -1;
    }
    return fd;
}

#endif

}  // namespace

#if !defined(_WIN32)

AtomicFileSink::AtomicFileSink(const fs::path& path) : m_target(FollowLinks(path)) {
    struct stat st;
    if (stat(m_target.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode))
            throw ArchiveError("not a regular file; it was left as it is");
        // Read-only, or not ours to write: left alone. The caller says why.
        if (!(st.st_mode & S_IWUSR)) {
            m_refusal = "the file is read-only";
            return;
        }
        if (access(m_target.c_str(), W_OK) != 0) {
            m_refusal = Reason(errno);
            return;
        }
        m_bExisting = true;
        m_mode = st.st_mode & 07777;
        m_uid = st.st_uid;
        m_gid = st.st_gid;
    } else if (errno != ENOENT) {
        m_refusal = Reason(errno);
        return;
    }

    RemoveStaleTemps(m_target);
    const fs::path dir = FolderOf(m_target);
    // Until the old file's permissions are copied, nobody else may read it.
    const mode_t mode = m_bExisting ? 0600 : 0666;
#if defined(O_TMPFILE)
    // Linked into the folder only once complete (through /proc, where the
    // system offers it).
    if (access("/proc/self/fd", X_OK) == 0) {
        m_fd = open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        if (m_fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            m_refusal = Reason(errno);  // the folder is missing or cannot be written
            return;
        }
    }
#endif
    for (int attempt = 0; m_fd < 0 && attempt < 100; ++attempt) {
        const fs::path name = TempName(m_target);
        m_fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (m_fd >= 0) {
            m_named = name;
        } else if (errno != EEXIST) {
            m_refusal = Reason(errno);
            return;
        }
    }
    if (m_fd < 0 && m_refusal.empty())
        m_refusal = Reason(EEXIST);
    m_buf.reserve(kWriteBuffer);
}

void AtomicFileSink::WriteOut(const char* p, size_t n) {
    while (n) {
        const int k = WriteSome(m_fd, p, n);
        if (k < 0) {
            if (errno == EINTR)
                continue;
            Fail(errno);
        }
        p += k;
        n -= static_cast<size_t>(k);
        m_written += static_cast<uint64_t>(k);
    }
#if defined(SYNC_FILE_RANGE_WRITE)
    // A large file starts on its way to the disk while the rest is written,
    // so that the wait for it at Commit is short. Only a start: Commit still
    // waits for all of it. A system that cannot do this just waits longer.
    if (m_written - m_started >= kStartWritebackEvery) {
        (void)sync_file_range(m_fd, static_cast<off_t>(m_started),
                              static_cast<off_t>(m_written - m_started), SYNC_FILE_RANGE_WRITE);
        m_started = m_written;
    }
#endif
}

void AtomicFileSink::Commit() {
    if (m_fd < 0)
        throw ArchiveError("the file is not open");
    WriteOut(m_buf.data(), m_buf.size());
    m_buf.clear();
    if (m_bExisting) {
        // Owner first: changing it may clear the set-id bits that the mode
        // then puts back. Either may be refused (another user's file, a file
        // system without owners); the file is saved all the same.
        if (fchown(m_fd, static_cast<uid_t>(m_uid), static_cast<gid_t>(m_gid)) != 0)
            (void)!fchown(m_fd, static_cast<uid_t>(-1), static_cast<gid_t>(m_gid));
        (void)!fchmod(m_fd, static_cast<mode_t>(m_mode));
    }
    if (SyncToDisk(m_fd) != 0 && errno != EINVAL && errno != ENOTSUP)
        Fail(errno);
    if (m_named.empty()) {
        const std::string self = "/proc/self/fd/" + std::to_string(m_fd);
        for (int attempt = 0; m_named.empty(); ++attempt) {
            const fs::path name = TempName(m_target);
            if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
                m_named = name;
            else if (errno != EEXIST || attempt == 100)
                Fail(errno);
        }
    }
    const int fd = m_fd;
    m_fd = -1;
    if (close(fd) != 0 && errno != EINTR)
        Fail(errno);
    // Held open, the old file is freed when it is closed, not in the rename.
    // Where it cannot be opened, the rename frees it; where a file system
    // will not replace an open file (some network shares), the rename is
    // tried again with it closed.
    int replaced = m_bExisting ? OpenToHold(m_target) : -1;
    int renamed = rename(m_named.c_str(), m_target.c_str());
    if (renamed != 0 && replaced >= 0) {
        close(replaced);
        replaced = -1;
        renamed = rename(m_named.c_str(), m_target.c_str());
    }
    if (renamed != 0)
        Fail(errno);
    m_replaced = replaced;
    m_named.clear();
    SyncFolder(FolderOf(m_target));
}

void AtomicFileSink::SyncWritten() {
    if (m_fd < 0)
        throw ArchiveError("the file is not open");
    WriteOut(m_buf.data(), m_buf.size());
    m_buf.clear();
    if (SyncToDisk(m_fd) != 0 && errno != EINVAL && errno != ENOTSUP)
        Fail(errno);
}

void AtomicFileSink::ReleaseReplaced() noexcept {
    if (m_replaced >= 0) {
        close(m_replaced);
        m_replaced = -1;
    }
}

void AtomicFileSink::Discard() noexcept {
    if (m_fd >= 0) {
        close(m_fd);
        m_fd = -1;
    }
    if (!m_named.empty()) {
        unlink(m_named.c_str());
        m_named.clear();
    }
}

#else  // _WIN32: a named temporary file, committed to disk, then moved over the old file.

AtomicFileSink::AtomicFileSink(const fs::path& path) : m_target(path) {
    std::error_code ec;
    const fs::file_status st = fs::status(m_target, ec);
    if (fs::exists(st)) {
        if (!fs::is_regular_file(st))
            throw ArchiveError("not a regular file; it was left as it is");
        if ((st.permissions() & fs::perms::owner_write) == fs::perms::none) {
            m_refusal = "the file is read-only";
            return;
        }
        m_bExisting = true;
    }
    const std::string prefix = m_target.filename().string() + ".tmp";
    for (fs::directory_iterator it(FolderOf(m_target), ec), end; !ec && it != end;
         it.increment(ec)) {
        // Without a cheap test for a running process, only files of the
        // earlier naming (no process id at all) are known to be stale.
        if (TempOwner(it->path().filename().string(), prefix) == LLONG_MAX) {
            std::error_code ignored;
            fs::remove(it->path(), ignored);
        }
    }
    for (int attempt = 0; m_fd < 0 && attempt < 100; ++attempt) {
        const fs::path name = TempName(m_target);
        m_fd = _wopen(name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                      _S_IREAD | _S_IWRITE);
        if (m_fd >= 0) {
            m_named = name;
        } else if (errno != EEXIST) {
            m_refusal = Reason(errno);
            return;
        }
    }
    if (m_fd < 0 && m_refusal.empty())
        m_refusal = Reason(EEXIST);
    m_buf.reserve(kWriteBuffer);
}

void AtomicFileSink::WriteOut(const char* p, size_t n) {
    while (n) {
        const unsigned chunk = static_cast<unsigned>(n < (size_t{1} << 30) ? n : (size_t{1} << 30));
        const int k = _write(m_fd, p, chunk);
        if (k < 0)
            Fail(errno);
        p += k;
        n -= static_cast<size_t>(k);
    }
}

void AtomicFileSink::Commit() {
    SyncWritten();
    const int fd = m_fd;
    m_fd = -1;
    if (_close(fd) != 0)
        Fail(errno);
    std::error_code ec;
    fs::rename(m_named, m_target, ec);
    if (ec)
        throw ArchiveError(ec.message());
    m_named.clear();
}

void AtomicFileSink::SyncWritten() {
    if (m_fd < 0)
        throw ArchiveError("the file is not open");
    WriteOut(m_buf.data(), m_buf.size());
    m_buf.clear();
    if (_commit(m_fd) != 0)
        Fail(errno);
}

// An open file cannot be replaced here: Commit never holds one.
void AtomicFileSink::ReleaseReplaced() noexcept {
    m_replaced = -1;
}

void AtomicFileSink::Discard() noexcept {
    if (m_fd >= 0) {
        _close(m_fd);
        m_fd = -1;
    }
    if (!m_named.empty()) {
        std::error_code ignored;
        fs::remove(m_named, ignored);
        m_named.clear();
    }
}

#endif

AtomicFileSink::~AtomicFileSink() {
    Discard();
    ReleaseReplaced();
}

void AtomicFileSink::Write(const void* src, size_t n) {
    if (m_fd < 0)
        throw ArchiveError("the file is not open");
    const char* p = static_cast<const char*>(src);
    if (m_buf.size() + n > kWriteBuffer) {
        WriteOut(m_buf.data(), m_buf.size());
        m_buf.clear();
    }
    if (n >= kWriteBuffer)
        WriteOut(p, n);
    else
        m_buf.insert(m_buf.end(), p, p + n);
}

}  // namespace velkarn
