// The B2 client against the fake B2 server: what goes over the wire and what the caller is told.
#include "connectors/b2/QVB2Client.h"
#include "core/SecureDefaults.h"
#include "platform/plist/UserDefaults.h"
#include "platform/desktop/Alert.h"
#include "platform/base/Clock.h"
#include "platform/security/Crypto.h"
#include "tests/connectors/ConnectorFixture.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <chrono>
#include <future>

namespace {

class B2ClientTest : public ConnectorFixture
{
protected:
    // Without a B2 peer the client stays null, and every test skips through SKIP_WITHOUT_PEERS.
    void SetUp() override
    {
        ConnectorFixture::SetUp();
        if (!hasB2())
            return;
        m_client = QVB2Client::clientWith(account());
        ASSERT_TRUE(m_client);
        // Clears the cached upload URL, authorization token and timestamp, so each test begins by
        // requesting its own ticket. m_before marks where this test's requests start.
        forgetTickets();
        m_before = b2().requests().size();
    }

    void TearDown() override
    {
        // Removes the clock and alert presenter that tests install, so that no later test inherits
        // them.
        Clock::setNowForTesting({});
        Alert::setPresenter({});
        ConnectorFixture::TearDown();
    }

    static QVB2Client::Account account(const QString &key = FakeB2Server::applicationKey)
    {
        return {FakeB2Server::accountId, key, FakeB2Server::bucketId, FakeB2Server::bucketName};
    }

    void forgetTickets()
    {
        for (const QString &key : {m_client->uploadUrlKey().key, m_client->authTokenKey().key, m_client->timestampKey().key})
            SecureDefaults::shared().defaults().remove(key);
    }

    // The requests since the test began, to the call or upload path that ends in suffix.
    QList<FakeB2Server::Request> sent(const QByteArray &suffix) const
    {
        QList<FakeB2Server::Request> matching;
        const QList<FakeB2Server::Request> all = b2().requests().mid(m_before);
        for (const FakeB2Server::Request &request : all) {
            if (request.path.contains(suffix))
                matching << request;
        }
        return matching;
    }

    QVB2Client::UploadResult upload(const QString &path, const QString &name, const QString &domain = {})
    {
        return m_client->uploadFile(path, name, {}, domain);
    }

