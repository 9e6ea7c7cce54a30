/*
 * Sends one message to sway's IPC socket and waits for its JSON reply, opening a fresh local
 * socket for each request. The header is the magic followed by the length and the type in native
 * byte order. The reply header must start with the magic, and its length field decides how many
 * payload bytes are read, with each wait bounded by two seconds.
 */
#include "platform/desktop/SwayIpc.h"

#include <QLocalSocket>
#include <QtEndian>

namespace {

const QByteArray magic = QByteArrayLiteral("i3-ipc");
constexpr int headerSize = 14;  // the magic, then the payload's length and the message's type, each 32 bits
constexpr int answerTimeoutMs = 2000;

QString socketPath()
{
    return qEnvironmentVariable("SWAYSOCK");
}

QByteArray header(quint32 length, quint32 type)
{
    QByteArray bytes = magic;
    bytes.resize(headerSize);
    // The byte order of the machine both run on.
    qToUnaligned(length, bytes.data() + magic.size());
    qToUnaligned(type, bytes.data() + magic.size() + 4);
    return bytes;
}

bool readExactly(QLocalSocket &socket, qsizetype size, QByteArray &into)
{
    // This loops because one readyRead may bring fewer bytes than asked for; a timeout or a closed
    // socket ends it with false.
    while (socket.bytesAvailable() < size) {
        if (!socket.waitForReadyRead(answerTimeoutMs))
            return false;
    }
    into = socket.read(size);
    return true;
}
}

bool SwayIpc::available()
{
    return !socketPath().isEmpty();
}

QJsonDocument SwayIpc::request(Message message, const QByteArray &payload)
{
    if (!available())
        return {};
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(answerTimeoutMs))
        return {};
    socket.write(header(quint32(payload.size()), quint32(message)) + payload);
    QByteArray replyHeader;
    QByteArray reply;
    if (!readExactly(socket, headerSize, replyHeader) || !replyHeader.startsWith(magic))
        return {};
    const auto length = qFromUnaligned<quint32>(replyHeader.constData() + magic.size());
    if (!readExactly(socket, length, reply))
        return {};
    // fromJson gives a null document for invalid JSON, the same result as every failure return
    // above.
    return QJsonDocument::fromJson(reply);
}
