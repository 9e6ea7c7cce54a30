#include "tests/support/LoopbackTlsServer.h"

#include <QFile>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>

#include <openssl/crypto.h>

LoopbackTlsServer::LoopbackTlsServer(const QString &certificateFile, const QString &keyFile, Accept accept)
{
    if (certificateFile.isEmpty() || keyFile.isEmpty())
        return;
    m_thread.start();
    m_context = new QObject;
    m_context->moveToThread(&m_thread);
    QMetaObject::invokeMethod(
        m_context, [&, this] { listen(certificateFile, keyFile, accept); }, Qt::BlockingQueuedConnection);
}

LoopbackTlsServer::~LoopbackTlsServer()
{
    if (!m_context)
        return;
    // The thread's OpenSSL state is freed here rather than by its thread-exit hook, which runs after wait() returns:
    // a test program that ends right after the server can tear OpenSSL down first, and the state is then leaked.
    QMetaObject::invokeMethod(
        m_context,
        [this] {
            delete m_context;
            OPENSSL_thread_stop();
        },
        Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void LoopbackTlsServer::listen(const QString &certificateFile, const QString &keyFile, const Accept &accept)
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
    if (!server->listen(QHostAddress::LocalHost))
        return;
    m_port = server->serverPort();
    QObject::connect(server, &QTcpServer::pendingConnectionAvailable, server, [server, accept] {
        while (auto *socket = qobject_cast<QSslSocket *>(server->nextPendingConnection()))
            accept(socket);
    });
}
