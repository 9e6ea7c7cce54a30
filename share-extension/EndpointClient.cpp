#include "share-extension/EndpointClient.h"

#include "core/endpoint/EndpointStrings.h"
#include "core/endpoint/QVSignature.h"
#include "platform/base/Clock.h"
#include "platform/base/Log.h"
#include "platform/network/HttpClient.h"
#include "platform/network/LoopbackSocketOwner.h"

#include <QFutureWatcher>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QUrl>
#include <QtConcurrent>

#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int statusTimeoutMs = 2000;
constexpr int connectionsTimeoutMs = 5000;
// Gives up after a minute without any data moving, not after a minute in all.
constexpr int uploadIdleTimeoutSeconds = 60;

// The loopback address rather than "localhost": the endpoint always listens there, and no name lookup can fail or
// lead elsewhere (a machine without an /etc/hosts entry for it, or one that names ::1 first).
QUrl endpointUrl(const QString &path)
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(EndpointStrings::port).arg(path));
}

QNetworkRequest request(const QString &path, int timeoutMs)
{
    QNetworkRequest request(endpointUrl(path));
    request.setTransferTimeout(timeoutMs);
    return request;
}

HttpResponse sendStreamed(const QVSignature::Headers &headers, const EndpointClient::BodySource &source,
                          const QString &sharedKey)
{
    HttpRequest upload;
    upload.method = "POST";
    upload.url = endpointUrl(EndpointStrings::uploadPath);
    upload.timeoutSeconds = uploadIdleTimeoutSeconds;
    for (auto header = headers.cbegin(); header != headers.cend(); ++header)
        upload.headers.set(header.key(), header.value());
    upload.headers.set(QStringLiteral("Content-Type"), QStringLiteral("application/octet-stream"));
    upload.headers.set(QStringLiteral("Trailer"),
                       EndpointStrings::signatureHeader + QStringLiteral(", ") + EndpointStrings::timestampHeader);
    upload.bodySource = source;
    QVSignature signature;
    upload.watchBody = [&signature](const char *data, qint64 size) {
        signature.add(data, size);
        return true;
    };
    upload.trailers = [&] {
        QVSignature::Headers signedHeaders = headers;
        signedHeaders.insert(EndpointStrings::timestampHeader, QVSignature::timestamp(Clock::now()));
        HttpHeaders trailer;
        trailer.set(EndpointStrings::signatureHeader, signature.signature(signedHeaders, sharedKey));
        trailer.set(EndpointStrings::timestampHeader, signedHeaders.value(EndpointStrings::timestampHeader));
        return trailer;
    };
    return HttpClient().send(upload);
}
}

EndpointClient::EndpointClient(QString sharedKey, QObject *parent) : QObject(parent), m_sharedKey(std::move(sharedKey))
{
    m_manager.setProxy(QNetworkProxy::NoProxy);
}

EndpointClient::Listener EndpointClient::listener()
{
    const std::optional<uid_t> owner = LoopbackSocketOwner::ofListener(AF_INET, EndpointStrings::port);
    if (!owner)
        return Listener::None;
    if (*owner == geteuid())
        return Listener::OwnUser;
    FW_LOG_WARNING(QStringLiteral("Share Extension: port %1 is held by the account with user id %2")
                       .arg(EndpointStrings::port)
                       .arg(*owner));
    return Listener::OtherUser;
}

void EndpointClient::status(Completion completion)
{
    finish(m_manager.get(request(EndpointStrings::statusPath, statusTimeoutMs)), std::move(completion));
}

void EndpointClient::connections(Completion completion)
{
    QNetworkRequest connectionsRequest = request(EndpointStrings::connectionsPath, connectionsTimeoutMs);
    signRequest(connectionsRequest, QVSignature::timestamp(Clock::now()));
    finish(m_manager.get(connectionsRequest), std::move(completion));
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
    auto *watcher = new QFutureWatcher<HttpResponse>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [watcher, completion = std::move(completion)] {
        const HttpResponse response = watcher->result();
        completion(response.body, response.transportError);
        watcher->deleteLater();
    });
    watcher->setFuture(QtConcurrent::run([headers, source = std::move(source), sharedKey = m_sharedKey] {
        return sendStreamed(headers, source, sharedKey);
    }));
}

void EndpointClient::signRequest(QNetworkRequest &request, const QString &timestamp) const
{
    const QVSignature::Headers headers = {
        {EndpointStrings::filenameHeader, QString()},
        {EndpointStrings::connectionHeader, QString()},
        {EndpointStrings::timestampHeader, timestamp},
    };
    for (auto header = headers.cbegin(); header != headers.cend(); ++header) {
        // A null value would drop the header; the list request sends its two headers empty.
        const QByteArray value = header.value().toUtf8();
        request.setRawHeader(header.key().toLatin1(), value.isNull() ? QByteArrayLiteral("") : value);
    }
    request.setRawHeader(EndpointStrings::signatureHeader.toLatin1(),
                         QVSignature::signatureOf({}, headers, m_sharedKey).toLatin1());
}

void EndpointClient::finish(QNetworkReply *reply, Completion completion)
{
    connect(reply, &QNetworkReply::finished, this, [reply, completion = std::move(completion)] {
        const bool failed = reply->error() != QNetworkReply::NoError;
        completion(reply->readAll(), failed ? reply->errorString() : QString());
        reply->deleteLater();
    });
}
