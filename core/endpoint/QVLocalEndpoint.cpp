#include "core/endpoint/QVLocalEndpoint.h"

#include "core/connections/ConnectionStore.h"
#include "core/CoreStrings.h"
#include "core/endpoint/EndpointReply.h"
#include "core/endpoint/EndpointUpload.h"
#include "core/endpoint/QVSignature.h"
#include "platform/base/Clock.h"
#include "platform/base/Dispatch.h"
#include "platform/base/Log.h"
#include "platform/desktop/Alert.h"
#include "platform/network/LoopbackSocketOwner.h"
#include "platform/plist/UserDefaults.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr std::chrono::seconds retryInterval{2};
// Long enough for a port that an outgoing connection held to be let go.
constexpr std::chrono::seconds takenNoticeDelay{10};
// The share helper sends each file on a connection of its own and reads the reply at once.
constexpr LoopbackHttpServer::Limits limits{std::chrono::seconds(30), 32, std::chrono::seconds(10), 16 * 1024};

// What the acceptance rule reads of a signed request.
struct SignedRequest
{
    QVSignature::Headers headers;  // the three signed ones
    QString signature;
    QString sharedKey;
};

QString headerValue(const LoopbackHttpServer::Request &request, const QString &name)
{
    return QString::fromUtf8(request.headers.value(name.toLower().toLatin1()));
}

SignedRequest signedRequest(const LoopbackHttpServer::Request &request)
{
    SignedRequest received{{}, headerValue(request, EndpointStrings::signatureHeader),
                           QVSignature::sharedKey(UserDefaults::standard())};
    for (const QString &name :
         {EndpointStrings::filenameHeader, EndpointStrings::connectionHeader, EndpointStrings::timestampHeader})
        received.headers.insert(name, headerValue(request, name));
    return received;
}

// A page that a browser loads from another site under a name rebound to 127.0.0.1 still sends its own host name.
bool isLoopbackHost(const QByteArray &host)
{
    static const QRegularExpression loopbackName(
        QStringLiteral("^(localhost|127\\.0\\.0\\.1|\\[::1\\])(:[0-9]{1,5})?$"), QRegularExpression::CaseInsensitiveOption);
    return loopbackName.match(QString::fromLatin1(host)).hasMatch();
}

// A body sent while it is made goes chunked; its signature can only follow it, in the trailer.
bool isChunked(const LoopbackHttpServer::Request &request)
{
    return request.headers.value("transfer-encoding").toLower() == "chunked";
}

// The part of the acceptance rule that the headers decide alone; the signature over the body comes after it.
bool headersPass(const LoopbackHttpServer::Request &request, const SignedRequest &received, bool signatureMayFollow)
{
    return isLoopbackHost(request.headers.value("host")) && !received.sharedKey.isEmpty()
           && (!received.signature.isEmpty() || signatureMayFollow)
           && QVSignature::isFresh(received.headers.value(EndpointStrings::timestampHeader), Clock::now());
}

LoopbackHttpServer::Reply connections(const LoopbackHttpServer::Request &request, const ConnectionStore &store)
{
    const SignedRequest received = signedRequest(request);
    // Signed over no body, whatever the request carried; that body is never read.
    const QString expected = QVSignature::signatureOf({}, received.headers, received.sharedKey);
    if (!headersPass(request, received, false) || !QVSignature::matches(expected, received.signature))
        return EndpointReply::success(false);
    const QString activeKey = store.getCurrectlyActiveConnection().value(CoreStrings::key).toString();
    QJsonArray list;
    for (const QVariant &entry : store.getConnectionsDictionaryCorrectlySorted()) {
        const QVariantMap record = entry.toMap();
        const QString key = record.value(CoreStrings::key).toString();
        list.append(QJsonObject{{EndpointStrings::name, record.value(CoreStrings::name).toString()},
                                {EndpointStrings::key, key},
                                {EndpointStrings::active, !activeKey.isEmpty() && key == activeKey}});
    }
    return EndpointReply::json(list);
}

// Only the last path component is kept, so no name can make the write leave the temporary folder.
QString safeFileName(const QString &name)
{
    const QString last = name.section(QLatin1Char('/'), -1);
    if (last.isEmpty() || last == QLatin1String(".") || last == QLatin1String("..") || last.contains(QChar::Null))
        return {};
    return last;
}

// An absent length (a chunked body) is counted as it arrives.
bool declaredLengthFits(const LoopbackHttpServer::Request &request)
{
    if (!request.headers.contains("content-length"))
        return true;
    bool ok = false;
    const qint64 length = request.headers.value("content-length").toLongLong(&ok);
    return ok && length > 0 && length <= EndpointUpload::maximumSize;
}

}

