/*
 * Sets up S3 uploads against a local s3rver whose port, bucket and credentials come from
 * TestEnvironment peers. A single QVS3Transport is registered for both S3 types once per suite.
 * Each test maps the Amazon host names, with and without the bucket label, to the server through
 * HttpClient's connect-to option, and saves a default connection. Objects are read and written
 * directly through a QVS3Manager request in path style, bypassing the engine. When no port is set,
 * SetUp does only the base setup, and tests leave through SKIP_WITHOUT_S3RVER.
 */
#include "tests/connectors/s3/S3TransportFixture.h"

#include "connectors/s3/QVS3Transport.h"
#include "connectors/s3/S3Fields.h"
#include "connectors/s3api/QVS3Manager.h"
#include "core/connections/ConnectionKeychain.h"
#include "core/CoreStrings.h"
#include "platform/network/HttpClient.h"
#include "platform/security/Keychain.h"
#include "tests/support/TestEnvironment.h"
#include "upload/contract/ConnectorRegistry.h"

void S3TransportFixture::SetUpTestSuite()
{
    EngineFixture::SetUpTestSuite();
    // One instance serves both the amazon and the compatible type.
    const auto transport = std::make_shared<QVS3Transport>();
    ConnectorRegistry::shared().setTransport(S3Fields::amazonType, transport);
    ConnectorRegistry::shared().setTransport(S3Fields::compatibleType, transport);
}

void S3TransportFixture::SetUp()
{
    EngineFixture::SetUp();
    // Without a port there is no server to map to or connect to.
    if (port().isEmpty())
        return;
    HttpClient::setConnectToForTesting(hostMappings());
    // Tests that need another connection call useConnection again, replacing this default.
    useConnection(amazonConnection());
}

QStringList S3TransportFixture::hostMappings()
{
    QStringList mappings;
    for (const char *host : {amazonHost, regionalHost}) {
        for (const QString &name : {QString::fromLatin1(host), bucket() + QLatin1Char('.') + QLatin1String(host)})
            mappings << QStringLiteral("%1:80:127.0.0.1:%2").arg(name, port());
    }
    return mappings;
}

void S3TransportFixture::TearDown()
{
    EngineFixture::TearDown();
    // Cleared after the base teardown so the mappings do not carry over into later tests.
    HttpClient::setConnectToForTesting({});
}

QString S3TransportFixture::port()
{
    return TestEnvironment::peer("FW_TEST_S3_PORT");
}

QString S3TransportFixture::bucket()
{
    return TestEnvironment::peer("FW_TEST_S3_BUCKET");
}

QString S3TransportFixture::loopback()
{
    return QStringLiteral("127.0.0.1:") + port();
}

QString S3TransportFixture::correctSecret()
{
    return TestEnvironment::peer("FW_TEST_S3_SECRET");
}

QVariantMap S3TransportFixture::amazonConnection(const QVariantMap &extra)
{
    // s3_ssl false and the default Amazon host as region keep links on plain http, port 80, which
    // the mappings send to the server.
    QVariantMap connection{{CoreStrings::key, QString::fromLatin1(s3Key)},
                           {CoreStrings::name, QStringLiteral("Bucket")},
                           {CoreStrings::uploadMethod, S3Fields::amazonType},
                           {S3Fields::bucket, bucket()},
                           {S3Fields::accessKey, TestEnvironment::peer("FW_TEST_S3_ACCESS_KEY")},
                           {QStringLiteral("s3_region"), QString::fromLatin1(amazonHost)},
                           {QStringLiteral("s3_ssl"), false}};
    connection.insert(extra);
    return connection;
}

QVariantMap S3TransportFixture::customConnection(const QVariantMap &extra)
{
    // Starts from the Amazon record and replaces its type, server and addressing; s3_region is
    // removed, and extra is applied last, so callers can still override any of these.
    QVariantMap connection = amazonConnection({{CoreStrings::uploadMethod, S3Fields::compatibleType},
                                               {S3Fields::server, loopback()},
                                               {QStringLiteral("s3_pathStyle"), true}});
    connection.remove(QStringLiteral("s3_region"));
    connection.insert(extra);
    return connection;
}

void S3TransportFixture::useConnection(const QVariantMap &connection, const QString &secret)
{
    saveConnections({connection});
    // The secret is stored under the account "connection-s3-key-s3" in the connection keychain
    // service.
    Keychain::shared().setPassword(ConnectionKeychain::service(),
                                   QStringLiteral("connection-%1-s3").arg(QString::fromLatin1(s3Key)), secret);
}

// A request for the object with the right credentials, by path-style request; a body is signed with it.
HttpResponse S3TransportFixture::sendForObject(const QByteArray &method, const QString &key, const QByteArray &body)
{
    // Region set to the server's own address, with no subdomain, gives a path-style URL with the
    // bucket in the path.
    QVS3Manager client(TestEnvironment::peer("FW_TEST_S3_ACCESS_KEY"), correctSecret());
    QVS3RequestSerializer &serializer = client.requestSerializer();
    serializer.setRegion(loopback());
    serializer.setBucket(bucket());
    serializer.setUseSSL(false);
    serializer.setUseNoSubdomain(true);
    // Every character except '/' is percent-encoded, so "shots/page/shot.png" keeps its slashes as
    // path separators.
    const QString url =
        client.baseURL().toString() + QLatin1Char('/') + QString::fromLatin1(key.toUtf8().toPercentEncoding("/"));
    HttpRequest request = serializer.requestWithMethod(method, url);
    // A GET goes out as requestWithMethod built it; a PUT gets its authorization headers rebuilt
    // after the body is attached.
    if (!body.isEmpty()) {
        request.body = body;
        request = serializer.requestBySettingAuthorizationHeadersForRequest(request);
    }
    return HttpClient().send(request);
}

HttpResponse S3TransportFixture::fetchObject(const QString &key)
{
    return sendForObject("GET", key, {});
}

HttpResponse S3TransportFixture::storeObject(const QString &key, const QByteArray &contents)
{
    return sendForObject("PUT", key, contents);
}

HttpResponse S3TransportFixture::fetchLink(const QString &link)
{
    HttpRequest request;
    request.url = QUrl(link);
    return HttpClient().send(request);
}

QVariantMap S3TransportFixture::uploadRecord() const
{
    const QList<PostedNotification> ends = posted(CoreStrings::uploadEnd);
    // The last posting wins when several uploads ended in one test.
    return ends.isEmpty() ? QVariantMap() : ends.last().userInfo;
}
