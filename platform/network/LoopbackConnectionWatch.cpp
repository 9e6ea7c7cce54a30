#include "platform/network/LoopbackConnectionWatch.h"

#include "platform/base/Log.h"

#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>

namespace {

constexpr std::chrono::milliseconds checkInterval{250};
// A client of the user's may make its connections again as fast as they are ended.
constexpr std::chrono::seconds endedLogInterval{60};
}

LoopbackConnectionWatch::LoopbackConnectionWatch(std::chrono::seconds headDeadline, std::size_t minimumBodyRate,
                                                 std::size_t places)
    : m_headDeadline(headDeadline),
      m_minimumBodyRate(minimumBodyRate),
      m_places(places),
      m_headsEnded(QStringLiteral("A local connection was ended: its request head came too slowly"), endedLogInterval),
      m_bodiesEnded(QStringLiteral("A local connection was ended: its request body came the slowest while another "
                                   "connection needed its place"),
                    endedLogInterval),
      m_thread([this] { run(); })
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
    const Clock::time_point now = Clock::now();
    m_connections[socket] = Connection{Connection::Phase::Head, now, 0};
    if (needsRoom())
        makeRoom(now);
}

// Every place is taken, and none by a connection answered or ended, whose place comes free by itself.
bool LoopbackConnectionWatch::needsRoom() const
{
    return m_connections.size() > m_places
           && std::none_of(m_connections.cbegin(), m_connections.cend(),
                           [](const auto &entry) { return entry.second.phase == Connection::Phase::Done; });
}

// A client sends its head at once: the one that has waited longest for it, longer than a check's interval, is the
// likeliest to hold the place on purpose. Without one, the body that has come most slowly gives way, once it has had
// a check's interval to get going: a body trickling above the rate would otherwise keep its place for as long as its
// sender likes, and enough of them every place. The share helper sends as fast as it reads, so a trickle is slower.
// With neither, the newcomer waits its turn and the next check tries again.
void LoopbackConnectionWatch::makeRoom(Clock::time_point now)
{
    auto chosen = m_connections.end();
    for (auto it = m_connections.begin(); it != m_connections.end(); ++it) {
        if (waitsForClientsHead(it->first, it->second) && now - it->second.since > checkInterval
            && (chosen == m_connections.end() || it->second.since < chosen->second.since))
            chosen = it;
    }
    if (chosen != m_connections.end()) {
        end(chosen->first, chosen->second, m_headsEnded);
        return;
    }
    for (auto it = m_connections.begin(); it != m_connections.end(); ++it) {
        if (it->second.phase == Connection::Phase::Body && now - it->second.since > checkInterval
            && (chosen == m_connections.end() || bodyRate(it->second, now) < bodyRate(chosen->second, now)))
            chosen = it;
    }
    if (chosen != m_connections.end())
        end(chosen->first, chosen->second, m_bodiesEnded);
}

void LoopbackConnectionWatch::headArrived(int socket)
{
    std::lock_guard lock(m_mutex);
    if (const auto found = m_connections.find(socket); found != m_connections.end())
        found->second.phase = Connection::Phase::Handling;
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

// Bytes of a head that the server has not read yet came in time; the server is behind, not the client.
bool LoopbackConnectionWatch::waitsForClientsHead(int socket, const Connection &connection)
{
    int unread = 0;
    return connection.phase == Connection::Phase::Head && ::ioctl(socket, FIONREAD, &unread) == 0 && unread == 0;
}

double LoopbackConnectionWatch::bodyRate(const Connection &connection, Clock::time_point now)
{
    return static_cast<double>(connection.bodyBytes) / std::chrono::duration<double>(now - connection.since).count();
}

bool LoopbackConnectionWatch::bodyTooSlow(const Connection &connection, Clock::time_point now) const
{
    const auto elapsed = now - connection.since;
    return connection.phase == Connection::Phase::Body && elapsed > m_headDeadline
           && connection.bodyBytes
                  < m_minimumBodyRate * std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
}

void LoopbackConnectionWatch::end(int socket, Connection &connection, RateLimitedLog &told)
{
    told.happened();
    ::shutdown(socket, SHUT_RDWR);
    connection.phase = Connection::Phase::Done;
}

// Once for each body, so that a log shows why a connection may be ended later, and that it was not ended by time alone.
void LoopbackConnectionWatch::tellSlowBody(Connection &connection, Clock::time_point now)
{
    if (connection.slowBodyTold || !bodyTooSlow(connection, now))
        return;
    connection.slowBodyTold = true;
    FW_LOG_INFO(
        QStringLiteral("A local connection's request body comes too slowly; it keeps its place while others are free"));
}

void LoopbackConnectionWatch::run()
{
    std::unique_lock lock(m_mutex);
    while (!m_wake.wait_for(lock, checkInterval, [this] { return m_stopping; })) {
        const Clock::time_point now = Clock::now();
        for (auto &[socket, connection] : m_connections) {
            if (waitsForClientsHead(socket, connection) && now - connection.since > m_headDeadline)
                end(socket, connection, m_headsEnded);
            tellSlowBody(connection, now);
        }
        if (needsRoom())
            makeRoom(now);
    }
}
