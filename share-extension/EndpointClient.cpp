#include "share-extension/EndpointClient.h"

#include "core/endpoint/EndpointStrings.h"
#include "core/endpoint/QVSignature.h"
#include "platform/base/Clock.h"
#include "platform/base/Log.h"
#include "platform/network/HttpClient.h"
#include "platform/network/LoopbackSocketOwner.h"

#include <QUrl>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

using RefusedOwner = std::atomic<std::int64_t>;

constexpr int statusTimeoutSeconds = 2;
constexpr int connectionsTimeoutSeconds = 5;
// Gives up after a minute without any data moving, not after a minute in all.
constexpr int uploadIdleTimeoutSeconds = 60;
// This is the longest pause between two asks for a connection's owner in connectionIsUsers.
constexpr std::chrono::milliseconds longestOwnerPause{50};

// The loopback address rather than "localhost": the endpoint always listens there, and no name lookup can fail or
// lead elsewhere (a machine without an /etc/hosts entry for it, or one that names ::1 first).
QUrl endpointUrl(const QString &path)
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(EndpointStrings::port).arg(path));
}

// The kernel names the owner of the endpoint's end of a connection once a program has taken it from the listener's
// queue, which a busy endpoint may do late; until then it is asked again, within the request's time-out.
bool connectionIsUsers(const sockaddr *local, const sockaddr *peer, int timeoutSeconds, RefusedOwner *refused,
                       QString *error)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    std::chrono::milliseconds pause{1};
    for (;;) {
        const std::optional<uid_t> owner = LoopbackSocketOwner::ofPeer(peer, local);
        // A nullopt owner compares unequal to geteuid(), so only a known owner that is this user
        // passes.
        if (owner == geteuid())
            return true;
        // Another account's owner ends the wait at once, and that account is stored for
        // refusedOwner().
        if (owner) {
            *refused = *owner;
            *error = QStringLiteral("The connection was taken by the account %1, so nothing was sent on it")
                         .arg(LoopbackSocketOwner::accountName(*owner));
            FW_LOG_WARNING(QStringLiteral("Share Extension: %1").arg(*error));
            return false;
        }
        if (std::chrono::steady_clock::now() > giveUp) {
            *error = QStringLiteral("No program took the connection to port %1").arg(EndpointStrings::port);
            return false;
        }
        std::this_thread::sleep_for(pause);
        // Pauses double from 1 ms: 1, 2, 4, 8, 16, 32, then they stay at 50 ms.
        pause = std::min(pause * 2, longestOwnerPause);
    }
}

HttpRequest endpointRequest(const QByteArray &method, const QString &path, int timeoutSeconds, RefusedOwner *refused)
{
    HttpRequest request;
    request.method = method;
    request.url = endpointUrl(path);
    request.timeoutSeconds = timeoutSeconds;
    // The check gets the connection's local and peer addresses; the captured pointer lets each
    // request record a refusal in the client's m_refusedOwner.
    request.checkConnection = [timeoutSeconds, refused](const sockaddr *local, const sockaddr *peer, QString *error) {
        return connectionIsUsers(local, peer, timeoutSeconds, refused, error);
    };
    return request;
}

HttpResponse sendStreamed(HttpClient &client, HttpRequest upload, const QVSignature::Headers &headers,
                          const EndpointClient::BodySource &source, const QString &sharedKey)
{
    // The filename, connection key and start time stamp also go out as plain headers, ahead of the
    // body.
    for (auto header = headers.cbegin(); header != headers.cend(); ++header)
        upload.headers.set(header.key(), header.value());
    upload.headers.set(QStringLiteral("Content-Type"), QStringLiteral("application/octet-stream"));
    // The Trailer header names the two fields that follow the chunked body.
    upload.headers.set(QStringLiteral("Trailer"),
                       EndpointStrings::signatureHeader + QStringLiteral(", ") + EndpointStrings::timestampHeader);
    upload.bodySource = source;
    // Both lambdas capture this signature by reference, which holds because client.send finishes
    // before sendStreamed returns.
    QVSignature signature;
    upload.watchBody = [&signature](const char *data, qint64 size) {
        signature.add(data, size);
        return true;
    };
    // The trailers are built after the body, when the signature covers all of it: that moment's
    // time stamp takes the start's place in the signed headers and is sent beside the signature.
    upload.trailers = [&] {
        QVSignature::Headers signedHeaders = headers;
        signedHeaders.insert(EndpointStrings::timestampHeader, QVSignature::timestamp(Clock::now()));
        HttpHeaders trailer;
        trailer.set(EndpointStrings::signatureHeader, signature.signature(signedHeaders, sharedKey));
        trailer.set(EndpointStrings::timestampHeader, signedHeaders.value(EndpointStrings::timestampHeader));
        return trailer;
    };
    return client.send(upload);
}

