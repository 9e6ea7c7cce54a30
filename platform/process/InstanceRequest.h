#pragma once

#include <QDataStream>
#include <QObject>
#include <QStringList>

#include <optional>

class QLocalSocket;

// A later start's request on the instance socket (see InstanceSocket): read whole, answered, and passed on once the
// start confirms. Lives as long as its socket, as a child of it.
class InstanceRequest : public QObject
{
    Q_OBJECT
public:
    explicit InstanceRequest(QLocalSocket *socket);

signals:
    // Emitted from the socket's read handler: connect it queued, so that whatever the request starts (a window, a
    // question) runs after the handler has returned, and the socket may go meanwhile.
    void confirmed(const QStringList &arguments);

private:
    void read();
    void disconnected();

    QLocalSocket *m_socket;
    QDataStream m_stream;
    std::optional<QStringList> m_arguments;  // once read whole and answered
    bool m_finished = false;  // once the start replied to the answer
};
