#pragma once

#include "tests/support/LoopbackTlsServer.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrlQuery>

#include <memory>

// Google's OAuth 2 endpoints and Drive (REST version 3) on 127.0.0.1 over HTTPS with the test CA's certificate, in
// its own thread, made from Google's public documentation and strict where Google is: the authorization checks
// the client, the loopback redirect, the exact scope, a state and an S256 challenge; a code is good once, for its
// own verifier and redirect; refresh tokens issue new access tokens; Drive calls need a live Bearer token (401
// otherwise); uploads go through resumable sessions whose Content-Range must cover the announced length; the
// permission body is checked field by field. Faults can be injected.
class FakeGoogleDrive
{
public:
    struct Request
    {
        QByteArray method;
        QByteArray path;  // without the query
        QUrlQuery query;
        QHash<QByteArray, QByteArray> headers;  // lower-cased names
        QByteArray body;
        int status = 0;
    };

    struct File
    {
        QString id;
        QString name;
        QString mimeType;
        QStringList parents;
        QByteArray content;
        QList<QJsonObject> permissions;
    };

    static inline const QString clientId = QStringLiteral("1234567890123-abcdefghijklmnopqrstuvwxyz012345.apps.googleusercontent.com");
    static inline const QString clientSecret = QStringLiteral("fake-client-secret-0123");
    static inline const QString email = QStringLiteral("someone@example.com");

    // Empty certificate paths: no server (the tests then skip).
    FakeGoogleDrive(const QString &certificateFile, const QString &keyFile);
    ~FakeGoogleDrive();

    bool isListening() const { return m_server && m_server->isListening(); }
    // "https://127.0.0.1:<port>"
    QString baseUrl() const;
    QString authorizeUrl() const;
    QString tokenUrl() const;

    // A signed-in user's tokens, as a finished sign-in would have them: {access token, refresh token}.
    QPair<QString, QString> issueTokens();
    // Access tokens issued so far are refused from now on with 401.
    void expireAccessTokens();
    // The next request whose method and path start so gets this answer instead of its own (times times).
    void failNext(const QByteArray &methodAndPath, int status, const QByteArray &json, int times = 1);
    // The user refuses access on Google's page: the redirect carries "error=access_denied".
    void setDenyAccess(bool deny);

    QList<Request> requests() const;
    QList<Request> requestsTo(const QByteArray &method, const QByteArray &pathPrefix) const;
    // The file with that identifier; an empty id when there is none.
    File file(const QString &fileId) const;
    // The file with that name; an empty id when there is none.
    File fileNamed(const QString &name) const;
    // The content of the file when anyone with the link may read it; null otherwise.
    QByteArray sharedContent(const QString &fileId) const;
    void removeFile(const QString &fileId);

private:
    struct Reply
    {
        int status = 200;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
    };
    struct Grant
    {
        QString challenge;
        QString redirectUri;
    };
    struct Session
    {
        File file;
        qint64 length = 0;
    };

    Reply handle(Request &request);
    Reply route(const Request &request);
    Reply authorize(const Request &request);
    Reply token(const Request &request);
    Reply drive(const Request &request);
    Reply createFolder(const Request &request);
    Reply startSession(const Request &request);
    Reply finishSession(const Request &request);
    Reply addPermission(const QString &fileId, const Request &request);
    bool authorized(const Request &request) const;
    QString newId(const char *prefix);
    Reply tokensFor(const QString &refreshToken);

    mutable QMutex m_mutex;
    QList<Request> m_requests;
    QList<std::pair<QByteArray, Reply>> m_injected;
    bool m_denyAccess = false;
    int m_issued = 0;
    QHash<QString, Grant> m_codes;
    QSet<QString> m_refreshTokens;
    QSet<QString> m_accessTokens;
    QHash<QString, Session> m_sessions;
    QMap<QString, File> m_files;
    // Last: its thread stops before the state it serves goes.
    std::unique_ptr<LoopbackTlsServer> m_server;
};
