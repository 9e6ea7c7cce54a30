// What each transport adds of its own: B2's record keys, Azure's block progress and content types, and that
// neither lets its secret reach the log, an alert or a link.
#include "connectors/azure/AzureFields.h"
#include "connectors/b2/B2Fields.h"
#include "connectors/b2/QVB2Transport.h"
#include "core/CoreStrings.h"
#include "platform/base/Dispatch.h"
#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "tests/connectors/ConnectorFixture.h"
#include "upload/contract/ConnectorRegistry.h"
#include "upload/engine/UploadEngine.h"
#include "upload/UploadEvents.h"
#include "upload/engine/UploadJob.h"
#include "upload/UploadStrings.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Adds upload helpers that wait for the result and return the last upload record, plus a reader of
// posted percentages.
class ConnectorTransportTest : public ConnectorFixture
{
protected:
    QVariantMap uploadAndWait(const QString &path, const QString &key)
    {
        // Runs a normal engine upload to the end and returns the last uploadEnd userInfo, which is
        // empty if the upload failed.
        waitUntilDone(upload(path, key));
        return uploadRecord();
    }

    QVariantMap uploadWithPageAndWait(const QString &type, const QString &key, const QString &path)
    {
        const std::shared_ptr<UploadJob> job = landingPageJob(type, key, path);
        const std::shared_ptr<QVTransport> transport = ConnectorRegistry::shared().transportFor(type);
        // Runs the transport on the low-priority global queue. The lambda captures both shared
        // pointers, so the job and the transport stay alive until it runs.
        Dispatch::global(Dispatch::Priority::Low, [job, transport] { transport->upload(job); });
        // The wait also stops on an alert, so a failing upload does not run until the timeout;
        // EXPECT lets the helper return even on a timeout.
        EXPECT_TRUE(waitFor([this] { return !uploadRecord().isEmpty() || !alerts().isEmpty(); }));
        flushMainThread();
        return uploadRecord();
    }

    // Returns the percentage of each notification of that name in posting order; a notification
    // without a percentage gives an invalid QVariant.
    QList<QVariant> postedValues(const QString &name) const
    {
        QList<QVariant> values;
        for (const PostedNotification &notification : posted(name))
            values << notification.userInfo.value(UploadStrings::percentage);
        return values;
    }
};

TEST_F(ConnectorTransportTest, B2RecordsTheFileIdsAndNamesTheDeleteNeeds)
{
    SKIP_WITHOUT_PEERS();
    // The fake's application key is stored as the secret of the B2 connection, which is the only
    // connection.
    useConnection(b2Connection(), FakeB2Server::applicationKey);
    const QVariantMap plain = uploadAndWait(writeFile(QStringLiteral("record.txt"), "r"), QString::fromLatin1(b2Key));
    ASSERT_FALSE(plain.isEmpty());
    EXPECT_EQ(plain.value(QVB2Transport::fileNameKey).toString(), QStringLiteral("record.txt"));
    EXPECT_FALSE(plain.value(QVB2Transport::fileIdKey).toString().isEmpty());
    EXPECT_FALSE(plain.contains(QVB2Transport::landingPageIdKey));
    EXPECT_EQ(plain.value(UploadStrings::url).toString(),
              QStringLiteral("https://f000.backblazeb2.com/file/ferrywing-bucket/record.txt"));
    // Cleared so that uploadRecord below returns the paged upload's end and not the plain one's.
    clearPosted();

    const QVariantMap paged =
        uploadWithPageAndWait(B2Fields::type, QString::fromLatin1(b2Key), writeFile(QStringLiteral("page.txt"), "p"));
    ASSERT_FALSE(paged.isEmpty());
    // With a landing page, the file goes under the folder "page", so url names the folder and
    // directUrl names the file with the slash encoded as %2F.
    EXPECT_EQ(paged.value(QVB2Transport::landingPageNameKey).toString(), QStringLiteral("page"));
    EXPECT_EQ(paged.value(QVB2Transport::fileNameKey).toString(), QStringLiteral("page/page.txt"));
    EXPECT_EQ(paged.value(UploadStrings::url).toString(),
              QStringLiteral("https://f000.backblazeb2.com/file/ferrywing-bucket/page"));
    EXPECT_EQ(paged.value(UploadStrings::directUrl).toString(),
              QStringLiteral("https://f000.backblazeb2.com/file/ferrywing-bucket/page%2Fpage.txt"));
    EXPECT_EQ(paged.value(UploadStrings::uploadedTo).toString(), QStringLiteral("page.txt"));
}

