/*
 * Serves the sync protocol over loopback TLS for tests. Each accepted socket gets a Connection
 * that collects one HTTP request, passes it to handle and writes back a JSON reply before closing.
 * handle checks the Node header, the form content type, injected failures and the OAuth token, in
 * that order, and then route dispatches by path and method. Uploaded entries are decrypted with a
 * key derived from the test account and kept as a list of changes, which updates sends, encrypted
 * again, to other nodes. One mutex guards the requests, changes, tokens and injected replies
 * shared between handle and the accessors.
 */
#include "tests/core/sync/FakeSyncService.h"

#include "platform/security/Crypto.h"
#include "tests/support/HttpRequestHead.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSslSocket>
#include <QUrl>

#include <memory>

namespace {

// Every reply body is sent as compact JSON.
QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A form as servers read it: "+" is a space, everything else percent-decoded.
QMap<QString, QString> decodedForm(const QByteArray &form)
{
    QMap<QString, QString> fields;
    // Example: "a=1&b=x+y%21&c" gives a "1", b "x y!" and c an empty value. Empty pairs from "&&"
    // are skipped, and a repeated name keeps its last value because insert replaces.
    for (const QByteArray &pair : form.split('&')) {
        if (pair.isEmpty())
            continue;
        const qsizetype equals = pair.indexOf('=');
        // The + is replaced before percent-decoding, so an encoded %2B stays a plus.
        auto decode = [](QByteArray text) { return QUrl::fromPercentEncoding(text.replace('+', ' ')); };
        fields.insert(decode(equals < 0 ? pair : pair.left(equals)), equals < 0 ? QString() : decode(pair.mid(equals + 1)));
    }
    return fields;
}

// The account's key, derived here from the account itself: SHA-512 of e-mail and password as Base64, whose
// SHA-384 gives the AES key and IV.
std::pair<QByteArray, QByteArray> accountKey()
{
    const QByteArray passPhrase = Crypto::digest(Crypto::Algorithm::Sha512,
                                                 (FakeSyncService::email + FakeSyncService::password).toUtf8())
                                      .toBase64();
    // SHA-384 yields 48 bytes: the first 32 are the AES-256 key and the next 16 the IV, so the
    // whole digest is used.
    const QByteArray digest = Crypto::digest(Crypto::Algorithm::Sha384, passPhrase);
    return {digest.left(32), digest.mid(32, 16)};
}

}

// One TLS connection: reads one request with its Content-Length body, answers and closes.
class FakeSyncService::Connection
{
public:
    Connection(FakeSyncService &service, QSslSocket *socket) : m_service(service), m_socket(socket) {}

    // Called on each readyRead. It appends data until the blank line ending the head has arrived,
    // then until the Content-Length body bytes follow. Example: with the head ending at 100 and a
    // length of 20, the request is complete at 124 bytes.
    void read()
    {
        m_data.append(m_socket->readAll());
        const qsizetype end = m_data.indexOf("\r\n\r\n");
        if (end < 0 || m_answered)
            return;
        const HttpRequestHead head = HttpRequestHead::parse(m_data.left(end));
        const qsizetype length = head.contentLength();
        if (m_data.size() < end + 4 + length)
            return;
        Request request;
        request.method = head.method;
        request.path = QString::fromLatin1(head.path);
        request.headers = head.headers;
        request.rawBody = m_data.mid(end + 4, length);
        // A GET carries its fields in the query; other methods carry them in the form body.
        request.fields = decodedForm(request.method == "GET" ? head.query : request.rawBody);
        const Reply reply = m_service.handle(request);
        m_answered = true;
        m_socket->write("HTTP/1.1 " + QByteArray::number(reply.status)
                        + " Answer\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: "
                        + QByteArray::number(reply.body.size()) + "\r\n\r\n" + reply.body);
        // The reply says Connection: close and the socket disconnects after writing, so each
        // connection answers one request.
        m_socket->disconnectFromHost();
    }

private:
    FakeSyncService &m_service;
    QSslSocket *m_socket;
    QByteArray m_data;
    // Set after the one reply; later data is appended but answered no more.
    bool m_answered = false;
};

