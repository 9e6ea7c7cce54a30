/*
 * Checks how an upload record decides what deleting it means. The upload type picks the deleter
 * method, and a landing-page folder or B2 landing-page fields add an earlier call for the page.
 * The connection key must name a saved connection, except that a product-cloud record may match a
 * saved connection by its account. Records synced from another machine are only dropped from the
 * history. Each case runs QVUpload::deleteFromServer against FakeUploadDeleter with queued
 * answers, then compares the recorded calls, the alerts the presenter caught, the callback's
 * remove-entry answer and whether the local thumbnails survived.
 */
#include "core/ConnectionFields.h"
#include "core/CoreStrings.h"
#include "core/QVAppDelegate.h"
#include "core/QVUpload.h"
#include "core/SecureDefaults.h"
#include "platform/Alert.h"
#include "platform/FileLocations.h"
#include "tests/core/FakeUploadDeleter.h"
#include "tests/support/MainThread.h"
#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

#include <optional>

namespace {

using Call = FakeUploadDeleter::Call;

struct ShownAlert
{
    QString message;
    QString informativeText;

    bool operator==(const ShownAlert &other) const = default;
    friend void PrintTo(const ShownAlert &alert, std::ostream *out)
    {
        *out << alert.message.toStdString() << " / " << alert.informativeText.toStdString();
    }
};

// Saved by SetUp as an S3 connection; the base record points at it.
const QString connectionKey = QStringLiteral("conn-1");
// A second saved connection of the product-cloud type, with an account, for records whose own
// connection is not here.
const QString cloudKey = QStringLiteral("cloud-here");
const QString email = QStringLiteral("me@example.net");

// Expected when the record's connection is gone and the record was not synced from elsewhere, even
// when the deletion itself came from sync.
const ShownAlert connectionGone{QStringLiteral("shot.png cannot be deleted"),
                                QStringLiteral("The connection which was used to upload the file does no longer "
                                               "exist.")};
// Expected when a synced record has no usable connection here and the user, not sync, asked for
// the delete.
const ShownAlert syncedElsewhere{
    QStringLiteral("shot.png has been synchronized with Ferrywing Sync and will not directly be deleted"),
    QStringLiteral("You cannot directly delete files that have been synchronized from another device with Ferrywing "
                   "Sync. However, the device which this file has been uploaded from will try to delete the file as "
                   "soon as it synchronizes with Ferrywing Sync again.")};

Call drive(const QString &fileId)
{
    return {QStringLiteral("deleteFromDrive"), fileId, connectionKey};
}

Call server(const QString &path)
{
    return {QStringLiteral("deleteFromServer"), path, connectionKey};
}

Call s3(const QString &path)
{
    return {QStringLiteral("deleteFromS3"), path, connectionKey};
}

Call azure(const QString &path)
{
    return {QStringLiteral("deleteFromAzure"), path, connectionKey};
}

// Takes a key because a synced product-cloud upload is expected to be deleted through the local
// connection of the same account.
Call fwcloud(const QString &name, const QString &key = connectionKey)
{
    return {QStringLiteral("deleteFromFWCloud"), name, key};
}

Call rackspace(const QString &objectName)
{
    return {QStringLiteral("deleteFromRackspace"), objectName, connectionKey};
}

// Mirrors the fake: file id as the path, file name in the last field.
Call b2(const QString &fileId, const QString &fileName)
{
    return {QStringLiteral("deleteFromB2"), fileId, connectionKey, fileName};
}

// A picture uploaded through "conn-1"; each case changes what it needs.
QVariantMap record(const QVariantMap &changes)
{
    QVariantMap record{{CoreStrings::identifier, QStringLiteral("item-1")},
                       {CoreStrings::originalFilename, QStringLiteral("shot.png")},
                       {CoreStrings::connection, connectionKey},
                       {CoreStrings::uploadType, ConnectionFields::Type::s3},
                       {CoreStrings::uploadedTo, QStringLiteral("shot.png")}};
    for (auto change = changes.cbegin(); change != changes.cend(); ++change) {
        if (change.value().isValid())
            record.insert(change.key(), change.value());
        else
            record.remove(change.key());
    }
    return record;
}

class QVUploadTest : public testing::Test
{
protected:
    // Sets the shared secret before saving the two connections, then installs the current fake
    // deleter and an alert presenter that records each alert instead of showing it.
    void SetUp() override
    {
        SecureDefaults::shared().setSecret(SecureDefaults::defaultSecret());
        delegate.connectionStore().saveConnections(
            {{connectionKey, QVariantMap{{CoreStrings::key, connectionKey},
                                         {CoreStrings::uploadMethod, ConnectionFields::Type::s3}}},
             {cloudKey, QVariantMap{{CoreStrings::key, cloudKey},
                                    {CoreStrings::uploadMethod, ConnectionFields::Type::fwcloud},
                                    {ConnectionFields::Field::email, email}}}});
        delegate.setUploadDeleter(deleter);
        Alert::setPresenter([this](const AlertRequest &request) {
            alerts.append({request.message, request.informativeText});
            return 0;
        });
    }
    // The presenter captures this, so it is cleared before the fixture goes away. Thumbnails for
    // both identifiers are removed, so a case that kept them does not affect the next.
    void TearDown() override
    {
        Alert::setPresenter({});
        for (const QString &thumbnail : thumbnailsOf(QStringLiteral("item-1")) + thumbnailsOf(outsideIdentifier))
            QFile::remove(thumbnail);
    }

