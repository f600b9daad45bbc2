#include "core/input/InputFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ios>
#include <system_error>
#include <vector>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "core/input/GzipSource.h"
#include "core/input/NameEncoding.h"
#include "core/input/ReadCancel.h"
#include "core/input/TextDecoder.h"

namespace fs = std::filesystem;

namespace velkarn {

std::string InputError::Message() const {
    return "cannot read '" + file + "': " + reason;
}

namespace {

InputError Refusal(InputError::Kind kind, const fs::path& path, std::string reason) {
    return InputError{kind, path.string(), std::move(reason)};
}

// The system's reason for the call that just failed.
InputError CannotOpen(const fs::path& path) {
    const int why = errno;
    return Refusal(InputError::Kind::CannotOpen, path, std::strerror(why));
}

// What the path names, looked at without opening it: a refusal, or nothing
// when it may be opened. regular tells which kind of file it is.
std::optional<InputError> LookAt(const fs::path& path, PipePolicy pipes, bool& regular) {
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (ec)
        return Refusal(InputError::Kind::NotFound, path, ec.message());
    if (fs::is_directory(st))
        return Refusal(InputError::Kind::Directory, path, "is a directory");
    regular = fs::is_regular_file(st);
    if (!regular && pipes == PipePolicy::Refuse)
        return Refusal(InputError::Kind::NotRegular, path, "not a regular file");
    return std::nullopt;
}

#if defined(_WIN32)

int OpenForReading(const fs::path& path, bool /*nonBlocking*/) {
    return _wopen(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}
bool IsRegularOpen(int fd, uint64_t& size) {
    struct _stat64 st;
    if (_fstat64(fd, &st) != 0)
        return false;
    size = static_cast<uint64_t>(st.st_size);
    return (st.st_mode & _S_IFMT) == _S_IFREG;
}
void Blocking(int) {}
long ReadFd(int fd, char* dst, size_t n) {
    return _read(fd, dst, static_cast<unsigned>(std::min<size_t>(n, 1u << 30)));
}
void CloseFd(int fd) {
    _close(fd);
}
bool MayRead(const fs::path&) {
    return true;
}
bool WaitReadable(int, const ReadCancel&) {
    return true;
}

#else

// A named pipe opened without O_NONBLOCK waits there for a writer.
int OpenForReading(const fs::path& path, bool nonBlocking) {
    for (;;) {
        const int fd =
            open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | (nonBlocking ? O_NONBLOCK : 0));
        if (fd >= 0 || errno != EINTR)
            return fd;
    }
}
bool IsRegularOpen(int fd, uint64_t& size) {
    struct stat st;
    if (fstat(fd, &st) != 0)
        return false;
    size = static_cast<uint64_t>(st.st_size);
    return S_ISREG(st.st_mode);
}
void Blocking(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_NONBLOCK))
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}
long ReadFd(int fd, char* dst, size_t n) {
    for (;;) {
        const ssize_t got = read(fd, dst, std::min<size_t>(n, size_t{1} << 30));
        if (got >= 0 || errno != EINTR)
            return static_cast<long>(got);
    }
}
void CloseFd(int fd) {
    close(fd);
}
// A pipe is not opened to be checked (its data would go to that open): the
// permission is what can be known of it.
bool MayRead(const fs::path& path) {
    return access(path.c_str(), R_OK) == 0;
}
// Waits until the pipe has bytes or its writer has gone, or the read is
// cancelled: false then. A pipe opened without waiting for a writer reads as
// ended until one has come, so it is read only once this says it may be.
bool WaitReadable(int fd, const ReadCancel& cancel) {
    pollfd waits[2] = {{fd, POLLIN, 0}, {cancel.WaitHandle(), POLLIN, 0}};
    for (;;) {
        if (cancel.Cancelled())
            return false;
        if (poll(waits, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return true;  // the read says what is wrong
        }
        if (waits[1].revents != 0)
            return false;
        if (waits[0].revents != 0)
            return true;
    }
}

#endif

// The bytes of an open file. Reads go to the system in large pieces; a large
// read goes straight into the caller's buffer.
class FileBytes : public std::streambuf {
public:
    FileBytes(const std::string& file, std::optional<InputError>& error)
        : m_file(file), m_error(error) {}
    // cancel: where each read first waits, a pipe's or a device's.
    void Attach(int fd, const ReadCancel* cancel) {
        m_fd = fd;
        m_cancel = cancel;
    }

protected:
    int_type underflow() override {
        if (gptr() < egptr())
            return traits_type::to_int_type(*gptr());
        if (m_buffer.empty())
            m_buffer.resize(kBufferSize);
        const size_t got = ReadSome(m_buffer.data(), m_buffer.size());
        if (got == 0)
            return traits_type::eof();
        setg(m_buffer.data(), m_buffer.data(), m_buffer.data() + got);
        return traits_type::to_int_type(*gptr());
    }

    // As a file's stream buffer does, fewer bytes than asked only at the end:
    // the readers above take a short read for the end of the input.
    std::streamsize xsgetn(char* dst, std::streamsize count) override {
        const size_t n = static_cast<size_t>(std::max<std::streamsize>(count, 0));
        size_t total = std::min(n, static_cast<size_t>(egptr() - gptr()));
        if (total > 0) {
            std::memcpy(dst, gptr(), total);
            gbump(static_cast<int>(total));
        }
        while (total < n) {
            if (n - total >= kBufferSize) {
                const size_t got = ReadSome(dst + total, n - total);
                if (got == 0)
                    break;
                total += got;
            } else {
                if (traits_type::eq_int_type(underflow(), traits_type::eof()))
                    break;
                const size_t take = std::min(n - total, static_cast<size_t>(egptr() - gptr()));
                std::memcpy(dst + total, gptr(), take);
                gbump(static_cast<int>(take));
                total += take;
            }
        }
        return static_cast<std::streamsize>(total);
    }

private:
    static constexpr size_t kBufferSize = size_t{64} << 10;

    size_t ReadSome(char* dst, size_t n) {
        if (m_fd < 0 || m_ended)
            return 0;
        if (m_cancel && !WaitReadable(m_fd, *m_cancel))
            Fail("the read was stopped");
        const long got = ReadFd(m_fd, dst, n);
        if (got < 0)
            Fail(std::strerror(errno));
        if (got == 0)
            m_ended = true;
        return static_cast<size_t>(got);
    }

    [[noreturn]] void Fail(std::string why) {
        m_ended = true;
        if (!m_error)
            m_error = InputError{InputError::Kind::CannotRead, m_file, std::move(why)};
        throw std::ios_base::failure(m_error->reason);
    }

    int m_fd = -1;
    const ReadCancel* m_cancel = nullptr;
    const std::string& m_file;
    std::optional<InputError>& m_error;
    std::vector<char> m_buffer;
    bool m_ended = false;
};

}  // namespace

