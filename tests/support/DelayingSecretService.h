#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <memory>

// Stands in for the Secret Service on a bus of its own: passes every call on to the keyring of another bus and holds
// back its answer to the creation of an item for a while, as a keyring does while its unlock prompt waits for the
// user. Pings are answered at once all the while, as such a keyring answers them.
class DelayingSecretService
{
public:
    DelayingSecretService(const QString &keyringBusAddress, std::chrono::milliseconds delay);
    ~DelayingSecretService();

    // Starts the bus and takes the Secret Service's name on it; empty, or what went wrong.
    QString start();
    // For DBUS_SESSION_BUS_ADDRESS, before the process first uses its session bus.
    QString busAddress() const;
    // Answers held back so far.
    int heldBack() const;

private:
    struct Relay;  // the GLib side, on a thread of its own

    const QString m_keyringBusAddress;
    QTemporaryDir m_folder;
    QProcess m_bus;
    QString m_busAddress;
    std::unique_ptr<Relay> m_relay;
};
