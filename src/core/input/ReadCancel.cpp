#include "core/input/ReadCancel.h"

#include <cerrno>

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace velkarn {

#if defined(_WIN32)

ReadCancel::ReadCancel() = default;
ReadCancel::~ReadCancel() = default;

void ReadCancel::Cancel() {
    m_cancelled.store(true, std::memory_order_release);
}

#else

// A pipe of our own whose read end becomes readable once a byte is written
// to it: a wait on it beside the file's descriptor ends at Cancel. Its byte
// is never taken, so it stays readable for every later wait.
ReadCancel::ReadCancel() {
    if (pipe2(m_wait, O_CLOEXEC | O_NONBLOCK) != 0)
        m_wait[0] = m_wait[1] = -1;
}

ReadCancel::~ReadCancel() {
    for (const int fd : m_wait)
        if (fd >= 0)
            close(fd);
}

void ReadCancel::Cancel() {
    if (m_cancelled.exchange(true, std::memory_order_acq_rel))
        return;
    if (m_wait[1] >= 0) {
        const char byte = 1;
        while (write(m_wait[1], &byte, 1) < 0 && errno == EINTR) {
        }
    }
}

#endif

}  // namespace velkarn
