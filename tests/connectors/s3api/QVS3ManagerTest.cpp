#include "connectors/s3api/QVS3Manager.h"
#include "platform/security/Crypto.h"
#include "platform/base/Dispatch.h"
#include "platform/network/HttpClient.h"
#include "platform/base/NotificationCenter.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestPeers.h"
#include "tests/support/FakeHttpServer.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>


namespace {

constexpr int callbackTimeoutMs = 30000;

// What one operation reported, all on the main thread. Shared with the callbacks, which may outlive a failed test.
struct Outcome : std::enable_shared_from_this<Outcome>
{
    int successes = 0;
    int failures = 0;
    Error error;
    HttpResponse response;
    QList<std::tuple<qint64, qint64, qint64>> progress;
    bool offMainThread = false;

    bool done() const { return successes + failures > 0; }

    QVS3Manager::Success success()
    {
        return [self = shared_from_this()](const HttpResponse &reply) {
            self->offMainThread |= !Dispatch::isMainThread();
            ++self->successes;
            self->response = reply;
        };
    }

    QVS3Manager::Failure failure()
    {
        return [self = shared_from_this()](const Error &reported) {
            self->offMainThread |= !Dispatch::isMainThread();
            ++self->failures;
            self->error = reported;
        };
    }

    QVS3Manager::Progress progressReport()
    {
        return [self = shared_from_this()](qint64 step, qint64 sent, qint64 total) {
            self->offMainThread |= !Dispatch::isMainThread();
            self->progress.append({step, sent, total});
        };
    }

    bool wait() const { return QTest::qWaitFor([this] { return done(); }, callbackTimeoutMs); }
};

class S3ClientTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_notifications = NotificationCenter::defaultCenter().addObserver(
            QVS3Manager::regionNotification, [this](const Notification &n) { m_regionHints << n.userInfo; });
    }

    void TearDown() override { HttpClient::setConnectToForTesting({}); }

    QString writeFile(const QString &name, const QByteArray &content)
    {
        const QString path = m_folder.filePath(name);
        EXPECT_TRUE(TestFiles::write(path, content));
        return path;
    }

    QTemporaryDir m_folder;
    NotificationCenter::Observer m_notifications;
    QList<QVariantMap> m_regionHints;
};

// Against s3rver, started by ./test.sh.
class S3ClientOnServer : public S3ClientTest
{
protected:
    void SetUp() override
    {
        S3ClientTest::SetUp();
        m_port = TestEnvironment::peer("FW_TEST_S3_PORT");
        SKIP_WITHOUT_PEER(!m_port.isEmpty(), "s3rver (FW_TEST_S3_PORT)");
        m_accessKey = TestEnvironment::peer("FW_TEST_S3_ACCESS_KEY");
        m_secret = TestEnvironment::peer("FW_TEST_S3_SECRET");
        m_bucket = TestEnvironment::peer("FW_TEST_S3_BUCKET");
    }

    QString loopback() const { return "127.0.0.1:" + m_port; }

    // Amazon host names reach s3rver through the client's connect-to mapping.
    void mapToServer(const QString &host) const
    {
        HttpClient::setConnectToForTesting({host + ":80:127.0.0.1:" + m_port});
    }

    void configure(QVS3Manager &manager, const QString &region, bool v2, bool pathStyle) const
    {
        QVS3RequestSerializer &serializer = manager.requestSerializer();
        serializer.setRegion(region);
        serializer.setBucket(m_bucket);
        serializer.setUseSSL(false);
        serializer.setUseV2Signature(v2);
        serializer.setUseNoSubdomain(pathStyle);
        serializer.setValue("image/png; charset=utf-8", "Content-Type");
        serializer.setValue("public-read", "x-amz-acl");
        serializer.setValue("max-age=31536000", "Cache-Control");
    }

    HttpResponse get(QVS3Manager &manager, const QString &key) const
    {
        const QString url = manager.baseURL().toString() + '/' + QString::fromLatin1(key.toUtf8().toPercentEncoding("/"));
        return HttpClient().send(manager.requestSerializer().requestWithMethod("GET", url));
    }

    QString m_port;
    QString m_accessKey;
    QString m_secret;
    QString m_bucket;
};

struct AddressingCase
{
    const char *name;
    QString region;  // empty: s3rver's own loopback address
    bool v2;
    bool pathStyle;
    QString key;
};

class S3ClientAddressing : public S3ClientOnServer, public testing::WithParamInterface<AddressingCase>
{
};