struct InputFile::Impl {
    explicit Impl(const fs::path& path) : file(path.string()) {}
    ~Impl() {
        if (fd >= 0)
            CloseFd(fd);
    }

    // The text's failure: the bytes' own error, else the decoder's.
    bool Failed(const GzipSource& gzip) {
        if (!error)
            error = InputError{InputError::Kind::CannotRead, file,
                               gzip.Error().empty() ? std::string("read error") : gzip.Error()};
        return false;
    }

    std::string file;
    int fd = -1;
    bool regular = false;
    uint64_t size = 0;
    std::optional<InputError> error;
    FileBytes bytes{file, error};
};

std::optional<InputError> InputFile::Check(const fs::path& path, PipePolicy pipes) {
    bool regular = false;
    if (auto refusal = LookAt(path, pipes, regular))
        return refusal;
    if (!regular) {
        if (!MayRead(path))
            return CannotOpen(path);
        return std::nullopt;
    }
    const int fd = OpenForReading(path, true);
    if (fd < 0)
        return CannotOpen(path);
    CloseFd(fd);
    return std::nullopt;
}

InputFile::InputFile(const fs::path& path, PipePolicy pipes, const ReadCancel* cancel)
    : m_impl(std::make_unique<Impl>(path)) {
    Impl& f = *m_impl;
    bool regular = false;
    if ((f.error = LookAt(path, pipes, regular)))
        return;
    // Where only a regular file is taken, one put in the path's place since
    // it was looked at is still not waited for. A pipe that may be cancelled
    // is not waited for either: its reads wait, where a cancel ends them.
    const bool refusePipes = pipes == PipePolicy::Refuse;
    const bool cancellable = cancel && cancel->WaitHandle() >= 0;
    if (cancel && cancel->Cancelled()) {
        f.error = Refusal(InputError::Kind::CannotRead, path, "the read was stopped");
        return;
    }
    const int fd = OpenForReading(path, refusePipes || cancellable);
    if (fd < 0) {
        f.error = CannotOpen(path);
        return;
    }
    uint64_t size = 0;
    f.regular = IsRegularOpen(fd, size);
    if (!f.regular && refusePipes) {
        CloseFd(fd);
        f.error = Refusal(InputError::Kind::NotRegular, path, "not a regular file");
        return;
    }
    if (refusePipes || cancellable)
        Blocking(fd);
    f.fd = fd;
    f.size = f.regular ? size : 0;
    f.bytes.Attach(fd, cancellable && !f.regular ? cancel : nullptr);
}