    std::shared_ptr<QVB2Client> m_client;
    qsizetype m_before = 0;
};

TEST_F(B2ClientTest, AFileOfThePartSizeGoesInOneRequestAndOneByteMoreInParts)
{
    SKIP_WITHOUT_PEERS();
    struct Case
    {
        qint64 size;
        qsizetype singleUploads;
        QList<qint64> parts;
    };
    // A file of exactly partSize goes in one b2_upload_file. One byte more splits into a part of
    // partSize and a part of 1 byte, with no single upload.
    for (const Case &c : {Case{partSize, 1, {}}, Case{partSize + 1, 0, {partSize, 1}}}) {
        SCOPED_TRACE(c.size);
        // Moved per case so that the second case does not count the first case's requests.
        m_before = b2().requests().size();
        const QByteArray content = Crypto::randomBytes(static_cast<int>(c.size));
        const QString name = QStringLiteral("size-%1.bin").arg(c.size);
        QList<qint64> reported;
        const QVB2Client::UploadResult result = m_client->uploadFile(
            writeFile(name, content), name, [&reported](qint64 sent, qint64) { reported << sent; }, {});

        ASSERT_FALSE(result.failed()) << result.message.toStdString();
        // A parted file is checked through its parts' SHA-1s, and b2().file is expected to be
        // empty for it.
        EXPECT_EQ(b2().file(name), c.parts.isEmpty() ? content : QByteArray());
        EXPECT_EQ(sent("b2_upload_file").size(), c.singleUploads);
        const QList<FakeB2Server::Request> parts = sent("b2_upload_part");
        ASSERT_EQ(parts.size(), c.parts.size());
        QJsonArray expectedSha1s;
        qint64 offset = 0;
        for (qsizetype i = 0; i < parts.size(); ++i) {
            EXPECT_EQ(parts[i].bodyLength, c.parts[i]);
            // Part numbers start at 1.
            EXPECT_EQ(parts[i].headers.value("x-bz-part-number"), QByteArray::number(i + 1));
            // Hashes the slice that each part should carry. The offset advances by the part
            // length, so with partSize+1 bytes the second hash covers the single last byte.
            expectedSha1s.append(
                QString::fromLatin1(Crypto::digest(Crypto::Algorithm::Sha1, content.mid(offset, c.parts[i])).toHex()));
            offset += c.parts[i];
        }
        if (!c.parts.isEmpty()) {
            const QJsonObject finish = QJsonDocument::fromJson(sent("b2_finish_large_file").value(0).body).object();
            EXPECT_EQ(finish.value(QStringLiteral("partSha1Array")).toArray(), expectedSha1s);
        }
        // Progress must never go backwards, and its last report must equal the file size.
        EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
        ASSERT_FALSE(reported.isEmpty());
        EXPECT_EQ(reported.last(), c.size);
    }
}

TEST_F(B2ClientTest, TheUploadTicketIsCachedForLessThanTwentyHours)
{
    SKIP_WITHOUT_PEERS();
    struct Case
    {
        qint64 ageSeconds;
        qsizetype ticketRequests;
    };
    // The cached ticket is reused at ages 0 and 71999 seconds. At 72000 seconds, exactly twenty
    // hours, a second b2_get_upload_url is made.
    for (const Case &c : {Case{0, 1}, Case{71999, 1}, Case{72000, 2}}) {
        SCOPED_TRACE(c.ageSeconds);
        forgetTickets();
        m_before = b2().requests().size();
        const QDateTime start = QDateTime::currentDateTimeUtc();
        // The clock is fixed at start for the first upload and moved forward only for the second
        // client, so the ticket's age is exactly c.ageSeconds.
        Clock::setNowForTesting([start] { return start; });
        ASSERT_FALSE(upload(writeFile(QStringLiteral("a.txt"), "a"), QStringLiteral("a.txt")).failed());
        Clock::setNowForTesting([start, c] { return start.addSecs(c.ageSeconds); });
        // Another client of the same account and bucket shares the ticket.
        const auto other = QVB2Client::clientWith(account());
        ASSERT_FALSE(
            other->uploadFile(writeFile(QStringLiteral("b.txt"), "b"), QStringLiteral("b.txt"), {}, {}).failed());
        EXPECT_EQ(sent("b2_get_upload_url").size(), c.ticketRequests);
    }
}

TEST_F(B2ClientTest, ARejectedTicketIsReplacedOnceThenReported)
{
    SKIP_WITHOUT_PEERS();
    ASSERT_FALSE(upload(writeFile(QStringLiteral("first.txt"), "1"), QStringLiteral("first.txt")).failed());
    // Expiring the upload tokens makes the next upload's first attempt fail. The client fetches
    // one new URL and succeeds, which accounts for the two b2_get_upload_url requests.
    b2().expireUploadTokens();
    const QVB2Client::UploadResult renewed =
        upload(writeFile(QStringLiteral("second.txt"), "2"), QStringLiteral("second.txt"));
    EXPECT_FALSE(renewed.failed()) << renewed.message.toStdString();
    EXPECT_EQ(b2().file(QStringLiteral("second.txt")), "2");
    EXPECT_EQ(sent("b2_get_upload_url").size(), 2);

    const auto again = QVB2Client::clientWith(account());
    // Two rejections in a row: the first is answered by a new ticket, and the second is reported.
    // The file is not stored, and no error value is set.
    for (int i = 0; i < 2; ++i)
        b2().failNext("b2_upload_file", 401, R"({"code":"bad_auth_token","status":401})");
    const QVB2Client::UploadResult refused =
        again->uploadFile(writeFile(QStringLiteral("third.txt"), "3"), QStringLiteral("third.txt"), {}, {});
    EXPECT_EQ(refused.message,
              QStringLiteral("Ferrywing was unable to upload the file. Check the log files for more information. \n\n"
                             "The authorization code has expired. This should never happen, please contact support "
                             "and include log files."));
    EXPECT_FALSE(refused.error.has_value());
    EXPECT_FALSE(b2().hasFile(QStringLiteral("third.txt")));
}

TEST_F(B2ClientTest, ATicketFailureNamesItsCause)
{
    SKIP_WITHOUT_PEERS();
    const QString base = QStringLiteral("Ferrywing was unable to request an upload token from Backblaze B2.");
    const struct
    {
        int status;
        QByteArray body;
        QString suffix;
    } cases[] = {
        {400, R"({"code":"bad_request"})",
         QStringLiteral("\nThe given bucket does not exist at Backblaze B2. Please make sure both Bucket ID and Bucket "
                        "Name are correct.")},
        {401, R"({"code":"unauthorized"})",
         QStringLiteral("\nBackblaze B2 reported that the authorization token is invalid. Please make sure your "
                        "Account ID and Application ID are correct.")},
        {503, R"({"code":"service_unavailable"})",
         QStringLiteral("\nBackblaze B2 is currently not available. Please try again later.")},
        {500, R"({"code":"internal_error"})", QString()},
        // A reply that lacks the fields it needs.
        {200, R"({"bucketId":"bucket0001"})", QString()},
        {200, "not json", QString()},
    };
    // Statuses 400, 401 and 503 add a cause to the base message, while 500 and the unusable 200
    // replies give only the base message. The error code is the HTTP status in every case,
    // including 200.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        b2().failNext("b2_get_upload_url", c.status, c.body);
        const QVB2Client::UploadResult result =
            upload(writeFile(QStringLiteral("t.txt"), "t"), QStringLiteral("t.txt"));
        EXPECT_EQ(result.message, base + c.suffix);
        ASSERT_TRUE(result.error.has_value());
        EXPECT_EQ(result.error->code, c.status);
    }
}