QVLocalEndpoint::QVLocalEndpoint(ConnectionStore &connections, Uploader uploader, QString shortVersion,
                                 QString buildVersion, quint16 port, Announcer announce)
    : m_connections(connections),
      m_uploader(std::move(uploader)),
      m_announce(std::move(announce)),
      m_version(QStringLiteral("%1 (%2)").arg(shortVersion, buildVersion)),
      m_port(port),
      m_server([this](const LoopbackHttpServer::Request &request) { return answer(request); }, limits)
{
    m_retry.setInterval(retryInterval);
    QObject::connect(&m_retry, &QTimer::timeout, [this] { retry(); });
}

bool QVLocalEndpoint::start()
{
    if (listen())
        return true;
    FW_LOG_INFO(QStringLiteral("Trying again every %1 seconds until port %2 is free")
                    .arg(retryInterval.count())
                    .arg(m_port));
    m_takenSince.start();
    m_retry.start();
    return false;
}

void QVLocalEndpoint::retry()
{
    if (listen()) {
        m_retry.stop();
        return;
    }
    if (!m_toldTaken && m_takenSince.elapsed() >= std::chrono::milliseconds(takenNoticeDelay).count()) {
        m_toldTaken = true;
        tellPortTaken();
    }
}

void QVLocalEndpoint::tellPortTaken() const
{
    const std::optional<uid_t> owner = LoopbackSocketOwner::ofListener(AF_INET, m_port);
    const bool otherAccount = owner && *owner != geteuid();
    FW_LOG_ERROR(QStringLiteral("Port %1 stays taken%2")
                     .arg(m_port)
                     .arg(otherAccount ? QStringLiteral(" by the account with user id %1").arg(*owner) : QString()));
    AlertRequest alert;
    alert.message = EndpointStrings::portTaken;
    alert.informativeText =
        (otherAccount ? EndpointStrings::portTakenByAnotherUser : EndpointStrings::portTakenText).arg(m_port);
    Alert::show(alert);
}

quint16 QVLocalEndpoint::port() const
{
    return m_port;
}

bool QVLocalEndpoint::listen()
{
    const QString error = m_server.listen(m_port);
    if (!error.isEmpty()) {
        if (!m_retry.isActive())
            FW_LOG_ERROR(EndpointStrings::failedToLaunch.arg(error));
        return false;
    }
    m_port = m_server.port();
    FW_LOG_INFO(QStringLiteral("Interface listening on port %1").arg(m_port));
    return true;
}

LoopbackHttpServer::Answer QVLocalEndpoint::answer(const LoopbackHttpServer::Request &request)
{
    const QString path = QString::fromUtf8(request.path);
    if (request.method == "GET" && path == EndpointStrings::statusPath)
        return EndpointReply::json(QJsonObject{{EndpointStrings::version, m_version}});
    if (request.method == "GET" && path == EndpointStrings::connectionsPath)
        return connections(request, m_connections);
    if (request.method == "POST" && path == EndpointStrings::uploadPath)
        return upload(request);
    return EndpointReply::notFound();
}

LoopbackHttpServer::Answer QVLocalEndpoint::upload(const LoopbackHttpServer::Request &request)
{
    SignedRequest received = signedRequest(request);
    const QString name = safeFileName(received.headers.value(EndpointStrings::filenameHeader));
    if (!headersPass(request, received, isChunked(request)) || name.isEmpty() || !declaredLengthFits(request))
        return EndpointReply::success(false);
    const QString connectionKey = received.headers.value(EndpointStrings::connectionHeader);
    if (m_announce)
        Dispatch::onMainThread([this, connectionKey] { m_announce(connectionKey); }, &m_handOverContext);
    std::unique_ptr<EndpointUpload> body = EndpointUpload::create(
        name, std::move(received.headers), std::move(received.signature), std::move(received.sharedKey),
        [this, connectionKey](const QString &path) { handOver(path, connectionKey); });
    if (!body)
        return EndpointReply::success(false);
    return std::unique_ptr<LoopbackHttpServer::BodyReceiver>(std::move(body));
}

// The reply goes out first: the engine may hold the main thread in a modal alert for as long as the user likes.
void QVLocalEndpoint::handOver(const QString &path, const QString &connectionKey)
{
    FW_LOG_INFO(QStringLiteral("Shared file received: %1, connection: %2").arg(path, connectionKey));
    {
        QMutexLocker lock(&m_foldersMutex);
        m_handedOverFolders.removeIf([](const QString &folder) { return QDir().rmdir(folder); });
        m_handedOverFolders.append(QFileInfo(path).path());
    }
    Dispatch::onMainThread([this, path, connectionKey] { m_uploader(path, connectionKey); }, &m_handOverContext);
}
