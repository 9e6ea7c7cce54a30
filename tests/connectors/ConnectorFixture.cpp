/*
 * Prepares the peers the connector tests upload to and gives the tests helpers for using them.
 * SetUpTestSuite creates a fake B2 server and a fake Google Drive that the whole suite shares, and
 * it installs every registered type's transport. When every peer is present, it also maps the
 * service host names to local ports and creates the Azure container. Each SetUp maps the hosts
 * again and points the Rackspace and Drive settings at the peers, and each TearDown empties the
 * connect-to map. The builders return connection records under fixed keys, useConnection saves a
 * record and its keychain secret, and the readers return the userInfo of the last posted
 * notification of a name. SetUpTestSuite must run before b2() or drive() are called, since both
 * dereference the static pointers without a check.
 */
#include "tests/connectors/ConnectorFixture.h"

#include "connectors/azure/AzureFields.h"
#include "connectors/b2/B2Fields.h"
#include "connectors/azure/AzureBlobContainer.h"
#include "connectors/googledrive/GoogleDriveFields.h"
#include "connectors/googledrive/GoogleDriveSettings.h"
#include "connectors/googledrive/GoogleDriveToken.h"
#include "connectors/rackspace/RackspaceFields.h"
#include "connectors/rackspace/RackspaceSettings.h"
#include "connectors/rackspace/RSClient.h"
#include "connectors/ssh/SshFields.h"
#include "core/connections/ConnectionFields.h"
#include "core/CoreStrings.h"
#include "core/SecureDefaults.h"
#include "platform/plist/UserDefaults.h"
#include "platform/network/HttpClient.h"
#include "platform/security/Keychain.h"
#include "core/connections/ConnectionKeychain.h"
#include "tests/connectors/AzureSas.h"
#include "tests/connectors/SwiftPeer.h"
#include "tests/connectors/fwcloud/CloudFixture.h"
#include "tests/connectors/s3/S3TransportFixture.h"
#include "tests/connectors/ssh/transport/SshTransportFixture.h"
#include "tests/support/TestEnvironment.h"
#include "upload/contract/ConnectorRegistry.h"
#include "upload/naming/RemoteNaming.h"
#include "upload/contract/TestAndDeleteFrame.h"
#include "upload/engine/UploadEngine.h"
#include "upload/engine/UploadJob.h"
#include "upload/UploadStrings.h"

#include <QFileInfo>
#include <QUuid>

// These pointers live from SetUpTestSuite to TearDownTestSuite, so every test in the suite talks
// to the same two fake servers.
std::unique_ptr<FakeB2Server> ConnectorFixture::s_b2;
std::unique_ptr<FakeGoogleDrive> ConnectorFixture::s_drive;
// Holds the remote folder of the current test; SetUp empties it so that sshFolder makes a new
// folder in each test.
QString ConnectorFixture::s_sshFolder;

void ConnectorFixture::SetUpTestSuite()
{
    EngineFixture::SetUpTestSuite();
    // Only these tests trust the test CA; the program itself never sets this.
    qputenv("FERRYWING_TEST_CA_FILE", TestEnvironment::peer("FW_TEST_TLS_CA").toUtf8());
    // Both fakes are given the certificate and key named by the test environment; the B2 fake also
    // gets the fixture's partSize, 64 * 1024 = 65536 bytes.
    s_b2 = std::make_unique<FakeB2Server>(TestEnvironment::peer("FW_TEST_TLS_CERT"),
                                          TestEnvironment::peer("FW_TEST_TLS_KEY"), partSize);
    s_drive = std::make_unique<FakeGoogleDrive>(TestEnvironment::peer("FW_TEST_TLS_CERT"),
                                                TestEnvironment::peer("FW_TEST_TLS_KEY"));
    CloudFixture::SetUpTestSuite();
    // Transports are installed before the peer check, so every type resolves to a transport even
    // in a run whose tests then skip.
    for (const ConnectorDescriptor &descriptor : ConnectorRegistry::shared().descriptors())
        ConnectorRegistry::shared().setTransport(descriptor.type, descriptor.transport());
    // If any peer is missing, no hosts are mapped and no container is created; the tests then skip
    // through SKIP_WITHOUT_PEERS.
    if (!hasPeers())
        return;
    mapHosts();
    // The container is created once per suite, through the host mapping just installed. Because
    // this link already has a query, azureRequest joins the SAS to it with '&'.
    azureRequest("PUT", QStringLiteral("https://%1/%2?restype=container").arg(azureHost(), azureContainer));
}

