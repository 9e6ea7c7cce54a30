/*
 * Runs real uploads through the engine against s3rver and checks what they leave behind. Those
 * checks cover the uploadEnd record, the pasteboard, the progress reports, the stored object with
 * its headers, and the public link. Further cases cover copying the link before the transfer ends,
 * refusals that must end in one alert, and aborts both mid-transfer and while a FakeHttpServer
 * never reads the body. A 301 PermanentRedirect reply must post exactly one region hint carrying
 * the upload's own connection key. Loop-style tests call SetUp and TearDown for each case so every
 * case starts anew.
 */
#include "connectors/s3/S3Fields.h"
#include "core/CoreSettings.h"
#include "tests/connectors/s3/S3TransportFixture.h"

#include "core/CoreStrings.h"
#include "core/SecureDefaults.h"
#include "platform/desktop/Pasteboard.h"
#include "platform/plist/UserDefaults.h"
#include "tests/support/FakeHttpServer.h"
#include "upload/engine/UploadEngine.h"
#include "upload/UploadSettings.h"
#include "upload/UploadStrings.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>

namespace {

// Returns an empty array when the file cannot be opened.
QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}

class S3UploadTest : public S3TransportFixture
{
protected:
    // Percentages in the order they were posted during the test.
    QList<int> percentages() const
    {
        QList<int> list;
        for (const PostedNotification &notification : posted(UploadStrings::setUploadPercentage))
            list << notification.userInfo.value(UploadStrings::percentage).toInt();
        return list;
    }
};

