/*
 * Opens the TCP connection under an SSH session. It resolves the host, then tries each address
 * with a non-blocking connect, giving each only what remains of one deadline, and keeps the first
 * descriptor that connects. connect() closes any earlier descriptor first, and m_error holds the
 * text of the last failure.
 */
#include "connectors/ssh/QVSSHSocket.h"

#include <QDeadlineTimer>

#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

QString systemError(int number)
{
    return QString::fromLocal8Bit(std::strerror(number));
}

}

QVSSHSocket::~QVSSHSocket()
{
    close();
}

void QVSSHSocket::close()
{
    if (m_descriptor >= 0) {
        ::close(m_descriptor);
        // -1 marks "no connection": a second close() then does nothing, and isOpen() reports
        // false.
        m_descriptor = -1;
    }
}

// Data the peer sent before closing (a server's unasked messages after the login) would hide the close from a read:
// the poll asks for the close itself.
bool QVSSHSocket::isOpen() const
{
    pollfd socket{m_descriptor, POLLRDHUP, 0};
    return m_descriptor >= 0 && poll(&socket, 1, 0) >= 0 && (socket.revents & (POLLRDHUP | POLLHUP | POLLERR)) == 0;
}

QVSSHSocket::Result QVSSHSocket::connect(const QString &host, int port, int timeoutMilliseconds)
{
    close();
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *addresses = nullptr;
    const int status = getaddrinfo(host.toUtf8().constData(), QByteArray::number(port).constData(), &hints, &addresses);
    if (status != 0) {
        m_error = QString::fromLocal8Bit(gai_strerror(status));
        // Kept apart from Failed, so the caller can tell a name that did not resolve from a host
        // that did not answer.
        return Result::Unresolved;
    }
    const QDeadlineTimer deadline(timeoutMilliseconds);
    // This text stays only if the deadline ran out before any address was tried; each failed
    // connectTo() overwrites it, so the last address's reason is reported.
    m_error = QStringLiteral("Connection timed out");
    for (const addrinfo *address = addresses; address && !deadline.hasExpired(); address = address->ai_next) {
        // With a 10000 ms limit where the first address took 7000 ms, the next address gets about
        // 3000 ms.
        if (connectTo(*address, int(deadline.remainingTime()))) {
            break;
        }
    }
    freeaddrinfo(addresses);
    return m_descriptor >= 0 ? Result::Connected : Result::Failed;
}

bool QVSSHSocket::connectTo(const addrinfo &address, int timeoutMilliseconds)
{
    const int descriptor = socket(address.ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (descriptor < 0) {
        m_error = systemError(errno);
        return false;
    }
    int error = ::connect(descriptor, address.ai_addr, address.ai_addrlen) == 0 ? 0 : errno;
    if (error == EINPROGRESS) {
        pollfd waiting {descriptor, POLLOUT, 0};
        // The socket becomes writable once the connect ends, whether it succeeded or failed;
        // SO_ERROR tells which.
        const int ready = poll(&waiting, 1, timeoutMilliseconds);
        socklen_t length = sizeof(error);
        if (ready <= 0) {
            error = ready == 0 ? ETIMEDOUT : errno;
        } else if (getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
            error = errno;
        }
    }
    if (error != 0) {
        m_error = systemError(error);
        ::close(descriptor);
        return false;
    }
    // Small protocol packets (acknowledgements, window adjustments) should not wait for Nagle.
    const int on = 1;
    setsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    m_descriptor = descriptor;
    return true;
}
