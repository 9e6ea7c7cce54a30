/*
 * Drives the registered S3 transport with an UploadJob that asks for a landing page, building the
 * UploadValues by hand instead of through the engine's own staging. The tests check the uploadEnd
 * record, the pasteboard, the HTML the page link serves (filled from pageTemplate), and the file
 * stored under the page. The two objects are then deleted one at a time through
 * TestAndDeleteFrame, page first. A failed page put must raise one alert, post no uploadEnd, leave
 * the file unstored and still remove the staging folder.
 */
#include "tests/connectors/s3/S3TransportFixture.h"

#include "connectors/s3/QVS3Transport.h"
#include "core/CoreStrings.h"
#include "platform/base/Dispatch.h"
#include "platform/desktop/Pasteboard.h"
#include "upload/contract/ConnectorRegistry.h"
#include "upload/contract/TestAndDeleteFrame.h"
#include "upload/engine/UploadEngine.h"
#include "upload/engine/UploadJob.h"
#include "upload/engine/UploadStaging.h"
#include "upload/UploadStrings.h"

#include <QFile>

namespace {

// The expected body in the first test shows how each placeholder is filled: the file name, the
// file's path on the link's host, an image preview block, the page link, and the direct file link.
const QString pageTemplate =
    QStringLiteral("<p>__FILENAME__</p><p>__PATH__</p>__PREVIEW__<a href=\"__LANDINGPAGEURL__\">__PREVIEWURL__</a>");

}

// The transport alone, handed a job that asks for a landing page.
class S3LandingPageTest : public S3TransportFixture
{
protected:
    // Fills what the transport reads for one item; remoteName is completeBaseName, so "photo.png"
    // gives "photo", which becomes the page's key under the folder.
    UploadValues landingValues(const QVariantMap &connection, const QString &item) const
    {
        UploadValues values;
        values.connection = connection;
        values.connectionKey = QString::fromLatin1(s3Key);
        values.connectionType = connection.value(CoreStrings::uploadMethod).toString();
        values.uploadFile = item;
        values.itemPath = item;
        values.originalFilename = QFileInfo(item).fileName();
        // isImage and "public.png" are what make __PREVIEW__ an img block in the expected page.
        values.remoteName = QFileInfo(item).completeBaseName();
        values.extension = QFileInfo(item).suffix();
        values.typeIdentifier = QStringLiteral("public.png");
        values.isImage = true;
        values.landingPage = true;
        values.landingTemplate = pageTemplate;
        return values;
    }

    // The engine waited on is the one the job was built with.
    void send(const UploadValues &values)
    {
        std::shared_ptr<UploadEngine> engine = UploadEngine::create();
        auto job = std::make_shared<UploadJob>(engine, values);
        // Resolves to the QVS3Transport that SetUpTestSuite registered for both S3 types.
        std::shared_ptr<QVTransport> transport = ConnectorRegistry::shared().transportFor(values.connectionType);
        // The upload runs on a low-priority global queue, and the test then drops its own job
        // reference, so the only job reference left is the one in the dispatched closure.
        Dispatch::global(Dispatch::Priority::Low, [transport, job]() mutable { transport->upload(job); });
        job.reset();
        waitUntilDone(engine);
    }

    void deleteObject(const QString &target)
    {
        // Deletes one key the way the history does, on the s3Key connection.
        waitUntilDone(TestAndDeleteFrame::deleteUpload({target}, QString::fromLatin1(s3Key)));
    }
};