    // The identifier is joined straight onto the folder path, so an identifier such as
    // "../outside" points above that folder.
    static QStringList thumbnailsOf(const QString &identifier)
    {
        const QString folder = FileLocations::applicationSupportDirectory();
        return {folder + identifier + QStringLiteral("-medium.png"), folder + identifier + QStringLiteral(".tiff")};
    }

    static bool allExist(const QStringList &paths)
    {
        return std::all_of(paths.cbegin(), paths.cend(), [](const QString &path) { return QFile::exists(path); });
    }

    // Creates empty files. A failed ASSERT here returns only from this helper, not from the test.
    static void writeThumbnails(const QString &identifier)
    {
        for (const QString &thumbnail : thumbnailsOf(identifier)) {
            QFile file(thumbnail);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << thumbnail.toStdString();
        }
    }

    // The answer of deleteFromServer, after checking that it came exactly once.
    std::optional<bool> deleteFromServer(const QVariantMap &data, bool fromSync = false)
    {
        // The upload lives only inside this block, so the answer must still come after the
        // QVUpload is destroyed.
        QList<bool> answers;
        {
            QVUpload upload(data);
            upload.setFromSync(fromSync);
            upload.deleteFromServer([&answers](bool removeEntry) { answers.append(removeEntry); });
        }
        // Waits up to five seconds for the first answer, then flushes the main thread so a second
        // answer would be caught by the count check.
        EXPECT_TRUE(QTest::qWaitFor([&answers] { return !answers.isEmpty(); }, 5000));
        MainThread::flush(5000);
        EXPECT_LE(answers.size(), 1);
        return answers.isEmpty() ? std::nullopt : std::optional<bool>(answers.first());
    }

    // Climbs out of the application-support folder, for the test that checks nothing outside it is
    // removed.
    static inline const QString outsideIdentifier = QStringLiteral("../outside");
    QVAppDelegate delegate;
    std::shared_ptr<FakeUploadDeleter> deleter = std::make_shared<FakeUploadDeleter>();
    QList<ShownAlert> alerts;
};

}

TEST_F(QVUploadTest, ReadsTheRecordAndTheSyncMark)
{
    QVUpload upload(record({}));
    EXPECT_EQ(upload.valueForKey(CoreStrings::originalFilename).toString(), QStringLiteral("shot.png"));
    EXPECT_FALSE(upload.valueForKey(QStringLiteral("missing")).isValid());
    EXPECT_FALSE(upload.fromSync());
    upload.setFromSync(true);
    EXPECT_TRUE(upload.fromSync());
}

