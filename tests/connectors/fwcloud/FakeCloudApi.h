#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>

class LoopbackTlsServer;

// The product cloud's API on 127.0.0.1 over HTTPS with the test CA's certificate, in its own thread, and strict:
// every request must use a route's method, carry the account's token and the vendor header, and send the body the
// route takes. Anything else is answered 400 and noted as a violation, which the tests assert never happens.
// Each route answers with its current reply; a reply can be queued for the next request of a route.
class FakeCloudApi
{
public:
    struct Request
    {
        QByteArray method;
        QByteArray path;
        QByteArray query;  // as sent, without "?"
        QHash<QByteArray, QByteArray> headers;  // lower-cased names
        QByteArray body;
    };
    struct Reply
    {
        int status = 200;
        QByteArray body;
        QList<std::pair<QByteArray, QByteArray>> headers = {};
        bool stall = false;  // never answered
    };

    static inline const QString token = QStringLiteral("api-token-7");
    static inline const QByteArray login = "/api/v1/login";
    static inline const QByteArray status = "/api/v1/status";
    static inline const QByteArray uploadKeys = "/api/v1/upload_keys";
    static inline const QByteArray file = "/api/v1/file";
    static inline const QByteArray fileStats = "/api/v1/file_stats";
    static inline const QByteArray fileStatsMulti = "/api/v1/file_stats_multi";

    // Empty certificate paths: no server (the tests then skip).
    FakeCloudApi(const QString &certificateFile, const QString &keyFile);
    ~FakeCloudApi();

    bool isListening() const;
    // "localhost:<port>", as the API host setting takes it.
    QString host() const;

    // Back to the routes' normal replies, with no requests and no violations.
    void reset();
    void setReply(const QByteArray &path, const Reply &reply);
    void replyNextWith(const QByteArray &path, const Reply &reply);

    QList<Request> requests() const;
    QList<Request> requestsTo(const QByteArray &path) const;
    QStringList violations() const;

private:
    class Connection;

    Reply handle(const Request &request);
    QString violation(const Request &request) const;

    mutable QMutex m_mutex;
    QHash<QByteArray, Reply> m_replies;
    QList<std::pair<QByteArray, Reply>> m_queued;
    QList<Request> m_requests;
    QStringList m_violations;
    // Last: it stops before the rest of what its connections use goes.
    std::unique_ptr<LoopbackTlsServer> m_server;
};
