/*
 * Serves the fake cloud API over a loopback TLS server. Each accepted socket gets a Connection,
 * which buffers incoming bytes, cuts out complete HTTP requests by the blank line and
 * Content-Length, and hands each one to handle. Under the mutex, handle records the request and
 * checks it with violation. It then picks the reply: 400 for a violation, else the first queued
 * reply for that path, else the path's set reply, else 200 with "{}". The test-side setters and
 * getters share this mutex-guarded state with the connections.
 */
#include "tests/connectors/fwcloud/FakeCloudApi.h"

#include "tests/support/HttpRequestHead.h"
#include "tests/support/LoopbackTlsServer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSslSocket>
#include <QUrlQuery>

namespace {

// violation finds a route by path alone, so each path appears once and its method is compared
// afterwards.
struct Route
{
    QByteArray method;
    QByteArray path;
    // Set only for the status route, whose body validStatusBody checks; a route without it must
    // get an empty body.
    bool jsonBody;
    const char *queryItem;  // the one query item the route takes, or none
};

const QList<Route> &routes()
{
    // A function-local static, built once on first use.
    static const QList<Route> table{
        {"POST", FakeCloudApi::login, false, nullptr},
        {"POST", FakeCloudApi::status, true, nullptr},
        {"POST", FakeCloudApi::uploadKeys, false, nullptr},
        {"DELETE", FakeCloudApi::file, false, "file"},
        {"GET", FakeCloudApi::fileStats, false, "file"},
        {"GET", FakeCloudApi::fileStatsMulti, false, "files[]"},
    };
    return table;
}

// The status body: {} without a name, else exactly the name and the screenshot flag.
bool validStatusBody(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonObject object = document.object();
    // An empty object is what the client sends when it has no file name.
    if (object.isEmpty())
        return true;
    // For example, {"filename":"a.png","isScreenshot":true} passes. An empty filename, a missing
    // flag or a third key fails.
    return object.size() == 2 && object.value(QStringLiteral("filename")).isString()
        && !object.value(QStringLiteral("filename")).toString().isEmpty()
        && object.value(QStringLiteral("isScreenshot")).isBool();
}

// A web framework's reading of the query: "files[]" also arrives as "files%5B%5D".
bool queryHasOnly(const QByteArray &query, const QString &item)
{
    const QUrlQuery parsed(QString::fromLatin1(query));
    // FullyDecoded turns "files%5B%5D" into "files[]" and "u/7/a%20b.png" into "u/7/a b.png"
    // before the comparison.
    const QList<std::pair<QString, QString>> items = parsed.queryItems(QUrl::FullyDecoded);
    // An empty query passes only for the multi route; for example, "" on file_stats fails.
    if (items.isEmpty())
        return item == QLatin1String("files[]");  // an empty list of names sends no query
    for (const auto &[name, value] : items) {
        // Repeated items pass as long as each has the right name and a value, so
        // "files[]=x&files[]=x" is accepted.
        if (name != item || value.isEmpty())
            return false;
    }
    return true;
}

}

// One TLS connection: requests one after the other, each answered once its body is complete.
class FakeCloudApi::Connection
{
public:
    Connection(FakeCloudApi &api, QSslSocket *socket) : m_api(api), m_socket(socket) {}

    void read()
    {
        // A single readyRead may carry part of a request or several requests, so the loop takes
        // every complete one and keeps the rest.
        m_buffer.append(m_socket->readAll());
        for (;;) {
            // No blank line yet means the head is incomplete; it is parsed again on the next call.
            const qsizetype end = m_buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const HttpRequestHead head = HttpRequestHead::parse(m_buffer.left(end));
            const qsizetype length = head.contentLength();
            // Example: a head ending at 100 with Content-Length 20 needs 124 buffered bytes; the
            // body is mid(104, 20), and then 124 bytes are removed.
            if (m_buffer.size() < end + 4 + length)
                return;
            const Request request{head.method, head.path, head.query, head.headers, m_buffer.mid(end + 4, length)};
            m_buffer.remove(0, end + 4 + length);
            // handle returns its reply by value, so the socket write happens outside the mutex.
            answer(m_api.handle(request));
        }
    }

private:
    void answer(const Reply &reply)
    {
        // The request is already recorded, but the client gets only silence.
        if (reply.stall)
            return;
        // The reason phrase is always "Fake", and an empty body gives "Content-Length: 0".
        QByteArray data = "HTTP/1.1 " + QByteArray::number(reply.status) + " Fake\r\nContent-Length: "
            + QByteArray::number(reply.body.size()) + "\r\n";
        for (const auto &[name, value] : reply.headers)
            data += name + ": " + value + "\r\n";
        m_socket->write(data + "\r\n" + reply.body);
    }

