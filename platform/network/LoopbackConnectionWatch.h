#pragma once

#include "platform/base/RateLimitedLog.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <unordered_map>

// Ends the connections of a LoopbackHttpServer that are too slow: one whose request head has not arrived in full within
// a deadline; and, once a new connection finds every place taken, the one that has waited longest for its head, or else
// the body that arrives most slowly. A head waits for its client only while nothing it sent lies unread: on a busy
// machine the server may read a head long after it came. An idle time-out counts only silence, so a client that sends a
// byte now and then would otherwise hold its connection for good; a slow body that keeps moving (a busy or briefly
// stopped sender) is ended only when another connection needs its place, and logged once when it falls below a minimum
// rate. A connection is ended by shutting its socket down, which the server then sees as the client's end. Checks run
// on a thread of the watch's.
class LoopbackConnectionWatch
{
public:
    // places: the connections served at once; the server takes one more, for which one of them makes room. A
    // connection ended already (shut down, not yet closed) still takes its place until the server closes it.
    LoopbackConnectionWatch(std::chrono::seconds headDeadline, std::size_t minimumBodyRate, std::size_t places);
    ~LoopbackConnectionWatch();
    LoopbackConnectionWatch(const LoopbackConnectionWatch &) = delete;
    LoopbackConnectionWatch &operator=(const LoopbackConnectionWatch &) = delete;

    // The server's calls, for each connection from any of its threads; a connection is named by its socket.
    void opened(int socket);
    // The head is in, and the server is deciding how to answer it.
    void headArrived(int socket);
    void bodyExpected(int socket);
    void bodyArrived(int socket, std::size_t size);
    void answered(int socket);
    // Before the socket is closed, so that no later check touches a descriptor reused by then.
    void closed(int socket);

private:
    using Clock = std::chrono::steady_clock;

    struct Connection
    {
        enum class Phase { Head, Handling, Body, Done };  // Done: answered or ended, no deadline left
        Phase phase = Phase::Head;
        Clock::time_point since;  // of the phase
        std::size_t bodyBytes = 0;
        bool slowBodyTold = false;
    };

    void run();
    // Bytes a second since the body began.
    static double bodyRate(const Connection &connection, Clock::time_point now);
    static bool waitsForClientsHead(int socket, const Connection &connection);
    bool bodyTooSlow(const Connection &connection, Clock::time_point now) const;
    bool needsRoom() const;
    void makeRoom(Clock::time_point now);
    void end(int socket, Connection &connection, RateLimitedLog &told);
    void tellSlowBody(Connection &connection, Clock::time_point now);

    const std::chrono::seconds m_headDeadline;
    const std::size_t m_minimumBodyRate;  // bytes a second, on average, once the deadline has passed
    const std::size_t m_places;
    RateLimitedLog m_headsEnded;
    RateLimitedLog m_bodiesEnded;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::unordered_map<int, Connection> m_connections;
    std::thread m_thread;  // last: it starts once everything it reads is set up
};