InputFile::~InputFile() = default;
InputFile::InputFile(InputFile&&) noexcept = default;
InputFile& InputFile::operator=(InputFile&&) noexcept = default;

bool InputFile::IsOpen() const {
    return m_impl->fd >= 0;
}

const std::optional<InputError>& InputFile::Error() const {
    return m_impl->error;
}

uint64_t InputFile::Size() const {
    return m_impl->size;
}

bool InputFile::IsRegular() const {
    return m_impl->regular;
}

std::streambuf& InputFile::Bytes() {
    return m_impl->bytes;
}

bool InputFile::ReadLines(size_t longest, const std::function<void(std::string_view)>& onLine) {
    if (!IsOpen())
        return false;
    GzipSource gzip(Bytes());
    TextDecoder text(gzip);
    std::string converted;
    auto hand = [&](std::string_view line) {
        // Lines are looked at only once the text has shown a byte that is
        // not ASCII.
        onLine(text.SeenNonAscii() ? NameAsUtf8(line, converted) : line);
    };
    std::vector<char> chunk(size_t{64} << 10);
    std::string carried;    // the start of a line that ran over a chunk's end
    bool skipping = false;  // in a line longer than longest
    try {
        for (;;) {
            const auto got = static_cast<size_t>(
                text.sgetn(chunk.data(), static_cast<std::streamsize>(chunk.size())));
            if (got == 0)
                break;
            const std::string_view piece(chunk.data(), got);
            size_t start = 0;
            for (size_t end; (end = piece.find('\n', start)) != std::string_view::npos;
                 start = end + 1) {
                const std::string_view part = piece.substr(start, end - start);
                if (skipping) {
                    skipping = false;
                } else if (!carried.empty()) {
                    if (carried.size() + part.size() <= longest) {
                        carried.append(part);
                        hand(carried);
                    }
                    carried.clear();
                } else if (part.size() <= longest) {
                    hand(part);
                }
            }
            const std::string_view rest = piece.substr(start);
            if (!skipping && carried.size() + rest.size() > longest) {
                skipping = true;
                std::string().swap(carried);
            } else if (!skipping) {
                carried.append(rest);
            }
        }
    } catch (const std::ios_base::failure&) {
        return m_impl->Failed(gzip);
    }
    if (!skipping && !carried.empty())
        hand(carried);
    return true;
}

bool InputFile::ReadAll(std::string& text) {
    text.clear();
    if (!IsOpen())
        return false;
    GzipSource gzip(Bytes());
    try {
        char chunk[65536];
        for (;;) {
            const auto got = static_cast<size_t>(gzip.sgetn(chunk, sizeof chunk));
            if (got == 0)
                break;
            text.append(chunk, got);
        }
    } catch (const std::ios_base::failure&) {
        text.clear();
        return m_impl->Failed(gzip);
    }
    return true;
}

}  // namespace velkarn
