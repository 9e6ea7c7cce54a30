#pragma once

#include <QByteArray>
#include <QHash>
#include <QStringList>
#include <QTcpServer>

class QTcpSocket;

// The host side of an adb server on loopback, for the real adb client (ANDROID_ADB_SERVER_PORT): answers
// "host:version", "host:devices", the switch to a device ("host:transport:" or "host:tport:serial:") and "exec:" on
// that device with the bytes set as its screen. Keeps every request, in order.
class FakeAdbServer : public QObject
{
public:
    FakeAdbServer();

    quint16 port() const;
    // What "host:devices" answers: "serial\tstate" lines. Every serial listed as "device" can be reached.
    void setDevices(const QByteArray &listing);
    // Devices that vanish after being listed: switching to them fails.
    void setUnreachable(const QStringList &serials);
    void setScreen(const QByteArray &bytes);
    // While held, "exec:" gets no answer until released.
    void holdScreen(bool hold);
    QStringList requests() const;

private:
    void read(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const QString &request);
    void switchTo(QTcpSocket *socket, const QString &serial, bool withTransportId);
    void sendScreen(QTcpSocket *socket);
    bool reachable(const QString &serial) const;

    QTcpServer m_server;
    QByteArray m_listing;
    QStringList m_unreachable;
    QByteArray m_screen;
    bool m_holdScreen = false;
    QList<QTcpSocket *> m_waiting;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QStringList m_requests;
};