TEST_P(S3ClientAddressing, PutStreamsWithProgressThenTheObjectReadsBackAndDeletes)
{
    const AddressingCase &c = GetParam();
    QVS3Manager manager(m_accessKey, m_secret);
    const QString region = c.region.isEmpty() ? loopback() : c.region;
    configure(manager, region, c.v2, c.pathStyle);
    if (!c.region.isEmpty())
        mapToServer(manager.baseURL().host());
    const QByteArray content = Crypto::randomBytes(3 * 1024 * 1024 + 17);
    const QString file = writeFile("upload.png", content);

    const auto put = std::make_shared<Outcome>();
    manager.putObjectWithFile(file, c.key, put->progressReport(), put->success(), put->failure());
    ASSERT_TRUE(put->wait());
    ASSERT_EQ(put->successes, 1) << put->error.description.toStdString();
    ASSERT_FALSE(put->progress.isEmpty());
    qint64 stepSum = 0;
    for (const auto &[step, sent, total] : put->progress) {
        stepSum += step;
        EXPECT_EQ(sent, stepSum);
        EXPECT_EQ(total, content.size());
    }
    EXPECT_EQ(std::get<1>(put->progress.last()), content.size());

    const HttpResponse stored = get(manager, c.key);
    EXPECT_EQ(stored.statusCode, 200) << stored.body.toStdString();
    EXPECT_TRUE(stored.body == content);
    EXPECT_EQ(stored.headers.value("Content-Type"), "image/png; charset=utf-8");

    const auto removal = std::make_shared<Outcome>();
    manager.deleteObjectWithPath(c.key, removal->success(), removal->failure());
    ASSERT_TRUE(removal->wait());
    EXPECT_EQ(removal->successes, 1) << removal->error.description.toStdString();
    EXPECT_EQ(get(manager, c.key).statusCode, 404);
    EXPECT_FALSE(put->offMainThread || removal->offMainThread);
}