// Each new socket gets a Connection held only by its readyRead lambda, which is tied to the
// socket. The socket deletes itself after disconnecting, taking the lambda and the Connection with
// it.
FakeSyncService::FakeSyncService(const QString &certificateFile, const QString &keyFile)
    : m_server(std::make_unique<LoopbackTlsServer>(certificateFile, keyFile, [this](QSslSocket *socket) {
          auto connection = std::make_shared<Connection>(*this, socket);
          QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
          QObject::connect(socket, &QSslSocket::readyRead, socket, [connection] { connection->read(); });
      }))
{
}

FakeSyncService::~FakeSyncService() = default;

QString FakeSyncService::address() const
{
    return QStringLiteral("https://127.0.0.1:%1").arg(m_server->port());
}

FakeSyncService::Reply FakeSyncService::handle(const Request &request)
{
    // Every request is recorded before any check, refused ones included. The whole handling runs
    // under the mutex the accessors take.
    QMutexLocker lock(&m_mutex);
    m_requests.append(request);
    // A missing Node header, or a POST without a url-encoded form, is refused before anything
    // else, so neither an injected reply nor the token endpoint ever answers such a request.
    if (request.headers.value("node").isEmpty())
        return refuse(QStringLiteral("%1 without a Node header").arg(request.path));
    if (request.method == "POST"
        && !request.headers.value("content-type").startsWith("application/x-www-form-urlencoded"))
        return refuse(QStringLiteral("%1 without a form").arg(request.path));
    // An injected reply answers the first request to its path and is then removed. It comes before
    // the token check, so failNext can answer an unauthenticated request. Two failNext calls on
    // one path answer two requests, in order.
    for (qsizetype i = 0; i < m_injected.size(); ++i) {
        if (m_injected[i].first == request.path)
            return m_injected.takeAt(i).second;
    }
    // The token endpoint is the only route that needs no token.
    if (request.path == QStringLiteral("/oauth2/access_token/") && request.method == "POST")
        return accessToken(request);
    const QByteArray authorization = request.headers.value("authorization");
    // The header must be "OAuth " followed by a token that was issued and not revoked; the six
    // characters of the prefix are cut off before the lookup.
    if (!authorization.startsWith("OAuth ") || !m_tokens.contains(QString::fromLatin1(authorization.mid(6))))
        return {401, json({{QStringLiteral("detail"), QStringLiteral("Authentication credentials were not valid.")}})};
    return route(request);
}

FakeSyncService::Reply FakeSyncService::route(const Request &request)
{
    const QString &path = request.path;
    if (path == QStringLiteral("/api/v1/me/") && request.method == "GET")
        return {200, json({{QStringLiteral("email"), email}})};
    if (path == QStringLiteral("/api/v1/updates/") && request.method == "GET")
        return updates(request);
    if (path == QStringLiteral("/api/v1/initial/") && request.method == "POST")
        return initial(request);
    if (path == QStringLiteral("/api/v1/update/") && request.method == "POST")
        return update(request);
    if (path == QStringLiteral("/api/v1/logout/") && request.method == "GET") {
        // Revokes the token the request came with; handle has already checked that it is known.
        m_tokens.removeAll(QString::fromLatin1(request.headers.value("authorization").mid(6)));
        return {200, json({})};
    }
    // Any method reaches landing, which tells a POST from the rest.
    if (path == QStringLiteral("/api/v1/landing_page/"))
        return landing(request);
    return refuse(QStringLiteral("unknown route %1 %2").arg(QString::fromLatin1(request.method), path));
}

FakeSyncService::Reply FakeSyncService::refuse(const QString &why)
{
    // Refusals are noted in m_unexpected, which unexpected() returns, and answered with 400.
    m_unexpected.append(why);
    return {400, json({{QStringLiteral("error"), why}})};
}