TEST_F(B2ClientTest, ThePublicLinkEncodesTheNameUnderTheDownloadHostOrTheAlias)
{
    SKIP_WITHOUT_PEERS();
    const QString path = writeFile(QStringLiteral("x.png"), "png");
    const struct
    {
        QString domain;
        QString link;
    } cases[] = {
        {{}, QStringLiteral("https://f000.backblazeb2.com/file/ferrywing-bucket/folder%2FPr%C3%A4sentation+1.png")},
        {QStringLiteral("cdn.example"),
         QStringLiteral("https://cdn.example/file/ferrywing-bucket/folder%2FPr%C3%A4sentation+1.png")},
    };
    for (const auto &c : cases) {
        const QVB2Client::UploadResult result = upload(path, QStringLiteral("folder/Präsentation 1.png"), c.domain);
        ASSERT_FALSE(result.failed()) << result.message.toStdString();
        EXPECT_EQ(result.url, c.link);
        EXPECT_EQ(result.directUrl, c.link);
        EXPECT_EQ(result.fileName, QStringLiteral("folder/Präsentation 1.png"));
    }
    EXPECT_EQ(b2().file(QStringLiteral("folder/Präsentation 1.png")), "png");
}

TEST_F(B2ClientTest, DeleteReportsTheServicesMessage)
{
    SKIP_WITHOUT_PEERS();
    const QVB2Client::UploadResult uploaded = upload(writeFile(QStringLiteral("d.txt"), "d"), QStringLiteral("d.txt"));
    ASSERT_FALSE(uploaded.failed());
    b2().failNext("b2_delete_file_version", 400, R"({"message":"nope"})");
    const QVB2Client::DeleteResult refused = m_client->deleteFile(uploaded.fileId, uploaded.fileName);
    ASSERT_TRUE(refused.error.has_value());
    EXPECT_EQ(refused.error->domain, QString());
    // A refused delete gives an empty error domain and code -1, not the HTTP status. The service's
    // own message follows a blank line.
    EXPECT_EQ(refused.error->code, -1);
    EXPECT_EQ(refused.message, QStringLiteral("Ferrywing was unable to delete the file from Backblaze B2. Check the "
                                              "log files for more information.\n\nnope"));
    EXPECT_TRUE(b2().hasFile(QStringLiteral("d.txt")));

    // The retry after the refusal succeeds on the same file id and name.
    const QVB2Client::DeleteResult deleted = m_client->deleteFile(uploaded.fileId, uploaded.fileName);
    EXPECT_FALSE(deleted.error.has_value()) << deleted.message.toStdString();
    EXPECT_FALSE(b2().hasFile(QStringLiteral("d.txt")));
}

