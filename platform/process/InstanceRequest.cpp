#include "platform/process/InstanceRequest.h"

#include "platform/process/InstanceSocket.h"
#include "platform/base/Log.h"

#include <QLocalSocket>

InstanceRequest::InstanceRequest(QLocalSocket *socket) : QObject(socket), m_socket(socket), m_stream(socket)
{
    connect(socket, &QLocalSocket::readyRead, this, &InstanceRequest::read);
    connect(socket, &QLocalSocket::disconnected, this, &InstanceRequest::disconnected);
}

void InstanceRequest::read()
{
    if (m_finished)
        return;
    if (!m_arguments) {
        QStringList arguments;
        m_stream.startTransaction();
        m_stream >> arguments;
        if (!m_stream.commitTransaction())
            return;
        m_arguments = arguments;
        m_socket->write(&InstanceSocket::received, 1);
    }
    char reply = 0;
    if (!m_socket->getChar(&reply))
        return;
    m_finished = true;
    m_socket->disconnectFromServer();
    // A start without arguments is a request too: the program was started again, as from the application menu.
    if (reply == InstanceSocket::confirmed)
        emit confirmed(*m_arguments);
}

void InstanceRequest::disconnected()
{
    // What the start sent last may still wait in the buffer.
    if (m_socket->bytesAvailable() > 0)
        read();
    if (m_arguments && !m_finished)
        FW_LOG_INFO(QStringLiteral("A later start stopped waiting before its request was confirmed; request dropped"));
}
