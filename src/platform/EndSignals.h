#pragma once

#include <QObject>
#include <memory>

class QSocketNotifier;

namespace velkarn {

// Turns the signals that end a program from outside (SIGTERM from a kill or a
// shutdown, SIGHUP from a closed terminal) into a Qt signal on the thread that
// created the watcher, so that the program can end the way a close does
// instead of dying with its work unsaved. The handler itself only writes the
// signal number into a pipe: nothing else is safe inside a signal handler.
//
// One watcher at a time; while it lives the signals no longer end the
// program by themselves, and when it goes their former handling returns.
class EndSignals : public QObject {
    Q_OBJECT

public:
    explicit EndSignals(QObject* parent = nullptr);
    ~EndSignals() override;

    // Whether the handlers are in place (false on a system without them, or
    // when another watcher already lives).
    bool IsWatching() const { return m_watching; }

Q_SIGNALS:
    // The number of the signal that arrived; once per arrival.
    void Received(int signalNumber);

private:
    void ReadPipe();

    bool m_watching = false;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

}  // namespace velkarn
