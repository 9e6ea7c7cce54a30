/*
 * Runs a TLS endpoint on localhost for tests and forwards the decrypted bytes to a plain TCP port
 * on localhost. The constructor starts a worker thread, puts a context object on it, and blocks
 * while listen sets up a QSslServer there. Each accepted client gets its own socket to the target
 * port, and the two sockets are piped both ways. The destructor deletes the context, and with it
 * the server, on that thread, then stops the thread. Empty file names, a zero port, or an
 * unreadable certificate or key leave the relay without a listener, and m_port is not set.
 */
#include "tests/fwcloud/TlsRelay.h"

#include <QFile>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>

namespace {

// Each side's bytes go to the other; either closing closes both.
void pipe(QTcpSocket *from, QTcpSocket *to)
{
    // Forwards whatever has arrived each time data is ready.
    QObject::connect(from, &QTcpSocket::readyRead, to, [from, to] { to->write(from->readAll()); });
    // When one side closes, the other side is closed and the closed socket is deleted later.
    QObject::connect(from, &QTcpSocket::disconnected, to, [to] { to->disconnectFromHost(); });
    QObject::connect(from, &QTcpSocket::disconnected, from, &QObject::deleteLater);
}

}

TlsRelay::TlsRelay(const QString &certificateFile, const QString &keyFile, quint16 targetPort)
{
    // Leaves m_context null, so the destructor has nothing to undo.
    if (certificateFile.isEmpty() || keyFile.isEmpty() || targetPort == 0)
        return;
    m_thread.start();
    m_context = new QObject;
    m_context->moveToThread(&m_thread);
    // Blocks until listen has run on the thread, so m_port is settled by the time the constructor
    // returns.
    QMetaObject::invokeMethod(
        m_context, [=, this] { listen(certificateFile, keyFile, targetPort); }, Qt::BlockingQueuedConnection);
}

TlsRelay::~TlsRelay()
{
    if (!m_context)
        return;
    // The server and its sockets belong to the worker thread, so they are deleted there before the
    // thread stops.
    QMetaObject::invokeMethod(
        m_context, [this] { delete m_context; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void TlsRelay::listen(const QString &certificateFile, const QString &keyFile, quint16 targetPort)
{
    QFile certificate(certificateFile);
    QFile key(keyFile);
    if (!certificate.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly))
        return;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(QSslCertificate(&certificate));
    configuration.setPrivateKey(QSslKey(&key, QSsl::Rsa));
    auto *server = new QSslServer(m_context);
    server->setSslConfiguration(configuration);
    // Listens on a free port on loopback; m_port reads it back for the clients.
    if (!server->listen(QHostAddress::LocalHost))
        return;
    m_port = server->serverPort();
    QObject::connect(server, &QTcpServer::pendingConnectionAvailable, server, [server, targetPort] {
        while (QTcpSocket *client = server->nextPendingConnection()) {
            // The target socket has no parent; pipe deletes it once it disconnects.
            auto *target = new QTcpSocket;
            pipe(client, target);
            pipe(target, client);
            // What the client sent before the target answered the connection waits in the socket until then.
            QObject::connect(target, &QTcpSocket::connected, client, [client, target] {
                target->write(client->readAll());
            });
            target->connectToHost(QHostAddress::LocalHost, targetPort);
        }
    });
}
