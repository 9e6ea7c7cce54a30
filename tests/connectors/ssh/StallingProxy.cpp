/*
 * Implements the proxy's relay thread. The constructor binds a listener to a loopback port that
 * the kernel picks, reads that port back, and starts run. run polls for one client at a time and
 * relays it to the server port until either side closes or a stop is requested. While the stalled
 * flag is set, relay sleeps instead of polling, so bytes stay unread in the socket buffers and
 * both connections remain open. The destructor sets the stop flag and joins; each loop wakes at
 * least every 50 ms to notice it.
 */
#include "tests/connectors/ssh/StallingProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace {

constexpr int pollMilliseconds = 50;

sockaddr_in loopback(quint16 port)
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

}

StallingProxy::StallingProxy(quint16 serverPort) : m_serverPort(serverPort)
{
    m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof(address);
    if (bind(m_listener, reinterpret_cast<sockaddr *>(&address), length) == 0 && listen(m_listener, 4) == 0
        && getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) == 0) {
        // Binding port 0 lets the kernel choose a port; getsockname reads the chosen one back into
        // address.
        m_port = ntohs(address.sin_port);
    }
    m_thread = std::thread([this] { run(); });
}

StallingProxy::~StallingProxy()
{
    m_stopping = true;
    m_thread.join();
    close(m_listener);
}

void StallingProxy::run()
{
    while (!m_stopping) {
        // The wait is bounded, so the loop rechecks m_stopping every 50 ms even when no client
        // comes.
        pollfd waiting {m_listener, POLLIN, 0};
        if (poll(&waiting, 1, pollMilliseconds) <= 0)
            continue;
        const int client = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client >= 0) {
            // Clients are served one after another on this thread; a second connection waits in
            // the backlog of 4 until relay returns.
            relay(client);
            close(client);
        }
    }
}

void StallingProxy::relay(int client)
{
    const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = loopback(m_serverPort);
    if (::connect(server, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0) {
        close(server);
        return;
    }
    while (!m_stopping) {
        if (m_stalled) {
            std::this_thread::sleep_for(std::chrono::milliseconds(pollMilliseconds));
            continue;
        }
        pollfd waiting[] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        if (poll(waiting, 2, pollMilliseconds) <= 0)
            continue;
        // Any event on an end, including hang-up or error, leads to a read; a read of 0 or less,
        // or a failed send, ends the relay for both directions.
        if ((waiting[0].revents && !pass(client, server)) || (waiting[1].revents && !pass(server, client)))
            break;
    }
    close(server);
}

bool StallingProxy::pass(int from, int to)
{
    char buffer[64 * 1024];
    const ssize_t length = read(from, buffer, sizeof(buffer));
    if (length <= 0)
        return false;
    for (ssize_t written = 0; written < length;) {
        // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE; send may write only part of the
        // buffer, so the loop resumes from the written offset.
        const ssize_t sent = send(to, buffer + written, size_t(length - written), MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        written += sent;
    }
    return true;
}
