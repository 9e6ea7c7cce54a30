/*
 * Serves a scripted imitation of the OAuth authorization and token endpoints and of the Drive v3
 * file, upload and permission calls over a loopback TLS server. Each accepted socket is read by
 * serve until one full request is buffered. The constructor's callback hands it to handle, which,
 * under the mutex, either consumes a matching injected fault or routes the request, logs it with
 * its status, and then writes the Reply as an HTTP/1.1 response that closes the connection. Codes,
 * tokens, sessions, files and the log all sit behind m_mutex, shared between the server thread and
 * the test's accessors. Sign-in needs authorize before token; an upload needs startSession before
 * finishSession.
 */
#include "tests/connectors/FakeGoogleDrive.h"

#include "platform/security/Crypto.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSslSocket>
#include <QUrl>

namespace {

// The only scope authorize accepts, and the one tokensFor reports back; any other scope in the
// request gives invalid_request.
const QString driveFileScope = QStringLiteral("https://www.googleapis.com/auth/drive.file");
// Folders differ from uploaded files only by this mime type; startSession accepts a parent only
// when the stored entry has exactly this type.
const QString folderType = QStringLiteral("application/vnd.google-apps.folder");

// Every JSON reply body is built here, serialized without whitespace.
QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Drive-style error envelope: the HTTP status is repeated as "code" inside a nested "error"
// object.
QByteArray driveError(int status, const QString &message)
{
    return json({{QStringLiteral("error"),
                  QJsonObject{{QStringLiteral("code"), status}, {QStringLiteral("message"), message}}}});
}

// The OAuth endpoints answer with a flat {"error": "..."} rather than Drive's nested object.
QByteArray oauthError(const QString &error)
{
    return json({{QStringLiteral("error"), error}});
}

// PKCE S256: SHA-256 of the verifier's Latin-1 bytes, base64url-encoded without '=' padding. A
// 32-byte digest therefore always gives 43 characters, the length authorize demands.
QString challengeOf(const QString &verifier)
{
    return QString::fromLatin1(Crypto::digest(Crypto::Algorithm::Sha256, verifier.toLatin1())
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// In form encoding '+' means a space, which QUrlQuery does not translate. Replacing it on a copy
// before percent-decoding turns "a+b" into "a b", while a literal plus sent as %2B still decodes
// to '+'.
QUrlQuery formOf(const QByteArray &body)
{
    QByteArray plusless = body;
    return QUrlQuery(QString::fromUtf8(plusless.replace('+', ' ')));
}

QString formValue(const QUrlQuery &form, const QString &name)
{
    return form.queryItemValue(name, QUrl::FullyDecoded);
}

// Parses one request per connection and answers it; every answer closes the connection.
void serve(QSslSocket *socket, const std::function<QByteArray(FakeGoogleDrive::Request &)> &answer)
{
    // The buffer is shared by the handler across readyRead calls, so a request split over several
    // TCP reads accumulates until it is complete.
    auto buffer = std::make_shared<QByteArray>();
    // The socket deletes itself once closed; the readyRead handler uses the socket as its context,
    // so it is disconnected along with it.
    QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QSslSocket::readyRead, socket, [socket, buffer, answer] {
        buffer->append(socket->readAll());
        // Nothing is parsed until the blank line that ends the headers has arrived.
        const qsizetype end = buffer->indexOf("\r\n\r\n");
        if (end < 0)
            return;
        FakeGoogleDrive::Request request;
        const QList<QByteArray> lines = buffer->left(end).split('\n');
        // "GET /drive/v3/about?x=1 HTTP/1.1" splits into method, target and version; value()
        // yields empty arrays for a short line instead of asserting.
        const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
        request.method = requestLine.value(0);
        const QByteArray target = requestLine.value(1);
        // The path is everything before the first '?'. The query starts one byte after the path,
        // so without a '?' the slice is empty and so is the query.
        request.path = target.split('?').first();
        request.query = QUrlQuery(QString::fromUtf8(target.mid(request.path.size() + 1)));
        // Names are lower-cased so lookups like "content-length" ignore the client's
        // capitalization; a repeated header keeps only its last value.
        for (const QByteArray &line : lines.mid(1)) {
            const qsizetype colon = line.indexOf(':');
            request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
        }
        // A missing or non-numeric Content-Length reads as 0, so a bodiless request is answered as
        // soon as its headers are in.
        const qint64 length = request.headers.value("content-length").toLongLong();
        // The body starts after the 4-byte separator: with headers ending at offset 100 and length
        // 10, the buffer must hold at least 114 bytes.
        if (buffer->size() - end - 4 < length)
            return;
        request.body = buffer->mid(end + 4, length);
        buffer->clear();
        // One answer per connection: after writing, the socket is closed, matching the
        // "Connection: close" header.
        socket->write(answer(request));
        socket->disconnectFromHost();
    });
}

}

FakeGoogleDrive::FakeGoogleDrive(const QString &certificateFile, const QString &keyFile)
    : m_server(std::make_unique<LoopbackTlsServer>(certificateFile, keyFile, [this](QSslSocket *socket) {
          serve(socket, [this](Request &request) {
              // handle holds the mutex, so each reply is built from a consistent state even while
              // the test thread reads files or the request log.
              const Reply reply = handle(request);
              QByteArray text = "HTTP/1.1 " + QByteArray::number(reply.status) + " Fake\r\nConnection: close\r\n";
              for (const auto &[name, value] : reply.headers)
                  text += name + ": " + value + "\r\n";
              // Only replies with a body get a JSON Content-Type; 302 and 204 answers carry just
              // Content-Length 0.
              if (!reply.body.isEmpty())
                  text += "Content-Type: application/json; charset=UTF-8\r\n";
              return text + "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n\r\n" + reply.body;
          });
      }))
{
}

FakeGoogleDrive::~FakeGoogleDrive() = default;

QString FakeGoogleDrive::baseUrl() const
{
    // Without a server (empty certificate paths) the port reads as 0, giving a URL nothing listens
    // on instead of dereferencing a null server.
    return QStringLiteral("https://127.0.0.1:%1").arg(m_server ? m_server->port() : 0);
}

QString FakeGoogleDrive::authorizeUrl() const
{
    return baseUrl() + QStringLiteral("/o/oauth2/v2/auth");
}

QString FakeGoogleDrive::tokenUrl() const
{
    return baseUrl() + QStringLiteral("/token");
}

// Registers both tokens as live, so a test can start signed in without going through authorize and
// token.
QPair<QString, QString> FakeGoogleDrive::issueTokens()
{
    QMutexLocker locker(&m_mutex);
    const QString refresh = newId("refresh-");
    const QString access = newId("access-");
    m_refreshTokens.insert(refresh);
    m_accessTokens.insert(access);
    return {access, refresh};
}

// Refresh tokens survive this, so the next 401 can be cured by a refresh_token grant that issues a
// fresh access token.
void FakeGoogleDrive::expireAccessTokens()
{
    QMutexLocker locker(&m_mutex);
    m_accessTokens.clear();
}

// Each repetition is a separate queue entry, and handle consumes one per matching request; times =
// 3 fails three matching requests in a row. Injected replies carry no headers.
void FakeGoogleDrive::failNext(const QByteArray &methodAndPath, int status, const QByteArray &body, int times)
{
    QMutexLocker locker(&m_mutex);
    for (int i = 0; i < times; ++i)
        m_injected.append({methodAndPath, Reply{status, body, {}}});
}

void FakeGoogleDrive::setDenyAccess(bool deny)
{
    QMutexLocker locker(&m_mutex);
    m_denyAccess = deny;
}

QList<FakeGoogleDrive::Request> FakeGoogleDrive::requests() const
{
    QMutexLocker locker(&m_mutex);
    return m_requests;
}

// Filters the copy that requests() returns, so the mutex is not held while matching.
QList<FakeGoogleDrive::Request> FakeGoogleDrive::requestsTo(const QByteArray &method, const QByteArray &pathPrefix) const
{
    QList<Request> matching;
    for (const Request &request : requests()) {
        if (request.method == method && request.path.startsWith(pathPrefix))
            matching << request;
    }
    return matching;
}

// A missing id yields a default File whose id is empty, which callers test for.
FakeGoogleDrive::File FakeGoogleDrive::file(const QString &fileId) const
{
    QMutexLocker locker(&m_mutex);
    return m_files.value(fileId);
}

// m_files is ordered by id, so among duplicate names the file with the smallest id is returned.
FakeGoogleDrive::File FakeGoogleDrive::fileNamed(const QString &name) const
{
    QMutexLocker locker(&m_mutex);
    for (const File &file : m_files) {
        if (file.name == name)
            return file;
    }
    return {};
}

// A shared file with no content returns "" rather than a null array, so isNull() still separates
// "shared but empty" from "not shared".
QByteArray FakeGoogleDrive::sharedContent(const QString &fileId) const
{
    QMutexLocker locker(&m_mutex);
    const File file = m_files.value(fileId);
    for (const QJsonObject &permission : file.permissions) {
        if (permission.value(QStringLiteral("type")).toString() == QStringLiteral("anyone"))
            return file.content.isNull() ? QByteArray("") : file.content;
    }
    return {};
}

void FakeGoogleDrive::removeFile(const QString &fileId)
{
    QMutexLocker locker(&m_mutex);
    m_files.remove(fileId);
}

// The counter alone makes ids unique within one fake, e.g. "file-3" followed by 8 random
// characters; callers hold the mutex.
QString FakeGoogleDrive::newId(const char *prefix)
{
    return QString::fromLatin1(prefix) + QString::number(++m_issued) + Crypto::randomString(8);
}

// The key is method and path without the query, e.g. "POST /drive/v3/files/abc/permissions".
// Prefix matching lets "POST /drive/v3/files/" catch permission calls but not folder creation at
// "POST /drive/v3/files".
FakeGoogleDrive::Reply FakeGoogleDrive::handle(Request &request)
{
    QMutexLocker locker(&m_mutex);
    const QByteArray line = request.method + ' ' + request.path;
    Reply reply;
    const auto injected = std::find_if(m_injected.begin(), m_injected.end(),
                                       [&line](const auto &entry) { return line.startsWith(entry.first); });
    if (injected != m_injected.end()) {
        reply = injected->second;
        // Only the first match is consumed; later duplicates wait for the following requests.
        m_injected.erase(injected);
    } else {
        reply = route(request);
    }
    // The stored status lets tests see what each request got, injected faults included.
    request.status = reply.status;
    m_requests.append(request);
    return reply;
}

// The OAuth paths need no Bearer token. Any other path must lie under a Drive prefix before
// authorization is checked, so an unknown path without credentials gets 404, not 401.
FakeGoogleDrive::Reply FakeGoogleDrive::route(const Request &request)
{
    if (request.method == "GET" && request.path == "/o/oauth2/v2/auth")
        return authorize(request);
    if (request.method == "POST" && request.path == "/token")
        return token(request);
    if (!request.path.startsWith("/drive/v3/") && !request.path.startsWith("/upload/drive/v3/"))
        return {404, driveError(404, QStringLiteral("Not Found")), {}};
    if (!authorized(request))
        return {401, driveError(401, QStringLiteral("Invalid Credentials")), {}};
    return drive(request);
}

FakeGoogleDrive::Reply FakeGoogleDrive::authorize(const Request &request)
{
    const auto value = [&request](const char *name) {
        return request.query.queryItemValue(QString::fromLatin1(name), QUrl::FullyDecoded);
    };
    const QUrl redirect(value("redirect_uri"));
    const bool loopback = redirect.scheme() == QStringLiteral("http") && redirect.host() == QStringLiteral("127.0.0.1")
                          && redirect.port() > 0;
    // A mismatch answers 400 directly instead of redirecting, so nothing reaches the client's
    // loopback listener.
    if (value("response_type") != QStringLiteral("code") || value("client_id") != clientId || !loopback
        || value("scope") != driveFileScope || value("state").isEmpty() || value("code_challenge").size() != 43
        || value("code_challenge_method") != QStringLiteral("S256"))
        return {400, oauthError(QStringLiteral("invalid_request")), {}};
    QUrlQuery answer;
    // A denial still redirects and carries the state, so the client can match it to its sign-in
    // before reading the error.
    if (m_denyAccess) {
        answer.addQueryItem(QStringLiteral("error"), QStringLiteral("access_denied"));
    } else {
        const QString code = newId("code-");
        // Keyed by the code, the grant keeps the challenge and the redirect, so the exchange must
        // present the matching verifier and the same redirect.
        m_codes.insert(code, {value("code_challenge"), redirect.toString()});
        answer.addQueryItem(QStringLiteral("code"), code);
    }
    answer.addQueryItem(QStringLiteral("state"), value("state"));
    QUrl location = redirect;
    location.setQuery(answer);
    // The browser is sent on to the loopback listener with either a code or an error, plus the
    // original state.
    return {302, {}, {{"Location", location.toEncoded()}}};
}

FakeGoogleDrive::Reply FakeGoogleDrive::token(const Request &request)
{
    // Client authentication comes before the grant, so wrong credentials give invalid_client (401)
    // for any grant type. The content type must match exactly; a "; charset" suffix fails.
    const QUrlQuery form = formOf(request.body);
    if (request.headers.value("content-type") != "application/x-www-form-urlencoded"
        || formValue(form, QStringLiteral("client_id")) != clientId
        || formValue(form, QStringLiteral("client_secret")) != clientSecret)
        return {401, oauthError(QStringLiteral("invalid_client")), {}};
    const QString grant = formValue(form, QStringLiteral("grant_type"));
    if (grant == QStringLiteral("refresh_token")) {
        const QString refresh = formValue(form, QStringLiteral("refresh_token"));
        // A refresh token stays valid after use; the same one is returned alongside a new access
        // token.
        if (!m_refreshTokens.contains(refresh))
            return {400, json({{QStringLiteral("error"), QStringLiteral("invalid_grant")},
                               {QStringLiteral("error_description"), QStringLiteral("Token has been expired or revoked.")}}),
                    {}};
        return tokensFor(refresh);
    }
    if (grant != QStringLiteral("authorization_code"))
        return {400, oauthError(QStringLiteral("unsupported_grant_type")), {}};
    // A code is good once, whatever the outcome.
    const Grant granted = m_codes.take(formValue(form, QStringLiteral("code")));
    // An unknown or already used code yields a default Grant with an empty challenge and fails
    // here. Otherwise the redirect must match exactly and the verifier must hash to the stored
    // challenge.
    if (granted.challenge.isEmpty() || granted.redirectUri != formValue(form, QStringLiteral("redirect_uri"))
        || challengeOf(formValue(form, QStringLiteral("code_verifier"))) != granted.challenge)
        return {400, oauthError(QStringLiteral("invalid_grant")), {}};
    const QString refresh = newId("refresh-");
    m_refreshTokens.insert(refresh);
    return tokensFor(refresh);
}

// Each call mints a new access token; earlier ones stay valid until expireAccessTokens clears them
// all.
FakeGoogleDrive::Reply FakeGoogleDrive::tokensFor(const QString &refreshToken)
{
    const QString access = newId("access-");
    m_accessTokens.insert(access);
    return {200,
            json({{QStringLiteral("access_token"), access},
                  {QStringLiteral("expires_in"), 3599},
                  {QStringLiteral("refresh_token"), refreshToken},
                  {QStringLiteral("scope"), driveFileScope},
                  {QStringLiteral("token_type"), QStringLiteral("Bearer")}}),
            {}};
}

// The token is everything after the 7-character "Bearer " prefix; the scheme is matched
// case-sensitively.
bool FakeGoogleDrive::authorized(const Request &request) const
{
    const QByteArray header = request.headers.value("authorization");
    return header.startsWith("Bearer ") && m_accessTokens.contains(QString::fromLatin1(header.mid(7)));
}

FakeGoogleDrive::Reply FakeGoogleDrive::drive(const Request &request)
{
    // Group 1 is the id and group 2 the optional permissions suffix;
    // "/drive/v3/files/ab%2Fc/permissions" gives id "ab/c" after decoding, and group 2 is
    // non-empty.
    static const QRegularExpression fileRoute(QStringLiteral("^/drive/v3/files/([^/]+)(/permissions)?$"));
    const QRegularExpressionMatch match = fileRoute.match(QString::fromLatin1(request.path));
    const QString fileId = QUrl::fromPercentEncoding(match.captured(1).toLatin1());
    // The fixed routes come before the file route, so "/drive/v3/files" itself never reaches the
    // not-found branch.
    if (request.method == "GET" && request.path == "/drive/v3/about")
        return {200, json({{QStringLiteral("user"), QJsonObject{{QStringLiteral("emailAddress"), email}}}}), {}};
    if (request.method == "POST" && request.path == "/drive/v3/files")
        return createFolder(request);
    if (request.method == "POST" && request.path == "/upload/drive/v3/files")
        return startSession(request);
    if (request.method == "PUT" && request.path == "/upload/drive/v3/files")
        return finishSession(request);
    // Non-matching paths and unknown ids both give 404, so once a file is removed, every later
    // call on it reports it missing.
    if (!match.hasMatch() || !m_files.contains(fileId))
        return {404, driveError(404, QStringLiteral("File not found: %1.").arg(fileId)), {}};
    // POST is only for permissions, GET and DELETE only for the bare file; any other combination
    // on an existing file is 405.
    if (request.method == "POST" && !match.captured(2).isEmpty())
        return addPermission(fileId, request);
    if (request.method == "GET" && match.captured(2).isEmpty())
        return {200, json({{QStringLiteral("id"), fileId}}), {}};
    if (request.method == "DELETE" && match.captured(2).isEmpty()) {
        m_files.remove(fileId);
        return {204, {}, {}};
    }
    return {405, driveError(405, QStringLiteral("Method not allowed")), {}};
}

// Content without a session is not taken: only folders are made from metadata alone.
FakeGoogleDrive::Reply FakeGoogleDrive::createFolder(const Request &request)
{
    // Invalid JSON parses to an empty object, so the name is empty and the request is refused.
    const QJsonObject metadata = QJsonDocument::fromJson(request.body).object();
    const QString name = metadata.value(QStringLiteral("name")).toString();
    // Parents are refused here, so every folder is created under "root".
    if (name.isEmpty() || metadata.value(QStringLiteral("mimeType")).toString() != folderType
        || metadata.contains(QStringLiteral("parents")))
        return {400, driveError(400, QStringLiteral("Bad folder")), {}};
    File folder{newId("folder-"), name, folderType, {QStringLiteral("root")}, {}, {}};
    m_files.insert(folder.id, folder);
    return {200, json({{QStringLiteral("id"), folder.id}}), {}};
}

FakeGoogleDrive::Reply FakeGoogleDrive::startSession(const Request &request)
{
    if (request.query.queryItemValue(QStringLiteral("uploadType")) != QStringLiteral("resumable"))
        return {400, driveError(400, QStringLiteral("Only resumable uploads")), {}};
    const QJsonObject metadata = QJsonDocument::fromJson(request.body).object();
    Session session;
    session.file.name = metadata.value(QStringLiteral("name")).toString();
    // The stored type comes from the X-Upload-Content-Type header, not from the metadata.
    session.file.mimeType = QString::fromLatin1(request.headers.value("x-upload-content-type"));
    for (const QJsonValue &parent : metadata.value(QStringLiteral("parents")).toArray())
        session.file.parents << parent.toString();
    bool lengthGiven = false;
    // The ok flag separates a missing header from an explicit 0, which is accepted for empty
    // files.
    session.length = request.headers.value("x-upload-content-length").toLongLong(&lengthGiven);
    if (session.file.name.isEmpty() || session.file.mimeType.isEmpty() || !lengthGiven)
        return {400, driveError(400, QStringLiteral("Bad session")), {}};
    // Each named parent must be an existing folder; a removed folder's id gives 404 here. A
    // session with no parents is accepted.
    for (const QString &parent : std::as_const(session.file.parents)) {
        if (m_files.value(parent).mimeType != folderType)
            return {404, driveError(404, QStringLiteral("File not found: %1.").arg(parent)), {}};
    }
    const QString id = newId("session-");
    m_sessions.insert(id, session);
    // The session id travels as upload_id in the Location; the PUT to the same path finishes it.
    return {200, {}, {{"Location", (baseUrl() + QStringLiteral("/upload/drive/v3/files?uploadType=resumable&upload_id=") + id).toLatin1()}}};
}

FakeGoogleDrive::Reply FakeGoogleDrive::finishSession(const Request &request)
{
    const QString id = request.query.queryItemValue(QStringLiteral("upload_id"));
    if (!m_sessions.contains(id))
        return {404, driveError(404, QStringLiteral("No such session")), {}};
    const Session session = m_sessions.value(id);
    const qint64 length = session.length;
    const QByteArray expectedRange = length > 0 ? "bytes 0-" + QByteArray::number(length - 1) + '/'
                                                      + QByteArray::number(length)
                                                : QByteArray("bytes */0");
    if (request.headers.value("content-range") != expectedRange || request.body.size() != length)
        return {400, driveError(400, QStringLiteral("Bad Content-Range")), {}};
    // The session is removed only after the checks pass, so a rejected PUT can be sent again
    // against the same session.
    m_sessions.remove(id);
    File file = session.file;
    // The file gets its id only on completion; until then nothing appears in m_files.
    file.id = newId("file-");
    file.content = request.body;
    m_files.insert(file.id, file);
    return {200, json({{QStringLiteral("id"), file.id}}), {}};
}

FakeGoogleDrive::Reply FakeGoogleDrive::addPermission(const QString &fileId, const Request &request)
{
    const QJsonObject permission = QJsonDocument::fromJson(request.body).object();
    const QJsonObject expected{{QStringLiteral("role"), QStringLiteral("reader")},
                               {QStringLiteral("type"), QStringLiteral("anyone")},
                               {QStringLiteral("allowFileDiscovery"), true}};
    // QJsonObject equality compares every key and value regardless of order, so an extra field or
    // allowFileDiscovery false is refused.
    if (permission != expected)
        return {400, driveError(400, QStringLiteral("Bad permission")), {}};
    // Permissions accumulate; sharedContent looks for any entry of type "anyone".
    m_files[fileId].permissions << permission;
    return {200, json({{QStringLiteral("id"), QStringLiteral("anyoneWithLink")}}), {}};
}
