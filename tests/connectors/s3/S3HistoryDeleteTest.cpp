/*
 * Tests that deleting a history entry through the engine's deleteFromServer removes from the
 * s3rver bucket the objects the entry names and no others. Each case stores the same five keys
 * with correct credentials, runs the delete, and then compares three things: the result, the keys
 * still stored, and the informative texts of any alerts. Cases cover a plain file, a landing page
 * with its file, names that step out of their folder, and a server that refuses. The second test
 * deletes by the record that a real upload posted with uploadEnd.
 */
#include "tests/connectors/s3/S3TransportFixture.h"

#include "core/CoreStrings.h"
#include "upload/UploadStrings.h"

#include <functional>

namespace {

// The folder the connection's bucket field points into; the entry's names resolve under it, so
// "shot.png" is expected to remove file.
const QString bucketFolder = QStringLiteral("shots");
const QString file = QStringLiteral("shots/shot.png");
const QString sibling = QStringLiteral("shots/sibling.png");
const QString page = QStringLiteral("shots/page");
const QString fileInPage = QStringLiteral("shots/page/shot.png");
// Lies at the bucket's root, outside bucketFolder, so a name that climbs with ".." would reach it.
const QString victim = QStringLiteral("victim.png");

}

// History entries deleted from s3rver through the engine: the objects the entry names go, one after the other, and
// only once the server has confirmed is the entry reported deleted.
class S3HistoryDeleteTest : public S3TransportFixture
{
protected:
    // The order here sets the order storedObjects reports in, and kept is derived from this list,
    // so the two compare equal as ordered lists.
    static QStringList allObjects() { return {file, sibling, page, fileInPage, victim}; }

    static QStringList storedObjects()
    {
        QStringList stored;
        for (const QString &key : allObjects()) {
            // Only a 200 counts as stored; a 404 or any other status counts as absent.
            if (fetchObject(key).statusCode == 200)
                stored << key;
        }
        return stored;
    }

    // The default entry names "shot.png" on the s3Key connection with no landing page; insert
    // overwrites keys already present, so changes can replace uploadedTo or add landingPageFolder.
    static QVariantMap entry(const QVariantMap &changes)
    {
        QVariantMap entry{{CoreStrings::identifier, QStringLiteral("item-1")},
                          {CoreStrings::originalFilename, QStringLiteral("shot.png")},
                          {CoreStrings::connection, QString::fromLatin1(s3Key)},
                          {CoreStrings::uploadType, QStringLiteral("s3")},
                          {CoreStrings::uploadedTo, QStringLiteral("shot.png")}};
        entry.insert(changes);
        return entry;
    }
};

TEST_F(S3HistoryDeleteTest, DeletesOnlyWhatTheEntryNames)
{
    SKIP_WITHOUT_S3RVER();
    const QString notDeleted = QStringLiteral("The shared file could not be deleted from Amazon S3.");
    struct Case
    {
        const char *what;
        QVariantMap changes;
        QString secret;
        std::optional<bool> deleted;
        QStringList gone;
        QStringList alerts;
    };
    const Case cases[] = {
        {"a file in the connection's folder", {}, correctSecret(), true, {file}, {}},
        {"a landing page: its object and the file under it", {{CoreStrings::landingPageFolder, page}},
         correctSecret(), true, {page, fileInPage}, {}},
        {"a name climbing out of the folder", {{CoreStrings::uploadedTo, QStringLiteral("../victim.png")}},
         correctSecret(), false, {}, {notDeleted}},
        {"a landing folder climbing out of its page",
         {{CoreStrings::landingPageFolder, page + QStringLiteral("/..")},
          {CoreStrings::uploadedTo, QStringLiteral("sibling.png")}},
         correctSecret(), false, {}, {notDeleted}},
        {"a server that refuses: one alert, nothing more asked", {{CoreStrings::landingPageFolder, page}},
         QStringLiteral("wrong"), false, {}, {notDeleted}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case runs its own SetUp and TearDown so alerts, the saved connection and the host
        // mappings start anew for it.
        SetUp();
        // "bucket/shots" in the bucket field makes bucketFolder the connection's folder.
        useConnection(amazonConnection({{"s3_bucket", bucket() + QLatin1Char('/') + bucketFolder}}), c.secret);
        for (const QString &key : allObjects())
            ASSERT_TRUE(storeObject(key, "contents").succeeded()) << key.toStdString();
        QStringList kept = allObjects();
        // For example, the landing page case removes page and fileInPage, leaving file, sibling
        // and victim in their original order.
        kept.removeIf([&c](const QString &key) { return c.gone.contains(key); });

        // The refusing case signs with "wrong", so it expects false, one alert and every object
        // still stored.
        EXPECT_EQ(deleteFromServer(entry(c.changes)), c.deleted);
        EXPECT_EQ(storedObjects(), kept);
        QStringList shown;
        for (const auto &alert : alerts())
            shown << alert.informativeText;
        EXPECT_EQ(shown, c.alerts);
        TearDown();
    }
}

TEST_F(S3HistoryDeleteTest, DeletesAnUploadByTheRecordTheUploadMade)
{
    SKIP_WITHOUT_S3RVER();
    useConnection(customConnection());
    ASSERT_TRUE(storeObject(QStringLiteral("kept.txt"), "kept").succeeded());
    // The upload goes through the custom connection, and its uploadEnd record becomes the input to
    // the delete below.
    waitUntilDone(upload(writeFile(QStringLiteral("gone.txt"), "to be deleted"), QString::fromLatin1(s3Key)));
    const QVariantMap record = uploadRecord();
    ASSERT_EQ(fetchObject(QStringLiteral("gone.txt")).statusCode, 200);

    EXPECT_EQ(deleteFromServer(record), true);
    EXPECT_EQ(fetchObject(QStringLiteral("gone.txt")).statusCode, 404);
    // kept.txt was stored past the engine, so its survival shows the delete touched only the key
    // the record names.
    EXPECT_EQ(fetchObject(QStringLiteral("kept.txt")).statusCode, 200);
    EXPECT_TRUE(alerts().isEmpty());
}
