/*
 * Uploads a file through the S3 connector to the local test server, then deletes it through the
 * delete frame and checks the outcome. A successful delete must remove the object, deliver a
 * notice naming the server and set the status text; failures must alert exactly once and leave the
 * object in place; being offline gives one alert that names the server.
 */
#include "tests/connectors/s3/S3TransportFixture.h"

#include "core/CoreStrings.h"
#include "upload/contract/TestAndDeleteFrame.h"
#include "upload/UploadStrings.h"

class S3DeleteTest : public S3TransportFixture
{
protected:
    void deleteObject(const QString &target)
    {
        waitUntilDone(TestAndDeleteFrame::deleteUpload({target}, QString::fromLatin1(s3Key)));
    }

    // Uploads a file and returns the record's "uploadedTo".
    QString uploadFile(const QString &name)
    {
        waitUntilDone(upload(writeFile(name, "to be deleted"), QString::fromLatin1(s3Key)));
        return uploadRecord().value(UploadStrings::uploadedTo).toString();
    }
};

TEST_F(S3DeleteTest, DeletesWhatWasUploaded)
{
    SKIP_WITHOUT_S3RVER();
    struct Case
    {
        const char *what;
        QVariantMap connection;
        QString key;
        QString serverName;
    };
    const Case cases[] = {
        {"s3, virtual host, file in a folder", amazonConnection({{"s3_bucket", bucket() + "/shots"}}),
         "shots/gone.txt", "Amazon S3"},
        {"customs3, version 2", customConnection({{"s3_v2", true}, {"s3_pathStyle", false}}), "gone.txt",
         loopback()},
        {"customs3, version 4", customConnection(), "gone.txt", loopback()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        useConnection(c.connection);
        const QString uploadedTo = uploadFile(QStringLiteral("gone.txt"));
        // Even in the "shots" folder uploadedTo stays the bare name while the stored key is
        // "shots/gone.txt", so the delete has to add the folder prefix itself for the 404 check to
        // pass.
        ASSERT_EQ(uploadedTo, QStringLiteral("gone.txt"));
        ASSERT_EQ(fetchObject(c.key).statusCode, 200);

        deleteObject(uploadedTo);
        EXPECT_EQ(fetchObject(c.key).statusCode, 404);
        EXPECT_TRUE(alerts().isEmpty());
        EXPECT_TRUE(delivered().contains(DeliveredNotification{
            QStringLiteral("Success"),
            QStringLiteral("The shared file has been successfully deleted from %1.").arg(c.serverName)}));
        ASSERT_FALSE(posted(CoreStrings::setStatus).isEmpty());
        EXPECT_EQ(posted(CoreStrings::setStatus).last().userInfo.value(UploadStrings::text).toString(),
                  QStringLiteral("Successfully deleted!"));
        TearDown();
    }
}

TEST_F(S3DeleteTest, FailuresAlertOnceAndKeepTheObject)
{
    SKIP_WITHOUT_S3RVER();
    // The object is uploaded once before the loop with the correct secret, so each failing case
    // can confirm afterwards that it is still served.
    const QString uploadedTo = uploadFile(QStringLiteral("kept.txt"));
    struct Case
    {
        const char *what;
        QString secret;
        QString target;
    };
    const Case cases[] = {
        {"wrong secret", "wrong", uploadedTo},
        {"no key at all", correctSecret(), ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        useConnection(amazonConnection(), c.secret);
        deleteObject(c.target);
        ASSERT_EQ(alerts().size(), 1);
        // Both failures share this generic message; only the informative text names the server.
        EXPECT_EQ(alerts().first().message, QStringLiteral("An error occurred!"));
        EXPECT_EQ(alerts().first().informativeText,
                  QStringLiteral("The shared file could not be deleted from Amazon S3."));
        EXPECT_EQ(fetchObject(uploadedTo).statusCode, 200);
        TearDown();
    }
}

TEST_F(S3DeleteTest, OfflineNamesTheServer)
{
    SKIP_WITHOUT_S3RVER();
    useConnection(customConnection());
    // With the connection marked offline, the alert names the custom server, here the loopback
    // address.
    setOnline(false);
    deleteObject(QStringLiteral("whatever.txt"));
    ASSERT_EQ(alerts().size(), 1);
    EXPECT_EQ(alerts().first().informativeText,
              QStringLiteral("Ferrywing requires a working Internet connection to delete files from %1.")
                  .arg(loopback()));
}
