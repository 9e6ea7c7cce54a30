#pragma once

#include <QObject>
#include <QStringList>

class QLocalServer;

// One running instance per user and display: a second start hands its arguments to the first (InstanceSocket) and
// ends. The socket lies in the user's private runtime folder, and each side checks that the other runs as the same
// user, so no other account can receive the arguments or send any.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstance(const QString &name, QObject *parent = nullptr);

    // Becomes the running instance; the caller holds the InstanceLock, so a socket found there is left over from an
    // ended instance and replaced. False, after logging why, when the name could not be claimed.
    bool listen();
    // The socket's path; empty when there is no private runtime folder.
    QString socketPath() const;

signals:
    // Never emitted from within a socket's handler.
    void argumentsReceived(const QStringList &arguments);

private:
    void acceptConnections();

    QString m_socketPath;
    QLocalServer *m_server = nullptr;
};
