// The client against the strict fake API: what it sends, what it stores, and how it reads failures.
#include "connectors/fwcloud/QVFWCloudManager.h"
#include "connectors/fwcloud/FWCloudConnector.h"
#include "core/connections/ConnectionKeychain.h"
#include "core/CoreStrings.h"
#include "platform/base/Clock.h"
#include "tests/connectors/fwcloud/CloudFixture.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QTimeZone>

namespace {

// client() builds a fresh manager from the currently stored connection on each call, so every call
// sees what earlier calls stored.
class QVFWCloudManagerTest : public CloudFixture
{
protected:
    static QVFWCloudManager client()
    {
        // Dereferences without a check, so the stored connection must use the cloud upload method;
        // MakesNoClientForAnotherType shows that the optional is empty otherwise.
        return *QVFWCloudManager::initWithConnection(storedConnection(), &host().connectionStore());
    }
};

void expectError(const std::optional<Error> &error, const Error &expected)
{
    // ASSERT only returns from this helper, so the calling test goes on and can still report its
    // own failures.
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->domain, expected.domain);
    EXPECT_EQ(error->code, expected.code);
    // A null expected description (QString()) skips the text check; an empty literal would still
    // be compared.
    if (!expected.description.isNull()) {
        EXPECT_EQ(error->description, expected.description);
    }
}


TEST_F(QVFWCloudManagerTest, MakesNoClientForAnotherType)
{
    // Three cases: another method, an empty method, and an invalid QVariant, which stands for the
    // key being absent.
    for (const QVariant &type : {QVariant(QStringLiteral("scp")), QVariant(QString()), QVariant()}) {
        QVariantMap record = cloudConnection({{CoreStrings::uploadMethod, type}});
        // Checks the type, not the record: cloudConnection has already inserted the method key, so
        // it has to be removed.
        if (!type.isValid())
            record.remove(CoreStrings::uploadMethod);
        EXPECT_FALSE(QVFWCloudManager::initWithConnection(record, &host().connectionStore()).has_value())
            << type.toString().toStdString();
    }
}

TEST_F(QVFWCloudManagerTest, SignInStoresWhereTheAccountKeepsItsFiles)
{
    SKIP_WITHOUT_CLOUD_PEERS();
    // The custom-domain flag is set beforehand so the test can show that sign-in drops it.
    useConnection(cloudConnection({{"fwcloud_customDomain", true}}));
    // performApiLogin returns an optional error; having no value means success.
    EXPECT_FALSE(client().performApiLogin().has_value());

    const QVariantMap stored = storedConnection();
    const QString bucket = stored.value("fwcloud_s3_bucket").toString();
    EXPECT_FALSE(bucket.isEmpty());
    EXPECT_EQ(stored.value("fwcloud_s3_location").toString(), location);
    EXPECT_EQ(stored.value("fwcloud_s3_path").toString(), prefix);
    EXPECT_EQ(stored.value("fwcloud_domain").toString(), domain);
    // The expected URL joins the regional S3 endpoint, the returned bucket and the account path.
    EXPECT_EQ(stored.value("fwcloud_s3_url").toString(), "https://s3-eu-west-1.amazonaws.com/" + bucket + "/u/7/");
    EXPECT_FALSE(stored.contains("fwcloud_customDomain"));
    EXPECT_EQ(stored.value(CoreStrings::name).toString(), QStringLiteral("Cloud"));
    // Exactly one sign-in request is expected for one performApiLogin call.
    EXPECT_EQ(api().requestsTo(FakeCloudApi::login).size(), 1);
}

