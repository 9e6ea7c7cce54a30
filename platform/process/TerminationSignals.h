#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

// SIGTERM (a logout, `systemctl --user stop`, `kill`), SIGINT and SIGHUP as a call on the main thread, so that they
// end the program the orderly way its own Quit does. The handler only writes a byte into a pipe; the event loop
// reads it. One instance per process, made on the main thread.
class TerminationSignals : public QObject
{
    Q_OBJECT
public:
    explicit TerminationSignals(std::function<void()> quit);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals &) = delete;
    TerminationSignals &operator=(const TerminationSignals &) = delete;

private:
    void readSignal();

    std::function<void()> m_quit;
    int m_pipe[2] = {-1, -1};
    QSocketNotifier *m_notifier = nullptr;
};