TEST_F(S3UploadTest, UploadsTheFileAndCopiesItsLink)
{
    SKIP_WITHOUT_S3RVER();
    struct Case
    {
        const char *what;
        QVariantMap connection;
        QString key;
        QString link;
        // False where the link's host has no connect-to mapping, so fetching the link would not
        // reach s3rver.
        bool linkReachesServer = true;
    };
    // Inserts a space after the first two characters, for example "ab cdef" for "abcdef"; the
    // expected link and key still use bucket(), so the upload must reach the real bucket.
    const QString spacedBucket = bucket().left(2) + QLatin1Char(' ') + bucket().mid(2);
    const QString server = QStringLiteral("http://") + loopback();
    // Covers virtual-host and path-style Amazon links, a regional host with a folder, the custom
    // server with signature version 4 and version 2, a trailing slash in the bucket field, and an
    // alias host that only changes the link.
    const Case cases[] = {
        {"s3, virtual host", amazonConnection(), "shot.png",
         QStringLiteral("http://%1.s3.amazonaws.com/shot.png").arg(bucket())},
        {"s3, virtual host in a region, folder in the bucket field",
         amazonConnection({{"s3_region", regionalHost}, {"s3_bucket", spacedBucket + QStringLiteral("/shots")}}),
         "shots/shot.png", QStringLiteral("http://%1.s3-eu-west-1.amazonaws.com/shots/shot.png").arg(bucket())},
        {"s3, path style", amazonConnection({{"s3_pathStyle", true}}), "shot.png",
         QStringLiteral("http://s3.amazonaws.com/%1/shot.png").arg(bucket())},
        {"customs3, path style, version 4", customConnection(), "shot.png",
         QStringLiteral("%1/%2/shot.png").arg(server, bucket())},
        {"customs3, version 2 without path style", customConnection({{"s3_v2", true}, {"s3_pathStyle", false}}),
         "shot.png", QStringLiteral("%1/%2/shot.png").arg(server, bucket())},
        {"customs3, version 2, reduced redundancy, trailing slash",
         customConnection({{"s3_v2", true}, {"s3_reducedRedundancy", true}, {"s3_bucket", bucket() + "/"}}),
         "shot.png", QStringLiteral("%1/%2/shot.png").arg(server, bucket())},
        {"customs3, alias", customConnection({{"s3_alias", "cdn.example.net"}, {"s3_bucket", bucket() + "/up"}}),
         "up/shot.png", "http://cdn.example.net/up/shot.png", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        useConnection(c.connection);
        const QString item = writeImage(QStringLiteral("shot.png"), {640, 480});
        waitUntilDone(upload(item, QString::fromLatin1(s3Key)));

        EXPECT_TRUE(alerts().isEmpty()) << alerts().value(0).informativeText.toStdString();
        const QVariantMap record = uploadRecord();
        EXPECT_EQ(record.value(UploadStrings::url).toString(), c.link);
        EXPECT_EQ(record.value(UploadStrings::directUrl).toString(), c.link);
        EXPECT_EQ(record.value(UploadStrings::uploadedTo).toString(), QStringLiteral("shot.png"));
        // The record's type must match the connection's upload method, "s3" or "customs3".
        EXPECT_EQ(record.value(UploadStrings::uploadType), c.connection.value(CoreStrings::uploadMethod));
        EXPECT_FALSE(record.contains(QStringLiteral("landingPageFolder")));
        EXPECT_EQ(Pasteboard::string(), c.link);
        // value returns 0 for index -1, so a test that posted no progress fails here too.
        EXPECT_EQ(percentages().value(percentages().size() - 1), 100);
        // The uploading flag must be cleared once the upload ends.
        EXPECT_FALSE(UserDefaults::standard().boolValue(CoreSettings::isUploading.key));

        const HttpResponse stored = fetchObject(c.key);
        EXPECT_EQ(stored.statusCode, 200) << stored.body.toStdString();
        EXPECT_TRUE(stored.body == contentsOf(item));
        // The content type comes from the file's kind; here, PNG.
        EXPECT_EQ(stored.headers.value("Content-Type"), QStringLiteral("image/png; charset=utf-8"));
        // Every stored object is expected to carry a one-year max-age.
        EXPECT_EQ(stored.headers.value("Cache-Control"), QStringLiteral("max-age=31536000"));
        if (c.linkReachesServer) {
            const HttpResponse linked = fetchLink(c.link);
            EXPECT_EQ(linked.statusCode, 200);
            EXPECT_TRUE(linked.body == stored.body);
        }
        TearDown();
    }
}

TEST_F(S3UploadTest, CopiesTheLinkBeforeTheTransfer)
{
    SKIP_WITHOUT_S3RVER();
    // With copyBeforeComplete on, the link goes to the pasteboard and a notification is delivered
    // while the transfer still runs.
    SecureDefaults::shared().setValue(UploadSettings::copyBeforeComplete, true);
    waitUntilDone(upload(writeFile(QStringLiteral("notes.txt"), "plain"), QString::fromLatin1(s3Key)));
    EXPECT_TRUE(delivered().contains(DeliveredNotification{QStringLiteral("URL copied to clipboard"),
                                                           QStringLiteral("The upload is still running...")}));
    EXPECT_EQ(Pasteboard::string(), QStringLiteral("http://%1.s3.amazonaws.com/notes.txt").arg(bucket()));
    // A text file gets a text content type.
    EXPECT_EQ(fetchObject(QStringLiteral("notes.txt")).headers.value("Content-Type"),
              QStringLiteral("text/plain; charset=utf-8"));
}

TEST_F(S3UploadTest, RefusalsEndInOneAlertNamingTheServer)
{
    SKIP_WITHOUT_S3RVER();
    // %1 is the server's display name: "Amazon S3" for s3, the server address for customs3.
    const QString authenticate = QStringLiteral(
        "Ferrywing was unable to authenticate with %1. Most probably, your Access or Secret key is invalid. Please "
        "double-check your credentials.");
    struct Case
    {
        const char *what;
        QVariantMap connection;
        QString secret;
        QString title;
        QString message;  // the start of it
    };
    const QString amazon = QStringLiteral("Amazon S3");
    // Wrong secrets under v4 and v2, a missing bucket, and port 1 where nothing listens; for that
    // last case only the start of the message is compared, since the error text that follows can
    // vary.
    const Case cases[] = {
        {"wrong secret, s3", amazonConnection(), "wrong", "Unable to upload file to Amazon S3.",
         authenticate.arg(amazon)},
        {"wrong secret, customs3 version 4", customConnection(), "wrong",
         QStringLiteral("Unable to upload file to %1.").arg(loopback()), authenticate.arg(loopback())},
        {"wrong secret, customs3 version 2", customConnection({{"s3_v2", true}}), "wrong",
         QStringLiteral("Unable to upload file to %1.").arg(loopback()), authenticate.arg(loopback())},
        {"no such bucket", customConnection({{"s3_bucket", "no-such-bucket"}}), correctSecret(),
         QStringLiteral("Unable to upload file to %1.").arg(loopback()),
         QStringLiteral("Ferrywing was unable to find the given %1 bucket. Please make sure you created a bucket with "
                        "that exact name first.")
             .arg(loopback())},
        {"nothing listening", customConnection({{"customs3_server", "127.0.0.1:1"}}), correctSecret(),
         "Unable to upload file to 127.0.0.1:1.",
         "Ferrywing was not able to connect to 127.0.0.1:1. Last error message received: "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        useConnection(c.connection, c.secret);
        const std::shared_ptr<UploadEngine> engine =
            upload(writeFile(QStringLiteral("refused.txt"), "x"), QString::fromLatin1(s3Key));
        waitUntilDone(engine);
        // Exactly one alert, whatever the failure.
        ASSERT_EQ(alerts().size(), 1);
        EXPECT_EQ(alerts().first().message, c.title);
        EXPECT_TRUE(alerts().first().informativeText.startsWith(c.message))
            << alerts().first().informativeText.toStdString();
        EXPECT_TRUE(posted(CoreStrings::uploadEnd).isEmpty());
        // The test expects abortUpload to report true once a refusal has ended the upload.
        EXPECT_TRUE(engine->abortUpload());
        EXPECT_FALSE(UserDefaults::standard().boolValue(CoreSettings::isUploading.key));
        const QList<PostedNotification> icons = posted(CoreStrings::setStatusMenubarIcon);
        ASSERT_FALSE(icons.isEmpty());
        // A refusal leaves the menu bar icon in its error state.
        EXPECT_EQ(icons.last().userInfo.value(UploadStrings::iconName), UploadStrings::menuError);
        TearDown();
    }
}

TEST_F(S3UploadTest, AnAbortDuringTheTransferStopsItQuietly)
{
    SKIP_WITHOUT_S3RVER();
    // 128 << 20 is 134217728 bytes, large enough that the abort lands mid-transfer.
    const QString item = writeFile(QStringLiteral("large.bin"), QByteArray(128 << 20, 'x'));
    const std::shared_ptr<UploadEngine> engine = upload(item, QString::fromLatin1(s3Key));
    // Waiting for the first progress report puts the abort inside the transfer.
    ASSERT_TRUE(waitFor([this] { return !posted(UploadStrings::setUploadPercentage).isEmpty(); }));
    engine->abort();
    waitUntilDone(engine);

    EXPECT_TRUE(alerts().isEmpty());
    EXPECT_TRUE(posted(CoreStrings::uploadEnd).isEmpty());
    EXPECT_LT(percentages().last(), 100);
    // s3rver keeps whatever arrived of a body cut off (S3 keeps nothing), so the check is that the whole file did not.
    const HttpResponse stored = fetchObject(QStringLiteral("large.bin"));
    // A non-200 counts as zero bytes, so either way the stored size must fall short of the whole
    // file.
    EXPECT_LT(stored.statusCode == 200 ? stored.body.size() : 0, 128 << 20);
    const QList<PostedNotification> icons = posted(CoreStrings::setStatusMenubarIcon);
    ASSERT_FALSE(icons.isEmpty());
    EXPECT_EQ(icons.last().userInfo.value(UploadStrings::iconName), UploadStrings::menuError);
}

// While the server takes nothing, no progress comes in to notice the abort; it must still end the request at once.
TEST_F(S3UploadTest, AnAbortWhileTheServerStallsEndsTheTransferAtOnce)
{
    // The connection signs with the peer's credentials.
    SKIP_WITHOUT_S3RVER();
    // The server accepts the connection but never reads the body, so the sends stall once the
    // buffers fill.
    FakeHttpServer server(FakeHttpServer::Body::NeverRead);
    useConnection(customConnection({{S3Fields::server, QString::fromLatin1(server.origin())}}));
    const QString item = writeFile(QStringLiteral("large.bin"), QByteArray(64 << 20, 'x'));
    std::shared_ptr<UploadEngine> engine = upload(item, QString::fromLatin1(s3Key));
    ASSERT_TRUE(waitFor([this] { return !posted(UploadStrings::setUploadPercentage).isEmpty(); }));
    // Stalled once the socket buffers are full and the progress reports stop.
    for (qsizetype reports = -1; reports != posted(UploadStrings::setUploadPercentage).size();) {
        reports = posted(UploadStrings::setUploadPercentage).size();
        QTest::qWait(1000);
    }
    ASSERT_LT(percentages().last(), 100);

    QElapsedTimer sinceAbort;
    sinceAbort.start();
    engine->abort();
    // A use count of 1 means only the test still holds the engine; the wait allows 60 s, but the
    // check below requires under 15 s.
    const bool ended = QTest::qWaitFor([&engine] { return engine.use_count() == 1; }, 60000);
    // Lets queued main-thread work run before alerts and notifications are checked.
    flushMainThread();

    // An abort here must end the upload with no alert and no uploadEnd, and leave the error icon.
    EXPECT_TRUE(ended);
    EXPECT_LT(sinceAbort.elapsed(), 15000);
    EXPECT_TRUE(alerts().isEmpty());
    EXPECT_TRUE(posted(CoreStrings::uploadEnd).isEmpty());
    const QList<PostedNotification> icons = posted(CoreStrings::setStatusMenubarIcon);
    ASSERT_FALSE(icons.isEmpty());
    EXPECT_EQ(icons.last().userInfo.value(UploadStrings::iconName), UploadStrings::menuError);
}

// The hint may come while another connection is selected in the preferences; it names the one it is for.
TEST_F(S3UploadTest, ARegionHintNamesTheUploadsConnection)
{
    // The connection signs with the peer's credentials.
    SKIP_WITHOUT_S3RVER();
    FakeHttpServer server;
    // The reply's Endpoint is "photos." followed by the regional host; the hint is expected to
    // carry the host without that bucket label.
    server.setReply({301, "Moved Permanently",
                     "<Error><Code>PermanentRedirect</Code><Endpoint>photos.s3-eu-west-1.amazonaws.com</Endpoint></Error>"});
    useConnection(customConnection(
        {{S3Fields::server, QString::fromLatin1(server.origin())}, {S3Fields::bucket, QStringLiteral("photos")}}));
    waitUntilDone(upload(writeFile(QStringLiteral("moved.txt"), "x"), QString::fromLatin1(s3Key)));

    const QList<PostedNotification> hints = posted(QStringLiteral("updateS3RegionForCurrentConnection"));
    // One hint, carrying the upload's connection key alongside the region.
    ASSERT_EQ(hints.size(), 1);
    EXPECT_EQ(hints.first().userInfo,
              (QVariantMap{{QStringLiteral("region"), QStringLiteral("s3-eu-west-1.amazonaws.com")},
                           {QStringLiteral("connection"), QString::fromLatin1(s3Key)}}));
}