TEST_F(B2ClientTest, AuthorizationWithoutTokenOrWithAWrongKeyGivesNoClient)
{
    SKIP_WITHOUT_PEERS();
    // A wrong key gives no client, and so does an authorization reply without a token. The flag is
    // reset afterwards so that later authorizations succeed.
    EXPECT_FALSE(QVB2Client::clientWith(account(QStringLiteral("wrong"))));
    b2().setAuthorizeWithoutToken(true);
    EXPECT_FALSE(QVB2Client::clientWith(account()));
    b2().setAuthorizeWithoutToken(false);
    // An expired account token is replaced by the next operation's own authorization.
    b2().expireAccountTokens();
    const auto renewed = QVB2Client::clientWith(account());
    ASSERT_TRUE(renewed);
    EXPECT_FALSE(
        renewed->uploadFile(writeFile(QStringLiteral("r.txt"), "r"), QStringLiteral("r.txt"), {}, {}).failed());
}

TEST_F(B2ClientTest, ATimedOutPartIsSentAgainAfterTheWaitOrCancelled)
{
    SKIP_WITHOUT_PEERS();
    const struct
    {
        int button;
        bool stored;
        QString message;
    } cases[] = {{1, true, {}}, {0, false, QStringLiteral("The upload has been cancelled by user's request.")}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.button);
        m_before = b2().requests().size();
        const QString name = QStringLiteral("stalled-%1.bin").arg(c.button);
        // Two parts, so a stalled first part leaves a part still to send after the retry.
        const QByteArray content(partSize * 2, 's');
        QList<AlertRequest> asked;
        Alert::setPresenter([&asked, &c](const AlertRequest &request) {
            asked << request;
            return c.button;
        });
        QList<int> waited;
        // Records the wait instead of sleeping, so the test sees the 30 seconds without spending
        // them.
        m_client->setWait([&waited](int seconds) { waited << seconds; });
        b2().stallNextPart();
        // On a worker, as in the program: the question is answered on the main thread while the worker waits.
        const QString path = writeFile(name, content);
        std::future<QVB2Client::UploadResult> upload =
            std::async(std::launch::async, [this, path, name] { return m_client->uploadFile(path, name, {}, {}); });
        // The upload runs on std::async. The main thread keeps processing events in qWaitFor, for
        // up to 60 seconds, until the future is ready.
        ASSERT_TRUE(QTest::qWaitFor(
            [&upload] { return upload.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60000));
        const QVB2Client::UploadResult result = upload.get();

        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked.first().message,
                  QStringLiteral("The upload of %1 (part 1) to Backblaze B2 timed out.").arg(name));
        EXPECT_EQ(asked.first().buttons,
                  QStringList({QStringLiteral("Cancel upload"), QStringLiteral("Wait 30s, then retry")}));
        EXPECT_EQ(waited, QList<int>{30});
        EXPECT_EQ(result.message, c.message);
        EXPECT_EQ(b2().hasFile(name), c.stored);
        // Only the retried upload reaches b2_finish_large_file; a cancelled one never finishes the
        // large file.
        EXPECT_EQ(sent("b2_finish_large_file").size(), c.stored ? 1 : 0);
    }
}