FakeSyncService::Reply FakeSyncService::accessToken(const Request &request)
{
    const auto &fields = request.fields;
    // Another client, grant or scope is refused and noted. The right client with a wrong e-mail or
    // password gets a 401 invalid_grant, which is not noted.
    if (fields.value(QStringLiteral("client_id")) != clientId
        || fields.value(QStringLiteral("client_secret")) != clientSecret
        || fields.value(QStringLiteral("grant_type")) != QStringLiteral("password")
        || fields.value(QStringLiteral("scope")) != QStringLiteral("write"))
        return refuse(QStringLiteral("a token request that is no password grant of our client"));
    if (fields.value(QStringLiteral("username")) != email || fields.value(QStringLiteral("password")) != password)
        return {401, json({{QStringLiteral("error"), QStringLiteral("invalid_grant")}})};
    // Tokens are numbered from 1: token-1, token-2 and so on. expireTokens clears the list but not
    // the counter, so later tokens stay distinct.
    const QString token = QStringLiteral("token-%1").arg(++m_issued);
    m_tokens.append(token);
    return {200, json({{QStringLiteral("access_token"), token}, {QStringLiteral("token_type"), QStringLiteral("Bearer")}})};
}

std::optional<QJsonObject> FakeSyncService::decryptEntry(const QString &data)
{
    const auto [key, iv] = accountKey();
    const std::optional<QByteArray> plain =
        Crypto::aes256CbcDecrypt(key, iv, QByteArray::fromBase64(data.toLatin1(), QByteArray::AbortOnBase64DecodingErrors));
    const QJsonDocument document = plain ? QJsonDocument::fromJson(*plain) : QJsonDocument();
    if (!document.isObject()) {
        m_unexpected.append(QStringLiteral("an entry that does not decrypt with the account's key"));
        return std::nullopt;
    }
    return document.object();
}

FakeSyncService::Reply FakeSyncService::initial(const Request &request)
{
    // The data field holds a JSON list of identifier and data objects. Each entry must decrypt and
    // carry the same identifier inside as outside.
    const QJsonDocument list = QJsonDocument::fromJson(request.fields.value(QStringLiteral("data")).toUtf8());
    if (!list.isArray())
        return refuse(QStringLiteral("initial data that is no list"));
    const QString node = QString::fromUtf8(request.headers.value("node"));
    for (const QJsonValue &value : list.array()) {
        const QString identifier = value[QStringLiteral("identifier")].toString();
        const std::optional<QJsonObject> entry = decryptEntry(value[QStringLiteral("data")].toString());
        if (!entry || identifier.isEmpty() || entry->value(QStringLiteral("identifier")).toString() != identifier)
            return refuse(QStringLiteral("an initial entry that does not match its identifier"));
        // Each entry becomes a create change tagged with the sender's node, which updates uses to
        // keep it from going back to that node.
        m_changes.append({node, QStringLiteral("create"), identifier, *entry, {}});
    }
    return {200, json({{QStringLiteral("status"), QStringLiteral("ok")}})};
}

FakeSyncService::Reply FakeSyncService::update(const Request &request)
{
    const QString action = request.fields.value(QStringLiteral("action"));
    const QString identifier = request.fields.value(QStringLiteral("identifier"));
    const std::optional<QJsonObject> entry = decryptEntry(request.fields.value(QStringLiteral("data")));
    // Every update must include an image_payload field, even an empty one.
    if (!entry || identifier.isEmpty() || entry->value(QStringLiteral("identifier")).toString() != identifier
        || !request.fields.contains(QStringLiteral("image_payload")))
        return refuse(QStringLiteral("an update that does not match its identifier"));
    const QString image = request.fields.value(QStringLiteral("image_payload"));
    // Sets the image on every earlier create of that identifier, so a later updates call sends the
    // image with it; nothing is appended.
    if (action == QStringLiteral("updatepreview")) {
        for (Change &change : m_changes) {
            if (change.identifier == identifier && change.action == QStringLiteral("create"))
                change.image = image;
        }
    } else if (action == QStringLiteral("create") || action == QStringLiteral("delete")) {
        // create and delete each append a change tagged with the sender's node.
        m_changes.append({QString::fromUtf8(request.headers.value("node")), action, identifier, *entry, image});
    } else {
        return refuse(QStringLiteral("the action \"%1\"").arg(action));
    }
    return {200, json({{QStringLiteral("status"), QStringLiteral("ok")}})};
}