TEST_F(QVFWCloudManagerTest, SignInWithoutTheStorageFieldsFails)
{
    SKIP_WITHOUT_CLOUD_PEERS();
    const struct
    {
        const char *what;
        FakeCloudApi::Reply reply;
    } cases[] = {
        {"401 with a message", {401, R"({"message":"Invalid token"})"}},
        {"an HTML page", {200, "<html><body>Maintenance</body></html>"}},
        {"500", {500, "{}"}},
        {"no domain", {200, R"({"bucket":"b","location":"eu-west-1","path":"u/7/"})"}},
        {"an empty bucket", {200, R"({"bucket":"","location":"eu-west-1","path":"u/7/","domain":"d"})"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each queued reply covers only the next login request; the fake's normal login reply is
        // untouched.
        api().replyNextWith(FakeCloudApi::login, c.reply);
        // Every failure, whatever its status or body, maps to the same description with code 0.
        expectError(client().performApiLogin(), {"fwcloud", 0, "Ferrywing Cloud was unable to sign in."});
        // A failed sign-in writes no storage fields into the connection.
        EXPECT_FALSE(storedConnection().contains("fwcloud_s3_bucket"));
    }
}

// The time-out counts silence, not the whole request: a service that never answers fails after ten seconds.
TEST_F(QVFWCloudManagerTest, AServiceThatNeverAnswersFailsAfterItsIdleTimeOut)
{
    SKIP_WITHOUT_CLOUD_PEERS();
    // The stall flag is set, so the fake records the request and never writes a reply.
    api().replyNextWith(FakeCloudApi::status, {200, {}, {}, true});
    QElapsedTimer timer;
    timer.start();
    const QVFWCloudManager::Status status = client().checkStatus(QStringLiteral("a.png"), false);
    ASSERT_TRUE(status.error.has_value());
    // The error comes from the transport layer rather than from the "fwcloud" domain.
    EXPECT_NE(status.error->domain, QStringLiteral("fwcloud"));
    // The lower bound leaves about a second of slack below ten seconds; the upper bound catches a
    // much longer wait.
    EXPECT_GE(timer.elapsed(), 9000);
    EXPECT_LT(timer.elapsed(), 30000);
}

TEST_F(QVFWCloudManagerTest, UploadKeysGoToTheKeychainWithTheirValidity)
{
    SKIP_WITHOUT_CLOUD_PEERS();
    storeValidKeys();
    useConnection(storedConnection());  // the storage description without keys
    QVFWCloudManager cloud = client();
    // Taken before the fetch so the expected one-hour validity can be bracketed by the instants
    // before and after the call.
    const QDateTime before = Clock::now();
    ASSERT_FALSE(cloud.fetchUploadKeys().has_value());

    // The secrets go to the keychain, while the record keeps only the key id and the validity.
    EXPECT_EQ(keychainItem(FWCloudConnector::sessionTokenKind), sessionToken);
    EXPECT_FALSE(keychainItem(FWCloudConnector::secretKeyKind).isEmpty());
    const QVariantMap stored = storedConnection();
    EXPECT_FALSE(stored.contains("aws_session_token"));
    EXPECT_FALSE(stored.contains("aws_secret_access_key"));
    EXPECT_FALSE(stored.value("aws_access_key_id").toString().isEmpty());
    const QDateTime validity = stored.value("aws_validity").toDateTime();
    EXPECT_GE(validity, before.addSecs(3600));
    EXPECT_LE(validity, Clock::now().addSecs(3600));
    EXPECT_TRUE(client().hasValidCredentials());

    // Expected to clear both keychain items and the key id, and to reset the validity to a fixed
    // UTC instant.
    cloud.destroyUploadKeys();
    EXPECT_EQ(keychainItem(FWCloudConnector::sessionTokenKind), QString());
    EXPECT_EQ(keychainItem(FWCloudConnector::secretKeyKind), QString());
    EXPECT_EQ(storedConnection().value("aws_access_key_id").toString(), QString());
    EXPECT_EQ(storedConnection().value("aws_validity").toDateTime(),
              QDateTime(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc()));
    EXPECT_FALSE(client().hasValidCredentials());
}

TEST_F(QVFWCloudManagerTest, KeysWithoutAFutureValidityAreExpiredAtOnce)
{
    SKIP_WITHOUT_CLOUD_PEERS();
    // A missing validity, zero, a negative number and text that is not a number.
    for (const QByteArray &validity : {QByteArray(), QByteArray("0"), QByteArray("-3600"), QByteArray("soon")}) {
        SCOPED_TRACE(validity.toStdString());
        storeValidKeys();
        api().replyNextWith(FakeCloudApi::uploadKeys, keysReply(validity));
        QVFWCloudManager cloud = client();
        ASSERT_FALSE(cloud.fetchUploadKeys().has_value());
        const QDateTime validUntil = storedConnection().value("aws_validity").toDateTime();
        // The clock is pinned to the stored instant, which counts as valid; one second later it no
        // longer does.
        Clock::setNowForTesting([validUntil] { return validUntil; });
        EXPECT_TRUE(client().hasValidCredentials()) << "valid up to the instant itself";
        Clock::setNowForTesting([validUntil] { return validUntil.addSecs(1); });
        EXPECT_FALSE(client().hasValidCredentials());
        // An empty function restores the real clock, and validUntil <= now shows the keys were
        // stored as already expired.
        Clock::setNowForTesting({});
        EXPECT_LE(validUntil, Clock::now());
    }
}

TEST_F(QVFWCloudManagerTest, KeysFromTheRecordStandInForEmptyKeychainItems)
{
    SKIP_WITHOUT_CLOUD_PEERS();
    storeValidKeys();
    QVariantMap record = storedConnection();
    // The secrets sit in the connection record itself, and the accessors are expected to return
    // these values.
    record.insert("aws_session_token", QStringLiteral("record-token"));
    record.insert("aws_secret_access_key", QStringLiteral("record-secret"));
    useConnection(record);
    EXPECT_EQ(client().aws_session_token(), QStringLiteral("record-token"));
    EXPECT_EQ(client().aws_secret_access_key(), QStringLiteral("record-secret"));
    EXPECT_TRUE(client().hasValidCredentials());
}

TEST_F(QVFWCloudManagerTest, KeyFailuresCarryTheServiceMessageOrTheStatus)
{
    SKIP_WITHOUT_CLOUD_PEERS();
    const struct
    {
        const char *what;
        FakeCloudApi::Reply reply;
        Error error;
    } cases[] = {
        {"401 with a message", {401, R"({"message":"Token expired"})"}, {"fwcloud", 401, "Token expired"}},
        {"an HTML error page", {502, "<html>Bad gateway</html>"}, {"net.quorvo.Ferrywing", 502, QString()}},
        {"500 without a body", {500, {}}, {"net.quorvo.Ferrywing", 500, QString()}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        api().replyNextWith(FakeCloudApi::uploadKeys, c.reply);
        expectError(client().fetchUploadKeys(), c.error);
    }
    // A reply that lacks a key stores nothing and is no error: the caller finds the keys missing.
    api().replyNextWith(FakeCloudApi::uploadKeys, keysReply("3600", {{"aws_session_token", ""}}));
    EXPECT_FALSE(client().fetchUploadKeys().has_value());
    // The partial reply leaves both the record and the keychain untouched.
    EXPECT_FALSE(storedConnection().contains("aws_access_key_id"));
    EXPECT_EQ(keychainItem(FWCloudConnector::sessionTokenKind), QString());
}

TEST_F(QVFWCloudManagerTest, StatusDecidesTheDomainAndTheScheme)
{
    SKIP_WITHOUT_CLOUD_PEERS();
    const struct
    {
        const char *what;
        QByteArray reply;
        bool useSSL;
        QVariant storedDomain;
    } cases[] = {
        {"a domain alone is not stored", R"({"domain":"d"})", true, {}},
        {"no custom domain: https whatever ssl says", R"({"domain":"d","customDomain":false,"ssl":false})", true, "d"},
        {"a custom domain without ssl", R"({"domain":"d","customDomain":true,"ssl":false})", false, "d"},
        {"a custom domain with ssl", R"({"domain":"d","customDomain":true,"ssl":true})", true, "d"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh connection for each case, so a domain stored by an earlier case cannot leak into
        // the next.
        useConnection(cloudConnection());
        api().replyNextWith(FakeCloudApi::status, {200, c.reply});
        const QVFWCloudManager::Status status = client().checkStatus(QStringLiteral("a.png"), true);
        EXPECT_FALSE(status.error.has_value());
        EXPECT_EQ(status.useSSL, c.useSSL);
        EXPECT_EQ(storedConnection().value("fwcloud_domain"), c.storedDomain);
        EXPECT_TRUE(status.headers.isEmpty());
        EXPECT_EQ(status.tagXML, QString());
    }
    const QList<FakeCloudApi::Request> sent = api().requestsTo(FakeCloudApi::status);
    ASSERT_FALSE(sent.isEmpty());
    // The exact bytes are compared, so the key order matters: filename first, then isScreenshot.
    EXPECT_EQ(sent.first().body, R"({"filename":"a.png","isScreenshot":true})");
    // With an empty name the client sends "{}", the only name-less body validStatusBody accepts.
    client().checkStatus({}, false);
    EXPECT_EQ(api().requestsTo(FakeCloudApi::status).last().body, "{}");
}

TEST_F(QVFWCloudManagerTest, StatusFailuresAreReportedAndStoreNothing)
{
    SKIP_WITHOUT_CLOUD_PEERS();
    api().replyNextWith(FakeCloudApi::status, {401, R"({"message":"Please sign in again"})"});
    QVFWCloudManager::Status status = client().checkStatus(QStringLiteral("a.png"), false);
    // A 401 with a JSON message keeps its status as the error code in the "fwcloud" domain.
    expectError(status.error, {"fwcloud", 401, "Please sign in again"});
    EXPECT_FALSE(storedConnection().contains("fwcloud_s3_bucket"));

    api().replyNextWith(FakeCloudApi::status, {500, "<html>oops</html>"});
    status = client().checkStatus(QStringLiteral("a.png"), false);
    // An HTML body falls back to the application domain, and its description is expected to
    // contain the status number.
    expectError(status.error, {"net.quorvo.Ferrywing", 500, QString()});
    EXPECT_TRUE(status.error->description.contains("500")) << status.error->description.toStdString();
}

TEST_F(QVFWCloudManagerTest, StatisticsAndDeletesAddressFilesByTheirKey)
{
    SKIP_WITHOUT_CLOUD_PEERS();
    storeValidKeys();
    api().setReply(FakeCloudApi::fileStatsMulti, {200, R"({"u/7/a b.png":{"requests":3,"bytes":9}})"});
    // The same name twice is sent twice, with no de-duplication; each name gets the account path
    // "u/7/" and its space becomes %20.
    const QVFWCloudManager::Stats stats = client().multipleStatsFor({"a b.png", "a b.png"});
    EXPECT_FALSE(stats.error.has_value());
    EXPECT_EQ(stats.reply.value("u/7/a b.png").toObject().value("requests").toInt(), 3);
    EXPECT_EQ(api().requestsTo(FakeCloudApi::fileStatsMulti).last().query,
              "files[]=u/7/a%20b.png&files[]=u/7/a%20b.png");

    api().setReply(FakeCloudApi::fileStats, {200, R"({"requests":1,"bytes":2})"});
    EXPECT_EQ(client().statsFor("shots/ä.png").reply.value("bytes").toInt(), 2);
    // A non-ASCII name is percent-encoded as UTF-8.
    EXPECT_EQ(api().requestsTo(FakeCloudApi::fileStats).last().query, "file=u/7/shots/%C3%A4.png");

    EXPECT_FALSE(client().deleteFile("x.png").has_value());
    // The delete goes out as DELETE with a single file item carrying the full key.
    EXPECT_EQ(api().requestsTo(FakeCloudApi::file).last().query, "file=u/7/x.png");
}

TEST_F(QVFWCloudManagerTest, StatisticsAndDeleteFailures)
{
    SKIP_WITHOUT_CLOUD_PEERS();
    storeValidKeys();
    api().replyNextWith(FakeCloudApi::fileStats, {200, {}});
    // A 200 with an empty or non-JSON body is an error in the "Cloud" domain that carries the
    // status.
    expectError(client().statsFor("a.png").error, {"Cloud", 200, QString()});
    api().replyNextWith(FakeCloudApi::fileStats, {200, "<html></html>"});
    expectError(client().statsFor("a.png").error, {"Cloud", 200, QString()});
    api().replyNextWith(FakeCloudApi::file, {404, {}});
    // A 404 with no body keeps its status as the code.
    expectError(client().deleteFile("a.png"), {"Cloud", 404, QString()});
    api().replyNextWith(FakeCloudApi::file, {500, R"({"message":"m"})"});
    // A JSON message turns into a "fwcloud" error with code 0, unlike key failures, which keep the
    // status.
    expectError(client().deleteFile("a.png"), {"fwcloud", 0, "m"});
}

}  // namespace