TEST_F(B2ClientTest, AFileThatGrowsDuringTheUploadIsRefused)
{
    SKIP_WITHOUT_PEERS();
    const QString path = writeFile(QStringLiteral("growing.bin"), QByteArray(partSize * 3, 'g'));
    bool grown = false;
    // On the first progress report the callback appends one more part's worth of bytes, and only
    // once, thanks to grown.
    const QVB2Client::UploadResult result = m_client->uploadFile(path, QStringLiteral("growing.bin"),
                                                                 [&grown, path](qint64, qint64) {
                                                                     if (grown)
                                                                         return;
                                                                     grown = true;
                                                                     QFile file(path);
                                                                     file.open(QIODevice::Append);
                                                                     file.write(QByteArray(partSize, 'x'));
                                                                 },
                                                                 {});
    EXPECT_TRUE(result.failed());
    EXPECT_FALSE(b2().hasFile(QStringLiteral("growing.bin")));
    // The size change is caught before the large file is finished, so the server keeps nothing.
    EXPECT_TRUE(sent("b2_finish_large_file").isEmpty());
}

TEST_F(B2ClientTest, ALargeFileGoesUpInPartsOfTheRecommendedSize)
{
    SKIP_WITHOUT_PEERS();
    constexpr qint64 largePart = 1000 * 1000;
    // 10,000,017 bytes in parts of 1,000,000 gives ten full parts and a last part of 17 bytes,
    // eleven in total.
    constexpr qint64 size = 10 * largePart + 17;
    FakeB2Server large(TestEnvironment::peer("FW_TEST_TLS_CERT"), TestEnvironment::peer("FW_TEST_TLS_KEY"), largePart);
    // Redirects the client's hosts to this server, which uses the 1,000,000-byte recommended part
    // size instead of the fixture's server.
    HttpClient::setConnectToForTesting(large.connectToMappings());
    const QString path = m_items.filePath(QStringLiteral("large.bin"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const QByteArray chunk = Crypto::randomBytes(largePart);
        // Writes whole chunks, and the last write is cut to the 17 bytes that remain.
        for (qint64 written = 0; written < size; written += chunk.size())
            file.write(chunk.left(qMin<qint64>(chunk.size(), size - written)));
    }
    const auto client = QVB2Client::clientWith(account());
    ASSERT_TRUE(client);
    // On a worker, as in the program: a part that stalls on a loaded machine asks, and is sent again.
    int retried = 0;
    // Every timeout question is answered with retry and counted, and the wait is a no-op. Each
    // retried part therefore adds one b2_upload_part request to the eleven.
    Alert::setPresenter([&retried](const AlertRequest &) {
        ++retried;
        return 1;
    });
    client->setWait([](int) {});
    std::future<QVB2Client::UploadResult> upload = std::async(
        std::launch::async, [&client, path] { return client->uploadFile(path, QStringLiteral("large.bin"), {}, {}); });
    // Allows up to 500 seconds for about ten megabytes, because parts may stall on a loaded
    // machine.
    ASSERT_TRUE(QTest::qWaitFor(
        [&upload] { return upload.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 500000));
    const QVB2Client::UploadResult result = upload.get();

    ASSERT_FALSE(result.failed()) << result.message.toStdString();
    EXPECT_TRUE(large.hasFile(QStringLiteral("large.bin")));
    const QList<FakeB2Server::Request> parts = large.requestsTo("b2_upload_part");
    ASSERT_EQ(parts.size(), 11 + retried);
    EXPECT_EQ(parts.last().bodyLength, 17);
}

}
