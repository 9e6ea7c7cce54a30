#pragma once

#include <QObject>
#include <QStringList>

class QLocalServer;

// One running instance per user: a second start hands its arguments to the first and ends.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstance(const QString &name, QObject *parent = nullptr);

    // True when another instance took the arguments; this process should then exit.
    bool forwardToRunningInstance(const QStringList &arguments);
    // Becomes the running instance; false when the name could not be claimed.
    bool listen();

signals:
    void argumentsReceived(const QStringList &arguments);

private:
    void readConnection();

    QString m_name;
    QLocalServer *m_server = nullptr;
};
