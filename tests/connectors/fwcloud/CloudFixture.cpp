/*
 * Sets up the shared peers and per-test state for the cloud connector tests. Once per suite it
 * points the program at the test CA, starts the fake API and the TLS relay, and registers the
 * cloud transport. Before each test, when both peers listen, it loads the fake's login, status and
 * key replies, maps the bucket's S3 host to the relay, and saves a signed-in connection with empty
 * keychain items. The reply and connection helpers build on shared defaults that per-test changes
 * adjust through json(). After each test it checks that the fake saw no unexpected request and
 * undoes the routing and the API host setting.
 */
#include "tests/connectors/fwcloud/CloudFixture.h"

#include "connectors/fwcloud/FWCloudConnector.h"
#include "connectors/fwcloud/FWCloudFields.h"
#include "connectors/fwcloud/FWCloudHosts.h"
#include "connectors/fwcloud/FWCloudSettings.h"
#include "connectors/fwcloud/QVFWCloudTransport.h"
#include "connectors/s3api/QVS3Manager.h"
#include "core/connections/ConnectionKeychain.h"
#include "core/CoreStrings.h"
#include "platform/base/Clock.h"
#include "platform/network/HttpClient.h"
#include "platform/security/Keychain.h"
#include "platform/plist/UserDefaults.h"
#include "tests/support/TestEnvironment.h"
#include "upload/contract/ConnectorRegistry.h"

#include <QJsonDocument>
#include <QJsonObject>

// Suite-wide peers: SetUpTestSuite creates them and TearDownTestSuite destroys them, so hasPeers
// reports false outside a suite.
std::unique_ptr<FakeCloudApi> CloudFixture::s_api;
std::unique_ptr<TlsRelay> CloudFixture::s_relay;

