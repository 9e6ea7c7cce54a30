#pragma once

#include "tests/support/LoopbackTlsServer.h"

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <memory>

class QObject;

// A Backblaze B2 server (API version 1) on 127.0.0.1 over HTTPS with the test CA's certificate, in its own thread,
// made from B2's public API documentation. It checks what B2 checks: Basic credentials on authorization, the
// account token on API calls, each ticket's own token on uploads, the SHA-1 and length of every file and part,
// part order and sizes, and the finish call's partSha1Array. Faults can be injected. Every host name of its
// replies ("api", "f000" and "pod" under backblazeb2.com) is meant to reach it through the client's connect-to map.
class FakeB2Server
{
public:
    struct Request
    {
        QByteArray method;
        QByteArray path;                        // without the query
        QHash<QByteArray, QByteArray> headers;  // lower-cased names
        qint64 bodyLength = 0;
        QByteArray body;  // kept for API calls and files up to keptBodyLimit
        int status = 0;   // what the server answered; 0 while it stalls
    };

    static constexpr qint64 keptBodyLimit = 16 * 1024 * 1024;
    static inline const QString accountId = QStringLiteral("acct0001");
    static inline const QString applicationKey = QStringLiteral("K001secretApplicationKey");
    static inline const QString bucketId = QStringLiteral("bucket0001");
    static inline const QString bucketName = QStringLiteral("ferrywing-bucket");
    static inline const QString apiHost = QStringLiteral("api.backblazeb2.com");
    static inline const QString downloadHost = QStringLiteral("f000.backblazeb2.com");
    static inline const QString uploadHost = QStringLiteral("pod.backblazeb2.com");

    // Empty certificate paths: no server (the tests then skip).
    FakeB2Server(const QString &certificateFile, const QString &keyFile, qint64 recommendedPartSize);
    ~FakeB2Server();

    bool isListening() const { return m_server && m_server->isListening(); }
    quint16 port() const { return m_server ? m_server->port() : 0; }
    // "host:443:127.0.0.1:port" for each of the three hosts.
    QStringList connectToMappings() const;

    // The next request whose path ends in pathSuffix gets this answer instead of its own (once).
    void failNext(const QByteArray &pathSuffix, int status, const QByteArray &json);
    // The authorization replies without a token.
    void setAuthorizeWithoutToken(bool without);
    // Upload tokens issued so far are refused from now on with 401 "bad_auth_token".
    void expireUploadTokens();
    // The next part is read but never answered.
    void stallNextPart();
    // Every account token issued so far is refused with 401 "expired_auth_token".
    void expireAccountTokens();

    QList<Request> requests() const;
    QList<Request> requestsTo(const QByteArray &pathSuffix) const;
    // The stored file's bytes by its name; null when it was never stored or was deleted.
    QByteArray file(const QString &fileName) const;
    bool hasFile(const QString &fileName) const;

private:
    struct Reply
    {
        int status = 200;
        QByteArray json;
        bool stall = false;
    };
    struct StoredFile
    {
        QString fileId;
        QString fileName;
        QString contentType;
        QByteArray content;  // only up to keptBodyLimit
        qint64 length = 0;
    };
    struct LargeFile
    {
        QString fileName;
        QString contentType;
        QStringList partSha1s;
        QList<qint64> partSizes;
    };
    class Connection;

    Reply handle(Request &request, const QByteArray &bodySha1);
    Reply authorize(const Request &request);
    Reply api(const QByteArray &name, const Request &request);
    Reply uploadFile(const QByteArray &ticket, const Request &request, const QByteArray &bodySha1);
    Reply uploadPart(const QByteArray &fileId, const Request &request, const QByteArray &bodySha1);
    Reply finishLargeFile(const QString &fileId, const QJsonArray &partSha1Array);
    Reply download(const QByteArray &path) const;
    QString storeFile(StoredFile file);

    const qint64 m_partSize;

    mutable QMutex m_mutex;
    QList<Request> m_requests;
    QList<std::pair<QByteArray, Reply>> m_injected;
    bool m_authorizeWithoutToken = false;
    bool m_stallNextPart = false;
    int m_issued = 0;
    QStringList m_accountTokens;
    QHash<QString, QString> m_uploadTokens;  // ticket id -> token
    QHash<QString, QString> m_partTokens;    // large file id -> token
    QHash<QString, LargeFile> m_largeFiles;
    QHash<QString, StoredFile> m_files;  // by name
    // Last: its thread stops before the state it serves goes.
    std::unique_ptr<LoopbackTlsServer> m_server;
};
