#pragma once

#include <QByteArray>
#include <QHash>
#include <QLocalServer>
#include <QStringList>
#include <QTcpServer>

#include <functional>
#include <optional>

#include <sys/types.h>

class QIODevice;

// The host side of an adb server, for the real adb client: on loopback TCP (ANDROID_ADB_SERVER_PORT) or on a local
// socket (ADB_SERVER_SOCKET "localfilesystem:PATH"). Answers "host:version", "host:devices", the switch to a device
// ("host:transport:" or "host:tport:serial:"), "exec:" on that device with the bytes set as its screen and
// "host:kill". Keeps every request, in order.
class FakeAdbServer : public QObject
{
public:
    // On loopback TCP, at the port given (0: a free one), listening on a socket that the kernel counts as the owner's
    // (AccountClient::socketOf) when one is given.
    explicit FakeAdbServer(quint16 port = 0, std::optional<uid_t> owner = std::nullopt);
    // On a local socket at this path.
    explicit FakeAdbServer(const QString &socketPath);

    quint16 port() const;
    // What "host:devices" answers: "serial\tstate" lines. Every serial listed as "device" can be reached.
    void setDevices(const QByteArray &listing);
    // Devices that vanish after being listed: switching to them fails.
    void setUnreachable(const QStringList &serials);
    void setScreen(const QByteArray &bytes);
    // While held, "exec:" gets no answer until released.
    void holdScreen(bool hold);
    QStringList requests() const;
    // Called once "host:kill" has been answered; the server goes on serving unless killed does something.
    void setKilled(std::function<void()> killed);

private:
    // Serves one connection; end closes it.
    void serve(QIODevice *socket, std::function<void()> end);
    void read(QIODevice *socket);
    void answer(QIODevice *socket, const QString &request);
    void switchTo(QIODevice *socket, const QString &serial, bool withTransportId);
    void sendScreen(QIODevice *socket);
    void forget(QIODevice *socket);
    bool reachable(const QString &serial) const;

    QTcpServer m_server;
    QLocalServer m_localServer;
    QHash<QIODevice *, std::function<void()>> m_ends;
    QByteArray m_listing;
    QStringList m_unreachable;
    QByteArray m_screen;
    bool m_holdScreen = false;
    QList<QIODevice *> m_waiting;
    QHash<QIODevice *, QByteArray> m_buffers;
    QStringList m_requests;
    std::function<void()> m_killed;
};
