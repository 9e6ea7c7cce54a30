/*
 * Splits a connection's host text into host and port, and builds the name the known-hosts file
 * keeps it under. The constructor trims the text, and parse() takes the bracketed or the plain
 * form, passing any port text to setPort(). setPort() can only keep or clear validity, never set
 * it.
 */
#include "connectors/ssh/QVSSHHostAddress.h"

QVSSHHostAddress::QVSSHHostAddress(const QString &text)
{
    parse(text.trimmed());
}

void QVSSHHostAddress::parse(const QString &text)
{
    QString rest = text;
    // Two or more colons without brackets can only be an IPv6 address, which then carries no port.
    if (rest.count(':') >= 2 && !rest.startsWith('[')) {
        // For example, "fe80::1" becomes "[fe80::1]" and takes the bracket path, keeping port 22.
        rest = '[' + rest + ']';
    }
    if (rest.startsWith('[')) {
        const qsizetype close = rest.indexOf(']');
        if (close < 0) {
            return;
        }
        m_host = rest.mid(1, close - 1);
        rest = rest.mid(close + 1);
        m_valid = !m_host.isEmpty() && (rest.isEmpty() || rest.startsWith(':'));
        if (m_valid && !rest.isEmpty()) {
            setPort(rest.mid(1));
        }
        return;
    }
    const qsizetype colon = rest.indexOf(':');
    // Without a colon, left(-1) returns the whole text as the host.
    m_host = rest.left(colon);
    m_valid = !m_host.isEmpty();
    if (colon >= 0) {
        setPort(rest.mid(colon + 1));
    }
}

void QVSSHHostAddress::setPort(const QString &portText)
{
    bool isNumber = false;
    const int port = portText.toInt(&isNumber);
    // toInt accepts a leading plus, so "+22" is refused here. An unusable port leaves the default
    // in place but marks the address invalid.
    const bool isPort = isNumber && port > 0 && port <= 65535 && !portText.startsWith('+');
    m_valid = m_valid && isPort;
    m_port = isPort ? port : defaultPort;
}

QString QVSSHHostAddress::knownHostName() const
{
    if (m_port == defaultPort) {
        return m_host;
    }
    // For example, host "::1" on port 2200 gives "[::1]:2200".
    return QStringLiteral("[%1]:%2").arg(m_host).arg(m_port);
}
