#pragma once

#include "core/EndpointStrings.h"

#include <QObject>
#include <QString>
#include <QThread>

#include <functional>

class ConnectionStore;
class QHttpServer;

// The loopback HTTP endpoint through which the share helper asks for the version and the connections and hands
// over files. It listens on 127.0.0.1 and ::1 only and answers on threads of its own, never on the main thread.
class QVLocalEndpoint
{
public:
    // Starts the upload of a received file (an empty key means the active connection). It runs on one of the
    // endpoint's threads, and the reply is sent once it returns.
    using Uploader = std::function<void(const QString &path, const QString &connectionKey)>;

    QVLocalEndpoint(ConnectionStore &connections, Uploader uploader, QString shortVersion, QString buildVersion,
                    quint16 port = EndpointStrings::port);
    ~QVLocalEndpoint();
    QVLocalEndpoint(const QVLocalEndpoint &) = delete;
    QVLocalEndpoint &operator=(const QVLocalEndpoint &) = delete;

    // False, after logging why, when the port cannot be had; the program runs on without the endpoint.
    bool start();
    // The port listened on; with 0 asked for, the one the system chose.
    quint16 port() const;

private:
    bool listen();
    void stop();

    ConnectionStore &m_connections;
    Uploader m_uploader;
    QString m_version;
    quint16 m_port;
    QThread m_thread;
    QObject m_threadContext;  // lives on m_thread; the server is created and destroyed there
    QHttpServer *m_server = nullptr;
};
