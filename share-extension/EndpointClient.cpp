#include "share-extension/EndpointClient.h"

#include "core/endpoint/EndpointStrings.h"
#include "core/endpoint/QVSignature.h"
#include "platform/base/Clock.h"
#include "platform/base/Log.h"
#include "platform/network/LoopbackSocketOwner.h"

#include <QNetworkProxy>
#include <QNetworkReply>
#include <QUrl>

#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int statusTimeoutMs = 2000;
constexpr int connectionsTimeoutMs = 5000;
// Gives up after a minute without any data moving, not after a minute in all.
constexpr int uploadIdleTimeoutMs = 60000;

// The loopback address rather than "localhost": the endpoint always listens there, and no name lookup can fail or
// lead elsewhere (a machine without an /etc/hosts entry for it, or one that names ::1 first).
QNetworkRequest request(const QString &path, int timeoutMs)
{
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(EndpointStrings::port).arg(path)));
    request.setTransferTimeout(timeoutMs);
    return request;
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
    signRequest(connectionsRequest, {}, {}, {}, QVSignature::timestamp(Clock::now()));
    finish(m_manager.get(connectionsRequest), std::move(completion));
}

void EndpointClient::upload(const QString &filename, const QString &connectionKey, const QString &timestamp,
                            const QByteArray &body, Completion completion)
{
    QNetworkRequest uploadRequest = request(EndpointStrings::uploadPath, uploadIdleTimeoutMs);
    uploadRequest.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/octet-stream"));
    signRequest(uploadRequest, body, filename, connectionKey, timestamp);
    finish(m_manager.post(uploadRequest, body), std::move(completion));
}

void EndpointClient::signRequest(QNetworkRequest &request, const QByteArray &body, const QString &filename,
                                 const QString &connectionKey, const QString &timestamp) const
{
    const QVSignature::Headers headers = {
        {EndpointStrings::filenameHeader, filename},
        {EndpointStrings::connectionHeader, connectionKey},
        {EndpointStrings::timestampHeader, timestamp},
    };
    for (auto header = headers.cbegin(); header != headers.cend(); ++header) {
        // A null value would drop the header; the list request sends its two headers empty.
        const QByteArray value = header.value().toUtf8();
        request.setRawHeader(header.key().toLatin1(), value.isNull() ? QByteArrayLiteral("") : value);
    }
    request.setRawHeader(EndpointStrings::signatureHeader.toLatin1(),
                         QVSignature::signatureOf(body, headers, m_sharedKey).toLatin1());
}

void EndpointClient::finish(QNetworkReply *reply, Completion completion)
{
    connect(reply, &QNetworkReply::finished, this, [reply, completion = std::move(completion)] {
        const bool failed = reply->error() != QNetworkReply::NoError;
        completion(reply->readAll(), failed ? reply->errorString() : QString());
        reply->deleteLater();
    });
}
