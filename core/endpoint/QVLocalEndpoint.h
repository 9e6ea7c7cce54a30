#pragma once

#include "core/endpoint/EndpointStrings.h"
#include "platform/network/LoopbackHttpServer.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

class ConnectionStore;

// The loopback HTTP endpoint through which the share helper asks for the version and the connections and hands
// over files. It listens on 127.0.0.1 and ::1 only and answers on threads of its own, never on the main thread.
// A signed request is judged by its headers before any body is read; an upload's body is written to disk as it
// arrives, answered once it is complete and its signature holds, and only then handed to the upload engine, on the
// main thread. The engine may hear of an upload as soon as its headers pass, to get its connection ready meanwhile.
class QVLocalEndpoint
{
public:
    // Starts the upload of a received file (an empty key means the active connection), on the main thread.
    using Uploader = std::function<void(const QString &path, const QString &connectionKey)>;
    // Hears, on the main thread, that an upload to the connection (empty: the active one) is arriving. Its body may
    // still be refused: nothing of it may reach a server before the uploader has it.
    using Announcer = std::function<void(const QString &connectionKey)>;

    QVLocalEndpoint(ConnectionStore &connections, Uploader uploader, QString shortVersion, QString buildVersion,
                    quint16 port = EndpointStrings::port, Announcer announce = {});
    QVLocalEndpoint(const QVLocalEndpoint &) = delete;
    QVLocalEndpoint &operator=(const QVLocalEndpoint &) = delete;

    // False, after logging why, when the port cannot be had now. The port lies in the range the system hands out
    // for outgoing connections, which hold it for a while, so it is tried again every few seconds until it is free.
    // When it is still taken after a while, an alert tells the user, once: the share helper does not work until then.
    bool start();
    // The port listened on; with 0 asked for, the one the system chose.
    quint16 port() const;

private:
    bool listen();
    void retry();
    void tellPortTaken() const;
    LoopbackHttpServer::Answer answer(const LoopbackHttpServer::Request &request);
    LoopbackHttpServer::Answer upload(const LoopbackHttpServer::Request &request);
    void handOver(const QString &path, const QString &connectionKey);

    ConnectionStore &m_connections;
    Uploader m_uploader;
    Announcer m_announce;
    QString m_version;
    quint16 m_port;
    QTimer m_retry;
    QElapsedTimer m_takenSince;
    bool m_toldTaken = false;
    QObject m_handOverContext;  // hand-overs still waiting for the main thread go with the endpoint
    QMutex m_foldersMutex;
    QStringList m_handedOverFolders;  // emptied by the engine, which removes each file once its upload ends
    LoopbackHttpServer m_server;  // last: it stops before what its handlers use goes
};
