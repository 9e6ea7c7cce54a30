#pragma once

#include "platform/network/HttpResponse.h"
#include "tests/connectors/FakeB2Server.h"
#include "tests/connectors/FakeGoogleDrive.h"
#include "tests/support/TestPeers.h"
#include "tests/support/upload/EngineFixture.h"

#include <QString>
#include <QVariantMap>

#include <memory>

class UploadJob;
struct UploadValues;

// The engine fixture with every registered type's transport, against the fake B2 server, the fake Google Drive, the
// fake product-cloud API, and the Azurite, Swift, s3rver and sshd of ./test.sh; the HTTPS ones with the test CA, which
// these tests alone trust. The service host names reach them through the HTTP client's connect-to map; Cloud Files
// through its authentication settings, the product cloud through its API host setting.
class ConnectorFixture : public EngineFixture
{
public:
    static constexpr const char *b2Key = "b2-key";
    static constexpr const char *azureKey = "azure-key";
    static constexpr const char *rackspaceKey = "rackspace-key";
    static constexpr const char *driveKey = "drive-key";
    static constexpr qint64 partSize = 64 * 1024;
    static inline const QString azureContainer = QStringLiteral("uploads");

    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    static bool hasB2();
    static bool hasAzurite();
    static bool hasPeers();
    static FakeB2Server &b2();
    static FakeGoogleDrive &drive();

    static QVariantMap b2Connection(const QVariantMap &extra = {});
    static QVariantMap azureConnection(const QVariantMap &extra = {});
    // The public container of the Swift account, links over HTTPS, the United States region.
    static QVariantMap rackspaceConnection(const QVariantMap &extra = {});
    static QVariantMap driveConnection(const QVariantMap &extra = {});
    // An "scp" connection to a fresh folder of the test user's, made at the first call of each test.
    static QVariantMap sshConnection();
    static QString sshFolder();
    // The keychain text of a sign-in that the fake Google Drive honours.
    static QString driveSignIn();
    // Saves the record as the only, active connection, with its secret in the keychain item its type keeps (a Drive
    // connection: its sign-in); without a secret, the items of its sign-in start empty.
    static void useConnection(const QVariantMap &connection, const QString &secret);
    static QString azureAccount();
    // A signature of the test account that Azurite accepts, valid for an hour.
    static QString validSas();
    static QString azureHost();
    // A request to Azurite with the valid signature appended to the link.
    static HttpResponse azureRequest(const QByteArray &method, const QString &link);

    // A job for the page of an upload (what the engine prepares once landing pages are on).
    std::shared_ptr<UploadJob> landingPageJob(const QString &connectionType, const QString &connectionKey,
                                              const QString &path);
    QVariantMap uploadRecord() const;
    // Runs the connection test of the connection and returns its last report, once that says success or failure.
    QVariantMap testConnectionAndWait(const QString &connectionKey);
    // The text of the last "setStatus"; empty before any.
    QString lastStatusText() const;

private:
    static void mapHosts();

    static std::unique_ptr<FakeB2Server> s_b2;
    static std::unique_ptr<FakeGoogleDrive> s_drive;
    static QString s_sshFolder;
};

#define SKIP_WITHOUT_PEERS()                                                                                           \
    SKIP_WITHOUT_PEER(ConnectorFixture::hasPeers(),                                                                    \
                      "the test CA, Azurite, Swift, s3rver and sshd (FW_TEST_TLS_CA, FW_TEST_AZURE_PORT, "        \
                      "FW_TEST_SWIFT_SHIM_PORT, FW_TEST_S3_PORT, FW_TEST_SSH_PORT)")