namespace {

// The object is taken by value, so the caller's defaults stay untouched. A null value in changes
// removes that key; any other value replaces or adds it. For example, defaults
// {"ssl":true,"path":"u/7/"} with changes {"ssl":null} give {"path":"u/7/"}.
QByteArray json(QJsonObject object, const QJsonObject &changes)
{
    for (auto change = changes.begin(); change != changes.end(); ++change) {
        if (change.value().isNull())
            object.remove(change.key());
        else
            object.insert(change.key(), change.value());
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QString s3Host()
{
    // Built from the fixture's location. relayMapping and fetchObject both use it, so the host the
    // program connects to and the host the relay mapping covers stay the same.
    return QStringLiteral("s3-%1.amazonaws.com").arg(CloudFixture::location);
}

}

void CloudFixture::SetUpTestSuite()
{
    EngineFixture::SetUpTestSuite();
    // Only these tests trust the test CA; the program itself never sets this.
    qputenv("FERRYWING_TEST_CA_FILE", TestEnvironment::peer("FW_TEST_TLS_CA").toUtf8());
    const QString certificate = TestEnvironment::peer("FW_TEST_TLS_CERT");
    const QString key = TestEnvironment::peer("FW_TEST_TLS_KEY");
    // Both peers use the same certificate and key taken from the test environment. The relay
    // listens on the port given by FW_TEST_S3_PORT.
    s_api = std::make_unique<FakeCloudApi>(certificate, key);
    s_relay = std::make_unique<TlsRelay>(certificate, key, TestEnvironment::peer("FW_TEST_S3_PORT").toUShort());
    // This is registered once for the whole suite, so every test's connection of this upload type
    // goes through the cloud transport.
    ConnectorRegistry::shared().setTransport(FWCloudFields::type, std::make_shared<QVFWCloudTransport>());
}

void CloudFixture::TearDownTestSuite()
{
    s_api.reset();
    s_relay.reset();
}

bool CloudFixture::hasPeers()
{
    // True only when both peers exist and listen. Tests use it through SKIP_WITHOUT_CLOUD_PEERS to
    // skip rather than fail when a peer is missing.
    return s_api && s_api->isListening() && s_relay && s_relay->isListening();
}

FakeCloudApi &CloudFixture::api()
{
    // There is no null check here, so call this only while the suite's peers exist.
    return *s_api;
}

void CloudFixture::SetUp()
{
    EngineFixture::SetUp();
    // Without peers, no account is prepared and no connection is saved; such tests skip before
    // they touch the fake.
    if (!hasPeers())
        return;
    prepareAccount();
    // Connections to the bucket's S3 host on port 443 go to the relay on loopback, so uploads
    // addressed to the regional host land on the local server.
    HttpClient::setConnectToForTesting({relayMapping()});
    useConnection(cloudConnection());
}

void CloudFixture::prepareAccount()
{
    // The fake is reset before this test's replies are set, so replies left by an earlier test do
    // not carry over.
    api().reset();
    // The login reply names the bucket, location, path prefix and domain, and the status and key
    // replies repeat these values.
    api().setReply(FakeCloudApi::login,
                   {200, json({{"bucket", TestEnvironment::peer("FW_TEST_S3_BUCKET")},
                               {"location", location},
                               {"path", prefix},
                               {"domain", domain}},
                              {})});
    api().setReply(FakeCloudApi::status, statusReply());
    api().setReply(FakeCloudApi::uploadKeys, keysReply());
    // Points the program's API host setting at the fake; TearDown removes it again.
    UserDefaults::standard().setObject(FWCloudSettings::fwcloudApiHost.key, api().host());
}

QString CloudFixture::relayMapping()
{
    return QStringLiteral("%1:443:127.0.0.1:%2").arg(s3Host()).arg(s_relay->port());
}

void CloudFixture::TearDown()
{
    EngineFixture::TearDown();
    if (!hasPeers())
        return;
    // Any request the strict fake did not expect fails the test here. This check runs after the
    // base teardown.
    EXPECT_EQ(api().violations(), QStringList());
    // Clears the connect-to map and the API host setting that SetUp installed, so nothing reaches
    // later tests.
    HttpClient::setConnectToForTesting({});
    UserDefaults::standard().remove(FWCloudSettings::fwcloudApiHost.key);
}

QVariantMap CloudFixture::cloudConnection(const QVariantMap &extra)
{
    // Holds the key, name, upload method, token and e-mail. Because insert overwrites same-named
    // keys, extra can replace any of them.
    QVariantMap connection{{CoreStrings::key, QString::fromLatin1(cloudKey)},
                           {CoreStrings::name, QStringLiteral("Cloud")},
                           {CoreStrings::uploadMethod, FWCloudFields::type},
                           {FWCloudFields::token, FakeCloudApi::token},
                           {FWCloudFields::email, email}};
    connection.insert(extra);
    return connection;
}

void CloudFixture::useConnection(const QVariantMap &connection)
{
    // Makes this the only saved connection. Deleting both keychain kinds for cloudKey leaves no
    // secret key or session token from an earlier test.
    saveConnections({connection});
    for (const QString &kind : {FWCloudConnector::secretKeyKind, FWCloudConnector::sessionTokenKind})
        Keychain::shared().deletePassword(ConnectionKeychain::service(),
                                          ConnectionKeychain::account(QString::fromLatin1(cloudKey), kind));
}

void CloudFixture::storeValidKeys()
{
    // The extra fields are stored the way a key fetch stores them. aws_validity is one hour after
    // Clock::now(), so the keys count as current unless a test moves the clock past it.
    useConnection(cloudConnection({{"fwcloud_s3_bucket", TestEnvironment::peer("FW_TEST_S3_BUCKET")},
                                   {"fwcloud_s3_location", location},
                                   {"fwcloud_s3_path", prefix},
                                   {"fwcloud_domain", domain},
                                   {"aws_access_key_id", TestEnvironment::peer("FW_TEST_S3_ACCESS_KEY")},
                                   {"aws_validity", Clock::now().addSecs(3600)}}));
    const QString key = QString::fromLatin1(cloudKey);
    // The secret key and session token go to the keychain rather than the connection map, under
    // the same account names that useConnection clears.
    Keychain::shared().setPassword(ConnectionKeychain::service(),
                                   ConnectionKeychain::account(key, FWCloudConnector::secretKeyKind),
                                   TestEnvironment::peer("FW_TEST_S3_SECRET"));
    Keychain::shared().setPassword(ConnectionKeychain::service(),
                                   ConnectionKeychain::account(key, FWCloudConnector::sessionTokenKind), sessionToken);
}

QVariantMap CloudFixture::storedConnection()
{
    // Reads the connection back from the host's store, so tests see what the code under test saved
    // there.
    return host().connectionStore().getConnectionWithKey(QString::fromLatin1(cloudKey));
}

QString CloudFixture::keychainItem(const QString &kind)
{
    return Keychain::shared()
        .password(ConnectionKeychain::service(), ConnectionKeychain::account(QString::fromLatin1(cloudKey), kind))
        .secret;
}

FakeCloudApi::Reply CloudFixture::statusReply(const QJsonObject &changes)
{
    // The default status reply. Passing changes such as {"tagXML": null} drops a field, and any
    // other value overrides it.
    return {200, json({{"domain", domain},
                       {"customDomain", false},
                       {"ssl", true},
                       {"bucket", TestEnvironment::peer("FW_TEST_S3_BUCKET")},
                       {"location", location},
                       {"path", prefix},
                       {"headers", QJsonObject{{"x-amz-meta-account", "7"}}},
                       {"tagXML", tagXML}},
                      changes)};
}

FakeCloudApi::Reply CloudFixture::keysReply(const QByteArray &validity, const QJsonObject &changes)
{
    // These credentials and session token match what storeValidKeys writes, so fetched and stored
    // keys compare equal.
    FakeCloudApi::Reply reply{200, json({{"aws_access_key_id", TestEnvironment::peer("FW_TEST_S3_ACCESS_KEY")},
                                         {"aws_secret_access_key", TestEnvironment::peer("FW_TEST_S3_SECRET")},
                                         {"aws_session_token", sessionToken}},
                                        changes)};
    // Only a null validity leaves the x-url-validity header out. An empty but non-null
    // QByteArray("") still sends the header, just with no value.
    if (!validity.isNull())
        reply.headers.append({QByteArray("x-url-validity"), validity});
    return reply;
}

HttpResponse CloudFixture::fetchObject(const QString &key, const QString &query)
{
    // Signs with the test credentials directly rather than with the connection under test, so it
    // reads what the S3 server actually holds.
    QVS3Manager client(TestEnvironment::peer("FW_TEST_S3_ACCESS_KEY"), TestEnvironment::peer("FW_TEST_S3_SECRET"));
    QVS3RequestSerializer &serializer = client.requestSerializer();
    serializer.setRegion(s3Host());
    serializer.setBucket(TestEnvironment::peer("FW_TEST_S3_BUCKET"));
    // The bucket is not put into the host name, so the host stays s3Host(), which is the name the
    // relay mapping covers.
    serializer.setUseNoSubdomain(true);
    // The trailing slash lets the key append to the path. A query such as "tagging=1" asks for the
    // object's tags instead of its body.
    QUrl url(client.baseURL().toString() + QLatin1Char('/'));
    url.setPath(url.path() + key);
    url.setQuery(query);
    return HttpClient().send(serializer.requestWithMethod("GET", url.toString(QUrl::FullyEncoded)));
}

QVariantMap CloudFixture::uploadRecord() const
{
    // Returns the user info of the last uploadEnd notification, or an empty map when none was
    // posted.
    const QList<PostedNotification> ends = posted(CoreStrings::uploadEnd);
    return ends.isEmpty() ? QVariantMap() : ends.last().userInfo;
}

std::string CloudFixture::alertText() const
{
    std::string text;
    // Writes one "message / informative text" line per alert, for readable failure output.
    for (const AlertRequest &alert : alerts())
        text += alert.message.toStdString() + " / " + alert.informativeText.toStdString() + "\n";
    return text;
}
