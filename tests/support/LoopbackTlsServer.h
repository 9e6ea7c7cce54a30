#pragma once

#include <QString>
#include <QThread>

#include <functional>

class QObject;
class QSslSocket;

// A TLS server on 127.0.0.1 with the test CA's certificate, in a thread of its own, so that blocking clients can talk
// to it. Each connection, once its handshake is done, goes to accept() on that thread.
class LoopbackTlsServer
{
public:
    using Accept = std::function<void(QSslSocket *socket)>;

    // Empty certificate paths: no server.
    LoopbackTlsServer(const QString &certificateFile, const QString &keyFile, Accept accept);
    ~LoopbackTlsServer();

    bool isListening() const { return m_port != 0; }
    quint16 port() const { return m_port; }

private:
    void listen(const QString &certificateFile, const QString &keyFile, const Accept &accept);

    QThread m_thread;
    QObject *m_context = nullptr;
    quint16 m_port = 0;
};
