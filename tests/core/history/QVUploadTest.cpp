/*
 * Tests the deletion of one upload-history record through QVUpload::deleteFromServer. Each case
 * checks four outcomes: the answer QVUpload hands its callback, which calls reached the fake
 * deleter, which alerts the captured presenter received, and whether the record's thumbnails
 * survived. SetUp saves two connections and routes alerts into a list, and TearDown undoes both
 * and removes any thumbnails. The deleteFromServer helper builds the upload in its own scope,
 * waits for the callback and counts its answers. The table test runs SetUp and TearDown again for
 * every row and replaces the deleter and the alert list, so each row sees only its own calls and
 * alerts.
 */
#include "core/connections/ConnectionFields.h"
#include "core/connections/ConnectionStore.h"
#include "core/CoreStrings.h"
#include "core/history/QVUpload.h"
#include "core/SecureDefaults.h"
#include "platform/desktop/Alert.h"
#include "platform/files/FileLocations.h"
#include "tests/core/history/FakeUploadDeleter.h"
#include "tests/support/MainThread.h"
#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

#include <optional>

namespace {

using Call = FakeUploadDeleter::Call;

// Only message and informativeText are kept; the defaulted equality and PrintTo let gtest compare
// whole lists of alerts and print a mismatch readably.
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

// The default record names connectionKey. accountKey is a second stored connection, which the fake
// deleter can report as reaching the same account as the upload.
const QString connectionKey = QStringLiteral("conn-1");
const QString accountKey = QStringLiteral("account-here");

// connectionGone is expected when the record names a connection the store lacks and hasBeenSynced
// is not set. syncedElsewhere is expected when hasBeenSynced is set, no connection is found, and
// the deletion did not come from sync.
const ShownAlert connectionGone{QStringLiteral("shot.png cannot be deleted"),
                                QStringLiteral("The connection which was used to upload the file does no longer "
                                               "exist.")};
const ShownAlert syncedElsewhere{
    QStringLiteral("shot.png has been synchronized with Ferrywing Sync and will not directly be deleted"),
    QStringLiteral("You cannot directly delete files that have been synchronized from another device with Ferrywing "
                   "Sync. However, the device which this file has been uploaded from will try to delete the file as "
                   "soon as it synchronizes with Ferrywing Sync again.")};

// A picture uploaded through "conn-1"; each case changes what it needs.
QVariantMap record(const QVariantMap &changes)
{
    // Defaults shared by all cases: identifier "item-1", an scp upload through conn-1, and
    // shot.png as both the original name and the upload target.
    QVariantMap record{{CoreStrings::identifier, QStringLiteral("item-1")},
                       {CoreStrings::originalFilename, QStringLiteral("shot.png")},
                       {CoreStrings::connection, connectionKey},
                       {CoreStrings::uploadType, ConnectionFields::Type::scp},
                       {CoreStrings::uploadedTo, QStringLiteral("shot.png")}};
    // A valid value in changes adds or replaces a key, and an invalid QVariant removes it. For
    // example, {connection: "gone"} replaces "conn-1", and record({}) gives the defaults
    // unchanged.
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
    // The shared secret is set before saving because connections is built on the same
    // SecureDefaults::shared().
    void SetUp() override
    {
        SecureDefaults::shared().setSecret(SecureDefaults::defaultSecret());
        connections.saveConnections(
            {{connectionKey,
              QVariantMap{{CoreStrings::key, connectionKey}, {CoreStrings::uploadMethod, ConnectionFields::Type::scp}}},
             {accountKey, QVariantMap{{CoreStrings::key, accountKey}}}});
        // Nothing is shown on screen: each request is only recorded, and 0 is returned as the
        // presenter's answer.
        Alert::setPresenter([this](const AlertRequest &request) {
            alerts.append({request.message, request.informativeText});
            return 0;
        });
    }
    void TearDown() override
    {
        // The presenter lambda captures this, so it is cleared before the fixture goes away.
        Alert::setPresenter({});
        // Both identifiers are cleaned whether or not the test wrote them; removing a file that
        // does not exist simply fails.
        for (const QString &thumbnail : thumbnailsOf(QStringLiteral("item-1")) + thumbnailsOf(outsideIdentifier))
            QFile::remove(thumbnail);
    }

    // The identifier is appended to the folder string as it stands, so "../outside" yields paths
    // above the folder, which is what KeepsFilesOutsideTheApplicationSupportFolder depends on.
    static QStringList thumbnailsOf(const QString &identifier)
    {
        const QString folder = FileLocations::applicationSupportDirectory();
        return {folder + identifier + QStringLiteral("-medium.png"), folder + identifier + QStringLiteral(".tiff")};
    }

    static bool allExist(const QStringList &paths)
    {
        return std::all_of(paths.cbegin(), paths.cend(), [](const QString &path) { return QFile::exists(path); });
    }

    // Opening a file for writing creates it, so each thumbnail exists as an empty file.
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
        // The upload lives in an inner scope, so the wait below also checks that the answer still
        // arrives after the QVUpload is destroyed.
        QList<bool> answers;
        {
            QVUpload upload(data, {connections, deleter, {}});
            upload.setFromSync(fromSync);
            upload.deleteFromServer([&answers](bool removeEntry) { answers.append(removeEntry); });
        }
        // The wait gives the first answer up to 5 s; the flush then lets a second answer land
        // before the count is checked.
        EXPECT_TRUE(QTest::qWaitFor([&answers] { return !answers.isEmpty(); }, 5000));
        MainThread::flush(5000);
        EXPECT_LE(answers.size(), 1);
        // nullopt means no answer came at all, which compares unequal to any expected bool.
        return answers.isEmpty() ? std::nullopt : std::optional<bool>(answers.first());
    }

