/*
 * Sends a raw request over a blocking socket to localhost and collects the reply bytes until the
 * server closes the connection or one deadline runs out.
 */
#include "tests/support/RawHttp.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpSocket>

QByteArray RawHttp::Reply::body() const
{
    const qsizetype end = data.indexOf("\r\n\r\n");
    // Empty when no blank line ends the headers; otherwise everything after the four separator
    // bytes.
    return end < 0 ? QByteArray() : data.mid(end + 4);
}

RawHttp::Reply RawHttp::exchange(quint16 port, const QByteArray &request, int timeoutMs)
{
    // Started before connecting, so the read loop only gets what the connect left of timeoutMs.
    const QDeadlineTimer deadline(timeoutMs);
    Reply reply;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(timeoutMs))
        return reply;
    socket.write(request);
    while (!deadline.hasExpired() && socket.state() == QAbstractSocket::ConnectedState) {
        // Clamped to at least 1 ms, so a remainder of 0 or -1 never turns into a wait with no
        // limit.
        socket.waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())));
        reply.data += socket.readAll();
    }
    // Picks up bytes that arrived together with the close.
    reply.data += socket.readAll();
    reply.closedByServer = socket.state() != QAbstractSocket::ConnectedState;
    return reply;
}
