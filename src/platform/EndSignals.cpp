/*
 * Carries SIGTERM and SIGHUP out of signal context over a socket pair. OnSignal writes the signal
 * number at one end, the notifier wakes the event loop at the other, and ReadPipe emits Received
 * for each byte. The pair is global because a plain handler has no object to reach, so a read end
 * other than -1 also tells a second watcher to stay idle. Outside Unix the class does nothing.
 */
#include "platform/EndSignals.h"

#include <QSocketNotifier>
#include <cerrno>
#include <iterator>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace velkarn {

#ifdef Q_OS_UNIX

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP};

// The pipe's ends: [0] read by the watcher, [1] written by the handler.
int g_pipe[2] = {-1, -1};
// Indexed like kSignals, so each signal gets its own former action back.
struct sigaction g_former[sizeof(kSignals) / sizeof(kSignals[0])];

void OnSignal(int number) {
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    // A full pipe already holds a wake-up; this arrival may be dropped.
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = savedErrno;
}

}  // namespace

EndSignals::EndSignals(QObject* parent) : QObject(parent) {
    if (g_pipe[0] != -1)
        return;
    // Non-blocking, so a full buffer cannot stall the handler and ReadPipe's loop ends once the
    // bytes run out.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pipe) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    m_notifier = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &EndSignals::ReadPipe);
    // The handlers go in last: a signal arriving at once already finds both ends open.
    for (size_t i = 0; i < std::size(kSignals); ++i) {
        struct sigaction action = {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(kSignals[i], &action, &g_former[i]);
    }
    m_watching = true;
}

EndSignals::~EndSignals() {
    if (!m_watching)
        return;
    // The former actions return before the ends close, or OnSignal could write to a closed
    // descriptor.
    for (size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &g_former[i], nullptr);
    m_notifier.reset();
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void EndSignals::ReadPipe() {
    unsigned char byte = 0;
    while (::read(g_pipe[0], &byte, 1) == 1)
        Q_EMIT Received(byte);
}

#else

EndSignals::EndSignals(QObject* parent) : QObject(parent) {}
EndSignals::~EndSignals() = default;
void EndSignals::ReadPipe() {}

#endif

}  // namespace velkarn