void ConnectorFixture::mapHosts()
{
    QStringList mappings = s_b2->connectToMappings();
    mappings << QStringLiteral("%1:443:127.0.0.1:%2").arg(azureHost(), TestEnvironment::peer("FW_TEST_AZURE_PORT"))
             << S3TransportFixture::hostMappings() << CloudFixture::relayMapping();
    // This call replaces the whole map; TearDown empties it after each test, which is why SetUp
    // calls mapHosts again.
    HttpClient::setConnectToForTesting(mappings);
}

void ConnectorFixture::TearDownTestSuite()
{
    // After these resets hasB2 and hasPeers return false, because s_b2 and s_drive are null.
    s_b2.reset();
    s_drive.reset();
    CloudFixture::TearDownTestSuite();
}

void ConnectorFixture::SetUp()
{
    EngineFixture::SetUp();
    // Without every peer, the settings below are left as they were.
    if (!hasPeers())
        return;
    mapHosts();
    // Both Cloud Files auth settings point at the Swift peer, so Rackspace connections
    // authenticate against it in either region.
    UserDefaults::standard().setObject(RackspaceSettings::rackspaceAuthUrlUS.key, SwiftPeer::authURL());
    UserDefaults::standard().setObject(RackspaceSettings::rackspaceAuthUrlUK.key, SwiftPeer::unitedKingdomAuthURL());
    // The Drive API host and the Drive upload host both go to the fake's single base URL.
    for (const QString &setting :
         {GoogleDriveSettings::googleDriveApiHost.key, GoogleDriveSettings::googleDriveUploadHost.key})
        UserDefaults::standard().setObject(setting, s_drive->baseUrl());
    // The OAuth endpoints and the client id and secret are the fake's, so sign-in and token
    // requests reach the fake.
    UserDefaults::standard().setObject(GoogleDriveSettings::googleOAuthAuthorizeUrl.key, s_drive->authorizeUrl());
    UserDefaults::standard().setObject(GoogleDriveSettings::googleOAuthTokenUrl.key, s_drive->tokenUrl());
    UserDefaults::standard().setObject(GoogleDriveSettings::googleOAuthClientId.key, FakeGoogleDrive::clientId);
    UserDefaults::standard().setObject(GoogleDriveSettings::googleOAuthClientSecret.key, FakeGoogleDrive::clientSecret);
    // The Swift containers and the cloud account are prepared again before every test.
    SwiftPeer::resetContainers();
    CloudFixture::prepareAccount();
    s_sshFolder.clear();
    // Each test starts without a cached upload ticket of the fake's account and bucket.
    for (const char *format : {"b2-uploadUrl-%1-%2", "b2-authToken-%1-%2", "b2-timestamp-%1-%2"})
        SecureDefaults::shared().defaults().remove(
            QString::fromLatin1(format).arg(FakeB2Server::accountId, FakeB2Server::bucketId));
}

void ConnectorFixture::TearDown()
{
    // The connect-to map is emptied after the base teardown, so no mapping outlasts the test.
    EngineFixture::TearDown();
    HttpClient::setConnectToForTesting({});
}

bool ConnectorFixture::hasB2()
{
    // This is false while s_b2 is null, which is before the suite setup or after its teardown, and
    // also when the fake is not listening.
    return s_b2 && s_b2->isListening();
}

bool ConnectorFixture::hasAzurite()
{
    // Only checks that the port and the CA are configured; it does not test whether Azurite
    // answers.
    return !TestEnvironment::peer("FW_TEST_AZURE_PORT").isEmpty() && !TestEnvironment::peer("FW_TEST_TLS_CA").isEmpty();
}

bool ConnectorFixture::hasPeers()
{
    // Every peer must be up; a single missing one makes every SKIP_WITHOUT_PEERS test skip.
    return hasB2() && s_drive && s_drive->isListening() && hasAzurite() && SwiftPeer::isRunning()
           && !S3TransportFixture::port().isEmpty() && SshPeer::isRunning() && CloudFixture::hasPeers();
}

FakeB2Server &ConnectorFixture::b2()
{
    return *s_b2;
}

FakeGoogleDrive &ConnectorFixture::drive()
{
    return *s_drive;
}

QVariantMap ConnectorFixture::b2Connection(const QVariantMap &extra)
{
    // The record uses the fixed key and the fake's account, bucket id and bucket name. The extra
    // entries replace keys already present, as the secrets test does by setting bucketId to
    // "other".
    QVariantMap connection{
        {CoreStrings::key, QString::fromLatin1(b2Key)}, {CoreStrings::name, QStringLiteral("B2")},
        {CoreStrings::uploadMethod, B2Fields::type},    {B2Fields::accountId, FakeB2Server::accountId},
        {B2Fields::bucketId, FakeB2Server::bucketId},   {B2Fields::bucketName, FakeB2Server::bucketName}};
    connection.insert(extra);
    return connection;
}

