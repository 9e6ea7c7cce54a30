/*
 * Turns SIGTERM, SIGINT and SIGHUP into a call on the main thread. catchSignals() makes a
 * non-blocking pipe, stores its write end in a global that the handler writes each signal number
 * to, and installs that handler. The read end goes to the constructor, which watches it with a
 * QSocketNotifier, drains it, and calls quit. The destructor restores the default actions and
 * closes the read end.
 */
#include "platform/process/TerminationSignals.h"

#include "platform/base/Log.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace {

constexpr int handled[] = {SIGTERM, SIGINT, SIGHUP};
volatile sig_atomic_t writeEnd = -1;

void onSignal(int number)
{
    // The handler can interrupt code that is about to read errno, and write() may change it.
    const int saved = errno;
    const char byte = char(number);
    // A full pipe already holds a request to quit.
    [[maybe_unused]] const ssize_t written = ::write(writeEnd, &byte, 1);
    errno = saved;
}

}

int TerminationSignals::catchSignals()
{
    int ends[2] = {-1, -1};
    // Non-blocking, so the handler never blocks on a full pipe and the read loop ends once the
    // pipe is empty.
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        FW_LOG_ERROR(QStringLiteral("Cannot watch for termination signals: %1")
                         .arg(QString::fromLocal8Bit(std::strerror(errno))));
        return -1;
    }
    // The process's one pipe: a later call (a test's) replaces the earlier.
    const int earlier = writeEnd;
    writeEnd = ends[1];
    if (earlier >= 0)
        ::close(earlier);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // With SA_RESTART, system calls interrupted by the handler resume instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    for (const int number : handled)
        ::sigaction(number, &action, nullptr);
    return ends[0];
}

TerminationSignals::TerminationSignals(int pipe, std::function<void()> quit) : m_quit(std::move(quit)), m_pipe(pipe)
{
    if (m_pipe < 0)
        return;
    m_notifier = new QSocketNotifier(m_pipe, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readSignal);
}

TerminationSignals::~TerminationSignals()
{
    if (m_pipe < 0)
        return;
    // The default actions come back before the read end closes, so later signals end the process
    // rather than write to a pipe that nobody reads.
    for (const int number : handled)
        std::signal(number, SIG_DFL);
    ::close(m_pipe);
}

void TerminationSignals::readSignal()
{
    char byte = 0;
    bool received = false;
    // Drains every byte at once: SIGTERM followed by SIGINT logs two lines but calls quit only
    // once.
    while (::read(m_pipe, &byte, 1) == 1) {
        received = true;
        // sigabbrev_np gives the name without its "SIG" prefix, for example "TERM" for SIGTERM.
        FW_LOG_INFO(QStringLiteral("Received SIG%1, quitting").arg(QString::fromLatin1(::sigabbrev_np(byte))));
    }
    if (received)
        m_quit();
}
