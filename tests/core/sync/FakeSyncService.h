#pragma once

#include "tests/support/LoopbackTlsServer.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <memory>

class QObject;

// The sync service on 127.0.0.1 over HTTPS (the test CA's certificate), in its own thread. Strict: a request it
// does not know, a missing "Node" header, wrong client credentials or a form it cannot read is recorded as
// unexpected, and the suites fail on any. It checks what the service checks: the password grant, the OAuth token
// of every API call, and every entry and template it receives by decrypting them with a key it derives itself
// from the account's e-mail address and password. It serves entries it encrypted itself. Changes are numbered;
// a pull gets those after its "latest" that other machines (by "Node") made.
class FakeSyncService
{
public:
    struct Request
    {
        QByteArray method;
        QString path;
        QMap<QString, QString> fields;  // the form of a POST or the query of a GET, decoded
        QHash<QByteArray, QByteArray> headers;  // lower-cased names
        QByteArray rawBody;
    };
    struct Change
    {
        QString node;
        QString action;
        QString identifier;
        QJsonObject entry;  // as decrypted
        QString image;
    };

    static inline const QString email = QStringLiteral("ada@example.net");
    static inline const QString password = QStringLiteral("correct horse+battery/staple");
    static inline const QString clientId = QStringLiteral("0123456789abcdef0123");
    static inline const QString clientSecret = QStringLiteral("0123456789abcdef0123456789abcdef01234567");

    // Empty certificate paths: no server (the suites then skip).
    FakeSyncService(const QString &certificateFile, const QString &keyFile);
    ~FakeSyncService();

    bool isListening() const { return m_server && m_server->isListening(); }
    QString address() const;

    // The next request to the path gets this answer instead of its own (once).
    void failNext(const QString &path, int status, const QByteArray &body);
    // Served to every later pull as it is, after the recorded changes.
    void addRawUpdate(const QJsonObject &update);
    // The account's entries encrypted as the service serves them.
    QString encrypt(const QString &text) const;
    void expireTokens();
    void setLandingPage(const QString &html, int version);

    QStringList unexpected() const;
    QList<Request> requests() const;
    QList<Request> requestsTo(const QString &path) const;
    QList<Change> changes() const;
    QString landingPage() const;

private:
    struct Reply
    {
        int status = 200;
        QByteArray body;
    };
    class Connection;

    Reply handle(const Request &request);
    Reply route(const Request &request);
    Reply accessToken(const Request &request);
    Reply initial(const Request &request);
    Reply update(const Request &request);
    Reply updates(const Request &request) const;
    Reply landing(const Request &request);
    Reply refuse(const QString &why);
    // The decrypted JSON object of an entry; records why not when it is none.
    std::optional<QJsonObject> decryptEntry(const QString &data);

    mutable QMutex m_mutex;
    QList<Request> m_requests;
    QStringList m_unexpected;
    QList<std::pair<QString, Reply>> m_injected;
    QStringList m_tokens;
    int m_issued = 0;
    QList<Change> m_changes;
    QList<QJsonObject> m_raw;
    QString m_landingPage;
    int m_landingPageVersion = 0;
    // Last: its thread stops before the state it serves goes.
    std::unique_ptr<LoopbackTlsServer> m_server;
};
