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
    // From now on the signals no longer end the process at once: each is kept in a pipe until an instance reads it,
    // so one that comes while the program starts ends it the orderly way once it runs. Called before the program
    // writes anything. Returns the pipe's read end for the instance, or -1 when no pipe can be made (logged; the
    // signals keep their default action).
    static int catchSignals();

    // Reads the signals caught through the pipe, those caught before it was made included, and calls quit for them;
    // takes the read end over.
    TerminationSignals(int pipe, std::function<void()> quit);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals &) = delete;
    TerminationSignals &operator=(const TerminationSignals &) = delete;

private:
    void readSignal();

    std::function<void()> m_quit;
    int m_pipe = -1;
    QSocketNotifier *m_notifier = nullptr;
};
