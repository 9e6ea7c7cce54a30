#pragma once

#include <QString>

// A connection's "hostname" text split into host and port: "host", "host:port", "[v6]:port" or a bare IPv6 address.
class QVSSHHostAddress
{
public:
    static constexpr int defaultPort = 22;

    explicit QVSSHHostAddress(const QString &text);

    // False when the text names no usable host or port.
    bool isValid() const { return m_valid; }
    const QString &host() const { return m_host; }
    int port() const { return m_port; }
    // The name under which OpenSSH's known-hosts format keeps the host: plain on port 22, "[host]:port" elsewhere.
    QString knownHostName() const;

private:
    void parse(const QString &text);
    void setPort(const QString &portText);

    QString m_host;
    int m_port = defaultPort;
    bool m_valid = false;
};
