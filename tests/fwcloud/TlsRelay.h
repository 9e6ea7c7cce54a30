#pragma once

#include <QString>
#include <QThread>

class QObject;

// Takes TLS connections on 127.0.0.1 with the test CA's certificate and passes their plain bytes on to a loopback
// port, in its own thread: it puts HTTPS in front of a peer that speaks only HTTP, leaving every request as sent.
class TlsRelay
{
public:
    // Empty certificate paths or no target port: no relay (the tests then skip).
    TlsRelay(const QString &certificateFile, const QString &keyFile, quint16 targetPort);
    ~TlsRelay();

    bool isListening() const { return m_port != 0; }
    quint16 port() const { return m_port; }

private:
    void listen(const QString &certificateFile, const QString &keyFile, quint16 targetPort);

    QThread m_thread;
    QObject *m_context = nullptr;
    quint16 m_port = 0;
};