INSTANTIATE_TEST_SUITE_P(
    S3rver, S3ClientAddressing,
    testing::Values(AddressingCase{"path_style_v4", "", false, true, "shots/a b+c.png"},
                    AddressingCase{"v2_is_always_path_style", "", true, false, "caf\u00e9 $1.png"},
                    AddressingCase{"virtual_host_v4", "s3.amazonaws.com", false, false, "folder/shot.png"},
                    AddressingCase{"virtual_host_v4_in_a_region", "s3-eu-west-1.amazonaws.com", false, false,
                                   "x.png"},
                    AddressingCase{"path_style_v4_on_amazon_host", "s3.amazonaws.com", false, true, "p.png"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(S3ClientOnServer, RefusalsReachTheFailureWithTheirStatus)
{
    struct Case
    {
        bool v2;
        QString secret;
        QString bucket;
        QString status;
    };
    const Case cases[] = {
        {false, "wrong-secret", m_bucket, "(403)"},
        {true, "wrong-secret", m_bucket, "(403)"},
        {false, m_secret, "no-such-bucket", "(404)"},
    };
    const QString file = writeFile("refused.png", "data");
    for (const Case &c : cases) {
        QVS3Manager manager(m_accessKey, c.secret);
        configure(manager, loopback(), c.v2, true);
        manager.requestSerializer().setBucket(c.bucket);
        const auto put = std::make_shared<Outcome>();
        manager.putObjectWithFile(file, "refused.png", {}, put->success(), put->failure());
        ASSERT_TRUE(put->wait());
        EXPECT_EQ(put->successes, 0);
        EXPECT_EQ(put->error.domain, HttpResponse::httpErrorDomain);
        EXPECT_TRUE(put->error.description.contains(c.status)) << put->error.description.toStdString();
    }
}

// A server answering 301, as Amazon does for a bucket in another region.
struct RedirectCase
{
    const char *name;
    bool isDelete;
    QByteArray body;
    QString domain;
    QString description;
    QString regionHint;  // empty: no notification
};

class S3ClientRedirect : public S3ClientTest, public testing::WithParamInterface<RedirectCase>
{
};

QByteArray redirectBody(const QByteArray &endpoint)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Error><Code>PermanentRedirect</Code><Message>The bucket you "
           "are attempting to access must be addressed using the specified endpoint.</Message><Bucket>photos</Bucket>"
           + (endpoint.isEmpty() ? QByteArray() : "<Endpoint>" + endpoint + "</Endpoint>")
           + "<RequestId>7A1B</RequestId></Error>";
}

TEST_P(S3ClientRedirect, ReportsTheAdvisedRegionOnlyForUploads)
{
    const RedirectCase &c = GetParam();
    FakeHttpServer server;
    server.setReply({301, "Moved Permanently", c.body});
    QVS3Manager manager("KEY", "S3CRET");
    manager.setConnectionKey("connection-key");
    manager.requestSerializer().setRegion(QString::fromLatin1(server.origin()));
    manager.requestSerializer().setBucket("photos");
    manager.requestSerializer().setUseSSL(false);
    manager.requestSerializer().setUseNoSubdomain(true);

    const auto outcome = std::make_shared<Outcome>();
    if (c.isDelete)
        manager.deleteObjectWithPath("shot.png", outcome->success(), outcome->failure());
    else
        manager.putObjectWithFile(writeFile("shot.png", "png"), "shot.png", {}, outcome->success(), outcome->failure());
    ASSERT_TRUE(outcome->wait());

    EXPECT_EQ(outcome->failures, 1);
    EXPECT_EQ(outcome->error.domain, c.domain);
    EXPECT_EQ(outcome->error.description, c.description);
    if (c.regionHint.isEmpty()) {
        EXPECT_TRUE(m_regionHints.isEmpty());
    } else {
        ASSERT_EQ(m_regionHints.size(), 1);
        EXPECT_EQ(m_regionHints.first(), (QVariantMap{{"region", c.regionHint}, {"connection", "connection-key"}}));
        EXPECT_EQ(outcome->error.code, QVS3Manager::redirectErrorCode);
    }
}

const QString plain301 = QStringLiteral("Request failed: moved permanently (301)");

INSTANTIATE_TEST_SUITE_P(
    FakeServer, S3ClientRedirect,
    testing::Values(
        RedirectCase{"put_with_endpoint", false, redirectBody("photos.s3-eu-west-1.amazonaws.com"), "s3error",
                     "Amazon S3 advised to use another region for this bucket: s3-eu-west-1.amazonaws.com\n"
                     "Please try again with the given region.",
                     "s3-eu-west-1.amazonaws.com"},
        RedirectCase{"put_with_dotted_endpoint", false, redirectBody("photos.s3.eu-west-3.amazonaws.com"), "s3error",
                     "Amazon S3 advised to use another region for this bucket: s3.eu-west-3.amazonaws.com\n"
                     "Please try again with the given region.",
                     "s3.eu-west-3.amazonaws.com"},
        RedirectCase{"put_without_endpoint", false, redirectBody({}), HttpResponse::httpErrorDomain, plain301, {}},
        RedirectCase{"put_naming_a_foreign_host", false, redirectBody("photos.s3.evil.example.com"),
                     HttpResponse::httpErrorDomain, plain301, {}},
        RedirectCase{"delete_with_endpoint", true, redirectBody("photos.s3-eu-west-1.amazonaws.com"),
                     HttpResponse::httpErrorDomain, plain301, {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(S3ClientTest, CancellingDuringAnUploadFailsItOnce)
{
    FakeHttpServer server(FakeHttpServer::Body::NeverRead);
    const QString file = m_folder.filePath("large.png");
    {
        QFile sparse(file);
        ASSERT_TRUE(sparse.open(QIODevice::WriteOnly) && sparse.resize(64 * 1024 * 1024));
    }
    QVS3Manager manager("KEY", "S3CRET");
    manager.requestSerializer().setRegion(QString::fromLatin1(server.origin()));
    manager.requestSerializer().setBucket("mybucket");
    manager.requestSerializer().setUseSSL(false);
    manager.requestSerializer().setUseNoSubdomain(true);

    const auto put = std::make_shared<Outcome>();
    manager.putObjectWithFile(file, "large.png", put->progressReport(), put->success(), put->failure());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !put->progress.isEmpty(); }, callbackTimeoutMs));
    manager.cancelAllOperations();
    ASSERT_TRUE(put->wait());
    QTest::qWait(200);

    EXPECT_EQ(put->failures, 1);
    EXPECT_EQ(put->successes, 0);
    EXPECT_EQ(put->error.code, HttpResponse::cancelledCode);
    EXPECT_EQ(put->error.description, "cancelled");
}

TEST_F(S3ClientTest, AnUnreadableFileFailsWithoutARequest)
{
    FakeHttpServer server;
    QVS3Manager manager("KEY", "S3CRET");
    manager.requestSerializer().setRegion(QString::fromLatin1(server.origin()));
    manager.requestSerializer().setUseSSL(false);
    const QString missing = m_folder.filePath("gone.png");

    const auto put = std::make_shared<Outcome>();
    manager.putObjectWithFile(missing, "gone.png", {}, put->success(), put->failure());
    ASSERT_TRUE(put->wait());

    EXPECT_EQ(put->failures, 1);
    EXPECT_TRUE(put->error.description.contains(missing)) << put->error.description.toStdString();
    EXPECT_TRUE(server.requests().isEmpty());
}

}
