/*
 * Holds one instance's socket path, fixed at construction, and serves it once listen() succeeds.
 * Each incoming connection is checked to come from the same user. It is then handed to an
 * InstanceRequest, and that request's confirmed signal is relayed as argumentsReceived.
 */
#include "platform/process/SingleInstance.h"

#include "platform/process/InstanceRequest.h"
#include "platform/process/InstanceSocket.h"
#include "platform/base/Log.h"

#include <QLocalServer>
#include <QLocalSocket>

SingleInstance::SingleInstance(const QString &name, QObject *parent)
    : QObject(parent), m_socketPath(InstanceSocket::path(name))
{
}

QString SingleInstance::socketPath() const
{
    return m_socketPath;
}

bool SingleInstance::listen()
{
    // Without a path no server is made and m_server stays null.
    if (m_socketPath.isEmpty()) {
        FW_LOG_ERROR(QStringLiteral("No private runtime folder; further starts will not reach this instance"));
        return false;
    }
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // A first failure is taken as a left-over socket file: it is removed and listening is tried
    // once more, and the second error is the one logged.
    if (!m_server->listen(m_socketPath)
        && !(QLocalServer::removeServer(m_socketPath) && m_server->listen(m_socketPath))) {
        FW_LOG_ERROR(QStringLiteral("Unable to listen on %1: %2").arg(m_socketPath, m_server->errorString()));
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    return true;
}

void SingleInstance::acceptConnections()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        // Deleting on disconnect frees the socket whether it was refused or served.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!InstanceSocket::peerIsThisUser(int(socket->socketDescriptor()))) {
            FW_LOG_ERROR(QStringLiteral("Refusing arguments from another user on %1").arg(m_socketPath));
            socket->disconnectFromServer();
            continue;
        }
        // Queued, so that argumentsReceived is emitted only after the request's own handler has
        // returned.
        connect(new InstanceRequest(socket), &InstanceRequest::confirmed, this, &SingleInstance::argumentsReceived,
                Qt::QueuedConnection);
    }
}
