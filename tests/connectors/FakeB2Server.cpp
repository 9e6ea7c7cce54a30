/*
 * Serves a fake B2 over TLS: each accepted socket gets a Connection that splits the byte stream
 * into requests, hashes each body with SHA-1 as it arrives and hands the finished request to
 * handle. handle first consumes any injected fault whose path suffix matches; otherwise it routes
 * by path to authorization, the JSON API calls, single-file upload, part upload or download, then
 * records the request with the status it answered. Tokens, tickets, large files and stored files
 * live in shared maps under m_mutex, because connections run on the server's thread while tests
 * read and inject from their own. All ids come from the one counter m_issued, so no two tokens,
 * tickets or file ids are equal.
 */
#include "tests/connectors/FakeB2Server.h"

#include "platform/security/Crypto.h"
#include "tests/support/HttpRequestHead.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslSocket>
#include <QUrl>

namespace {

QByteArray json(const QJsonObject &object)
{
    // Compact output keeps every reply body here on one line.
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Error bodies repeat the HTTP status inside the JSON next to a code and message, so a client can
// read the code whatever status it checks.
QByteArray b2Error(int status, const QString &code, const QString &message)
{
    return json(
        {{QStringLiteral("status"), status}, {QStringLiteral("code"), code}, {QStringLiteral("message"), message}});
}

// B2 decodes file names as percent-encoded UTF-8, "+" standing for a space.
QString decodedName(QByteArray encoded)
{
    // The '+' becomes a space before percent-decoding, so an encoded plus survives: "a+b%2Bc"
    // decodes to "a b+c".
    return QUrl::fromPercentEncoding(encoded.replace('+', ' '));
}

// Accepts a name only if every byte lies from 0x20 to 0x7F, so non-ASCII and control bytes must
// arrive percent-encoded; an empty name passes here and is refused by the caller.
bool validHeaderName(const QByteArray &encoded)
{
    for (const char c : encoded) {
        const auto value = static_cast<unsigned char>(c);
        if (value >= 0x80 || value < 0x20)
            return false;
    }
    return true;
}

}

// One TLS connection: parses requests one after the other, hashing bodies as they arrive.
class FakeB2Server::Connection
{
public:
    // The socket is not owned here; the constructor's setup deletes it on disconnect.
    Connection(FakeB2Server &server, QSslSocket *socket)
        : m_server(server)
        , m_socket(socket)
    {
    }

    // Drains every available byte. Until a head is complete, bytes collect in m_head in 64 KiB
    // reads and the method returns to wait for more; once the blank line appears, the head starts
    // a request and whatever follows is fed as body. Body reads never ask past m_remaining, so
    // bytes of a following request can only come from a head chunk.
    void read()
    {
        while (m_socket->bytesAvailable() > 0) {
            if (!m_inBody) {
                m_head.append(m_socket->read(64 * 1024));
                const qsizetype end = m_head.indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                startRequest(m_head.left(end));
                const QByteArray rest = m_head.mid(end + 4);
                m_head.clear();
                addBody(rest);
            } else {
                addBody(m_socket->read(qMin<qint64>(m_remaining, 1024 * 1024)));
            }
            // A request with Content-Length 0 finishes here, right after its head.
            if (m_inBody && m_remaining == 0)
                finishRequest();
        }
    }

private:
    // Resets the request and opens a fresh SHA-1 digest, so hashes never carry over between
    // requests on one connection; m_remaining comes from Content-Length.
    void startRequest(const QByteArray &head)
    {
        const HttpRequestHead parsed = HttpRequestHead::parse(head);
        m_request = {};
        m_request.method = parsed.method;
        m_request.path = parsed.path;
        m_request.headers = parsed.headers;
        m_remaining = parsed.contentLength();
        m_inBody = true;
        m_digest = std::make_unique<Crypto::Digest>(Crypto::Algorithm::Sha1);
    }

    void addBody(const QByteArray &data)
    {
        // Bytes beyond the announced length start the next request.
        const QByteArray body = data.left(m_remaining);
        m_request.bodyLength += body.size();
        m_remaining -= body.size();
        m_digest->add(body);
        // Appending stops once the running total passes keptBodyLimit, and finishRequest then
        // clears what was kept, so a body ends up whole or empty while bodyLength stays exact.
        if (m_request.bodyLength <= keptBodyLimit)
            m_request.body.append(body);
        // Leftover bytes replace m_head, which is empty here because read and finishRequest clear
        // it before feeding a body.
        if (data.size() > body.size())
            m_head = data.mid(body.size());
    }