TEST_F(QVUploadTest, DeletesWhatTheRecordNamesOnItsService)
{
    struct Case
    {
        const char *what;
        QVariantMap changes;
        bool fromSync;
        QList<bool> serverAnswers;
        QList<Call> calls;
        std::optional<bool> removeEntry;
        QList<ShownAlert> alerts;
        bool thumbnailsKept;
    };
    // An invalid QVariant: record() removes any key given this value.
    const QVariant absent;
    const QString page = QStringLiteral("shots/shot");
    // serverAnswers feed the fake in order, and an empty list means every call is confirmed. In
    // these cases thumbnails go only when the service confirmed every delete that was asked for;
    // an alert, a sync-only removal or an already-deleted record leaves them.
    const Case cases[] = {
        {"ssh upload", {{CoreStrings::uploadType, ConnectionFields::Type::scp},
                        {CoreStrings::uploadedTo, QStringLiteral("/srv/up/shot.png")}},
         false, {}, {server(QStringLiteral("/srv/up/shot.png"))}, true, {}, false},
        {"no upload type", {{CoreStrings::uploadType, absent}}, false, {}, {server(QStringLiteral("shot.png"))}, true,
         {}, false},
        {"s3 with a landing page: the page, then the file in it", {{CoreStrings::landingPageFolder, page}}, false, {},
         {s3(page), s3(page + QStringLiteral("/shot.png"))}, true, {}, false},
        {"customs3 with an empty landing-page folder",
         {{CoreStrings::uploadType, ConnectionFields::Type::customS3}, {CoreStrings::landingPageFolder, QString()}},
         false, {}, {s3(QStringLiteral("shot.png"))}, true, {}, false},
        {"the server refuses the page: the file is not asked for", {{CoreStrings::landingPageFolder, page}}, false,
         {false}, {s3(page)}, false, {}, true},
        {"the server refuses the file after the page", {{CoreStrings::landingPageFolder, page}}, false, {true, false},
         {s3(page), s3(page + QStringLiteral("/shot.png"))}, false, {}, true},
        {"ssh server refuses", {{CoreStrings::uploadType, ConnectionFields::Type::scp}}, false, {false},
         {server(QStringLiteral("shot.png"))}, false, {}, true},
        // Nothing here can delete the file any more: the entry may only leave the history.
        {"connection deleted", {{CoreStrings::connection, QStringLiteral("gone")}}, false, {}, {}, true,
         {connectionGone}, true},
        {"connection deleted, pulled from sync but made here",
         {{CoreStrings::connection, QStringLiteral("gone")}}, true, {}, {}, true, {connectionGone}, true},
        {"from another machine, deleted by the user",
         {{CoreStrings::connection, QStringLiteral("gone")}, {CoreStrings::hasBeenSynced, true}}, false, {}, {},
         true, {syncedElsewhere}, true},
        {"from another machine, deletion pulled from sync",
         {{CoreStrings::connection, QStringLiteral("gone")}, {CoreStrings::hasBeenSynced, true}}, true, {}, {}, true,
         {}, true},
        {"from another machine, its connection also here",
         {{CoreStrings::hasBeenSynced, true}, {CoreStrings::uploadType, ConnectionFields::Type::scp}}, false, {},
         {server(QStringLiteral("shot.png"))}, true, {}, false},
        {"product cloud from another machine, same account here",
         {{CoreStrings::connection, QStringLiteral("cloud-elsewhere")}, {CoreStrings::hasBeenSynced, true},
          {CoreStrings::uploadType, ConnectionFields::Type::fwcloud}, {CoreStrings::fwcEmail, email}},
         false, {}, {fwcloud(QStringLiteral("shot.png"), cloudKey)}, true, {}, false},
        {"product cloud with a landing page: the folder, then the file in it",
         {{CoreStrings::uploadType, ConnectionFields::Type::fwcloud}, {CoreStrings::landingPageFolder, page}}, false,
         {}, {fwcloud(page), fwcloud(page + QStringLiteral("/shot.png"))}, true, {}, false},
        {"product cloud from another machine, another account",
         {{CoreStrings::connection, QStringLiteral("cloud-elsewhere")}, {CoreStrings::hasBeenSynced, true},
          {CoreStrings::uploadType, ConnectionFields::Type::fwcloud}, {CoreStrings::fwcEmail, "other@example.net"}},
         false, {}, {}, true, {syncedElsewhere}, true},
        {"already deleted", {{CoreStrings::hasAlreadyBeenDeleted, true}}, false, {}, {}, true, {}, true},
        {"b2", {{CoreStrings::uploadType, ConnectionFields::Type::b2}, {CoreStrings::b2FileId, QStringLiteral("f1")},
                {CoreStrings::b2FileName, QStringLiteral("up/shot.png")}},
         false, {}, {b2(QStringLiteral("f1"), QStringLiteral("up/shot.png"))}, true, {}, false},
        {"b2 with a landing page: the page's version first",
         {{CoreStrings::uploadType, ConnectionFields::Type::b2}, {CoreStrings::b2FileId, QStringLiteral("f1")},
          {CoreStrings::b2FileName, QStringLiteral("up/shot.png")}, {CoreStrings::b2LandingPageId, QStringLiteral("p1")},
          {CoreStrings::b2LandingPageName, QStringLiteral("up/index.html")}},
         false, {}, {b2(QStringLiteral("p1"), QStringLiteral("up/index.html")),
                      b2(QStringLiteral("f1"), QStringLiteral("up/shot.png"))}, true, {}, false},
        {"drive: the file by its identifier",
         {{CoreStrings::uploadType, ConnectionFields::Type::drive}, {CoreStrings::driveIdentifier, QStringLiteral("d1")}},
         false, {}, {drive(QStringLiteral("d1"))}, true, {}, false},
        {"azure with a landing page",
         {{CoreStrings::uploadType, ConnectionFields::Type::azure}, {CoreStrings::landingPageFolder, page}}, false, {},
         {azure(page), azure(page + QStringLiteral("/shot.png"))}, true, {}, false},
        {"rackspace", {{CoreStrings::uploadType, ConnectionFields::Type::rackspace}}, false, {},
         {rackspace(QStringLiteral("shot.png"))}, true, {}, false},
        {"rackspace with a landing page: the page first",
         {{CoreStrings::uploadType, ConnectionFields::Type::rackspace}, {CoreStrings::landingPageFolder, page}}, false,
         {}, {rackspace(page), rackspace(page + QStringLiteral("/shot.png"))}, true, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture already ran SetUp once; calling it again per case installs the deleter made
        // at the end of the previous case and saves the connections again.
        SetUp();
        writeThumbnails(QStringLiteral("item-1"));
        deleter->setAnswers(c.serverAnswers);

        // For example, with a landing page and answers {true, false}, the page is deleted, the
        // file is refused, the entry must stay, and the thumbnails are kept.
        EXPECT_EQ(deleteFromServer(record(c.changes), c.fromSync), c.removeEntry);
        EXPECT_EQ(deleter->calls(), c.calls);
        EXPECT_EQ(alerts, c.alerts);
        EXPECT_EQ(allExist(thumbnailsOf(QStringLiteral("item-1"))), c.thumbnailsKept);
        TearDown();
        // A fresh fake each case, so neither recorded calls nor leftover answers carry over; the
        // next SetUp installs it.
        deleter = std::make_shared<FakeUploadDeleter>();
        alerts.clear();
    }
}

// The identifier names the thumbnails; one that climbs out of the application-support folder removes nothing.
TEST_F(QVUploadTest, KeepsFilesOutsideTheApplicationSupportFolder)
{
    writeThumbnails(outsideIdentifier);
    // The server delete still happens and the entry may go; only the thumbnail removal must stay
    // inside the folder.
    EXPECT_EQ(deleteFromServer(record({{CoreStrings::identifier, outsideIdentifier}})), true);
    EXPECT_EQ(deleter->calls(), QList<Call>{s3(QStringLiteral("shot.png"))});
    EXPECT_TRUE(allExist(thumbnailsOf(outsideIdentifier)));
}

TEST_F(QVUploadTest, WithoutAnEngineNothingIsDeleted)
{
    // Without a deleter an answer must still come, and it says the entry stays.
    delegate.setUploadDeleter(nullptr);
    writeThumbnails(QStringLiteral("item-1"));
    EXPECT_EQ(deleteFromServer(record({})), false);
    EXPECT_TRUE(allExist(thumbnailsOf(QStringLiteral("item-1"))));
}