QVariantMap ConnectorFixture::azureConnection(const QVariantMap &extra)
{
    // The storage account comes from FW_TEST_AZURE_ACCOUNT, and the container is "uploads".
    QVariantMap connection{{CoreStrings::key, QString::fromLatin1(azureKey)},
                           {CoreStrings::name, QStringLiteral("Azure")},
                           {CoreStrings::uploadMethod, AzureFields::type},
                           {AzureFields::storageAccount, azureAccount()},
                           {AzureFields::container, azureContainer}};
    connection.insert(extra);
    return connection;
}

QVariantMap ConnectorFixture::rackspaceConnection(const QVariantMap &extra)
{
    // The region "us" matches the US auth URL that SetUp points at the Swift peer.
    QVariantMap connection{{CoreStrings::key, QString::fromLatin1(rackspaceKey)},
                           {CoreStrings::name, QStringLiteral("Cloud Files")},
                           {CoreStrings::uploadMethod, RackspaceFields::type},
                           {RackspaceFields::username, SwiftPeer::username},
                           {RackspaceFields::container, SwiftPeer::publicContainer},
                           {RackspaceFields::region, QStringLiteral("us")},
                           {RackspaceFields::ssl, true}};
    connection.insert(extra);
    return connection;
}

QVariantMap ConnectorFixture::driveConnection(const QVariantMap &extra)
{
    // The record holds no account fields, because the Drive sign-in is kept in the keychain; pass
    // driveSignIn() to useConnection.
    QVariantMap connection{{CoreStrings::key, QString::fromLatin1(driveKey)},
                           {CoreStrings::name, QStringLiteral("Drive")},
                           {CoreStrings::uploadMethod, GoogleDriveFields::type}};
    connection.insert(extra);
    return connection;
}

QVariantMap ConnectorFixture::sshConnection()
{
    // Calling sshFolder here creates the remote folder on the test's first call.
    return {{CoreStrings::key, QStringLiteral("ssh-key")},
            {CoreStrings::name, QStringLiteral("Own server")},
            {CoreStrings::uploadMethod, ConnectionFields::Type::scp},
            {SshFields::hostname, SshPeer::hostText()},
            {SshFields::username, SshPeer::user()},
            {SshFields::savePath, sshFolder()},
            {SshFields::url, QStringLiteral("https://files.example.net/up/")}};
}

QString ConnectorFixture::sshFolder()
{
    // The folder is created on the first call only and named with a UUID without braces; later
    // calls in the same test return the same path.
    if (s_sshFolder.isEmpty())
        s_sshFolder = SshTransportFixture::makeRemoteFolder(QUuid::createUuid().toString(QUuid::WithoutBraces));
    return s_sshFolder;
}

QString ConnectorFixture::driveSignIn()
{
    // The fake issues a fresh access and refresh token pair. The expiry is set 3600 seconds ahead,
    // and the token is stored as its JSON text.
    const auto [access, refresh] = s_drive->issueTokens();
    return GoogleDriveToken{access, refresh, QDateTime::currentDateTimeUtc().addSecs(3600), FakeGoogleDrive::email}
        .toJson();
}

void ConnectorFixture::useConnection(const QVariantMap &connection, const QString &secret)
{
    saveConnections({connection});
    const QString key = connection.value(CoreStrings::key).toString();
    const ConnectorDescriptor descriptor =
        ConnectorRegistry::shared().descriptor(connection.value(CoreStrings::uploadMethod).toString());
    // A type with a secretKind keeps one keychain account derived from the key and that kind. A
    // type without one, such as Drive, uses the accounts of its sign-in.
    const QStringList accounts = descriptor.secretKind.isEmpty()
                                     ? descriptor.signInAccounts(key)
                                     : QStringList{ConnectionKeychain::account(key, descriptor.secretKind)};
    // Every account is deleted first, so no secret from an earlier test survives.
    for (const QString &account : accounts)
        Keychain::shared().deletePassword(ConnectionKeychain::service(), account);
    // A null secret leaves every item empty, while an empty but non-null one is still written. The
    // first account receives it, so the account list must not be empty.
    if (!secret.isNull())
        Keychain::shared().setPassword(ConnectionKeychain::service(), accounts.first(), secret);
}

