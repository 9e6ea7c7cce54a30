#pragma once

#include "platform/network/HttpResponse.h"
#include "tests/connectors/fwcloud/FakeCloudApi.h"
#include "tests/connectors/fwcloud/TlsRelay.h"
#include "tests/support/TestPeers.h"
#include "tests/support/upload/EngineFixture.h"

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

#include <memory>

// The engine fixture with the product cloud's transport registered, against the strict fake API and the s3rver of
// ./test.sh behind a TLS relay, both over HTTPS with the test CA, which these tests alone trust. The API host
// setting points at the fake; the bucket's S3 host reaches the relay through the HTTP client's connect-to map.
// Every test starts with a connection signed in to an account whose status and keys lead to s3rver's bucket.
class CloudFixture : public EngineFixture
{
public:
    static constexpr const char *cloudKey = "cloud-key";
    static inline const QString email = QStringLiteral("me@example.com");
    static inline const QString domain = QStringLiteral("files.example");
    static inline const QString location = QStringLiteral("eu-west-1");
    static inline const QString prefix = QStringLiteral("u/7/");
    static inline const QString sessionToken = QStringLiteral("session-token-1");
    static inline const QString tagXML =
        QStringLiteral("<Tagging><TagSet><Tag><Key>expiry</Key><Value>7d</Value></Tag></TagSet></Tagging>");

    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    static bool hasPeers();
    static FakeCloudApi &api();
    // The account's replies and the API host setting, as every test starts.
    static void prepareAccount();
    // The bucket's S3 host mapped to the relay.
    static QString relayMapping();

    // The connection as the sign-in leaves it: token and e-mail; extra fields replace or add.
    static QVariantMap cloudConnection(const QVariantMap &extra = {});
    // Saves it as the only, active connection; its keychain items start empty.
    static void useConnection(const QVariantMap &connection);
    // Upload keys stored as a fetch would leave them, valid for an hour.
    static void storeValidKeys();
    static QVariantMap storedConnection();
    static QString keychainItem(const QString &kind);

    // Replies of an account whose files go to s3rver's bucket.
    static FakeCloudApi::Reply statusReply(const QJsonObject &changes = {});
    static FakeCloudApi::Reply keysReply(const QByteArray &validity = "3600", const QJsonObject &changes = {});

    // The object as s3rver has it, read past the relay with the right credentials; its tags with "tagging=1".
    static HttpResponse fetchObject(const QString &key, const QString &query = {});
    QVariantMap uploadRecord() const;
    std::string alertText() const;

private:
    static std::unique_ptr<FakeCloudApi> s_api;
    static std::unique_ptr<TlsRelay> s_relay;
};

#define SKIP_WITHOUT_CLOUD_PEERS()                                                                                     \
    SKIP_WITHOUT_PEER(CloudFixture::hasPeers(), "the test CA and s3rver (FW_TEST_TLS_CA, FW_TEST_S3_PORT)")
