#include "core/QVLocalEndpoint.h"

#include "core/ConnectionStore.h"
#include "core/CoreStrings.h"
#include "core/QVSignature.h"
#include "platform/Clock.h"
#include "platform/FileLocations.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"

#include <QFile>
#include <QHttpServer>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtConcurrent>

namespace {

constexpr double signatureLifetime = 120.0;

// What a handler needs of a request, copied out on the server's thread: the request itself stays there.
struct ReceivedRequest
{
    QByteArray host;
    QVSignature::Headers headers;  // the three signed ones
    QString signature;
    QByteArray body;
};

QString headerValue(const QHttpServerRequest &request, const QString &name)
{
    return QString::fromUtf8(request.value(name.toLatin1()));
}

ReceivedRequest receivedRequest(const QHttpServerRequest &request)
{
    ReceivedRequest received{request.value("Host"), {}, headerValue(request, EndpointStrings::signatureHeader), request.body()};
    for (const QString &name : {EndpointStrings::filenameHeader, EndpointStrings::connectionHeader, EndpointStrings::timestampHeader})
        received.headers.insert(name, headerValue(request, name));
    return received;
}

// A page that a browser loads from another site under a name rebound to 127.0.0.1 still sends its own host name.
bool isLoopbackHost(const QByteArray &hostHeader)
{
    QByteArray host = hostHeader.trimmed().toLower();
    if (host.startsWith('['))
        host = host.mid(1, host.indexOf(']') - 1);
    else if (host.count(':') == 1)
        host.truncate(host.indexOf(':'));
    return host == "localhost" || host == "127.0.0.1" || host == "::1";
}

bool isAccepted(const ReceivedRequest &request, const QByteArray &signedBody)
{
    if (!isLoopbackHost(request.host))
        return false;
    const QString expected = QVSignature::signatureOf(signedBody, request.headers, QVSignature::sharedKey(UserDefaults::standard()));
    const double sent = QVSignature::parseTimestamp(request.headers.value(EndpointStrings::timestampHeader));
    const double now = QVSignature::secondsSinceReferenceDate(Clock::now());
    // Only a time stamp that is too old is refused; the share helper's protocol sets no lower bound.
    return QVSignature::matches(expected, request.signature) && now <= sent + signatureLifetime;
}

QHttpServerResponse reply(bool success)
{
    return QHttpServerResponse(QJsonObject{{EndpointStrings::success, success}});
}

QByteArray httpDate(const QDateTime &time)
{
    return QLocale::c().toString(time.toUTC(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'")).toLatin1();
}

// Only the last path component is kept, so no name can make the write leave the temporary folder.
QString safeFileName(const QString &name)
{
    const QString last = name.section(QLatin1Char('/'), -1);
    if (last.isEmpty() || last == QLatin1String(".") || last == QLatin1String("..") || last.contains(QChar::Null))
        return {};
    return last;
}

// Each body gets a fresh private folder, so a name can never meet a file or link that is already there.
QString writeToTemporaryFolder(const QString &name, const QByteArray &body)
{
    const QString temporary = FileLocations::temporaryDirectory();
    if (temporary.isEmpty())
        return {};
    QTemporaryDir folder(temporary + QStringLiteral("shared-XXXXXX"));
    folder.setAutoRemove(false);
    QFile file(folder.filePath(name));
    if (!folder.isValid() || !file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(body) != body.size()
        || !file.flush()) {
        FW_LOG_ERROR(QStringLiteral("Unable to save the shared file %1: %2").arg(name, file.errorString()));
        folder.remove();
        return {};
    }
    return file.fileName();
}

QHttpServerResponse connections(const ReceivedRequest &request, const ConnectionStore &store)
{
    // Signed over no body, whatever the request carried.
    if (!isAccepted(request, {}))
        return reply(false);
    const QString activeKey = store.getCurrectlyActiveConnection().value(CoreStrings::key).toString();
    QJsonArray list;
    for (const QVariant &entry : store.getConnectionsDictionaryCorrectlySorted()) {
        const QVariantMap record = entry.toMap();
        const QString key = record.value(CoreStrings::key).toString();
        list.append(QJsonObject{{EndpointStrings::name, record.value(CoreStrings::name).toString()},
                                {EndpointStrings::key, key},
                                {EndpointStrings::active, !activeKey.isEmpty() && key == activeKey}});
    }
    return QHttpServerResponse(list);
}

QHttpServerResponse upload(const ReceivedRequest &request, const QVLocalEndpoint::Uploader &uploader)
{
    if (!isAccepted(request, request.body))
        return reply(false);
    const QString name = safeFileName(request.headers.value(EndpointStrings::filenameHeader));
    if (request.body.isEmpty() || name.isEmpty())
        return reply(false);
    const QString path = writeToTemporaryFolder(name, request.body);
    if (path.isEmpty())
        return reply(false);
    const QString connectionKey = request.headers.value(EndpointStrings::connectionHeader);
    FW_LOG_INFO(QStringLiteral("Shared file received: %1, connection: %2").arg(path, connectionKey));
    uploader(path, connectionKey);
    return reply(true);
}

// Never destroyed: an upload may still wait for the user (a modal alert of the engine) when the program ends.
QThreadPool &uploadThreads()
{
    static QThreadPool *const threads = new QThreadPool;
    return *threads;
}

}

QVLocalEndpoint::QVLocalEndpoint(ConnectionStore &connections, Uploader uploader, QString shortVersion,
                                 QString buildVersion, quint16 port)
    : m_connections(connections),
      m_uploader(std::move(uploader)),
      m_version(QStringLiteral("%1 (%2)").arg(shortVersion, buildVersion)),
      m_port(port)
{
    m_thread.setObjectName(QStringLiteral("net.quorvo.Ferrywing.LocalEndpoint"));
    m_threadContext.moveToThread(&m_thread);
}

QVLocalEndpoint::~QVLocalEndpoint()
{
    stop();
}

bool QVLocalEndpoint::start()
{
    m_thread.start();
    bool listening = false;
    QMetaObject::invokeMethod(&m_threadContext, [this, &listening] { listening = listen(); }, Qt::BlockingQueuedConnection);
    if (!listening)
        stop();
    return listening;
}

quint16 QVLocalEndpoint::port() const
{
    return m_port;
}

bool QVLocalEndpoint::listen()
{
    m_server = new QHttpServer(&m_threadContext);
    m_server->route(EndpointStrings::statusPath, QHttpServerRequest::Method::Get, [this] {
        return QHttpServerResponse(QJsonObject{{EndpointStrings::version, m_version}});
    });
    m_server->route(EndpointStrings::connectionsPath, QHttpServerRequest::Method::Get,
                    [this](const QHttpServerRequest &request) { return connections(receivedRequest(request), m_connections); });
    // The engine may hold an upload's thread until the user answers an alert; the other requests go on meanwhile.
    m_server->route(EndpointStrings::uploadPath, QHttpServerRequest::Method::Post, [this](const QHttpServerRequest &request) {
        return QtConcurrent::run(&uploadThreads(), [received = receivedRequest(request), uploader = m_uploader] {
            return upload(received, uploader);
        });
    });
    m_server->afterRequest([](QHttpServerResponse &&response) {
        response.setHeader("Server", EndpointStrings::serverName.toLatin1());
        response.setHeader("Connection", "Close");
        response.setHeader("Date", httpDate(Clock::now()));
        return std::move(response);
    });

    // "localhost" may be looked up as ::1 first, so both loopback addresses are taken, on the same port.
    auto *ipv4 = new QTcpServer(m_server);
    if (!ipv4->listen(QHostAddress::LocalHost, m_port)) {
        FW_LOG_ERROR(EndpointStrings::failedToLaunch.arg(ipv4->errorString()));
        return false;
    }
    m_port = ipv4->serverPort();
    m_server->bind(ipv4);
    auto *ipv6 = new QTcpServer(m_server);
    if (ipv6->listen(QHostAddress::LocalHostIPv6, m_port))
        m_server->bind(ipv6);
    else if (ipv6->serverError() != QAbstractSocket::SocketAddressNotAvailableError)
        FW_LOG_ERROR(EndpointStrings::failedToLaunch.arg(ipv6->errorString()));
    return true;
}

void QVLocalEndpoint::stop()
{
    if (!m_thread.isRunning())
        return;
    QMetaObject::invokeMethod(&m_threadContext, [this] {
        delete m_server;
        m_server = nullptr;
    }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}


