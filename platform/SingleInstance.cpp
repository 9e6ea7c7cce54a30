#include "platform/SingleInstance.h"

#include "platform/Log.h"

#include <QDataStream>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>

#include <memory>

#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int timeoutMs = 2000;
// The running instance's answer once it has the arguments.
constexpr char received = '\x06';

// The graphical session this process belongs to, as a name part: ":1.0" and ":1" are the same X display.
QString displayName()
{
    QString display = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (display.isEmpty())
        display = qEnvironmentVariable("DISPLAY").remove(QRegularExpression(QStringLiteral("\\.[0-9]+$")));
    return display.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")), QStringLiteral("_"));
}

bool peerIsThisUser(const QLocalSocket &socket)
{
    ucred peer = {};
    socklen_t length = sizeof peer;
    return getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0
        && peer.uid == getuid();
}

}

SingleInstance::SingleInstance(const QString &name, QObject *parent) : QObject(parent)
{
    // $XDG_RUNTIME_DIR, or a 0700 folder of this user that Qt makes and checks when it is not set.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty())
        m_socketPath = QStringLiteral("%1/%2-%3").arg(runtime, name, displayName());
}

QString SingleInstance::socketPath() const
{
    return m_socketPath;
}

bool SingleInstance::forwardToRunningInstance(const QStringList &arguments)
{
    if (m_socketPath.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    if (!peerIsThisUser(socket)) {
        FW_LOG_ERROR(QStringLiteral("Another user holds %1; starting without it").arg(m_socketPath));
        return false;
    }
    QByteArray message;
    QDataStream stream(&message, QIODevice::WriteOnly);
    stream << arguments;
    socket.write(message);
    socket.waitForBytesWritten(timeoutMs);
    // Only the answer tells that a running instance has the arguments: a hung one takes the connection, no more.
    return socket.waitForReadyRead(timeoutMs) && socket.read(1) == QByteArray(1, received);
}

bool SingleInstance::listen()
{
    if (m_socketPath.isEmpty()) {
        FW_LOG_ERROR(QStringLiteral("No private runtime folder; further starts will not reach this instance"));
        return false;
    }
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // Nobody answered above, so a socket there is left over from an ended instance, or not this user's.
    if (!m_server->listen(m_socketPath)
        && !(QLocalServer::removeServer(m_socketPath) && m_server->listen(m_socketPath))) {
        FW_LOG_ERROR(QStringLiteral("Unable to listen on %1: %2").arg(m_socketPath, m_server->errorString()));
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::readConnection);
    return true;
}

void SingleInstance::readConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(*socket)) {
            FW_LOG_ERROR(QStringLiteral("Refusing arguments from another user on %1").arg(m_socketPath));
            socket->disconnectFromServer();
            continue;
        }
        // Goes with the connection, which goes with the socket.
        auto stream = std::make_shared<QDataStream>(socket);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, stream] {
            QStringList arguments;
            stream->startTransaction();
            *stream >> arguments;
            if (!stream->commitTransaction())
                return;
            socket->write(QByteArray(1, received));
            socket->disconnectFromServer();
            if (!arguments.isEmpty())
                emit argumentsReceived(arguments);
        });
    }
}