TEST_F(ConnectorTransportTest, AzureCountsBlocksAndStoresTheFilesContentType)
{
    SKIP_WITHOUT_PEERS();
    useConnection(azureConnection(), validSas());
    // The file is 3,500,000 bytes of 'p', so that the upload reports progress in several steps.
    const QVariantMap record =
        uploadAndWait(writeFile(QStringLiteral("photo.png"), QByteArray(3500000, 'p')), QString::fromLatin1(azureKey));

    ASSERT_FALSE(record.isEmpty());
    const QString link = record.value(UploadStrings::url).toString();
    EXPECT_EQ(link, QStringLiteral("https://%1/%2/photo.png").arg(azureHost(), azureContainer));
    EXPECT_EQ(record.value(UploadStrings::directUrl).toString(), link);
    // Four steps of 25 percent are expected on both notifications; the menu bar icon receives the
    // same values as text.
    EXPECT_EQ(postedValues(UploadStrings::setUploadPercentage), (QList<QVariant>{25, 50, 75, 100}));
    EXPECT_EQ(
        postedValues(CoreStrings::updateMenuBarIconWithPercentage),
        (QList<QVariant>{QStringLiteral("25"), QStringLiteral("50"), QStringLiteral("75"), QStringLiteral("100")}));
    // The blob is read back through Azurite to check its full length and the content type taken
    // from the ".png" extension.
    const HttpResponse blob = azureRequest("GET", link);
    EXPECT_EQ(blob.body.size(), 3500000);
    EXPECT_EQ(blob.headers.value(QStringLiteral("Content-Type")), QStringLiteral("image/png"));

    clearPosted();
    const QVariantMap paged = uploadWithPageAndWait(AzureFields::type, QString::fromLatin1(azureKey),
                                                    writeFile(QStringLiteral("paged.png"), "p"));
    ASSERT_FALSE(paged.isEmpty());
    // The page upload is recorded under the folder "paged", and the page at its url is served as
    // text/html.
    EXPECT_EQ(paged.value(QStringLiteral("landingPageFolder")).toString(), QStringLiteral("paged"));
    EXPECT_EQ(
        azureRequest("GET", paged.value(UploadStrings::url).toString()).headers.value(QStringLiteral("Content-Type")),
        QStringLiteral("text/html"));
}

TEST_F(ConnectorTransportTest, AzureFileThatShrinksMidwayEndsWithTheAlertAndNoBlob)
{
    SKIP_WITHOUT_PEERS();
    useConnection(azureConnection(), validSas());
    // The file holds 4 * 1024 * 1024 = 4,194,304 bytes.
    const QString path = writeFile(QStringLiteral("shrinking.bin"), QByteArray(4 * 1024 * 1024, 's'));
    std::shared_ptr<UploadEngine> engine = UploadEngine::create();
    // The staged copy is what goes up; it may be the item itself under another name.
    const NotificationCenter::Observer observer =
        UploadEvents::onSetUploadPercentage([weak = std::weak_ptr<UploadEngine>(engine), path](double) {
            if (const std::shared_ptr<UploadEngine> running = weak.lock()) {
                QFile::resize(running->stagingFolder().path + QStringLiteral("/shrinking.bin"), 1024);
                QFile::resize(path, 1024);
            }
        });
    engine->upload(path, QString::fromLatin1(azureKey));
    waitUntilDone(engine);

    // No record and exactly one alert are expected, and that alert ends with the "changed while it
    // was uploaded" text.
    EXPECT_TRUE(uploadRecord().isEmpty());
    ASSERT_EQ(alerts().size(), 1);
    EXPECT_EQ(alerts().first().message, QStringLiteral("Unable to upload file to Azure"));
    const QString text = alerts().first().informativeText;
    EXPECT_TRUE(text.endsWith(QStringLiteral("shrinking.bin changed while it was uploaded."))) << text.toStdString();
    // A 404 from HEAD shows that no blob was left under the name.
    EXPECT_EQ(azureRequest("HEAD", QStringLiteral("https://%1/%2/shrinking.bin").arg(azureHost(), azureContainer))
                  .statusCode,
              404);
}

TEST_F(ConnectorTransportTest, NoSecretReachesTheLogTheAlertsOrTheRecords)
{
    SKIP_WITHOUT_PEERS();
    QTemporaryDir logs;
    // The log goes to a temporary folder so that every file it writes can be read back below.
    Log::setUp(logs.path());
    const QString sas = validSas();
    // The signature alone, the text after "sig=", is searched for as well as the whole SAS.
    const QString signature = sas.section(QStringLiteral("sig="), 1);
    // The cases are B2 with the right bucket and with bucket "other", and Azure with the valid SAS
    // and with "AAAA" put before its signature. This way the alerts of uploads that go wrong are
    // searched too, not only the records.
    const struct
    {
        QVariantMap connection;
        QString secret;
    } uploads[] = {
        {b2Connection(), FakeB2Server::applicationKey},
        {b2Connection({{B2Fields::bucketId, QStringLiteral("other")}}), FakeB2Server::applicationKey},
        {azureConnection(), sas},
        {azureConnection(), QString(sas).replace(QStringLiteral("sig="), QStringLiteral("sig=AAAA"))},
    };
    QStringList shown;
    for (const auto &u : uploads) {
        useConnection(u.connection, u.secret);
        const QVariantMap record = uploadAndWait(writeFile(QStringLiteral("secret.txt"), "s"),
                                                 u.connection.value(CoreStrings::key).toString());
        // Every value of the record is added as text, including the links.
        for (const QVariant &value : record)
            shown << value.toString();
    }
    for (const AlertRequest &alert : alerts())
        shown << alert.message << alert.informativeText;
    // Errors are written through at once, with everything logged before them.
    FW_LOG_ERROR(QStringLiteral("end of the secrets test"));
    // Every file under the log folder is read, including those in subfolders.
    QDirIterator files(logs.path(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        file.open(QIODevice::ReadOnly);
        shown << QString::fromUtf8(file.readAll());
    }
    const QString everything = shown.join(QLatin1Char('\n'));
    // The marker proves the log was read; otherwise the absence checks below would pass on
    // nothing.
    ASSERT_TRUE(everything.contains(QStringLiteral("end of the secrets test")));
    // Searches for the application key, the token prefixes, the signature, and any "sig=" at all.
    for (const QString &secret : {FakeB2Server::applicationKey, QStringLiteral("account-token-"),
                                  QStringLiteral("upload-token-"), signature, QStringLiteral("sig=")})
        EXPECT_FALSE(everything.contains(secret)) << secret.toStdString();
}

}
