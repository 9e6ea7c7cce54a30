/*
 * Plays an adb server on loopback TCP or on a local socket. Each connection's bytes gather in a
 * buffer of its own and are cut into requests of four hex length digits plus payload, which are
 * recorded and answered. Host requests get one answer, after which the connection's end function
 * closes it; a transport switch that succeeds leaves it open for an exec, whose screen bytes may
 * wait in a list until holdScreen(false). A disconnection removes the socket's buffer, place in
 * that list and end function.
 */
#include "tests/support/FakeAdbServer.h"

#include "tests/support/AccountClient.h"

#include <QLocalSocket>
#include <QTcpSocket>
#include <QtEndian>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The protocol version adb 29 speaks; a client that sees another one restarts the server.
const QByteArray serverVersion = "0029";
constexpr int lengthDigits = 4;

QByteArray withLength(const QByteArray &payload)
{
    // E.g. "0029" is 4 bytes long and becomes "00040029"; a 26-byte payload gets the prefix
    // "001a".
    return QByteArray::number(payload.size(), 16).rightJustified(lengthDigits, '0') + payload;
}

}

FakeAdbServer::FakeAdbServer(quint16 port, std::optional<uid_t> owner)
{
    // The listening socket is made as the owner and handed to QTcpServer, so the kernel counts the
    // server as that account's; when bind or listen fails nothing listens and port() returns 0.
    if (owner) {
        const int socket = AccountClient::socketOf(*owner, AF_INET);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        if (bind(socket, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 && ::listen(socket, 16) == 0)
            m_server.setSocketDescriptor(socket);
        else
            close(socket);
    } else {
        // A port of 0 lets the system pick one, which port() then reports.
        m_server.listen(QHostAddress::LocalHost, port);
    }
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] { forget(socket); });
            serve(socket, [socket] { socket->disconnectFromHost(); });
        }
    });
}

FakeAdbServer::FakeAdbServer(const QString &socketPath)
{
    // Removes a socket file left at the path, which would otherwise make listen fail.
    QLocalServer::removeServer(socketPath);
    m_localServer.listen(socketPath);
    connect(&m_localServer, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_localServer.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, this, [this, socket] { forget(socket); });
            serve(socket, [socket] { socket->disconnectFromServer(); });
        }
    });
}

// end closes a connection in the way its socket type needs; each final answer calls it through
// m_ends.
void FakeAdbServer::serve(QIODevice *socket, std::function<void()> end)
{
    m_ends.insert(socket, std::move(end));
    connect(socket, &QIODevice::readyRead, this, [this, socket] { read(socket); });
}

void FakeAdbServer::forget(QIODevice *socket)
{
    m_buffers.remove(socket);
    m_waiting.removeAll(socket);
    m_ends.remove(socket);
    // deleteLater, because forget runs from the socket's own disconnected signal.
    socket->deleteLater();
}

quint16 FakeAdbServer::port() const
{
    return m_server.serverPort();
}

void FakeAdbServer::setDevices(const QByteArray &listing)
{
    m_listing = listing;
}

void FakeAdbServer::setUnreachable(const QStringList &serials)
{
    m_unreachable = serials;
}

void FakeAdbServer::setScreen(const QByteArray &bytes)
{
    m_screen = bytes;
}

void FakeAdbServer::holdScreen(bool hold)
{
    m_holdScreen = hold;
    if (hold)
        return;
    // The list is emptied before sending, so each waiting socket gets the screen once.
    for (QIODevice *socket : std::exchange(m_waiting, {}))
        sendScreen(socket);
}

QStringList FakeAdbServer::requests() const
{
    return m_requests;
}

void FakeAdbServer::setKilled(std::function<void()> killed)
{
    m_killed = std::move(killed);
}

void FakeAdbServer::read(QIODevice *socket)
{
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    // Several requests in one read are answered in order; a request not yet complete stays in the
    // buffer until more bytes arrive, e.g. "000chost:vers" waits for all 12 payload bytes.
    while (buffer.size() >= lengthDigits) {
        bool valid = false;
        const int length = buffer.left(lengthDigits).toInt(&valid, 16);
        if (!valid || buffer.size() < lengthDigits + length)
            return;
        const QString request = QString::fromUtf8(buffer.mid(lengthDigits, length));
        buffer.remove(0, lengthDigits + length);
        m_requests << request;
        answer(socket, request);
    }
}

void FakeAdbServer::answer(QIODevice *socket, const QString &request)
{
    const QString transport = QStringLiteral("host:transport:");
    const QString transportWithId = QStringLiteral("host:tport:serial:");
    if (request == QLatin1String("host:version")) {
        socket->write("OKAY" + withLength(serverVersion));
        m_ends.value(socket)();
    } else if (request == QLatin1String("host:devices")) {
        socket->write("OKAY" + withLength(m_listing));
        m_ends.value(socket)();
    } else if (request.startsWith(transport)) {
        // No end here: the client sends its next request, such as exec:, on the same connection.
        switchTo(socket, request.mid(transport.size()), false);
    } else if (request.startsWith(transportWithId)) {
        switchTo(socket, request.mid(transportWithId.size()), true);
    } else if (request == QLatin1String("host:kill")) {
        socket->write("OKAY");
        m_ends.value(socket)();
        if (m_killed)
            m_killed();
    } else if (request.startsWith(QLatin1String("exec:"))) {
        // A held socket waits in m_waiting until holdScreen(false), or leaves it through forget
        // when the client disconnects first.
        if (m_holdScreen)
            m_waiting << socket;
        else
            sendScreen(socket);
    } else {
        socket->write("FAIL" + withLength("unknown request"));
        m_ends.value(socket)();
    }
}

void FakeAdbServer::switchTo(QIODevice *socket, const QString &serial, bool withTransportId)
{
    if (!reachable(serial)) {
        socket->write("FAIL" + withLength(QStringLiteral("device '%1' not found").arg(serial).toUtf8()));
        m_ends.value(socket)();
        return;
    }
    socket->write("OKAY");
    // The tport form gets the transport id as eight little-endian bytes after OKAY; here it is 1.
    if (withTransportId) {
        QByteArray id(sizeof(quint64), '\0');
        qToLittleEndian<quint64>(1, id.data());
        socket->write(id);
    }
}

void FakeAdbServer::sendScreen(QIODevice *socket)
{
    // The screen bytes follow OKAY without a length; the closing of the connection marks their
    // end.
    socket->write("OKAY" + m_screen);
    m_ends.value(socket)();
}

bool FakeAdbServer::reachable(const QString &serial) const
{
    // A serial counts only when the listing has the exact line "SERIAL\tdevice" and the serial is
    // not marked unreachable, so "emulator-5554\toffline" does not count.
    const QByteArray line = serial.toUtf8() + "\tdevice";
    return !m_unreachable.contains(serial) && m_listing.split('\n').contains(line);
}