// The transport's reason, or the refusing status; empty for an answer.
QString failureOf(const HttpResponse &response)
{
    if (!response.transportError.isEmpty())
        return response.transportError;
    // Any status outside 200 to 299 fails: 404 gives "HTTP status 404", while 204 gives an empty
    // reason.
    if (response.statusCode < 200 || response.statusCode > 299)
        return QStringLiteral("HTTP status %1").arg(response.statusCode);
    return {};
}
}

EndpointClient::EndpointClient(QString sharedKey, QObject *parent) : QObject(parent), m_sharedKey(std::move(sharedKey))
{
}

EndpointClient::~EndpointClient()
{
    // Each request's HttpClient watches this flag through setAbortFlag, so running requests stop
    // before the joins wait on them.
    m_ending = true;
    for (std::thread &request : m_requests)
        request.join();
}

EndpointClient::Listener EndpointClient::listener(uid_t *owner)
{
    const std::optional<uid_t> found = LoopbackSocketOwner::ofListener(AF_INET, EndpointStrings::port);
    if (!found)
        return Listener::None;
    if (*found == geteuid())
        return Listener::OwnUser;
    FW_LOG_WARNING(QStringLiteral("Share Extension: port %1 is held by the account %2")
                       .arg(EndpointStrings::port)
                       .arg(LoopbackSocketOwner::accountName(*found)));
    if (owner)
        *owner = *found;
    return Listener::OtherUser;
}

std::optional<uid_t> EndpointClient::refusedOwner() const
{
    // A single atomic read; the -1 it starts at means no connection was refused.
    const std::int64_t owner = m_refusedOwner;
    return owner < 0 ? std::nullopt : std::optional<uid_t>(static_cast<uid_t>(owner));
}

void EndpointClient::status(Completion completion)
{
    run([request = endpointRequest("GET", EndpointStrings::statusPath, statusTimeoutSeconds, &m_refusedOwner)](
            HttpClient &client) { return client.send(request); },
        std::move(completion));
}

void EndpointClient::connections(Completion completion)
{
    HttpRequest request =
        endpointRequest("GET", EndpointStrings::connectionsPath, connectionsTimeoutSeconds, &m_refusedOwner);
    // The list request signs the filename and connection headers empty plus a fresh time stamp. It
    // sends them and their signature as plain headers, with no trailer.
    const QVSignature::Headers headers = {
        {EndpointStrings::filenameHeader, QString()},
        {EndpointStrings::connectionHeader, QString()},
        {EndpointStrings::timestampHeader, QVSignature::timestamp(Clock::now())},
    };
    // The list request sends its two headers empty.
    for (auto header = headers.cbegin(); header != headers.cend(); ++header)
        request.headers.set(header.key(), header.value());
    request.headers.set(EndpointStrings::signatureHeader, QVSignature::signatureOf({}, headers, m_sharedKey));
    run([request = std::move(request)](HttpClient &client) { return client.send(request); }, std::move(completion));
}

void EndpointClient::upload(const QString &filename, const QString &connectionKey, BodySource source,
                            Completion completion)
{
    // The time stamp of the start lets the endpoint refuse a stale request before its body.
    const QVSignature::Headers headers = {
        {EndpointStrings::filenameHeader, filename},
        {EndpointStrings::connectionHeader, connectionKey},
        {EndpointStrings::timestampHeader, QVSignature::timestamp(Clock::now())},
    };
    HttpRequest request =
        endpointRequest("POST", EndpointStrings::uploadPath, uploadIdleTimeoutSeconds, &m_refusedOwner);
    // The headers, the source and a copy of the shared key are captured by value for the request's
    // thread.
    run([request = std::move(request), headers, source = std::move(source), sharedKey = m_sharedKey](
            HttpClient &client) { return sendStreamed(client, request, headers, source, sharedKey); },
        std::move(completion));
}

void EndpointClient::run(std::function<HttpResponse(HttpClient &)> work, Completion completion)
{
    // Each request gets a new thread, kept in m_requests until the destructor joins it, and its
    // own HttpClient, which m_ending can stop.
    m_requests.emplace_back([this, work = std::move(work), completion = std::move(completion)] {
        HttpClient client;
        client.setAbortFlag(&m_ending);
        const HttpResponse response = work(client);
        // The completion is queued to this object's thread with the body and failureOf's reason,
        // which is empty on success.
        QMetaObject::invokeMethod(
            this, [response, completion] { completion(response.body, failureOf(response)); }, Qt::QueuedConnection);
    });
}