TEST_F(S3LandingPageTest, PutsThePageThenTheFileUnderIt)
{
    SKIP_WITHOUT_S3RVER();
    struct Case
    {
        const char *what;
        QVariantMap connection;
        QString link;
        QString pageKey;
        QString path;  // where the page finds the file on the link's host
    };
    const QString server = QStringLiteral("http://") + loopback();
    // Virtual-host addressing puts the bucket in the host and the folder "shots" in front of the
    // page key; path style on the custom server puts the bucket in the path and the page key is
    // just "photo".
    const Case cases[] = {
        {"virtual host, folder", amazonConnection({{"s3_bucket", bucket() + "/shots"}}),
         QStringLiteral("http://%1.s3.amazonaws.com/shots/photo").arg(bucket()), "shots/photo",
         "/shots/photo/photo.png"},
        {"path style", customConnection(), QStringLiteral("%1/%2/photo").arg(server, bucket()), "photo",
         QStringLiteral("/%1/photo/photo.png").arg(bucket())},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        useConnection(c.connection);
        const QString item = writeImage(QStringLiteral("photo.png"), {320, 200});
        send(landingValues(c.connection, item));

        EXPECT_TRUE(alerts().isEmpty()) << alerts().value(0).informativeText.toStdString();
        const QString direct = c.link + QStringLiteral("/photo.png");
        const QVariantMap record = uploadRecord();
        EXPECT_EQ(record.value(UploadStrings::url).toString(), c.link);
        EXPECT_EQ(record.value(UploadStrings::directUrl).toString(), direct);
        // The record stores the page's object key, not its URL.
        EXPECT_EQ(record.value(QStringLiteral("landingPageFolder")).toString(), c.pageKey);
        EXPECT_EQ(record.value(UploadStrings::uploadedTo).toString(), QStringLiteral("photo.png"));
        EXPECT_EQ(record.value(UploadStrings::localUrl).toString(), item);
        EXPECT_EQ(Pasteboard::string(), c.link);

        const HttpResponse page = fetchLink(c.link);
        EXPECT_EQ(page.statusCode, 200);
        EXPECT_EQ(page.headers.value("Content-Type"), QStringLiteral("text/html; charset=utf-8"));
        EXPECT_EQ(QString::fromUtf8(page.body),
                  QStringLiteral("<p>photo.png</p><p>%1</p><div class=\"imagePreview\"><img src=\"%1\" "
                                 "alt=\"Preview\" class=\"img-thumbnail\" /></div><a href=\"%2\">%3</a>")
                      .arg(c.path, c.link, direct));
        const HttpResponse file = fetchLink(direct);
        EXPECT_EQ(file.statusCode, 200);
        EXPECT_EQ(file.headers.value("Content-Type"), QStringLiteral("image/png; charset=utf-8"));
        // Staging folders go away asynchronously, hence waitFor; the user's own item must stay.
        EXPECT_TRUE(waitFor([] { return UploadStaging::existingFolders().isEmpty(); }));
        EXPECT_TRUE(QFile::exists(item));

        // The history deletes such an upload as two objects, the page first.
        for (const QString &key : {c.pageKey, c.pageKey + QStringLiteral("/photo.png")}) {
            deleteObject(key);
            // Each key must be gone before the next is deleted, and no alert may follow either
            // delete.
            EXPECT_EQ(fetchObject(key).statusCode, 404) << key.toStdString();
        }
        EXPECT_TRUE(alerts().isEmpty());
        TearDown();
    }
}

TEST_F(S3LandingPageTest, AFailedPageStopsBeforeTheFile)
{
    SKIP_WITHOUT_S3RVER();
    // A wrong secret makes the page put fail.
    useConnection(amazonConnection(), QStringLiteral("wrong"));
    send(landingValues(amazonConnection(), writeImage(QStringLiteral("photo.png"), {32, 32})));
    ASSERT_EQ(alerts().size(), 1);
    EXPECT_EQ(alerts().first().message, QStringLiteral("Unable to upload file to Amazon S3."));
    EXPECT_TRUE(posted(CoreStrings::uploadEnd).isEmpty());
    // "photo/photo.png" would be the file under the page; it must be absent because the page
    // failed first.
    EXPECT_EQ(fetchObject(QStringLiteral("photo/photo.png")).statusCode, 404);
    // The staging folder goes with the failed upload, as with a completed one.
    EXPECT_TRUE(waitFor([] { return UploadStaging::existingFolders().isEmpty(); }));
}