    FakeCloudApi &m_api;
    QSslSocket *m_socket;
    QByteArray m_buffer;
};

FakeCloudApi::FakeCloudApi(const QString &certificateFile, const QString &keyFile)
    : m_server(std::make_unique<LoopbackTlsServer>(certificateFile, keyFile, [this](QSslSocket *socket) {
          // The readyRead slot below holds the only copy; the socket is the slot's context, so
          // both go when the socket is deleted.
          auto connection = std::make_shared<Connection>(*this, socket);
          // The socket deletes itself once the peer disconnects.
          QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
          QObject::connect(socket, &QSslSocket::readyRead, socket, [connection] { connection->read(); });
      }))
{
}

FakeCloudApi::~FakeCloudApi() = default;

bool FakeCloudApi::isListening() const
{
    return m_server->isListening();
}

QString FakeCloudApi::host() const
{
    // For example, "localhost:44321" when the server got port 44321.
    return QStringLiteral("localhost:%1").arg(m_server->port());
}

void FakeCloudApi::reset()
{
    // Clears the queued replies along with the set ones, so tests re-set any replies they need
    // after a reset.
    QMutexLocker locker(&m_mutex);
    m_replies.clear();
    m_queued.clear();
    m_requests.clear();
    m_violations.clear();
}

void FakeCloudApi::setReply(const QByteArray &path, const Reply &reply)
{
    QMutexLocker locker(&m_mutex);
    // Replaces any earlier reply for the path, which stays until reset.
    m_replies.insert(path, reply);
}

void FakeCloudApi::replyNextWith(const QByteArray &path, const Reply &reply)
{
    QMutexLocker locker(&m_mutex);
    // Per path, queued replies are used first-in first-out, each one once.
    m_queued.append({path, reply});
}

QList<FakeCloudApi::Request> FakeCloudApi::requests() const
{
    QMutexLocker locker(&m_mutex);
    // A copy taken under the lock, so callers can iterate while connections keep appending.
    return m_requests;
}

QList<FakeCloudApi::Request> FakeCloudApi::requestsTo(const QByteArray &path) const
{
    QList<Request> matching;
    // Filters the snapshot from requests() and keeps the order in which requests were sent.
    for (const Request &request : requests()) {
        if (request.path == path)
            matching.append(request);
    }
    return matching;
}

QStringList FakeCloudApi::violations() const
{
    QMutexLocker locker(&m_mutex);
    return m_violations;
}

FakeCloudApi::Reply FakeCloudApi::handle(const Request &request)
{
    QMutexLocker locker(&m_mutex);
    // Recorded before the check, so rejected requests also show up in requests() and in the
    // counts.
    m_requests.append(request);
    const QString wrong = violation(request);
    if (!wrong.isEmpty()) {
        // For example, "GET /api/v1/file_stats?: query" for a stats request without a file item.
        m_violations.append(QStringLiteral("%1 %2?%3: %4")
                                .arg(QString::fromLatin1(request.method), QString::fromLatin1(request.path),
                                     QString::fromLatin1(request.query), wrong));
        // A rejected request consumes no queued reply.
        return {400, R"({"message":"bad request"})"};
    }
    for (qsizetype i = 0; i < m_queued.size(); ++i) {
        // Only the first entry for this path is taken; entries for other paths keep their places.
        if (m_queued.at(i).first == request.path)
            return m_queued.takeAt(i).second;
    }
    return m_replies.value(request.path, Reply{200, "{}"});
}

QString FakeCloudApi::violation(const Request &request) const
{
    const auto route = std::find_if(routes().cbegin(), routes().cend(),
                                    [&request](const Route &known) { return known.path == request.path; });
    // An unknown path and a known path with the wrong method both give the same text.
    if (route == routes().cend() || route->method != request.method)
        return QStringLiteral("no such route");
    // A missing header reads as empty, and the message quotes whatever was sent.
    if (request.headers.value("authorization") != "Token " + token.toUtf8())
        return QStringLiteral("authorization \"%1\"").arg(QString::fromLatin1(request.headers.value("authorization")));
    if (request.headers.value("x-ferrywing-platform") != "OSX")
        return QStringLiteral("no vendor header");
    if (route->jsonBody) {
        if (request.headers.value("content-type") != "application/json" || !validStatusBody(request.body))
            return QStringLiteral("body %1").arg(QString::fromUtf8(request.body));
    } else if (!request.body.isEmpty()) {
        return QStringLiteral("a body where none belongs");
    }
    // Routes with a query item must pass queryHasOnly; every other route must send no query at
    // all.
    if (route->queryItem ? !queryHasOnly(request.query, QString::fromLatin1(route->queryItem))
                         : !request.query.isEmpty())
        return QStringLiteral("query");
    return {};
}