    // Answers, then starts any request whose head already sits in the leftover bytes, calling
    // itself when that body is complete too, so several requests arriving in one read are served
    // in order. A stalled reply writes nothing and leaves the client waiting.
    void finishRequest()
    {
        m_inBody = false;
        if (m_request.bodyLength > keptBodyLimit)
            m_request.body.clear();
        const Reply reply = m_server.handle(m_request, m_digest->result().toHex());
        if (!reply.stall) {
            // Content-Type is application/json even for downloads; Content-Length is the exact
            // size of reply.json.
            m_socket->write("HTTP/1.1 " + QByteArray::number(reply.status)
                            + " B2\r\nContent-Type: application/json"
                              "\r\nContent-Length: "
                            + QByteArray::number(reply.json.size()) + "\r\n\r\n" + reply.json);
        }
        if (!m_head.isEmpty() && m_head.contains("\r\n\r\n")) {
            const QByteArray pending = m_head;
            m_head.clear();
            const qsizetype end = pending.indexOf("\r\n\r\n");
            startRequest(pending.left(end));
            addBody(pending.mid(end + 4));
            if (m_remaining == 0)
                finishRequest();
        }
    }

    FakeB2Server &m_server;
    QSslSocket *m_socket;
    // Holds a head being gathered, or bytes left over after a body that begin the next request.
    QByteArray m_head;
    Request m_request;
    // Body bytes still expected for the current request.
    qint64 m_remaining = 0;
    // True from a request's parsed head until its body is complete.
    bool m_inBody = false;
    std::unique_ptr<Crypto::Digest> m_digest;
};

// The per-socket callback builds a Connection owned only by the readyRead lambda, whose context is
// the socket, so the connection lives until the socket is deleted after disconnecting.
// recommendedPartSize is announced on authorization and is also the exact size finishLargeFile
// demands of each part but the last.
FakeB2Server::FakeB2Server(const QString &certificateFile, const QString &keyFile, qint64 recommendedPartSize)
    : m_partSize(recommendedPartSize),
      m_server(std::make_unique<LoopbackTlsServer>(certificateFile, keyFile, [this](QSslSocket *socket) {
          auto connection = std::make_shared<Connection>(*this, socket);
          QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
          QObject::connect(socket, &QSslSocket::readyRead, socket, [connection] { connection->read(); });
      }))
{
}

FakeB2Server::~FakeB2Server() = default;

QStringList FakeB2Server::connectToMappings() const
{
    QStringList mappings;
    for (const QString &host : {apiHost, downloadHost, uploadHost})
        mappings << QStringLiteral("%1:443:127.0.0.1:%2").arg(host).arg(port());
    return mappings;
}

// Faults queue in order and handle takes the first whose suffix matches, so two calls with one
// suffix answer the next two matching requests.
void FakeB2Server::failNext(const QByteArray &pathSuffix, int status, const QByteArray &body)
{
    QMutexLocker locker(&m_mutex);
    m_injected.append({pathSuffix, Reply{status, body, false}});
}

void FakeB2Server::setAuthorizeWithoutToken(bool without)
{
    QMutexLocker locker(&m_mutex);
    m_authorizeWithoutToken = without;
}

// With the ticket map cleared, uploadFile finds no token for any earlier ticket; tickets from
// later b2_get_upload_url calls still work.
void FakeB2Server::expireUploadTokens()
{
    QMutexLocker locker(&m_mutex);
    m_uploadTokens.clear();
}

// Takes effect in uploadPart only after the part's token, SHA-1 and number have passed their
// checks.
void FakeB2Server::stallNextPart()
{
    QMutexLocker locker(&m_mutex);
    m_stallNextPart = true;
}

// After this, only tokens from later authorizations are accepted.
void FakeB2Server::expireAccountTokens()
{
    QMutexLocker locker(&m_mutex);
    m_accountTokens.clear();
}

// Returns a copy taken under the lock, so tests can inspect it while connections keep adding.
QList<FakeB2Server::Request> FakeB2Server::requests() const
{
    QMutexLocker locker(&m_mutex);
    return m_requests;
}

// Matches a path ending in the suffix or containing it followed by '/', so "b2_upload_file" finds
// "/b2api/v1/b2_upload_file/ticket2", whose last segment is a ticket.
QList<FakeB2Server::Request> FakeB2Server::requestsTo(const QByteArray &pathSuffix) const
{
    QList<Request> matching;
    for (const Request &request : requests()) {
        if (request.path.endsWith(pathSuffix) || request.path.contains(pathSuffix + '/'))
            matching << request;
    }
    return matching;
}

// value() of a missing name yields a default StoredFile and hence null bytes; files past
// keptBodyLimit and finished large files come back empty too, though stored.
QByteArray FakeB2Server::file(const QString &fileName) const
{
    QMutexLocker locker(&m_mutex);
    return m_files.value(fileName).content;
}

bool FakeB2Server::hasFile(const QString &fileName) const
{
    QMutexLocker locker(&m_mutex);
    return m_files.contains(fileName);
}

// Injected replies skip every check, authorization included, and are recorded with their status.
// The lock is released before routing because each handler takes m_mutex itself and QMutex is not
// recursive.
FakeB2Server::Reply FakeB2Server::handle(Request &request, const QByteArray &bodySha1)
{
    Reply reply;
    {
        QMutexLocker locker(&m_mutex);
        for (qsizetype i = 0; i < m_injected.size(); ++i) {
            if (request.path.endsWith(m_injected[i].first) || request.path.contains(m_injected[i].first + '/')) {
                reply = m_injected.takeAt(i).second;
                request.status = reply.status;
                m_requests << request;
                return reply;
            }
        }
    }
    const QByteArray path = request.path;
    // mid(10) strips "/b2api/v1/" to leave the call name; upload paths carry the ticket or large
    // file id after their last slash.
    if (path == "/b2api/v1/b2_authorize_account")
        reply = authorize(request);
    else if (path.startsWith("/b2api/v1/b2_upload_file/"))
        reply = uploadFile(path.mid(path.lastIndexOf('/') + 1), request, bodySha1);
    else if (path.startsWith("/b2api/v1/b2_upload_part/"))
        reply = uploadPart(path.mid(path.lastIndexOf('/') + 1), request, bodySha1);
    else if (path.startsWith("/b2api/v1/"))
        reply = api(path.mid(10), request);
    else if (path.startsWith("/file/"))
        reply = download(path);
    else
        reply = {404, b2Error(404, QStringLiteral("not_found"), QStringLiteral("no such path")), false};
    QMutexLocker locker(&m_mutex);
    // A stalled request is recorded with status 0, as Request::status describes.
    request.status = reply.stall ? 0 : reply.status;
    m_requests << request;
    return reply;
}

// Expects GET with Basic base64 of "accountId:applicationKey". Each success adds a new token
// without dropping older ones, so earlier tokens stay valid until expireAccountTokens.
FakeB2Server::Reply FakeB2Server::authorize(const Request &request)
{
    const QByteArray expected = "Basic " + (accountId + QLatin1Char(':') + applicationKey).toUtf8().toBase64();
    if (request.method != "GET" || request.headers.value("authorization") != expected)
        return {401, b2Error(401, QStringLiteral("unauthorized"), QStringLiteral("Invalid accountId or key")), false};
    QMutexLocker locker(&m_mutex);
    const QString token = QStringLiteral("account-token-%1").arg(++m_issued);
    m_accountTokens << token;
    QJsonObject reply{{QStringLiteral("accountId"), accountId},
                      {QStringLiteral("apiUrl"), QStringLiteral("https://") + apiHost},
                      {QStringLiteral("downloadUrl"), QStringLiteral("https://") + downloadHost},
                      {QStringLiteral("recommendedPartSize"), m_partSize},
                      {QStringLiteral("absoluteMinimumPartSize"), 1}};
    // Without the token in the reply, the token is still issued and accepted.
    if (!m_authorizeWithoutToken)
        reply.insert(QStringLiteral("authorizationToken"), token);
    return {200, json(reply), false};
}

// Method and token are checked before the call name, so an unknown call with a bad token gets 401,
// not 404. The token must equal the whole Authorization header, with no scheme before it.
FakeB2Server::Reply FakeB2Server::api(const QByteArray &name, const Request &request)
{
    const QString token = QString::fromUtf8(request.headers.value("authorization"));
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    QMutexLocker locker(&m_mutex);
    if (request.method != "POST" || !m_accountTokens.contains(token))
        return {401, b2Error(401, QStringLiteral("bad_auth_token"), QStringLiteral("Invalid authorization token")),
                false};
    const QString fileId = body.value(QStringLiteral("fileId")).toString();
    if (name == "b2_get_upload_url" || name == "b2_start_large_file") {
        if (body.value(QStringLiteral("bucketId")).toString() != bucketId)
            return {400, b2Error(400, QStringLiteral("bad_request"), QStringLiteral("Invalid bucketId")), false};
    }
    // Each call mints a new ticket and its own token from the shared counter: after the first
    // authorization, the first ticket is "ticket2" with "upload-token-2".
    if (name == "b2_get_upload_url") {
        const QString ticket = QStringLiteral("ticket%1").arg(++m_issued);
        const QString uploadToken = QStringLiteral("upload-token-%1").arg(m_issued);
        m_uploadTokens.insert(ticket, uploadToken);
        return {200,
                json({{QStringLiteral("bucketId"), bucketId},
                      {QStringLiteral("uploadUrl"),
                       QStringLiteral("https://%1/b2api/v1/b2_upload_file/%2").arg(uploadHost, ticket)},
                      {QStringLiteral("authorizationToken"), uploadToken}}),
                false};
    }
    // The large file's id is returned as fileId and later names the part-upload path and the
    // finish call; its part lists start empty.
    if (name == "b2_start_large_file") {
        const QString largeId = QStringLiteral("large%1").arg(++m_issued);
        m_largeFiles.insert(largeId, {body.value(QStringLiteral("fileName")).toString(),
                                      body.value(QStringLiteral("contentType")).toString(),
                                      {},
                                      {}});
        return {200, json({{QStringLiteral("fileId"), largeId}}), false};
    }
    // A new token replaces the previous one for that file, so only the latest part URL's token is
    // accepted.
    if (name == "b2_get_upload_part_url") {
        if (!m_largeFiles.contains(fileId))
            return {400, b2Error(400, QStringLiteral("bad_request"), QStringLiteral("No such file")), false};
        const QString partToken = QStringLiteral("part-token-%1").arg(++m_issued);
        m_partTokens.insert(fileId, partToken);
        return {200,
                json({{QStringLiteral("fileId"), fileId},
                      {QStringLiteral("uploadUrl"),
                       QStringLiteral("https://%1/b2api/v1/b2_upload_part/%2").arg(uploadHost, fileId)},
                      {QStringLiteral("authorizationToken"), partToken}}),
                false};
    }
    if (name == "b2_finish_large_file") {
        // Released because finishLargeFile locks the same mutex.
        locker.unlock();
        return finishLargeFile(fileId, body.value(QStringLiteral("partSha1Array")).toArray());
    }
    // Both name and id must match the stored version; a re-upload under the same name replaced the
    // old id, so deleting by the old id gets file_not_present.
    if (name == "b2_delete_file_version") {
        const QString fileName = body.value(QStringLiteral("fileName")).toString();
        if (!m_files.contains(fileName) || m_files.value(fileName).fileId != fileId)
            return {400,
                    b2Error(400, QStringLiteral("file_not_present"), QStringLiteral("File not present: ") + fileName),
                    false};
        m_files.remove(fileName);
        return {200, json({{QStringLiteral("fileId"), fileId}, {QStringLiteral("fileName"), fileName}}), false};
    }
    return {404, b2Error(404, QStringLiteral("not_found"), QStringLiteral("no such call")), false};
}

// Checks in order: the ticket's token, the body SHA-1 against x-bz-content-sha1, then content type
// and name. An unknown or expired ticket yields an empty token and so 401.
FakeB2Server::Reply FakeB2Server::uploadFile(const QByteArray &ticket, const Request &request,
                                             const QByteArray &bodySha1)
{
    const QByteArray encodedName = request.headers.value("x-bz-file-name");
    {
        QMutexLocker locker(&m_mutex);
        const QString token = m_uploadTokens.value(QString::fromLatin1(ticket));
        if (token.isEmpty() || request.headers.value("authorization") != token.toUtf8())
            return {401, b2Error(401, QStringLiteral("bad_auth_token"), QStringLiteral("Invalid upload token")), false};
    }
    if (request.headers.value("x-bz-content-sha1") != bodySha1)
        return {400, b2Error(400, QStringLiteral("bad_request"), QStringLiteral("Sha1 did not match data received")),
                false};
    if (request.headers.value("content-type").isEmpty() || encodedName.isEmpty() || !validHeaderName(encodedName))
        return {400, b2Error(400, QStringLiteral("bad_request"), QStringLiteral("Bad file name or content type")),
                false};
    // The empty id lets storeFile assign a new "file<n>" id; the name is stored decoded.
    StoredFile stored{{},
                      decodedName(encodedName),
                      QString::fromUtf8(request.headers.value("content-type")),
                      request.body,
                      request.bodyLength};
    const QString fileId = storeFile(stored);
    return {200,
            json({{QStringLiteral("fileId"), fileId},
                  {QStringLiteral("fileName"), stored.fileName},
                  {QStringLiteral("contentSha1"), QString::fromLatin1(bodySha1)},
                  {QStringLiteral("contentLength"), stored.length}}),
            false};
}

// Part numbers are 1-based and may be at most one past the parts received: with two stored, number
// 3 is appended, 2 replaces the second and 5 is refused.
FakeB2Server::Reply FakeB2Server::uploadPart(const QByteArray &fileId, const Request &request,
                                             const QByteArray &bodySha1)
{
    QMutexLocker locker(&m_mutex);
    const QString id = QString::fromLatin1(fileId);
    if (!m_partTokens.contains(id) || request.headers.value("authorization") != m_partTokens.value(id).toUtf8())
        return {401, b2Error(401, QStringLiteral("bad_auth_token"), QStringLiteral("Invalid part token")), false};
    if (request.headers.value("x-bz-content-sha1") != bodySha1)
        return {400, b2Error(400, QStringLiteral("bad_request"), QStringLiteral("Sha1 did not match data received")),
                false};
    LargeFile &large = m_largeFiles[id];
    // As the service does, a part sent again (after a time-out the client could not tell from a loss) replaces
    // the one kept under its number.
    const int index = request.headers.value("x-bz-part-number").toInt() - 1;
    if (index < 0 || index > large.partSha1s.size())
        return {400, b2Error(400, QStringLiteral("bad_request"), QStringLiteral("Parts out of order")), false};
    // The stall is spent here, once, and the part is not recorded, so a resend under the same
    // number is appended as new.
    if (m_stallNextPart) {
        m_stallNextPart = false;
        return {0, {}, true};
    }
    if (index == large.partSha1s.size()) {
        large.partSha1s << QString();
        large.partSizes << 0;
    }
    large.partSha1s[index] = QString::fromLatin1(bodySha1);
    large.partSizes[index] = request.bodyLength;
    return {200, json({{QStringLiteral("fileId"), id}, {QStringLiteral("contentSha1"), QString::fromLatin1(bodySha1)}}),
            false};
}

// The sent list must equal the received SHA-1s in order and count. Each part but the last must be
// exactly the recommended size: with 100, parts of 100, 100 and 37 make a file of 237, while 100,
// 50 and 37 are refused.
FakeB2Server::Reply FakeB2Server::finishLargeFile(const QString &fileId, const QJsonArray &partSha1Array)
{
    QMutexLocker locker(&m_mutex);
    if (!m_largeFiles.contains(fileId))
        return {400, b2Error(400, QStringLiteral("bad_request"), QStringLiteral("No such file")), false};
    const LargeFile large = m_largeFiles.value(fileId);
    QStringList sent;
    for (const QJsonValue &sha1 : partSha1Array)
        sent << sha1.toString();
    if (sent != large.partSha1s)
        return {400, b2Error(400, QStringLiteral("bad_request"), QStringLiteral("Part sha1s do not match")), false};
    qint64 length = 0;
    for (qsizetype i = 0; i < large.partSizes.size(); ++i) {
        if (i + 1 < large.partSizes.size() && large.partSizes[i] != m_partSize)
            return {400, b2Error(400, QStringLiteral("bad_request"), QStringLiteral("Part too small")), false};
        length += large.partSizes[i];
    }
    // Removed before storing, so a second finish with this id gets "No such file".
    m_largeFiles.remove(fileId);
    locker.unlock();
    // The file keeps the large file's id and no bytes, since parts are only hashed and measured.
    StoredFile stored{fileId, large.fileName, large.contentType, {}, length};
    storeFile(stored);
    return {200,
            json({{QStringLiteral("fileId"), fileId},
                  {QStringLiteral("fileName"), large.fileName},
                  {QStringLiteral("contentLength"), length}}),
            false};
}

// Files are keyed by name, so storing under an existing name replaces the earlier version and its
// id.
QString FakeB2Server::storeFile(StoredFile file)
{
    QMutexLocker locker(&m_mutex);
    if (file.fileId.isEmpty())
        file.fileId = QStringLiteral("file%1").arg(++m_issued);
    m_files.insert(file.fileName, file);
    return file.fileId;
}

// The path must start with "/file/", the bucket name and a slash; the rest is decoded like an
// upload name before lookup, and the reply body is the stored bytes.
FakeB2Server::Reply FakeB2Server::download(const QByteArray &path) const
{
    const QByteArray prefix = "/file/" + bucketName.toUtf8() + '/';
    const QString name = decodedName(path.mid(prefix.size()));
    QMutexLocker locker(&m_mutex);
    if (!path.startsWith(prefix) || !m_files.contains(name))
        return {404, b2Error(404, QStringLiteral("not_found"), QStringLiteral("File not present")), false};
    return {200, m_files.value(name).content, false};
}
