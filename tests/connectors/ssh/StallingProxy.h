#pragma once

#include <QtGlobal>

#include <atomic>
#include <thread>

// A TCP relay on 127.0.0.1 in front of a server, on a thread of its own. It passes bytes both ways until stall();
// from then on it reads and sends nothing while keeping both connections open, like a server that hangs.
class StallingProxy
{
public:
    explicit StallingProxy(quint16 serverPort);
    ~StallingProxy();
    StallingProxy(const StallingProxy &) = delete;
    StallingProxy &operator=(const StallingProxy &) = delete;

    quint16 port() const { return m_port; }
    void stall() { m_stalled = true; }

private:
    void run();
    void relay(int client);
    bool pass(int from, int to);

    const quint16 m_serverPort;
    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic_bool m_stalled{false};
    std::atomic_bool m_stopping{false};
    std::thread m_thread;
};
