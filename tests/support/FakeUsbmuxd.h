#pragma once

#include <QLocalServer>
#include <QStringList>
#include <QTemporaryDir>

class QLocalSocket;

// usbmuxd as libimobiledevice's tools reach it (USBMUXD_SOCKET_ADDRESS="UNIX:<socket>"): answers "ListDevices"
// with the UDIDs set, each as a device connected by cable.
class FakeUsbmuxd : public QObject
{
public:
    FakeUsbmuxd();

    // The value for USBMUXD_SOCKET_ADDRESS.
    QByteArray socketAddress() const;
    void setDevices(const QStringList &udids);

private:
    void read(QLocalSocket *socket);
    QByteArray deviceList() const;

    QTemporaryDir m_folder;
    QLocalServer m_server;
    QStringList m_udids;
};
