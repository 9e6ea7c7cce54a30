#include "platform/network/LoopbackConnectionWatch.h"

#include "platform/base/Log.h"

#include <sys/socket.h>

namespace {

constexpr std::chrono::milliseconds checkInterval{250};

}

LoopbackConnectionWatch::LoopbackConnectionWatch(std::chrono::seconds headDeadline, std::size_t minimumBodyRate)
    : m_headDeadline(headDeadline), m_minimumBodyRate(minimumBodyRate), m_thread([this] { run(); })
{
}

LoopbackConnectionWatch::~LoopbackConnectionWatch()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void LoopbackConnectionWatch::opened(int socket)
{
    std::lock_guard lock(m_mutex);
    m_connections[socket] = Connection{Connection::Phase::Head, Clock::now(), 0};
}

void LoopbackConnectionWatch::bodyExpected(int socket)
{
    std::lock_guard lock(m_mutex);
    if (const auto found = m_connections.find(socket); found != m_connections.end())
        found->second = Connection{Connection::Phase::Body, Clock::now(), 0};
}

void LoopbackConnectionWatch::bodyArrived(int socket, std::size_t size)
{
    std::lock_guard lock(m_mutex);
    if (const auto found = m_connections.find(socket); found != m_connections.end())
        found->second.bodyBytes += size;
}

void LoopbackConnectionWatch::answered(int socket)
{
    std::lock_guard lock(m_mutex);
    if (const auto found = m_connections.find(socket); found != m_connections.end())
        found->second.phase = Connection::Phase::Done;
}

void LoopbackConnectionWatch::closed(int socket)
{
    std::lock_guard lock(m_mutex);
    m_connections.erase(socket);
}

bool LoopbackConnectionWatch::tooSlow(const Connection &connection, Clock::time_point now) const
{
    const auto elapsed = now - connection.since;
    switch (connection.phase) {
    case Connection::Phase::Head:
        return elapsed > m_headDeadline;
    case Connection::Phase::Body:
        return elapsed > m_headDeadline
            && connection.bodyBytes < m_minimumBodyRate * std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
    case Connection::Phase::Done:
        return false;
    }
    return false;
}

void LoopbackConnectionWatch::run()
{
    std::unique_lock lock(m_mutex);
    while (!m_wake.wait_for(lock, checkInterval, [this] { return m_stopping; })) {
        const Clock::time_point now = Clock::now();
        for (auto &[socket, connection] : m_connections) {
            if (!tooSlow(connection, now))
                continue;
            FW_LOG_WARNING(QStringLiteral("A local connection was ended: its request %1 came too slowly")
                               .arg(connection.phase == Connection::Phase::Head ? QStringLiteral("head")
                                                                                : QStringLiteral("body")));
            ::shutdown(socket, SHUT_RDWR);
            connection.phase = Connection::Phase::Done;
        }
    }
}
