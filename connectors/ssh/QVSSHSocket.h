#pragma once

#include <QString>

// The TCP connection under an SSH session: every address of the host is tried until one answers, all within one
// time limit, so a host that drops packets cannot hold the caller longer than that.
class QVSSHSocket
{
public:
    enum class Result { Connected, Unresolved, Failed };

    QVSSHSocket() = default;
    ~QVSSHSocket();
    QVSSHSocket(const QVSSHSocket &) = delete;
    QVSSHSocket &operator=(const QVSSHSocket &) = delete;

    Result connect(const QString &host, int port, int timeoutMilliseconds);
    void close();

    int descriptor() const { return m_descriptor; }
    // Whether the peer has neither closed nor reset the connection; never waits.
    bool isOpen() const;
    // Why the last connect failed.
    const QString &error() const { return m_error; }

private:
    bool connectTo(const struct addrinfo &address, int timeoutMilliseconds);

    int m_descriptor = -1;
    QString m_error;
};