// latest is an index into m_changes. Changes from that index on are returned, except the
// requesting node's own, and the reply's latest is the list size for the next call. Example: with
// three changes, the first two from node X and the third from Y, X asking with latest 0 gets only
// the third and latest 3.
FakeSyncService::Reply FakeSyncService::updates(const Request &request) const
{
    if (!request.fields.contains(QStringLiteral("latest")))
        return {400, json({{QStringLiteral("error"), QStringLiteral("latest missing")}})};
    const int latest = request.fields.value(QStringLiteral("latest")).toInt();
    const QString node = QString::fromUtf8(request.headers.value("node"));
    QJsonArray data;
    for (qsizetype number = latest; number < m_changes.size(); ++number) {
        const Change &change = m_changes[number];
        if (change.node == node)
            continue;
        QJsonObject update{{QStringLiteral("action"), change.action}, {QStringLiteral("identifier"), change.identifier}};
        // Only creates carry the entry, encrypted again, and the image or null; a delete sends
        // just its action and identifier.
        if (change.action == QStringLiteral("create")) {
            update.insert(QStringLiteral("payload"), encrypt(QString::fromUtf8(json(change.entry))));
            update.insert(QStringLiteral("image_payload"), change.image.isEmpty() ? QJsonValue() : change.image);
        }
        data.append(update);
    }
    // Raw updates are appended unchanged to every answer and never consumed.
    for (const QJsonObject &raw : m_raw)
        data.append(raw);
    return {200, json({{QStringLiteral("latest"), m_changes.size()}, {QStringLiteral("data"), data}})};
}

FakeSyncService::Reply FakeSyncService::landing(const Request &request)
{
    // A POST stores the decrypted template and answers with the new version, one above the last.
    if (request.method == "POST") {
        const auto [key, iv] = accountKey();
        const std::optional<QByteArray> html = Crypto::aes256CbcDecrypt(
            key, iv, QByteArray::fromBase64(request.fields.value(QStringLiteral("html")).toLatin1()));
        if (!html)
            return refuse(QStringLiteral("a template that does not decrypt with the account's key"));
        m_landingPage = QString::fromUtf8(*html);
        return {200, json({{QStringLiteral("latest"), ++m_landingPageVersion}})};
    }
    // With ts=1 the reply holds only the version, without the encrypted page.
    if (request.fields.value(QStringLiteral("ts")) == QStringLiteral("1"))
        return {200, json({{QStringLiteral("latest"), m_landingPageVersion}})};
    return {200, json({{QStringLiteral("latest"), m_landingPageVersion}, {QStringLiteral("html"), encrypt(m_landingPage)}})};
}

QString FakeSyncService::encrypt(const QString &text) const
{
    const auto [key, iv] = accountKey();
    // A failed encryption gives an empty string instead of an error.
    return QString::fromLatin1(Crypto::aes256CbcEncrypt(key, iv, text.toUtf8()).value_or(QByteArray()).toBase64());
}

void FakeSyncService::failNext(const QString &path, int status, const QByteArray &body)
{
    QMutexLocker lock(&m_mutex);
    // Kept in order; handle takes the first entry whose path matches.
    m_injected.append({path, {status, body}});
}

void FakeSyncService::addRawUpdate(const QJsonObject &update)
{
    QMutexLocker lock(&m_mutex);
    m_raw.append(update);
}

// After this, every request gets a 401 until the client obtains a new token.
void FakeSyncService::expireTokens()
{
    QMutexLocker lock(&m_mutex);
    m_tokens.clear();
}

// Sets the starting page and version; a later POST counts up from this version.
void FakeSyncService::setLandingPage(const QString &html, int version)
{
    QMutexLocker lock(&m_mutex);
    m_landingPage = html;
    m_landingPageVersion = version;
}

QStringList FakeSyncService::unexpected() const
{
    QMutexLocker lock(&m_mutex);
    return m_unexpected;
}

QList<FakeSyncService::Request> FakeSyncService::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

// Filters a copy returned by requests(), which takes the lock; this method takes none itself.
QList<FakeSyncService::Request> FakeSyncService::requestsTo(const QString &path) const
{
    QList<Request> matching;
    for (const Request &request : requests()) {
        if (request.path == path)
            matching.append(request);
    }
    return matching;
}

QList<FakeSyncService::Change> FakeSyncService::changes() const
{
    QMutexLocker lock(&m_mutex);
    return m_changes;
}

QString FakeSyncService::landingPage() const
{
    QMutexLocker lock(&m_mutex);
    return m_landingPage;
}