QString ConnectorFixture::azureAccount()
{
    // This is empty when the variable is unset; hasAzurite does not check it.
    return TestEnvironment::peer("FW_TEST_AZURE_ACCOUNT");
}

QString ConnectorFixture::validSas()
{
    // The account SAS is signed with FW_TEST_AZURE_KEY and expires 3600 seconds after the call.
    return AzureSas::accountSas(azureAccount(), TestEnvironment::peer("FW_TEST_AZURE_KEY"),
                                QDateTime::currentDateTimeUtc().addSecs(3600));
}

QString ConnectorFixture::azureHost()
{
    // This is the name that mapHosts sends to Azurite: the account, a dot, and the public cloud
    // suffix.
    return azureAccount() + QLatin1Char('.') + AzureBlobContainer::publicCloudSuffix;
}

HttpResponse ConnectorFixture::azureRequest(const QByteArray &method, const QString &link)
{
    // The SAS is appended as is. When the link already has a query, its first character becomes
    // '&', so "…?restype=container" followed by the SAS stays a single query.
    QString sas = validSas();
    if (link.contains(QLatin1Char('?')))
        sas.replace(0, 1, QLatin1Char('&'));
    HttpRequest request;
    request.method = method;
    // StrictMode makes a malformed link give an invalid URL instead of a tolerantly repaired one.
    request.url = QUrl(link + sas, QUrl::StrictMode);
    // Every request carries a fixed x-ms-version header naming the storage service version.
    request.headers.set(QStringLiteral("x-ms-version"), QStringLiteral("2021-08-06"));
    return HttpClient().send(request);
}

std::shared_ptr<UploadJob> ConnectorFixture::landingPageJob(const QString &connectionType, const QString &connectionKey,
                                                            const QString &path)
{
    // The values are built from the path alone. For example, ".../page.txt" gives originalFilename
    // "page.txt", remoteName "page" and extension "txt", and the B2 test expects "page" as the
    // page's name. The template holds the three placeholders.
    UploadValues values;
    // The key is inserted after the stored record is read, so the record carries it whatever the
    // store returns.
    values.connection = host().connectionStore().getConnectionWithKey(connectionKey);
    values.connection.insert(CoreStrings::key, connectionKey);
    values.connectionKey = connectionKey;
    values.connectionType = connectionType;
    values.uploadFile = path;
    values.itemPath = path;
    values.originalFilename = QFileInfo(path).fileName();
    values.originalComponents = path.split(QLatin1Char('/'));
    values.remoteName = RemoteNaming::deletingPathExtension(values.originalFilename);
    values.extension = RemoteNaming::pathExtension(values.originalFilename);
    values.typeIdentifier = QStringLiteral("text/plain");
    values.landingPage = true;
    values.landingTemplate = QStringLiteral("<html>__PATH__ __PREVIEWURL__ __LANDINGPAGEURL__</html>");
    // Each job gets its own newly created engine.
    return std::make_shared<UploadJob>(UploadEngine::create(), values);
}

QVariantMap ConnectorFixture::uploadRecord() const
{
    // Returns the userInfo of the last uploadEnd, or an empty map when none was posted; the tests
    // read that empty map as "no upload finished".
    const QList<PostedNotification> ends = posted(CoreStrings::uploadEnd);
    return ends.isEmpty() ? QVariantMap() : ends.last().userInfo;
}

QVariantMap ConnectorFixture::testConnectionAndWait(const QString &connectionKey)
{
    TestAndDeleteFrame::testConnectionWith(connectionKey);
    // Earlier progress reports say neither success nor failure, so only the last report counts.
    const auto ended = [this] {
        const QList<PostedNotification> reports = posted(UploadStrings::testProgressNotification);
        return !reports.isEmpty()
               && (reports.last().userInfo.value(UploadStrings::success).toBool()
                   || reports.last().userInfo.value(UploadStrings::failure).toBool());
    };
    // If the wait ends without a final report, the result is an empty map.
    if (!waitFor(ended))
        return {};
    // The main thread is flushed so that reports still queued are posted before the last one is
    // read again.
    flushMainThread();
    return posted(UploadStrings::testProgressNotification).last().userInfo;
}

QString ConnectorFixture::lastStatusText() const
{
    const QList<PostedNotification> statuses = posted(CoreStrings::setStatus);
    // When no status was posted, or the last one has no text, the result is an empty string.
    return statuses.isEmpty() ? QString() : statuses.last().userInfo.value(UploadStrings::text).toString();
}
