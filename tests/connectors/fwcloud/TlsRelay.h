#pragma once

#include "tests/support/LoopbackTlsServer.h"

#include <QString>

// Takes TLS connections on 127.0.0.1 with the test CA's certificate and passes their plain bytes on to a loopback
// port: it puts HTTPS in front of a peer that speaks only HTTP, leaving every request as sent.
class TlsRelay
{
public:
    // Empty certificate paths or no target port: no relay (the tests then skip).
    TlsRelay(const QString &certificateFile, const QString &keyFile, quint16 targetPort);

    bool isListening() const { return m_server.isListening(); }
    quint16 port() const { return m_server.port(); }

private:
    LoopbackTlsServer m_server;
};