    // The identifier climbs one level out of the application-support folder; TearDown removes
    // these files too.
    static inline const QString outsideIdentifier = QStringLiteral("../outside");
    ConnectionStore connections{SecureDefaults::shared()};
    // The table test replaces it after every row, and WithoutAnEngineNothingIsDeleted sets it to
    // null.
    std::shared_ptr<FakeUploadDeleter> deleter = std::make_shared<FakeUploadDeleter>();
    QList<ShownAlert> alerts;
};


TEST_F(QVUploadTest, ReadsTheRecordAndTheSyncMark)
{
    QVUpload upload(record({}), {connections, deleter, {}});
    EXPECT_EQ(upload.valueForKey(CoreStrings::originalFilename).toString(), QStringLiteral("shot.png"));
    EXPECT_FALSE(upload.valueForKey(QStringLiteral("missing")).isValid());
    EXPECT_FALSE(upload.fromSync());
    upload.setFromSync(true);
    EXPECT_TRUE(upload.fromSync());
}

TEST_F(QVUploadTest, HandsTheRecordToTheEngineThroughItsConnection)
{
    // One row of the table. The defaults describe a local, non-synced deletion that the server
    // confirms.
    struct Case
    {
        const char *what;
        QVariantMap changes;
        bool fromSync = false;
        bool serverAnswer = true;
        // The connection the engine finds to the account of the entry's upload; empty: none.
        QString sameAccount = {};
        // The connection key the engine was asked to delete with; empty: it was not asked.
        QString askedWith = {};
        std::optional<bool> removeEntry;
        QList<ShownAlert> alerts = {};
        bool thumbnailsKept = false;
    };
    // Only the confirmed row deletes the thumbnails. Every other row that still answers true, such
    // as "connection deleted", drops the history entry but keeps the files.
    const Case cases[] = {
        {.what = "confirmed: the entry and its thumbnails go",
         .changes = {{CoreStrings::uploadType, ConnectionFields::Type::scp},
                     {CoreStrings::uploadedTo, QStringLiteral("/srv/up/shot.png")}},
         .askedWith = connectionKey,
         .removeEntry = true},
        {.what = "refused: the entry and its thumbnails stay",
         .changes = {{CoreStrings::uploadType, ConnectionFields::Type::scp}},
         .serverAnswer = false,
         .askedWith = connectionKey,
         .removeEntry = false,
         .thumbnailsKept = true},
        // Nothing here can delete the file any more: the entry may only leave the history.
        {.what = "connection deleted",
         .changes = {{CoreStrings::connection, QStringLiteral("gone")}},
         .sameAccount = accountKey,
         .removeEntry = true,
         .alerts = {connectionGone},
         .thumbnailsKept = true},
        {.what = "connection deleted, pulled from sync but made here",
         .changes = {{CoreStrings::connection, QStringLiteral("gone")}},
         .fromSync = true,
         .removeEntry = true,
         .alerts = {connectionGone},
         .thumbnailsKept = true},
        {.what = "from another machine, deleted by the user",
         .changes = {{CoreStrings::connection, QStringLiteral("gone")}, {CoreStrings::hasBeenSynced, true}},
         .removeEntry = true,
         .alerts = {syncedElsewhere},
         .thumbnailsKept = true},
        {.what = "from another machine, deletion pulled from sync",
         .changes = {{CoreStrings::connection, QStringLiteral("gone")}, {CoreStrings::hasBeenSynced, true}},
         .fromSync = true,
         .removeEntry = true,
         .thumbnailsKept = true},
        {.what = "from another machine, its connection also here",
         .changes = {{CoreStrings::hasBeenSynced, true}, {CoreStrings::uploadType, ConnectionFields::Type::scp}},
         .askedWith = connectionKey,
         .removeEntry = true},
        {.what = "from another machine, the same account here",
         .changes = {{CoreStrings::connection, QStringLiteral("elsewhere")}, {CoreStrings::hasBeenSynced, true}},
         .sameAccount = accountKey,
         .askedWith = accountKey,
         .removeEntry = true},
        {.what = "from another machine, no connection to its account",
         .changes = {{CoreStrings::connection, QStringLiteral("elsewhere")}, {CoreStrings::hasBeenSynced, true}},
         .removeEntry = true,
         .alerts = {syncedElsewhere},
         .thumbnailsKept = true},
        {.what = "already deleted",
         .changes = {{CoreStrings::hasAlreadyBeenDeleted, true}},
         .removeEntry = true,
         .thumbnailsKept = true},
    };
    // gtest runs SetUp and TearDown once around the whole test, so the loop calls them per row to
    // resave the connections, reinstall the presenter and clean up the thumbnails.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        writeThumbnails(QStringLiteral("item-1"));
        deleter->setAnswer(c.serverAnswer);
        // An empty sameAccount makes the fake report no connection to the upload's account.
        deleter->setSameAccountConnection(c.sameAccount);

        const QVariantMap entry = record(c.changes);
        EXPECT_EQ(deleteFromServer(entry, c.fromSync), c.removeEntry);
        // The expected calls are exactly one call with the full record and the chosen key, or no
        // call at all.
        const QList<Call> asked = c.askedWith.isEmpty() ? QList<Call>() : QList<Call>{{entry, c.askedWith}};
        EXPECT_EQ(deleter->calls(), asked);
        EXPECT_EQ(alerts, c.alerts);
        EXPECT_EQ(allExist(thumbnailsOf(QStringLiteral("item-1"))), c.thumbnailsKept);
        TearDown();
        deleter = std::make_shared<FakeUploadDeleter>();
        alerts.clear();
    }
}

// The identifier names the thumbnails; one that climbs out of the application-support folder removes nothing.
TEST_F(QVUploadTest, KeepsFilesOutsideTheApplicationSupportFolder)
{
    writeThumbnails(outsideIdentifier);
    const QVariantMap entry = record({{CoreStrings::identifier, outsideIdentifier}});
    // The server deletion goes ahead and answers true, yet the files outside the folder remain.
    EXPECT_EQ(deleteFromServer(entry), true);
    EXPECT_EQ(deleter->calls(), (QList<Call>{{entry, connectionKey}}));
    EXPECT_TRUE(allExist(thumbnailsOf(outsideIdentifier)));
}

TEST_F(QVUploadTest, WithoutAnEngineNothingIsDeleted)
{
    // With no deleter the answer is false and the local thumbnails are left in place.
    deleter = nullptr;
    writeThumbnails(QStringLiteral("item-1"));
    EXPECT_EQ(deleteFromServer(record({})), false);
    EXPECT_TRUE(allExist(thumbnailsOf(QStringLiteral("item-1"))));
}

}  // namespace
